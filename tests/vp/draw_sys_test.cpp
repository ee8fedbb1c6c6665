// System functions 177 to 187 with VP pixel routines: a VP program's bitmap drawn by each
// member exactly as the drawing library draws on a host store, one routine call per pixel read
// or written, the caller's registers as they were, wild pairs, points and buffers, nested
// drawing, and pixel routines that never come back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "display/xdraw.h"
#include "framed_exit.h"
#include "runtime/mem.h"
#include "sys_fixture.h"
#include "vp/sys/reentry.h"

namespace {

using Code16 = std::vector<uint16_t>;

Code16 operator+(Code16 a, const Code16& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Code16 Const(uint32_t v) {
  return {I("#4", v >> 24), I("#1", (v >> 16) & 0xFF), I("#1", (v >> 8) & 0xFF), I("#1", v & 0xFF)};
}
// Drops k items, and pushes a copy of item k (0 the top).
Code16 Drop(uint8_t k) { return {I("$>", 2), I("+", 4 * k), I("$<", 2)}; }
Code16 Pick(uint8_t k) { return {I("$>", 2), I("+", 4 * (k + 1)), I("#@", 4)}; }
Code16 Count(uint32_t at) { return Const(at) + Const(at) + Code16{I("#@", 4), I("+", 1), I("=", 4)}; }

// A 64 x 64 bitmap of 32-bit colours, and the routines that read and write it, counting their
// calls.
constexpr uint32_t kBmp = kData + 0x10000, kW = 64;
constexpr uint32_t kReads = kData + 0x100, kWrites = kData + 0x104;
constexpr uint32_t kPair = kData + 0x200, kReadCell = kData + 0x210, kWriteCell = kData + 0x220;
constexpr uint32_t kReadAt = kCode + 0x400, kWriteAt = kCode + 0x800, kLoopAt = kCode + 0xC00;
constexpr uint32_t kPoints = kData + 0x300, kBuf = kData + 0x20000;

// Stack at entry, top first: cell, y, x. Leaves the colour at (x, y).
Code16 ReadRoutine() {
  return Drop(1) + Count(kReads) + Pick(0) + Code16{I("*", kW)} + Pick(2) +
         Code16{I("+", 0), I("*", 4)} + Const(kBmp) + Code16{I("+", 0), I("#@", 4)} +
         Code16{I("$>", 2), I("+", 12), I("<>", 4), I("=", 4)} + Drop(1) + Code16{End()};
}
// Stack at entry, top first: cell, colour, y, x.
Code16 WriteRoutine() {
  return Drop(1) + Count(kWrites) + Pick(1) + Code16{I("*", kW)} + Pick(3) +
         Code16{I("+", 0), I("*", 4)} + Const(kBmp) + Code16{I("+", 0), I("<>", 4), I("=", 4)} +
         Drop(2) + Code16{End()};
}
// Never comes back.
Code16 LoopRoutine() { return Code16{I("#4", 1)} + Const(kLoopAt) + Code16{I("?@", 0)}; }

// The same bitmap as a host store, for the drawing library to draw the expected pixels.
struct HostBitmap {
  struct ReadCell {
    DispXRead cell;
    HostBitmap* b;
  };
  struct WriteCell {
    DispXWrite cell;
    HostBitmap* b;
  };
  std::vector<uint32_t> px = std::vector<uint32_t>(kW * kW, 0);
  uint32_t reads = 0, writes = 0;
  ReadCell rc{{[](uint16_t x, uint16_t y, DispXRead* c) {
                auto* b = reinterpret_cast<ReadCell*>(c)->b;
                ++b->reads;
                return b->px[(y * kW + x) % (kW * kW)];
              }},
              this};
  WriteCell wc{{[](uint16_t x, uint16_t y, uint32_t v, DispXWrite* c) {
                 auto* b = reinterpret_cast<WriteCell*>(c)->b;
                 ++b->writes;
                 b->px[(y * kW + x) % (kW * kW)] = v;
               }},
               this};
  DispXRecord rec{&rc.cell, &wc.cell};
  HostBitmap() = default;
  HostBitmap(const HostBitmap&) = delete;
};

std::vector<uint32_t> VpBitmap() {
  std::vector<uint32_t> v(kW * kW);
  std::memcpy(v.data(), VpMem + kBmp, 4 * v.size());
  return v;
}

class DrawSys : public SysMachine {
 protected:
  void SetUp() override {
    SysMachine::SetUp();
    std::memset(VpMem + kBmp, 0, 4 * kW * kW);
    std::memset(VpMem + kData, 0, 0x1000);
    std::memset(VpMem + kBuf, 0, 0x1000);
    Code(ReadRoutine(), kReadAt);
    Code(WriteRoutine(), kWriteAt);
    Code(LoopRoutine(), kLoopAt);
    Pair(kReadAt, kWriteAt);
  }
  static void Pair(uint32_t read, uint32_t write) {
    VpSt32(kPair, kReadCell);
    VpSt32(kPair + 4, kWriteCell);
    VpSt32(kReadCell, read);
    VpSt32(kWriteCell, write);
  }
  static void Points(const std::vector<std::pair<uint16_t, uint16_t>>& pts, uint32_t at = kPoints) {
    for (size_t i = 0; i < pts.size(); ++i) {
      VpSt16(at + 4 * static_cast<uint32_t>(i), pts[i].first);
      VpSt16(at + 4 * static_cast<uint32_t>(i) + 2, pts[i].second);
    }
  }
  // The caller as the fixture set it up: only SP differs, by the arguments and the result.
  static void CallerIntact() {
    EXPECT_EQ(VpReg(kVpSP), kStackTop - 4);
    EXPECT_EQ(VpLd32(VpReg(kVpSP)), 0u);
    EXPECT_EQ(VpReg(kVpBP), 0x1111u);
    EXPECT_EQ(VpReg(kVpFL) & (FlHalted | FlMultitask), 0u);
  }
};

struct DrawCase {
  const char* name;
  uint8_t n;
  std::vector<uint32_t> args;                // the pair goes where kPair stands
  std::function<void(DispXRecord*)> host;    // the same drawing on a host store
};

constexpr uint32_t P = 0xFFFFFFFF;  // stands for the pair

TEST_F(DrawSys, EachMemberDrawsTheLibrarysPixelsThroughTheRoutines) {
  const std::vector<DrawCase> cases = {
      {"cell", 177, {3, 5, 'A', 0x1E, P}, [](DispXRecord* r) { DispXCell(3, 5, 'A', 0x1E, r); }},
      {"rectangle", 178, {2, 3, 10, 7, 0x123456, P}, [](DispXRecord* r) { DispXRect(2, 3, 10, 7, 0x123456, r); }},
      {"line", 181, {1, 60, 50, 2, 0xFF00, P}, [](DispXRecord* r) { DispXLine(1, 60, 50, 2, 0xFF00, r); }},
      {"circle", 182, {32, 32, 20, 20, 7, P}, [](DispXRecord* r) { DispXEllipse(32, 32, 20, 20, 7, r); }},
      {"ellipse", 182, {32, 32, 30, 9, 7, P}, [](DispXRecord* r) { DispXEllipse(32, 32, 30, 9, 7, r); }},
      {"arc over 0", 183, {32, 32, 25, 15, 9, P, 300, 45},
       [](DispXRecord* r) { DispXArc(32, 32, 25, 15, 9, r, 300, 45); }},
      {"star", 185, {2, 1, 5, kPoints, 0xABCDEF, P},
       [](DispXRecord* r) { DispXPolyFill(2, 1, 5, VpMem + kPoints, 0xABCDEF, r); }},
      {"triangle", 185, {0, 0, 3, kPoints, 0xABCDEF, P},
       [](DispXRecord* r) { DispXPolyFill(0, 0, 3, VpMem + kPoints, 0xABCDEF, r); }},
      {"put rectangle", 187, {4, 4, 8, 8, kBuf, P},
       [](DispXRecord* r) { DispXPutRect(4, 4, 8, 8, VpMem + kBuf, r); }},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Points({{32, 2}, {12, 60}, {62, 22}, {2, 22}, {52, 60}});
    for (uint32_t i = 0; i < 64; ++i) VpSt32(kBuf + 4 * i, 0x100 + i);
    HostBitmap host;
    c.host(&host.rec);
    std::vector<uint32_t> args = c.args;
    for (uint32_t& a : args)
      if (a == P) a = kPair;
    EXPECT_EQ(Call(c.n, args), 0u);
    EXPECT_EQ(VpBitmap(), host.px);
    EXPECT_EQ(VpLd32(kWrites), host.writes);
    EXPECT_EQ(VpLd32(kReads), host.reads);
    EXPECT_GT(host.writes, 0u);
    CallerIntact();
    EXPECT_TRUE(GuardClean());
  }
}

TEST_F(DrawSys, ReadingMembersCallTheReadRoutineOncePerPixel) {
  for (uint32_t i = 0; i < kW * kW; ++i) VpSt32(kBmp + 4 * i, i);
  // Copy one pixel to the right over itself: read then written, right to left.
  EXPECT_EQ(Call(179, {0, 1, 6, 2, 1, 1, kPair}), 0u);
  EXPECT_EQ(VpLd32(kReads), 12u);
  EXPECT_EQ(VpLd32(kWrites), 12u);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(VpLd32(kBmp + 4 * (kW + 1 + i)), kW + i);
  EXPECT_EQ(Call(186, {2, 3, 4, 2, kBuf, kPair}), 0u);
  EXPECT_EQ(VpLd32(kReads), 12u + 8);
  EXPECT_EQ(VpLd32(kBuf + 4 * 5), 4 * kW + 3);
  CallerIntact();
}

TEST_F(DrawSys, FillOfARegionWithAHoleInTheVpBitmap) {
  HostBitmap host;
  for (DispXRecord* r : {&host.rec, static_cast<DispXRecord*>(nullptr)}) {
    // The outline of a box and of a ring inside it, drawn by the routine for the VP bitmap.
    const uint32_t pair = r ? 0 : kPair;
    auto rect = [&](uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
      if (r) DispXRect(x, y, w, h, 5, r);
      else Call(178, {x, y, w, h, 5, pair});
    };
    rect(1, 1, 40, 1), rect(1, 30, 40, 1), rect(1, 1, 1, 30), rect(40, 1, 1, 30);
    rect(10, 10, 8, 1), rect(10, 17, 8, 1), rect(10, 10, 1, 8), rect(17, 10, 1, 8);
    if (r) DispXFill(0, 5, 5, 3, 3, kW, kW, r);
    else EXPECT_EQ(Call(180, {0, 5, 5, 3, 3, kW, kW, kPair}), 0u);
  }
  EXPECT_EQ(VpBitmap(), host.px);
  EXPECT_EQ(VpLd32(kReads), host.reads);
  EXPECT_EQ(VpLd32(kWrites), host.writes);
  EXPECT_EQ(VpLd32(kBmp + 4 * (12 * kW + 12)), 0u) << "inside the ring";
  EXPECT_EQ(VpLd32(kBmp + 4 * (20 * kW + 20)), 5u);
}

TEST_F(DrawSys, ArcEndsAtTheirFixedAddress) {
  EXPECT_EQ(Call(184, {}), kArcEndsAddr);
  EXPECT_EQ(Call(183, {32, 32, 10, 10, 9, kPair, 0, 90}), 0u);
  EXPECT_EQ(Get(kArcEndsAddr, 8), std::string("\x2A\0\x20\0\x20\0\x16\0", 8));
  EXPECT_EQ(Call(183, {32, 32, 10, 10, 9, 0, 270, 90}), 0u) << "on the screen";
  EXPECT_EQ(VpLd16(kArcEndsAddr + 2), 42u);
}

TEST_F(DrawSys, ScreenPairRunsNoVpCode) {
  // Every member's pair is its last argument but the arc's, which is its sixth of eight.
  for (uint8_t n : {177, 178, 179, 181, 182, 185, 186, 187}) Call(n, {1, 2, 3, 4, 5, 6, 0, 0});
  Call(183, {1, 2, 3, 4, 5, 0, 0, 0});
  EXPECT_EQ(VpLd32(kReads) + VpLd32(kWrites), 0u);
  EXPECT_EQ(VpBitmap(), std::vector<uint32_t>(kW * kW, 0));
}

TEST_F(DrawSys, WildPairsPointsAndBuffersStayInTheSpace) {
  // A pair that does not fit below the top draws nothing.
  EXPECT_EQ(Call(178, {0, 0, 4, 4, 1, kTop + 12}), 0u);
  // Routines of junk: every cell names address 0, where no routine stands.
  EXPECT_EQ(Call(178, {0, 0, 30, 30, 1, kEdge}), 0u);
  CallerIntact();
  VpSt32(kEdge, 0xFFFFFFFC);
  EXPECT_EQ(Call(181, {0, 0, 20, 20, 1, kEdge}), 0u);
  // Points that reach past the top: the 4 that lie below it make the polygon.
  const std::vector<std::pair<uint16_t, uint16_t>> square = {{2, 2}, {9, 2}, {9, 6}, {2, 6}};
  Points(square, kTop);
  EXPECT_EQ(Call(185, {2, 0, 1000, kTop, 7, kPair}), 0u);
  EXPECT_EQ(VpLd32(kWrites), 8u * 5);
  EXPECT_EQ(Call(185, {2, 0, 0xFFFFFFFF, kTop + 14, 7, kPair}), 0u);
  EXPECT_EQ(Call(185, {2, 0, 0xFFFFFFFF, 0, 7, kPair}), 0u);
  EXPECT_EQ(VpLd32(kWrites), 8u * 5);
  // A buffer near the top holds two colours.
  EXPECT_EQ(Call(186, {0, 0, 8, 8, kTop + 8, kPair}), 0u);
  EXPECT_EQ(VpLd32(kReads), 2u);
  EXPECT_EQ(Call(187, {0, 0, 8, 8, kTop + 13, kPair}), 0u);
  EXPECT_EQ(VpLd32(kWrites), 8u * 5);
  EXPECT_EQ(Call(182, {0, 0, 1000, 1000, 1, 0xFFFFFFF8}), 0u);
  CallerIntact();
  EXPECT_TRUE(GuardClean());
}

// A write routine that draws a line through the same pair, for every pixel of it.
TEST_F(DrawSys, NestedDrawingStopsAtAFixedDepth) {
  const Code16 recurse = Drop(1) + Code16{I("#4", 0), I("#4", 0), I("#4", 1), I("#4", 0), I("#4", 7)} +
                         Const(kPair) + Code16{I(":", 181)} + Drop(4) + Code16{End()};
  Code(recurse, kWriteAt);
  EXPECT_FRAMED_EXIT(Call(181, {0, 0, 1, 0, 7, kPair}), 251, "DispXLine : Too many nested calls");
}

TEST_F(DrawSys, RoutineThatNeverReturnsIsBoundByTheTasksSlice) {
  Pair(kLoopAt, kLoopAt);
  // A second task that must not run in the middle of the call.
  constexpr uint32_t kEnv = kData + 0x800, kTable = kData + 0x900;
  VpSt32(kEnv, kTable);
  VpSt16(kTable + kTaskCount, 2);
  VpSt16(kTable + kTaskIndex, 0);
  VpStatePut(kTable + kTaskRecords + 32, VpState{FlMultitask, kCode + 0x100, kStackTop - 0x800, 0, 9, 9, kEnv, 0});
  VpRegSet(kVpFL, FlMultitask);
  VpRegSet(kVpEnv, kEnv);
  VpRegSet(kVpClk, 500);
  EXPECT_EQ(Call(180, {0xFF, 1, 0, 5, 5, 60, 60, kPair}), 0u);
  EXPECT_EQ(VpReg(kVpSP), kStackTop - 4);
  EXPECT_EQ(VpReg(kVpClk), 1u) << "the slice ends with the call";
  EXPECT_EQ(VpReg(kVpBP), 0x1111u);
  EXPECT_EQ(VpLd16(kTable + kTaskIndex), 0u) << "no switch inside the call";

  // In a run: the task comes back not halted right after the call.
  VpStatePut(kTable + kTaskRecords + 32, VpState{FlMultitask | FlHalted, 0, 0, 0, 0, 0, kEnv, 0});
  const Code16 prog = Code16{I("#4", 2), I("#4", 2), I("#4", 9), I("#4", 9), I("#4", 1)} +
                      Const(kPair) + Code16{I(":", 181), End()};
  Code(prog);
  VpStateSet(VpState{FlMultitask, kCode, kStackTop, 0, 0, 300, kEnv, 0});
  EXPECT_EQ(VpRun(0, 0), 1u) << "the other task is halted, so this one resumes and ends";
  EXPECT_EQ(VpReg(kVpIP), kCode + 2 * static_cast<uint32_t>(prog.size() - 1));
  EXPECT_EQ(VpLd32(VpReg(kVpSP)), 0u);
  EXPECT_EQ(VpReg(kVpSP), kStackTop - 4);
}

// A read routine sees y on top of x; a cell may hold data of its own behind the entry.
TEST_F(DrawSys, RoutineSeesItsArgumentsAsDescribed) {
  // Read: records the cell address, y and x at kData + 0x600, and leaves 5.
  constexpr uint32_t kSeen = kData + 0x600;
  const Code16 spy = Const(kSeen) + Pick(1) + Code16{I("=", 4)} + Const(kSeen + 4) + Pick(2) +
                     Code16{I("=", 4)} + Const(kSeen + 8) + Pick(3) + Code16{I("=", 4)} + Drop(3) +
                     Code16{I("#4", 5), End()};
  Code(spy, kReadAt);
  EXPECT_EQ(Call(186, {17, 23, 1, 1, kBuf, kPair}), 0u);
  EXPECT_EQ(VpLd32(kSeen), kReadCell);
  EXPECT_EQ(VpLd32(kSeen + 4), 23u);
  EXPECT_EQ(VpLd32(kSeen + 8), 17u);
  EXPECT_EQ(VpLd32(kBuf), 5u);
  CallerIntact();
}

}  // namespace
