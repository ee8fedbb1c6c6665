// Polygon fills: the convex fill that follows two chains of edges down from the top point, and
// the general fill that crosses every row with the polygon's edges and fills between the
// crossings by the even-odd or the non-zero winding rule.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "display/xdraw.h"
#include "display/xpixel.h"
#include "runtime/mem.h"
#include "runtime/msg.h"

using xdraw::PointX;
using xdraw::PointY;

bool DispXPolyScan = false;

namespace {

inline uint16_t U16(int64_t v) { return static_cast<uint16_t>(v); }

// x of the edge (x0, y0) -> (x1, y1) on row y, signed and truncated toward zero.
inline int64_t EdgeX(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t y) {
  return x0 + (x1 - x0) * (y - y0) / (y1 - y0);
}

template <class Px>
void Convex(const Px& px, uint32_t n, const uint8_t* pts, uint32_t c) {
  if (n < 2) return;
  uint32_t top = 0;
  uint16_t ymin = PointY(pts, 0), ymax = ymin;
  for (uint32_t i = 1; i < n; ++i) {
    const uint16_t y = PointY(pts, i);
    if (y < ymin) {
      ymin = y;
      top = i;
    }
    if (y > ymax) ymax = y;
  }
  auto prev = [n](uint32_t i) { return i == 0 ? n - 1 : i - 1; };
  auto next = [n](uint32_t i) { return i + 1 == n ? 0 : i + 1; };
  // The current edge of each chain, a0 -> a1 through the previous points and b0 -> b1 through
  // the following ones; a chain moves on by one edge a row at most.
  uint32_t a0 = top, a1 = prev(top), b0 = top, b1 = next(top);
  for (uint32_t y = ymin; y <= ymax; ++y) {
    if (y > PointY(pts, a1)) {
      a0 = a1;
      a1 = prev(a1);
    }
    if (y > PointY(pts, b1)) {
      b0 = b1;
      b1 = next(b1);
    }
    const uint16_t ax0 = PointX(pts, a0), ay0 = PointY(pts, a0);
    const uint16_t ax1 = PointX(pts, a1), ay1 = PointY(pts, a1);
    const uint16_t bx0 = PointX(pts, b0), by0 = PointY(pts, b0);
    const uint16_t bx1 = PointX(pts, b1), by1 = PointY(pts, b1);
    bool go;
    if (ay0 == ay1) go = px.Span(ax0, ax1, ay0, c);
    else if (by0 == by1) go = px.Span(bx0, bx1, by0, c);
    else
      go = px.Span(U16(EdgeX(ax0, ay0, ax1, ay1, y)), U16(EdgeX(bx0, by0, bx1, by1, y)),
                   static_cast<uint16_t>(y), c);
    if (!go) return;
  }
}

// The crossings of one row: 16-bit entries in a block of the memory layer, 256 at first and 16
// more each time it is full. An entry is the crossing's x with bit 15 set for an edge that
// runs upwards; only the low 15 bits count as x.
class Crossings {
 public:
  Crossings() = default;
  Crossings(const Crossings&) = delete;
  Crossings& operator=(const Crossings&) = delete;
  ~Crossings() { MemFree(e_); }

  bool Open() {
    e_ = static_cast<uint16_t*>(MemGet(0, 2 * cap_));
    return e_ != nullptr;
  }
  void Clear() {
    std::memset(e_, 0, 2 * size_t{cap_});
    n_ = 0;
  }
  void Append(uint16_t v) {
    if (n_ == cap_) {
      auto* grown = static_cast<uint16_t*>(MemAlt(0, e_, 2 * (cap_ + 16)));
      if (!grown) {
        MemFree(e_);
        e_ = nullptr;
        MsgError("DispXPolyFill : Not enough memory (incr)", -5);
      }
      e_ = grown;
      std::memset(e_ + cap_, 0, 32);
      cap_ += 16;
    }
    e_[n_++] = v;
  }
  // Any order by x gives the same rows: entries of equal x draw nothing between them, and the
  // winding sum after a run of them does not depend on their order.
  void Sort() {
    std::sort(e_, e_ + n_, [](uint16_t a, uint16_t b) { return (a & 0x7FFF) < (b & 0x7FFF); });
  }
  uint32_t Size() const { return n_; }
  uint16_t operator[](uint32_t i) const { return e_[i]; }

 private:
  uint16_t* e_ = nullptr;
  uint32_t cap_ = 256, n_ = 0;
};

template <class Px>
bool FillRow(const Px& px, const Crossings& list, uint16_t y, bool evenOdd, uint32_t c) {
  const uint32_t n = list.Size();
  if (evenOdd) {
    for (uint32_t k = 0; k + 1 < n; k += 2) {
      const uint16_t a = list[k] & 0x7FFF, b = list[k + 1] & 0x7FFF;
      if (a != b && !px.Span(a, b, y, c)) return false;
    }
    return true;
  }
  int64_t sum = 0;
  for (uint32_t k = 0; k + 1 < n; ++k) {
    sum += list[k] & 0x8000 ? 1 : -1;
    const uint16_t a = list[k] & 0x7FFF, b = list[k + 1] & 0x7FFF;
    if (sum != 0 && a != b && !px.Span(a, b, y, c)) return false;
  }
  return true;
}

// Every row against every edge, reading the points as it goes: VP pixel routines may change
// them between rows.
template <class Px>
void ScanRows(const Px& px, Crossings& list, uint32_t n, const uint8_t* pts, uint16_t ymin,
              uint16_t ymax, bool evenOdd, uint32_t c) {
  for (uint32_t y = ymin; y <= ymax; ++y) {
    list.Clear();
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t j = i + 1 == n ? 0 : i + 1;
      const int64_t y0 = PointY(pts, i), y1 = PointY(pts, j);
      if (y0 == y1 || y < std::min(y0, y1) || y > std::max(y0, y1)) continue;
      const int64_t x = EdgeX(PointX(pts, i), y0, PointX(pts, j), y1, y);
      list.Append(static_cast<uint16_t>(U16(x) | (y1 < y0 ? 0x8000 : 0)));
    }
    list.Sort();
    if (!FillRow(px, list, static_cast<uint16_t>(y), evenOdd, c) || px.Stopped()) return;
  }
}

struct Edge {
  int32_t x0, y0, x1, y1;
  uint16_t lo, hi, up;
};

// Beyond this many edges the row scan does the work: it needs no memory of its own.
constexpr size_t kMaxEdges = size_t{1} << 20;

// The same rows from a list of the edges that cross the current row, kept in the order of
// their crossings, which changes little from one row to the next.
template <class Px>
bool ActiveRows(const Px& px, Crossings& list, uint32_t n, const uint8_t* pts, uint16_t ymin,
                uint16_t ymax, bool evenOdd, uint32_t c) {
  std::vector<Edge> edges;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t j = i + 1 == n ? 0 : i + 1;
    const uint16_t y0 = PointY(pts, i), y1 = PointY(pts, j);
    if (y0 == y1) continue;
    if (edges.size() == kMaxEdges) return false;
    edges.push_back(Edge{PointX(pts, i), y0, PointX(pts, j), y1, std::min(y0, y1),
                         std::max(y0, y1), static_cast<uint16_t>(y1 < y0 ? 0x8000 : 0)});
  }
  std::stable_sort(edges.begin(), edges.end(),
                   [](const Edge& a, const Edge& b) { return a.lo < b.lo; });
  std::vector<uint32_t> active;
  std::vector<uint16_t> key;
  size_t next = 0;
  for (uint32_t y = ymin; y <= ymax; ++y) {
    size_t kept = 0;
    for (uint32_t e : active)
      if (edges[e].hi >= y) active[kept++] = e;
    active.resize(kept);
    while (next < edges.size() && edges[next].lo == y) active.push_back(static_cast<uint32_t>(next++));
    key.resize(active.size());
    for (size_t k = 0; k < active.size(); ++k) {
      const Edge& e = edges[active[k]];
      key[k] = static_cast<uint16_t>(U16(EdgeX(e.x0, e.y0, e.x1, e.y1, y)) | e.up);
    }
    for (size_t k = 1; k < active.size(); ++k) {
      const uint16_t v = key[k];
      const uint32_t a = active[k];
      size_t m = k;
      for (; m > 0 && (key[m - 1] & 0x7FFF) > (v & 0x7FFF); --m) {
        key[m] = key[m - 1];
        active[m] = active[m - 1];
      }
      key[m] = v;
      active[m] = a;
    }
    list.Clear();
    for (uint16_t v : key) list.Append(v);
    if (!FillRow(px, list, static_cast<uint16_t>(y), evenOdd, c) || px.Stopped()) return true;
  }
  return true;
}

template <class Px>
void Poly(const Px& px, uint8_t mode, uint8_t rule, uint32_t n, const uint8_t* pts,
          uint32_t c) {
  if (mode == 0 || n <= 3) {
    Convex(px, n, pts, c);
    return;
  }
  Crossings list;
  if (!list.Open()) MsgError("DispXPolyFill : Not enough memory (base)", -5);
  uint16_t ymin = PointY(pts, 0), ymax = ymin;
  for (uint32_t i = 1; i < n; ++i) {
    ymin = std::min(ymin, PointY(pts, i));
    ymax = std::max(ymax, PointY(pts, i));
  }
  const bool evenOdd = mode == 1 || rule == 0;
  if (!DispXPolyScan && !px.RunsVpCode() &&
      ActiveRows(px, list, n, pts, ymin, ymax, evenOdd, c))
    return;
  ScanRows(px, list, n, pts, ymin, ymax, evenOdd, c);
}

}  // namespace

void DispXPolyFill(uint8_t mode, uint8_t rule, uint32_t n, const uint8_t* points,
                   uint32_t colour, DispXRecord* rec) {
  if (!points) return;
  xdraw::WithPx(rec, [&](const auto& px) { Poly(px, mode, rule, n, points, colour); });
}

void DispXPolyConvex(uint32_t n, const uint8_t* points, uint32_t colour, DispXRecord* rec) {
  if (!points) return;
  xdraw::WithPx(rec, [&](const auto& px) { Convex(px, n, points, colour); });
}
