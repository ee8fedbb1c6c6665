// How the drawing routines reach pixels: a direct path to the screen's pixel routines, which
// skips what lies outside the resolution, and a path through the cells of any other record.
// Each routine is written once, as a template over the two.
#pragma once
#include <cstdint>

#include "display/disp.h"
#include "display/xdraw.h"

namespace xdraw {

// Offsets 0 .. count - 1 along an axis from a start coordinate, coordinates wrapping at 65536:
// the offsets that a path draws, as up to two runs [b, e), in increasing order.
struct Runs {
  uint32_t n = 0;
  uint32_t b[2] = {0, 0}, e[2] = {0, 0};
};

class RecordPx {
 public:
  explicit RecordPx(DispXRecord* rec) : rec_(rec) {}
  uint32_t Get(uint16_t x, uint16_t y) const { return rec_->read->get(x, y, rec_->read); }
  // False once the record has stopped: the caller returns.
  bool Put(uint16_t x, uint16_t y, uint32_t c) const {
    rec_->write->put(x, y, c, rec_->write);
    return !rec_->stopped;
  }
  bool Stopped() const { return rec_->stopped; }
  bool RunsVpCode() const { return rec_->runsVpCode; }
  static Runs Cols(uint16_t, uint32_t count) { return All(count); }
  static Runs Rows(uint16_t, uint32_t count) { return All(count); }
  // The pixels of a horizontal DispXLine from x1 to x2, in its order.
  bool Span(uint16_t x1, uint16_t x2, uint16_t y, uint32_t c) const {
    if (x1 <= x2) {
      for (uint32_t x = x1; x <= x2; ++x)
        if (!Put(static_cast<uint16_t>(x), y, c)) return false;
    } else {
      for (uint32_t x = x1 + 1; x-- > x2;)
        if (!Put(static_cast<uint16_t>(x), y, c)) return false;
    }
    return true;
  }

 private:
  static Runs All(uint32_t count) {
    Runs r;
    if (count) r = Runs{1, {0, 0}, {count, 0}};
    return r;
  }
  DispXRecord* rec_;
};

class ScreenPx {
 public:
  ScreenPx() {
    uint32_t w = 0, h = 0;
    DispResGet(&w, &h);
    w_ = w;
    h_ = h;
  }
  uint32_t Get(uint16_t x, uint16_t y) const { return x < w_ && y < h_ ? DispGetPixel(x, y) : 0; }
  bool Put(uint16_t x, uint16_t y, uint32_t c) const {
    if (x < w_ && y < h_) DispPutPixel(x, y, c);
    return true;
  }
  static bool Stopped() { return false; }
  static bool RunsVpCode() { return false; }
  Runs Cols(uint16_t x, uint32_t count) const { return Visible(x, count, w_); }
  Runs Rows(uint16_t y, uint32_t count) const { return Visible(y, count, h_); }
  bool Span(uint16_t x1, uint16_t x2, uint16_t y, uint32_t c) const {
    uint32_t lo = x1 < x2 ? x1 : x2, hi = x1 < x2 ? x2 : x1;
    if (y >= h_ || lo >= w_) return true;
    if (hi >= w_) hi = w_ - 1;
    if (x1 <= x2) {
      for (uint32_t x = lo; x <= hi; ++x) DispPutPixel(static_cast<uint16_t>(x), y, c);
    } else {
      for (uint32_t x = hi + 1; x-- > lo;) DispPutPixel(static_cast<uint16_t>(x), y, c);
    }
    return true;
  }

 private:
  // The offsets i < count whose coordinate (start + i) mod 65536 lies below limit.
  static Runs Visible(uint16_t start, uint32_t count, uint32_t limit) {
    Runs r;
    const uint32_t first = count < 65536u - start ? count : 65536u - start;  // before the wrap
    if (start < limit) {
      r.b[r.n] = 0;
      r.e[r.n++] = first < limit - start ? first : limit - start;
    }
    if (count > first) {
      const uint32_t rest = count - first;
      r.b[r.n] = first;
      r.e[r.n++] = first + (rest < limit ? rest : limit);
    }
    return r;
  }
  uint32_t w_, h_;
};

// Runs f(px) with the path that suits the record.
template <class F>
void WithPx(DispXRecord* rec, F&& f) {
  if (!rec || rec == &DispXScreen) {
    ScreenPx px;
    f(px);
  } else {
    RecordPx px(rec);
    f(px);
  }
}

// Points of a polygon, wherever they lie.
inline uint16_t PointX(const uint8_t* points, uint32_t i) {
  return static_cast<uint16_t>(points[4 * uint64_t{i}] | points[4 * uint64_t{i} + 1] << 8);
}
inline uint16_t PointY(const uint8_t* points, uint32_t i) {
  return static_cast<uint16_t>(points[4 * uint64_t{i} + 2] | points[4 * uint64_t{i} + 3] << 8);
}

}  // namespace xdraw
