// The drawing library through a recording pixel store: the exact pixels of each routine and the
// order in which it reads and writes them, fills of shapes with holes, arcs over the angle wrap,
// polygons by both rules and with too few points, and the fill queue's memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "display/disp.h"
#include "display/xdraw.h"
#include "framed_exit.h"
#include "runtime/mem.h"

namespace {

using Pixel = std::pair<int, int>;
using Pixels = std::set<Pixel>;

// A pixel store that keeps what is written (anything else reads as the background) and logs
// every call: 'r' or 'w', x, y and the colour read or written.
struct Event {
  char op;
  int x, y;
  uint32_t c;
  bool operator==(const Event&) const = default;
};

struct Store {
  struct ReadCell {
    DispXRead cell;
    Store* s;
  };
  struct WriteCell {
    DispXWrite cell;
    Store* s;
  };
  std::map<Pixel, uint32_t> px;
  std::vector<Event> log;
  uint32_t background = 0;
  ReadCell rc{{&Read}, this};
  WriteCell wc{{&Write}, this};
  DispXRecord rec{&rc.cell, &wc.cell};

  Store() = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  static uint32_t Read(uint16_t x, uint16_t y, DispXRead* cell) {
    Store* s = reinterpret_cast<ReadCell*>(cell)->s;
    auto it = s->px.find({x, y});
    const uint32_t c = it == s->px.end() ? s->background : it->second;
    s->log.push_back({'r', x, y, c});
    return c;
  }
  static void Write(uint16_t x, uint16_t y, uint32_t c, DispXWrite* cell) {
    Store* s = reinterpret_cast<WriteCell*>(cell)->s;
    s->px[{x, y}] = c;
    s->log.push_back({'w', x, y, c});
  }
  // The pixels written, in order, and as a set.
  std::vector<Pixel> Writes() const {
    std::vector<Pixel> v;
    for (const Event& e : log)
      if (e.op == 'w') v.push_back({e.x, e.y});
    return v;
  }
  Pixels Written() const {
    const std::vector<Pixel> w = Writes();
    return Pixels(w.begin(), w.end());
  }
  size_t Count(char op) const {
    size_t n = 0;
    for (const Event& e : log) n += e.op == op;
    return n;
  }
  void Box(int x, int y, int w, int h, uint32_t c) {  // an outline
    for (int i = 0; i < w; ++i) px[{x + i, y}] = px[{x + i, y + h - 1}] = c;
    for (int j = 0; j < h; ++j) px[{x, y + j}] = px[{x + w - 1, y + j}] = c;
  }
};

Pixels Shift(const Pixels& s, int dx, int dy) {
  Pixels r;
  for (auto [x, y] : s) r.insert({x + dx, y + dy});
  return r;
}

class Draw : public ::testing::Test {
 protected:
  void SetUp() override { MemInit(); }
  Store s;
};

// ---- lines

struct LineCase {
  const char* name;
  uint16_t x1, y1, x2, y2;
  std::vector<Pixel> pixels;  // in drawing order
};

TEST_F(Draw, LinesDrawEachPixelOnceFromTheFirstEndToTheSecond) {
  const LineCase cases[] = {
      {"shallow", 0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {"shallow backwards", 3, 1, 0, 0, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {"steep", 0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {"diagonal", 0, 0, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
      {"vertical upwards", 2, 3, 2, 0, {{2, 3}, {2, 2}, {2, 1}, {2, 0}}},
      {"horizontal right to left", 3, 2, 0, 2, {{3, 2}, {2, 2}, {1, 2}, {0, 2}}},
      {"one point", 5, 5, 5, 5, {{5, 5}}},
      {"up and right, error 0 steps", 0, 4, 4, 2, {{0, 4}, {1, 3}, {2, 3}, {3, 2}, {4, 2}}},
      {"far corner", 65535, 65535, 65533, 65534, {{65535, 65535}, {65534, 65534}, {65533, 65534}}},
  };
  for (const LineCase& c : cases) {
    Store t;
    DispXLine(c.x1, c.y1, c.x2, c.y2, 0x123456, &t.rec);
    EXPECT_EQ(t.Writes(), c.pixels) << c.name;
    EXPECT_EQ(t.Count('r'), 0u) << c.name;
    for (const Event& e : t.log) EXPECT_EQ(e.c, 0x123456u) << c.name;
  }
}

TEST_F(Draw, LongestLinesCoverTheWholeAxis) {
  DispXLine(65535, 7, 0, 7, 1, &s.rec);
  EXPECT_EQ(s.Written().size(), 65536u);
  EXPECT_EQ(s.Writes().front(), Pixel(65535, 7));
  Store t;
  DispXLine(0, 0, 65535, 65535, 1, &t.rec);
  EXPECT_EQ(t.Writes().size(), 65536u);
  for (size_t i = 0; i < t.Writes().size(); i += 4097) EXPECT_EQ(t.Writes()[i], Pixel(i, i));
}

// ---- circles, ellipses, arcs

Pixels Outline(uint16_t rx, uint16_t ry, uint16_t cx = 100, uint16_t cy = 100) {
  Store t;
  DispXEllipse(cx, cy, rx, ry, 7, &t.rec);
  return t.Written();
}

TEST_F(Draw, CirclesOfRadiusZeroOneAndTwo) {
  DispXEllipse(10, 10, 0, 0, 7, &s.rec);
  EXPECT_EQ(s.Written(), Pixels({{10, 10}}));
  EXPECT_EQ(s.Count('w'), 8u) << "the eight symmetric points are all plotted";
  EXPECT_EQ(Outline(1, 1), Shift(Pixels({{0, -1}, {0, 1}, {-1, 0}, {1, 0}}), 100, 100));
  EXPECT_EQ(Outline(2, 2), Shift(Pixels({{0, -2}, {0, 2}, {-2, 0}, {2, 0}, {1, -2}, {-1, -2},
                                         {1, 2}, {-1, 2}, {2, -1}, {-2, -1}, {2, 1}, {-2, 1}}),
                                 100, 100));
}

TEST_F(Draw, EllipseScalesTheShorterAxisRoundingDown) {
  EXPECT_EQ(Outline(4, 2), Shift(Pixels({{0, -2}, {0, 2}, {1, -2}, {-1, -2}, {1, 2}, {-1, 2},
                                         {2, -1}, {-2, -1}, {2, 1}, {-2, 1}, {3, -1}, {-3, -1},
                                         {3, 1}, {-3, 1}, {4, 0}, {-4, 0}}),
                                 100, 100));
  // An upright ellipse is the lying one turned about the diagonal.
  for (auto [a, b] : {std::pair{4, 2}, {37, 5}, {300, 299}, {9, 0}}) {
    Pixels turned;
    for (auto [x, y] : Outline(a, b)) turned.insert({y, x});
    EXPECT_EQ(Outline(b, a), turned) << a << " x " << b;
  }
  // A flat ellipse is a line through the centre.
  Pixels line;
  for (int x = -9; x <= 9; ++x) line.insert({100 + x, 100});
  EXPECT_EQ(Outline(9, 0), line);
}

TEST_F(Draw, EllipsesWrapAtTheEdgeOfTheCoordinates) {
  DispXEllipse(0, 0, 1, 1, 7, &s.rec);
  EXPECT_EQ(s.Written(), Pixels({{0, 65535}, {0, 1}, {65535, 0}, {1, 0}}));
  Store t;
  DispXEllipse(65535, 65535, 65535, 65535, 7, &t.rec);
  EXPECT_TRUE(t.Written().count({65535, 0}));     // straight up, wrapped
  EXPECT_TRUE(t.Written().count({65534, 65535})); // 65535 to the right
}

Pixels ArcPixels(uint16_t r, uint16_t s0, uint16_t t0, uint16_t* ends = nullptr) {
  Store t;
  DispXArc(100, 100, r, r, 7, &t.rec, s0, t0);
  if (ends)
    for (int i = 0; i < 4; ++i) ends[i] = VpLd16(kArcEndsAddr + 2 * i);
  return t.Written();
}

Pixels Where(const Pixels& s, bool (*keep)(int, int)) {
  Pixels r;
  for (auto [x, y] : s)
    if (keep(x - 100, y - 100)) r.insert({x, y});
  return r;
}

TEST_F(Draw, ArcsFromAngleToAngleCounterClockwise) {
  const Pixels circle = Outline(10, 10);
  uint16_t ends[4];
  EXPECT_EQ(ArcPixels(10, 0, 90, ends), Where(circle, [](int x, int y) { return x >= 0 && y <= 0; }));
  EXPECT_EQ(std::vector<uint16_t>(ends, ends + 4), (std::vector<uint16_t>{110, 100, 100, 90}));
  EXPECT_EQ(ArcPixels(10, 270, 90, ends), Where(circle, [](int x, int) { return x >= 0; }))
      << "through 0: the right half";
  EXPECT_EQ(std::vector<uint16_t>(ends, ends + 4), (std::vector<uint16_t>{100, 110, 100, 90}));
  EXPECT_EQ(ArcPixels(10, 90, 270), Where(circle, [](int x, int) { return x <= 0; }));
  // 300 to 60 over the wrap: cos 60 = 0.5 and sin 60 = 0.866 give 5 and 8.
  EXPECT_EQ(ArcPixels(10, 300, 60, ends),
            Where(circle, [](int x, int y) { return x >= 5 && y >= -8 && y <= 8; }));
  EXPECT_EQ(std::vector<uint16_t>(ends, ends + 4), (std::vector<uint16_t>{105, 108, 105, 92}));
  EXPECT_EQ(ArcPixels(10, 0, 360), circle);
  EXPECT_EQ(ArcPixels(10, 0, 65535), circle) << "angles are limited to 360";
}

TEST_F(Draw, EllipticArcEndsFollowTheEllipse) {
  DispXArc(50, 50, 20, 10, 7, &s.rec, 0, 90);
  EXPECT_EQ(VpLd16(kArcEndsAddr), 70);
  EXPECT_EQ(VpLd16(kArcEndsAddr + 2), 50);
  EXPECT_EQ(VpLd16(kArcEndsAddr + 4), 50);
  EXPECT_EQ(VpLd16(kArcEndsAddr + 6), 40);
  for (auto [x, y] : s.Written()) {
    EXPECT_GE(x, 50);
    EXPECT_LE(y, 50);
  }
  // A flat ellipse at angle 0 has no denominator in the formula; its end is (x + rx, y).
  DispXArc(50, 50, 20, 0, 7, &s.rec, 0, 0);
  EXPECT_EQ(VpLd16(kArcEndsAddr), 70);
  EXPECT_EQ(VpLd16(kArcEndsAddr + 2), 50);
}

// ---- cells, rectangles, copies

TEST_F(Draw, RectanglesRowByRowWrappingAtTheEdge) {
  DispXRect(2, 3, 3, 2, 9, &s.rec);
  EXPECT_EQ(s.Writes(), (std::vector<Pixel>{{2, 3}, {3, 3}, {4, 3}, {2, 4}, {3, 4}, {4, 4}}));
  Store t;
  DispXRect(65534, 65535, 3, 2, 9, &t.rec);
  EXPECT_EQ(t.Writes(),
            (std::vector<Pixel>{{65534, 65535}, {65535, 65535}, {0, 65535}, {65534, 0}, {65535, 0}, {0, 0}}));
  Store u;
  DispXRect(1, 1, 0, 5, 9, &u.rec);
  DispXRect(1, 1, 5, 0, 9, &u.rec);
  EXPECT_TRUE(u.log.empty());
}

TEST_F(Draw, CellIsSixteenRowsOfEightInTheAttributeColours) {
  DispPalInit();  // the program palette, as the console's start builds it
  DispXCell(8, 16, 'A', 0x1E, &s.rec);
  ASSERT_EQ(s.Count('w'), 128u);
  EXPECT_EQ(s.Writes().front(), Pixel(8, 16));
  EXPECT_EQ(s.Writes()[8], Pixel(8, 17));
  EXPECT_EQ(s.Writes().back(), Pixel(15, 31));
  // Without a loaded font every pixel is the background, attribute colour 1.
  for (const Event& e : s.log) EXPECT_EQ(e.c, DispAttrRgb(1));
  EXPECT_EQ(DispAttrRgb(7), 0x909090u);
  EXPECT_EQ(DispAttrRgb(15), 0xD8D8D8u);
}

TEST_F(Draw, CopiesReadAndWriteEachPixelWithoutSmearing) {
  struct CopyCase {
    const char* name;
    uint16_t tx, ty;
    bool forward;
  };
  const CopyCase cases[] = {
      {"one right", 11, 10, false}, {"one down", 10, 11, false}, {"one left", 9, 10, true},
      {"one up", 10, 9, true},      {"onto itself", 10, 10, true},
  };
  for (const CopyCase& c : cases) {
    Store t;
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 4; ++i) t.px[{10 + i, 10 + j}] = 100 * j + i;
    DispXCopy(10, 10, 4, 3, c.tx, c.ty, &t.rec);
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(t.px[Pixel(c.tx + i, c.ty + j)], 100u * j + i) << c.name << " " << i << "," << j;
    ASSERT_EQ(t.log.size(), 24u) << c.name;
    for (size_t k = 0; k < t.log.size(); ++k) EXPECT_EQ(t.log[k].op, k % 2 ? 'w' : 'r') << c.name;
    EXPECT_EQ(t.log[0].x, c.forward ? 10 : 13) << c.name;
    EXPECT_EQ(t.log[0].y, c.forward ? 10 : 12) << c.name;
  }
}

TEST_F(Draw, RectanglesThroughABufferStopWhereItEnds) {
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) s.px[{i + 1, j + 1}] = 10 * j + i;
  uint8_t buf[4 * 6 + 1];
  std::memset(buf, 0xEE, sizeof buf);
  DispXGetRect(1, 1, 3, 2, buf + 1, &s.rec);  // any alignment
  uint32_t v[6];
  std::memcpy(v, buf + 1, sizeof v);
  EXPECT_EQ(std::vector<uint32_t>(v, v + 6), (std::vector<uint32_t>{0, 1, 2, 10, 11, 12}));
  Store t;
  DispXPutRect(5, 5, 3, 2, buf + 1, &t.rec);
  EXPECT_EQ(t.px[Pixel(7, 6)], 12u);
  EXPECT_EQ(t.Count('w'), 6u);
  Store u;
  DispXPutRect(0, 0, 3, 2, buf + 1, &u.rec, 4);
  EXPECT_EQ(u.Writes(), (std::vector<Pixel>{{0, 0}, {1, 0}, {2, 0}, {0, 1}}));
  std::memset(buf, 0xEE, sizeof buf);
  DispXGetRect(1, 1, 3, 2, buf + 1, &s.rec, 2);
  EXPECT_EQ(Ld32(buf + 1 + 8), 0xEEEEEEEEu);
  DispXGetRect(1, 1, 3, 2, nullptr, &s.rec);
}

// ---- the area fill

TEST_F(Draw, FillModeZeroStopsAtTheBorderAroundAHole) {
  // A box of colour 5 from (0,0) to (11,9) with a ring of 5 inside, whose middle stays as it is.
  s.Box(0, 0, 12, 10, 5);
  s.Box(4, 3, 4, 4, 5);
  DispXFill(0, 5, 5, 2, 2, 100, 100, &s.rec);
  Pixels inside;
  for (int y = 1; y < 9; ++y)
    for (int x = 1; x < 11; ++x)
      if (!(x >= 4 && x < 8 && y >= 3 && y < 7)) inside.insert({x, y});
  EXPECT_EQ(s.Written(), inside);
  EXPECT_EQ(s.Count('w'), inside.size()) << "each pixel once";
  EXPECT_EQ(s.px.count({5, 4}), 0u) << "the hole is not entered";
  // Breadth first: the start, then its right, left, lower and upper neighbours.
  const std::vector<Pixel> w = s.Writes();
  EXPECT_EQ(std::vector<Pixel>(w.begin(), w.begin() + 5),
            (std::vector<Pixel>{{2, 2}, {3, 2}, {1, 2}, {2, 3}, {2, 1}}));
}

TEST_F(Draw, FillModeFFFillsTheAreaOfTheTestColourOnly) {
  // A field of colour 3 with a blob of 8 in it and a gap in the outline of 6.
  s.background = 1;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) s.px[{x, y}] = 3;
  s.px[{3, 2}] = s.px[{4, 2}] = s.px[{3, 3}] = 8;
  DispXFill(0xFF, 4, 3, 0, 0, 100, 100, &s.rec);
  EXPECT_EQ(s.Written().size(), 48u - 3);
  EXPECT_EQ(s.px[Pixel(3, 2)], 8u);
  EXPECT_EQ(s.px[Pixel(7, 5)], 4u);
  EXPECT_EQ(s.px.count({8, 0}), 0u) << "the background around it is another colour";
  // Filled pixels are not filled again once they have changed.
  Store t;
  t.background = 3;
  DispXFill(0xFF, 3, 3, 0, 0, 1, 1, &t.rec);
  EXPECT_EQ(t.Count('w'), 1u) << "one pixel with no neighbour inside the limits";
}

TEST_F(Draw, FillStaysBelowItsLimitsAndTheScreensEdges) {
  uint32_t w, h;
  DispResGet(&w, &h);
  DispXFill(0xFF, 1, 0, 3, 2, 6, 4, &s.rec);
  EXPECT_EQ(s.Written().size(), 24u);
  for (auto [x, y] : s.Written()) EXPECT_TRUE(x < 6 && y < 4);
  // From inside the screen a fill does not cross its right and bottom edges...
  Store t;
  DispXFill(0xFF, 1, 0, w - 1, h - 1, 65535, 65535, &t.rec);
  EXPECT_EQ(t.Written().size(), uint64_t{w} * h);
  for (auto [x, y] : t.Written()) EXPECT_TRUE(x < int(w) && y < int(h));
  // ...but from beyond it, it covers everything below its limits.
  Store u;
  DispXFill(0xFF, 1, 0, w + 4, 1, w + 5, 3, &u.rec);
  EXPECT_EQ(u.Written().size(), (w + 5) * 3u);
  // A start at or beyond a limit writes nothing.
  Store v;
  DispXFill(0xFF, 1, 0, 6, 2, 6, 4, &v.rec);
  DispXFill(0, 1, 0, 65535, 65535, 65535, 65535, &v.rec);
  EXPECT_TRUE(v.log.empty());
}

TEST_F(Draw, FillQueueRecyclesItsBlocks) {
  DispXFillStats = {0, 0};
  DispXFill(0xFF, 1, 0, 320, 200, 640, 400, &s.rec);
  EXPECT_EQ(DispXFillStats.live, 0u) << "every block released";
  EXPECT_GT(DispXFillStats.peak, 2u);
  EXPECT_LT(DispXFillStats.peak, 16u) << "the front needs a few blocks, not one per 1023 points";
  EXPECT_EQ(s.Written().size(), 640u * 400);
}

// A fill that can never end: in mode 0 with a fill colour other than the border, or in mode FFh
// with the fill colour that it tests for, or in any other mode.
TEST_F(Draw, FillThatCannotEndStopsTheProgramAsAnExhaustedQueue) {
  s.Box(0, 0, 12, 10, 5);
  EXPECT_FRAMED_EXIT(DispXFill(0, 6, 5, 2, 2, 100, 100, &s.rec), 251,
                     "DispXFill : Not enough memory");
  EXPECT_FRAMED_EXIT(DispXFill(0xFF, 0, 0, 2, 2, 100, 100, &s.rec), 251,
                     "DispXFill : Not enough memory");
  EXPECT_FRAMED_EXIT(DispXFill(1, 6, 5, 2, 2, 100, 100, &s.rec), 251,
                     "DispXFill : Not enough memory");
  // On the screen of the standard streams every pixel reads 0.
  EXPECT_FRAMED_EXIT(DispXFill(0, 6, 5, 2, 2, 65535, 65535, nullptr), 251,
                     "DispXFill : Not enough memory");
  DispXFill(0, 6, 0, 2, 2, 65535, 65535, nullptr);
}

// Takes all memory but blocks bytes, which stay free at the lowest address.
void FillMemoryBut(uint32_t bytes) {
  void* keep = bytes ? MemGet(1, bytes) : nullptr;
  for (uint64_t size = 1ull << 31; size >= 16; size >>= 1)
    while (MemGet(0, static_cast<uint32_t>(size))) {
    }
  MemFree(keep);
}

TEST_F(Draw, FillQueueMemoryRunsOut) {
  EXPECT_FRAMED_EXIT(
      {
        FillMemoryBut(4096);
        DispXFill(0xFF, 1, 0, 2, 2, 10, 10, &s.rec);
      },
      251, "DispXFill/Not enough memory");
  EXPECT_FRAMED_EXIT(
      {
        FillMemoryBut(2 * 4096);
        DispXFill(0xFF, 1, 0, 320, 200, 640, 400, &s.rec);
      },
      251, "DispXFill : Not enough memory");
  // Two blocks are enough for a small area.
  EXPECT_EXIT(
      {
        FillMemoryBut(2 * 4096);
        DispXFill(0xFF, 1, 0, 2, 2, 30, 30, &s.rec);
        std::exit(s.Written().size() == 900 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// ---- polygons

std::vector<uint8_t> Points(const std::vector<Pixel>& pts) {
  std::vector<uint8_t> b;
  for (auto [x, y] : pts)
    for (int v : {x & 0xFF, x >> 8, y & 0xFF, y >> 8}) b.push_back(static_cast<uint8_t>(v));
  return b;
}

std::vector<Pixel> Poly(uint8_t mode, uint8_t rule, const std::vector<Pixel>& pts) {
  Store t;
  const std::vector<uint8_t> b = Points(pts);
  DispXPolyFill(mode, rule, static_cast<uint32_t>(pts.size()), b.data(), 7, &t.rec);
  return t.Writes();
}

std::vector<Pixel> Rows(const std::vector<std::pair<int, int>>& spans, int y0) {
  std::vector<Pixel> v;
  for (auto [a, b] : spans) {
    for (int x = a; a <= b ? x <= b : x >= b; x += a <= b ? 1 : -1) v.push_back({x, y0});
    ++y0;
  }
  return v;
}

TEST_F(Draw, ConvexFillFollowsTwoChainsDownFromTheTop) {
  const std::vector<Pixel> triangle = {{0, 0}, {6, 3}, {0, 6}};
  const std::vector<Pixel> rows = Rows({{0, 0}, {0, 2}, {0, 4}, {0, 6}, {0, 4}, {0, 2}, {0, 0}}, 0);
  EXPECT_EQ(Poly(2, 0, triangle), rows) << "three points take the convex fill";
  EXPECT_EQ(Poly(0, 1, triangle), rows);
  // The chain through the previous points is drawn from: here it is the right one.
  EXPECT_EQ(Poly(0, 0, {{0, 0}, {0, 6}, {6, 3}}),
            Rows({{0, 0}, {2, 0}, {4, 0}, {6, 0}, {4, 0}, {2, 0}, {0, 0}}, 0));
  // A horizontal edge is drawn between its own end points.
  EXPECT_EQ(Poly(0, 0, {{2, 1}, {5, 1}, {5, 2}, {2, 2}}), Rows({{2, 5}, {2, 5}}, 1));
}

TEST_F(Draw, PolygonsOfNoOneAndTwoPoints) {
  EXPECT_TRUE(Poly(2, 0, {}).empty());
  EXPECT_TRUE(Poly(2, 1, {{4, 4}}).empty());
  EXPECT_EQ(Poly(2, 0, {{0, 0}, {3, 3}}), (std::vector<Pixel>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
  EXPECT_EQ(Poly(2, 0, {{4, 5}, {0, 5}}), Rows({{4, 0}}, 5));
  // With four points or more every edge is horizontal and none crosses a row.
  EXPECT_TRUE(Poly(2, 0, {{0, 5}, {4, 5}, {9, 5}, {2, 5}}).empty());
  Store t;
  DispXPolyFill(2, 0, 5, nullptr, 7, &t.rec);
  DispXPolyConvex(9, nullptr, 7, &t.rec);
  EXPECT_TRUE(t.log.empty());
}

TEST_F(Draw, SquareFillsItsRowsFromTheLeftEdgeToTheRight) {
  const std::vector<Pixel> rows = Rows({{1, 5}, {1, 5}, {1, 5}, {1, 5}}, 1);
  EXPECT_EQ(Poly(2, 0, {{1, 1}, {5, 1}, {5, 4}, {1, 4}}), rows);
  EXPECT_EQ(Poly(2, 1, {{1, 1}, {5, 1}, {5, 4}, {1, 4}}), rows);
  EXPECT_EQ(Poly(1, 1, {{1, 4}, {5, 4}, {5, 1}, {1, 1}}), rows) << "either direction";
}

// A pentagram: the five points of a pentagon taken every second one.
std::vector<Pixel> Pentagram() {
  const std::vector<Pixel> pentagon = {{50, 10}, {88, 38}, {74, 82}, {26, 82}, {12, 38}};
  std::vector<Pixel> star;
  for (int i = 0; i < 5; ++i) star.push_back(pentagon[(2 * i) % 5]);
  return star;
}

TEST_F(Draw, PentagramCentreByTheWindingRuleOnly) {
  const std::vector<Pixel> even = Poly(2, 0, Pentagram()), winding = Poly(2, 1, Pentagram());
  const Pixels e(even.begin(), even.end()), w(winding.begin(), winding.end());
  EXPECT_FALSE(e.count({50, 55}));
  EXPECT_TRUE(w.count({50, 55}));
  EXPECT_TRUE(e.count({50, 20}) && w.count({50, 20})) << "the top spike";
  EXPECT_TRUE(std::includes(w.begin(), w.end(), e.begin(), e.end()));
  EXPECT_EQ(Poly(1, 1, Pentagram()), even) << "mode 1 is even-odd whatever the rule";
}

// The list of active edges and the scan of every edge on every row give the same calls.
std::vector<uint32_t> PolyCalls(uint8_t mode, uint8_t rule, const std::vector<uint8_t>& pts) {
  struct Log {
    DispXWrite cell;
    std::vector<uint32_t> calls;
  } log{{[](uint16_t x, uint16_t y, uint32_t, DispXWrite* c) {
    reinterpret_cast<Log*>(c)->calls.push_back(x | uint32_t{y} << 16);
  }}, {}};
  Store reader;
  DispXRecord rec{reader.rec.read, &log.cell};
  DispXPolyFill(mode, rule, static_cast<uint32_t>(pts.size() / 4), pts.data(), 7, &rec);
  return log.calls;
}

TEST_F(Draw, PolygonFillPathsAgree) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    const int n = 4 + static_cast<int>(rng() % 60);
    const bool wide = round % 10 == 0;
    std::vector<Pixel> pts;
    for (int i = 0; i < n; ++i)
      pts.push_back({static_cast<int>(rng() % (wide ? 65536 : 80)), static_cast<int>(rng() % (wide ? 8 : 80))});
    const uint8_t mode = round % 5 == 0 ? 1 : 2, rule = round % 2;
    const std::vector<uint8_t> b = Points(pts);
    const std::vector<uint32_t> fast = PolyCalls(mode, rule, b);
    DispXPolyScan = true;
    const std::vector<uint32_t> scan = PolyCalls(mode, rule, b);
    DispXPolyScan = false;
    ASSERT_EQ(fast, scan) << "round " << round;
  }
}

TEST_F(Draw, PolygonCrossingListGrowsAndItsMemoryRunsOut) {
  // A comb of 200 teeth: 400 crossings on its middle rows, more than the list's first 256.
  std::vector<Pixel> comb;
  for (int i = 0; i < 200; ++i) {
    comb.push_back({4 * i, 0});
    comb.push_back({4 * i + 2, 0});
    comb.push_back({4 * i + 2, 10});
  }
  comb.push_back({800, 10});
  comb.push_back({800, 20});
  comb.push_back({0, 20});
  const std::vector<Pixel> filled = Poly(2, 0, comb);
  EXPECT_GT(filled.size(), 0u);
  EXPECT_FRAMED_EXIT(
      {
        FillMemoryBut(512);
        Poly(2, 0, comb);
      },
      251, "DispXPolyFill : Not enough memory \\(incr\\)");
  EXPECT_FRAMED_EXIT(
      {
        FillMemoryBut(0);
        Poly(2, 0, comb);
      },
      251, "DispXPolyFill : Not enough memory \\(base\\)");
}

// ---- a store that stops

TEST_F(Draw, RecordThatStopsEndsTheRoutineAtOnce) {
  struct Stopper {
    DispXWrite cell;
    DispXRecord* rec;
    int calls;
  };
  DispXRecord rec{s.rec.read, nullptr};
  Stopper st{{[](uint16_t, uint16_t, uint32_t, DispXWrite* c) {
               auto* p = reinterpret_cast<Stopper*>(c);
               if (++p->calls == 3) p->rec->stopped = true;
             }},
             &rec, 0};
  rec.write = &st.cell;
  auto again = [&] {
    st.calls = 0;
    rec.stopped = false;
  };
  DispXRect(0, 0, 65535, 65535, 1, &rec);
  EXPECT_EQ(st.calls, 3);
  again();
  DispXEllipse(100, 100, 50, 50, 1, &rec);
  EXPECT_EQ(st.calls, 3);
  again();
  DispXFill(0xFF, 1, 0, 5, 5, 65535, 65535, &rec);
  EXPECT_EQ(st.calls, 3);
  again();
  const std::vector<uint8_t> b = Points(Pentagram());
  DispXPolyFill(2, 1, 5, b.data(), 1, &rec);
  EXPECT_EQ(st.calls, 3);
}

}  // namespace
