// The area fill: a breadth-first walk from a point, with its first-in first-out queue of points
// in 4096-byte blocks of the memory layer that the fill recycles as its front advances.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "display/disp.h"
#include "display/xdraw.h"
#include "display/xpixel.h"
#include "runtime/mem.h"
#include "runtime/msg.h"

DispXFillBlocks DispXFillStats = {0, 0};

namespace {

// A block holds 1023 points of 4 bytes (x, then y) and, in its last 4 bytes, the VP address of
// the next block. The chain is also kept here, so that the walk never depends on what VP code
// may have written into a block while the fill called it back.
constexpr uint32_t kBlockBytes = 4096, kPoints = 1023, kNext = 4 * kPoints;

class Queue {
 public:
  Queue() = default;
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;
  ~Queue() { Release(); }

  // Two blocks, chained, the second the spare.
  bool Open() {
    uint8_t* a = Get();
    uint8_t* b = a ? Get() : nullptr;
    if (!b) {
      Put(a);
      return false;
    }
    Link(a, b);
    chain_.push_back(a);
    spare_ = b;
    wp_ = rp_ = a;
    return true;
  }

  // False when the queue cannot grow.
  bool Push(uint16_t x, uint16_t y) {
    if (wn_ == kPoints) {
      uint8_t* next = spare_ ? spare_ : Get();
      if (!next) return false;
      spare_ = nullptr;
      Link(wp_, next);
      chain_.push_back(next);
      wp_ = next;
      wn_ = 0;
    }
    const uint32_t point = x | static_cast<uint32_t>(y) << 16;
    St32(wp_ + 4 * wn_++, point);
    ++size_;
    return true;
  }

  bool Pop(uint16_t* x, uint16_t* y) {
    if (!size_) return false;
    if (rn_ == kPoints) {
      uint8_t* left = chain_.front();
      chain_.pop_front();
      rp_ = chain_.front();
      rn_ = 0;
      if (!spare_) {
        spare_ = left;
        Link(wp_, left);
      } else {
        Put(left);
      }
    }
    const uint32_t point = Ld32(rp_ + 4 * rn_++);
    --size_;
    *x = static_cast<uint16_t>(point);
    *y = static_cast<uint16_t>(point >> 16);
    return true;
  }

  void Release() {
    for (uint8_t* b : chain_) Put(b);
    chain_.clear();
    Put(spare_);
    spare_ = nullptr;
    size_ = 0;
  }

 private:
  static uint8_t* Get() {
    auto* b = static_cast<uint8_t*>(MemGet(0, kBlockBytes));
    if (b && ++DispXFillStats.live > DispXFillStats.peak) DispXFillStats.peak = DispXFillStats.live;
    return b;
  }
  static void Put(uint8_t* b) {
    if (!b) return;
    MemFree(b);
    --DispXFillStats.live;
  }
  static void Link(uint8_t* from, uint8_t* to) { St32(from + kNext, PtrToLin(to)); }

  std::deque<uint8_t*> chain_;  // from the reader's block to the writer's
  uint8_t* spare_ = nullptr;    // behind the writer's block
  uint8_t *wp_ = nullptr, *rp_ = nullptr;
  uint32_t wn_ = 0, rn_ = 0;    // points written into the writer's block, read from the reader's
  uint64_t size_ = 0;
};

// How many coordinates along one axis a fill from s can reach: below the limit, and below the
// screen's size too when it starts inside it (a neighbour at the screen's edge is not queued).
uint64_t Reach(uint16_t s, uint16_t limit, uint32_t screen) {
  if (s >= limit) return 0;
  return s < screen && screen < limit ? screen : limit;
}

// The most writes of a fill that ends, on a store that gives back what was written: every pixel
// it can change once, and the one corner pixel that the two one-way neighbours at the screen's
// right and bottom edges can each queue after it has been written. A VP pixel routine keeps
// what it is given anywhere below the limits.
uint64_t MostWrites(const xdraw::RecordPx&, uint16_t x, uint16_t y, uint16_t xLimit,
                    uint16_t yLimit, uint32_t w, uint32_t h) {
  return Reach(x, xLimit, w) * Reach(y, yLimit, h) + 1;
}
// The screen keeps only what lands on it. No point inside it queues one beyond its right or
// bottom edge, so beyond them only the start and its neighbours are ever visited; a neighbour
// there that is written again sends the walk back to the start, which reads as before, and the
// fill never ends. So a fill that ends writes one pixel off the screen at most.
uint64_t MostWrites(const xdraw::ScreenPx&, uint16_t x, uint16_t y, uint16_t xLimit,
                    uint16_t yLimit, uint32_t w, uint32_t h) {
  if (x >= xLimit || y >= yLimit) return 0;
  return uint64_t{std::min<uint32_t>(w, xLimit)} * std::min<uint32_t>(h, yLimit) + 2;
}

[[noreturn]] void Exhausted(Queue& q) {
  q.Release();
  MsgError("DispXFill : Not enough memory", -5);
}

template <class Px>
void Fill(const Px& px, uint8_t mode, uint32_t f, uint32_t c, uint16_t x, uint16_t y,
          uint16_t xLimit, uint16_t yLimit) {
  uint32_t w = 0, h = 0;
  DispResGet(&w, &h);
  Queue q;
  if (!q.Open()) MsgError("DispXFill/Not enough memory", -5);
  // One write more than a fill that ends can make and the fill goes on for ever, its queue
  // growing until memory is exhausted: it ends so now.
  const uint64_t most = MostWrites(px, x, y, xLimit, yLimit, w, h);
  uint64_t writes = 0;
  if (!q.Push(x, y)) Exhausted(q);
  uint16_t qx, qy;
  while (q.Pop(&qx, &qy)) {
    if (qx >= xLimit || qy >= yLimit) continue;
    const uint32_t got = px.Get(qx, qy);
    if (px.Stopped()) return;
    const uint8_t selector = got == c ? mode : static_cast<uint8_t>(~mode);
    if (!selector) continue;
    if (++writes > most) Exhausted(q);
    if (!px.Put(qx, qy, f)) return;
    const bool ok = (qx + 1u == w || q.Push(static_cast<uint16_t>(qx + 1), qy)) &&
                    (qx == 0 || q.Push(static_cast<uint16_t>(qx - 1), qy)) &&
                    (qy + 1u == h || q.Push(qx, static_cast<uint16_t>(qy + 1))) &&
                    (qy == 0 || q.Push(qx, static_cast<uint16_t>(qy - 1)));
    if (!ok) Exhausted(q);
  }
}

// The screen keeps what is written and nothing else writes it during a fill, so there only the
// area that the walk above would fill matters, not the order of its reads and writes: when the
// colour that the screen gives back for the fill colour stops the walk, every pixel that the
// walk would reach is written exactly once, and those pixels are the 4-connected area of
// matching pixels around the start inside the screen and the limits. Filled span by span, that
// area costs a few reads a pixel and no queue. False (nothing written) when the fill is not of
// that kind; the walk then does it.
bool ScreenSpans(const xdraw::ScreenPx& px, uint8_t mode, uint32_t f, uint32_t c, uint16_t x,
                 uint16_t y, uint16_t xLimit, uint16_t yLimit) {
  uint32_t w = 0, h = 0;
  DispResGet(&w, &h);
  const uint32_t right = xLimit < w ? xLimit : w, bottom = yLimit < h ? yLimit : h;
  if (x >= right || y >= bottom) return false;
  const auto match = [&](uint32_t got) {
    return (got == c ? mode : static_cast<uint8_t>(~mode)) != 0;
  };
  if (!match(px.Get(x, y))) return true;  // the walk writes nothing either
  px.Put(x, y, f);
  if (match(px.Get(x, y))) return false;  // a fill that never ends: the walk reports it
  // Which pixels match, a byte each, read a whole row at a time when the fill first reaches
  // it; the buffers are kept from fill to fill, so a fill allocates nothing once they have
  // grown to the screen.
  static std::vector<uint8_t> matches, loaded;
  static std::vector<uint32_t> colours;
  matches.resize(size_t{right} * bottom);
  loaded.assign(bottom, 0);
  colours.resize(right);
  const auto row = [&](uint32_t r) {
    uint8_t* m = matches.data() + size_t{r} * right;
    if (!loaded[r]) {
      DispGetRect(0, static_cast<uint16_t>(r), static_cast<uint16_t>(right), 1, colours.data());
      for (uint32_t i = 0; i < right; ++i) m[i] = match(colours[i]);
      loaded[r] = 1;
    }
    return m;
  };
  struct Seed {
    uint16_t x, y;
  };
  static std::vector<Seed> seeds;
  seeds.clear();
  const auto spans = [&](uint32_t lx, uint32_t rx, uint32_t r) {
    const uint8_t* m = row(r);
    for (uint32_t i = lx; i <= rx; ++i)
      if (m[i] && (i == lx || !m[i - 1])) seeds.push_back({static_cast<uint16_t>(i), static_cast<uint16_t>(r)});
  };
  // A span grows from its seed to both sides, is filled and no longer matches; the rows above
  // and below it give the next seeds.
  const auto span = [&](uint32_t sx, uint32_t sy) {
    uint8_t* m = row(sy);
    uint32_t lx = sx, rx = sx;
    while (lx > 0 && m[lx - 1]) --lx;
    while (rx + 1 < right && m[rx + 1]) ++rx;
    DispFillRect(static_cast<uint16_t>(lx), static_cast<uint16_t>(sy), static_cast<uint16_t>(rx - lx + 1), 1, f);
    std::memset(m + lx, 0, rx - lx + 1);
    if (sy > 0) spans(lx, rx, sy - 1);
    if (sy + 1 < bottom) spans(lx, rx, sy + 1);
  };
  span(x, y);
  while (!seeds.empty()) {
    const Seed s = seeds.back();
    seeds.pop_back();
    if (row(s.y)[s.x]) span(s.x, s.y);  // else filled from another seed meanwhile
  }
  return true;
}

template <class Px>
bool Spans(const Px&, uint8_t, uint32_t, uint32_t, uint16_t, uint16_t, uint16_t, uint16_t) {
  return false;
}
template <>
bool Spans(const xdraw::ScreenPx& px, uint8_t mode, uint32_t f, uint32_t c, uint16_t x, uint16_t y,
           uint16_t xLimit, uint16_t yLimit) {
  return ScreenSpans(px, mode, f, c, x, y, xLimit, yLimit);
}

}  // namespace

void DispXFill(uint8_t mode, uint32_t fill, uint32_t test, uint16_t x, uint16_t y,
               uint16_t xLimit, uint16_t yLimit, DispXRecord* rec) {
  xdraw::WithPx(rec, [&](const auto& px) {
    if (!Spans(px, mode, fill, test, x, y, xLimit, yLimit)) Fill(px, mode, fill, test, x, y, xLimit, yLimit);
  });
}
