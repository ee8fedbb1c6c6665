// Cells, rectangles, copies, lines, ellipses and arcs through a pixel-access record. Integer
// arithmetic throughout, except for the two end points of an arc.
#include "display/xdraw.h"

#include <cmath>
#include <cstdint>

#include "display/disp.h"
#include "display/xpixel.h"
#include "runtime/mem.h"
#include "text/realmath.h"

using xdraw::RecordPx;
using xdraw::Runs;
using xdraw::ScreenPx;
using xdraw::WithPx;

namespace {

uint32_t ScreenGet(uint16_t x, uint16_t y, DispXRead*) { return ScreenPx().Get(x, y); }
void ScreenPut(uint16_t x, uint16_t y, uint32_t c, DispXWrite*) { ScreenPx().Put(x, y, c); }
DispXRead screenRead = {&ScreenGet};
DispXWrite screenWrite = {&ScreenPut};

constexpr uint32_t kCellW = 8, kCellH = 16;

inline uint16_t U16(int64_t v) { return static_cast<uint16_t>(v); }
inline uint16_t Add(uint16_t a, uint32_t b) { return static_cast<uint16_t>(a + b); }

template <class Px>
void Cell(const Px& px, uint16_t x, uint16_t y, uint8_t ch, uint8_t attr) {
  const uint32_t fg = DispAttrRgb(attr & 15), bg = DispAttrRgb(attr >> 4);
  const uint8_t* font = DispFontData();
  for (uint32_t r = 0; r < kCellH; ++r) {
    const uint32_t g = font ? font[16 * ch + r] : 0;
    for (uint32_t c = 0; c < kCellW; ++c)
      if (!px.Put(Add(x, c), Add(y, r), (g << c) & 0x80 ? fg : bg)) return;
  }
}

template <class Px>
void Rect(const Px& px, uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint32_t c) {
  const Runs rows = px.Rows(y, h), cols = px.Cols(x, w);
  for (uint32_t a = 0; a < rows.n; ++a)
    for (uint32_t j = rows.b[a]; j < rows.e[a]; ++j)
      for (uint32_t b = 0; b < cols.n; ++b)
        for (uint32_t i = cols.b[b]; i < cols.e[b]; ++i)
          if (!px.Put(Add(x, i), Add(y, j), c)) return;
}

// The order rule of the copy primitive: rows top to bottom and pixels left to right when the
// destination lies above the source or on its row at or left of it, else the other way round,
// so that overlapping rectangles copy correctly. Only destination pixels that the path draws
// are visited.
template <class Px>
void Copy(const Px& px, uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t tx,
          uint16_t ty) {
  const Runs rows = px.Rows(ty, h), cols = px.Cols(tx, w);
  auto one = [&](uint32_t i, uint32_t j) {
    const uint32_t c = px.Get(Add(x, i), Add(y, j));
    return !px.Stopped() && px.Put(Add(tx, i), Add(ty, j), c);
  };
  if (ty < y || (ty == y && tx <= x)) {
    for (uint32_t a = 0; a < rows.n; ++a)
      for (uint32_t j = rows.b[a]; j < rows.e[a]; ++j)
        for (uint32_t b = 0; b < cols.n; ++b)
          for (uint32_t i = cols.b[b]; i < cols.e[b]; ++i)
            if (!one(i, j)) return;
  } else {
    for (uint32_t a = rows.n; a-- > 0;)
      for (uint32_t j = rows.e[a]; j-- > rows.b[a];)
        for (uint32_t b = cols.n; b-- > 0;)
          for (uint32_t i = cols.e[b]; i-- > cols.b[b];)
            if (!one(i, j)) return;
  }
}

// Every slot of the buffer gets its pixel, so this path visits all of them; the screen reads
// those outside its resolution as 0 without a call.
template <class Px>
void GetRect(const Px& px, uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint8_t* buf,
             uint64_t room) {
  uint64_t k = 0;
  for (uint32_t j = 0; j < h; ++j)
    for (uint32_t i = 0; i < w; ++i, ++k) {
      if (k >= room) return;
      const uint32_t c = px.Get(Add(x, i), Add(y, j));
      if (px.Stopped()) return;
      St32(buf + 4 * k, c);
    }
}

template <class Px>
void PutRect(const Px& px, uint16_t x, uint16_t y, uint16_t w, uint16_t h, const uint8_t* buf,
             uint64_t room) {
  const Runs rows = px.Rows(y, h), cols = px.Cols(x, w);
  for (uint32_t a = 0; a < rows.n; ++a)
    for (uint32_t j = rows.b[a]; j < rows.e[a]; ++j)
      for (uint32_t b = 0; b < cols.n; ++b)
        for (uint32_t i = cols.b[b]; i < cols.e[b]; ++i) {
          const uint64_t k = uint64_t{j} * w + i;
          if (k >= room) return;
          if (!px.Put(Add(x, i), Add(y, j), Ld32(buf + 4 * k))) return;
        }
}

template <class Px>
void Line(const Px& px, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint32_t c) {
  if (y1 == y2) {
    px.Span(x1, x2, y1, c);
    return;
  }
  const int32_t dx = x2 >= x1 ? x2 - x1 : x1 - x2, dy = y2 >= y1 ? y2 - y1 : y1 - y2;
  const int32_t sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
  int32_t x = x1, y = y1;
  if (dx < dy) {
    int32_t e = 2 * dx - dy;
    while (y != y2) {
      if (!px.Put(U16(x), U16(y), c)) return;
      if (e < 0) {
        e += 2 * dx;
      } else {
        e += 2 * (dx - dy);
        x += sx;
      }
      y += sy;
    }
  } else {
    int32_t e = 2 * dy - dx;
    while (x != x2) {
      if (!px.Put(U16(x), U16(y), c)) return;
      if (e < 0) {
        e += 2 * dy;
      } else {
        e += 2 * (dy - dx);
        y += sy;
      }
      x += sx;
    }
  }
  px.Put(x2, y2, c);
}

// The midpoint circle on the larger radius, the coordinate along the shorter axis scaled by
// r / R and rounded down through two accumulators. Each step hands two offset pairs (p, q), the
// ones the eight symmetric points are made of, to visit(p, q), which returns false to stop.
template <class Visit>
void Trace(uint16_t rx, uint16_t ry, Visit&& visit) {
  const int64_t big = rx > ry ? rx : ry, small = rx > ry ? ry : rx;
  int64_t i = 0, n = big, d = 3 - 2 * big, a = 6, b = 10 - 4 * big;
  int64_t si = 0, accI = 0, sn = small, accN = 0;  // floor(i * r / R) and floor(n * r / R)
  while (n >= i) {
    bool go;
    if (rx == ry) go = visit(i, n) && visit(n, i);
    else if (ry > rx) go = visit(sn, i) && visit(si, n);
    else go = visit(i, sn) && visit(n, si);
    if (!go) return;
    if (d < 0) {
      d += a;
      b += 4;
    } else {
      d += b;
      b += 8;
      --n;
      accN -= small;
      if (accN < 0) {
        accN += big;
        --sn;
      }
    }
    ++i;
    a += 4;
    accI += small;
    if (accI >= big) {
      accI -= big;
      ++si;
    }
  }
}

template <class Px>
void Ellipse(const Px& px, uint16_t cx, uint16_t cy, uint16_t rx, uint16_t ry, uint32_t c) {
  Trace(rx, ry, [&](int64_t p, int64_t q) {
    return px.Put(U16(cx + p), U16(cy - q), c) && px.Put(U16(cx - p), U16(cy - q), c) &&
           px.Put(U16(cx - p), U16(cy + q), c) && px.Put(U16(cx + p), U16(cy + q), c);
  });
}

// The point of the ellipse at angle a (degrees), truncated toward zero; Q points up.
void ArcPoint(uint16_t rx, uint16_t ry, uint32_t angle, int64_t* p, int64_t* q) {
  const double t = angle * kRealPi / 180, s = RealSin(t), c = RealCos(t);
  double pp, qq;
  if (rx == ry) {
    pp = rx * c;
    qq = rx * s;
  } else {
    const double frx = rx, fry = ry, den = RealSqrt(frx * frx * s * s + fry * fry * c * c);
    // Only a flat ellipse (ry = 0) at angle 0 has no denominator; its point there is (rx, 0).
    pp = den == 0 ? frx : frx * fry * c / den;
    qq = den == 0 ? 0 : frx * fry * s / den;
  }
  *p = static_cast<int64_t>(pp);
  *q = static_cast<int64_t>(qq);
}

template <class Px>
void Arc(const Px& px, uint16_t cx, uint16_t cy, uint16_t rx, uint16_t ry, uint32_t c,
         uint16_t start, uint16_t end) {
  const uint32_t s = start < 360 ? start : 360, t = end < 360 ? end : 360;
  int64_t ps, qs, pt, qt;
  ArcPoint(rx, ry, s, &ps, &qs);
  ArcPoint(rx, ry, t, &pt, &qt);
  VpSt16(kArcEndsAddr, U16(cx + ps));
  VpSt16(kArcEndsAddr + 2, U16(cy - qs));
  VpSt16(kArcEndsAddr + 4, U16(cx + pt));
  VpSt16(kArcEndsAddr + 6, U16(cy - qt));
  // Perimeter coordinates: X runs 0 to 4rx and Y 0 to 4ry around the outline, both growing with
  // the angle.
  const int64_t Rx = rx, Ry = ry;
  auto perimeter = [&](uint32_t a, int64_t p, int64_t q, int64_t* X, int64_t* Y) {
    *X = a <= 179 ? Rx - p : 3 * Rx + p;
    *Y = a <= 89 ? q : a <= 270 ? 2 * Ry - q : 4 * Ry + q;
  };
  int64_t xs, ys, xt, yt;
  perimeter(s, ps, qs, &xs, &ys);
  perimeter(t, pt, qt, &xt, &yt);
  auto in = [&](int64_t X, int64_t Y) {
    if (xt >= xs) return xs <= X && X <= xt && ys <= Y && Y <= yt;
    return (X >= xs || X <= xt) && (Y >= ys || Y <= yt);
  };
  auto plot = [&](int64_t X, int64_t Y, int64_t x, int64_t y) {
    return !in(X, Y) || px.Put(U16(x), U16(y), c);
  };
  Trace(rx, ry, [&](int64_t p, int64_t q) {
    return plot(Rx - p, q, cx + p, cy - q) && plot(Rx + p, 2 * Ry - q, cx - p, cy - q) &&
           plot(3 * Rx - p, 2 * Ry + q, cx - p, cy + q) &&
           plot(3 * Rx + p, 4 * Ry - q, cx + p, cy + q);
  });
}

}  // namespace

DispXRecord DispXScreen = {&screenRead, &screenWrite};

void DispXCell(uint16_t x, uint16_t y, uint8_t ch, uint8_t attr, DispXRecord* rec) {
  WithPx(rec, [&](const auto& px) { Cell(px, x, y, ch, attr); });
}

void DispXRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint32_t colour, DispXRecord* rec) {
  WithPx(rec, [&](const auto& px) { Rect(px, x, y, w, h, colour); });
}

void DispXCopy(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t toX, uint16_t toY,
               DispXRecord* rec) {
  WithPx(rec, [&](const auto& px) { Copy(px, x, y, w, h, toX, toY); });
}

void DispXGetRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint8_t* buffer,
                  DispXRecord* rec, uint64_t room) {
  if (!buffer) return;
  WithPx(rec, [&](const auto& px) { GetRect(px, x, y, w, h, buffer, room); });
}

void DispXPutRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, const uint8_t* buffer,
                  DispXRecord* rec, uint64_t room) {
  if (!buffer) return;
  WithPx(rec, [&](const auto& px) { PutRect(px, x, y, w, h, buffer, room); });
}

void DispXLine(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint32_t colour,
               DispXRecord* rec) {
  WithPx(rec, [&](const auto& px) { Line(px, x1, y1, x2, y2, colour); });
}

void DispXEllipse(uint16_t x, uint16_t y, uint16_t rx, uint16_t ry, uint32_t colour,
                  DispXRecord* rec) {
  WithPx(rec, [&](const auto& px) { Ellipse(px, x, y, rx, ry, colour); });
}

void DispXArc(uint16_t x, uint16_t y, uint16_t rx, uint16_t ry, uint32_t colour,
              DispXRecord* rec, uint16_t start, uint16_t end) {
  WithPx(rec, [&](const auto& px) { Arc(px, x, y, rx, ry, colour, start, end); });
}
