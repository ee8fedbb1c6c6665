// System functions 177 to 187: the drawing library on the screen, or through a VP program's
// pixel-access pair, whose read and write routines the drawing code calls back for each pixel
// as nested runs on the calling task's own registers and stack.
#include <cstdint>

#include "display/xdraw.h"
#include "runtime/mem.h"
#include "vp/sys/adapters.h"
#include "vp/sys/reentry.h"
#include "vp/vp.h"

namespace {

// The two host cells of the temporary record: a bridge and the pair's address, and the record
// itself, which a routine that does not come back stops.
struct ReadCell {
  DispXRead cell;
  uint32_t pair;
  DispXRecord* rec;
};
struct WriteCell {
  DispXWrite cell;
  uint32_t pair;
  DispXRecord* rec;
};

// Runs the routine whose cell is at routine, its arguments already pushed. A routine that does
// not stop within its task's time slice (with FlMultitask set), or within a harness's bound,
// stops the drawing: no routine is called after it.
bool CallRoutine(uint32_t routine, DispXRecord* rec) {
  VpRegSet(kVpIP, VpLd32(routine));
  VpRegSet(kVpFL, VpReg(kVpFL) & ~FlHalted);
  if (!VpCallbackRun()) {
    rec->stopped = true;
    return false;
  }
  VpRegSet(kVpFL, VpReg(kVpFL) & ~FlHalted);
  return true;
}

uint32_t ReadBridge(uint16_t x, uint16_t y, DispXRead* cell) {
  auto* b = reinterpret_cast<ReadCell*>(cell);
  if (b->rec->stopped) return 0;
  const uint32_t r = VpLd32(b->pair);
  VpPush32(x);
  VpPush32(y);
  VpPush32(r);
  return CallRoutine(r, b->rec) ? VpPop32() : 0;
}

void WriteBridge(uint16_t x, uint16_t y, uint32_t colour, DispXWrite* cell) {
  auto* b = reinterpret_cast<WriteCell*>(cell);
  if (b->rec->stopped) return;
  const uint32_t w = VpLd32(b->pair + 4);
  VpPush32(x);
  VpPush32(y);
  VpPush32(colour);
  VpPush32(w);
  CallRoutine(w, b->rec);
}

// Draws on the screen when there is no pair. With one, the routines run below the caller's IP,
// which is pushed first and popped back at the end from where it was pushed, so that a routine
// that leaves the stack unbalanced, or that did not come back, costs the caller nothing.
template <class F>
void Draw(const char* routine, A pair, F&& draw) {
  if (!pair.v) {
    draw(nullptr);
    return;
  }
  if (!VpFits(pair.v, 8)) return;
  VpNest nest(routine);
  DispXRecord rec{nullptr, nullptr};
  ReadCell read{{&ReadBridge}, pair.v, &rec};
  WriteCell write{{&WriteBridge}, pair.v, &rec};
  rec.read = &read.cell;
  rec.write = &write.cell;
  rec.runsVpCode = true;
  VpFlagsSync();
  VpPush32(VpReg(kVpIP));
  const uint32_t slot = VpReg(kVpSP);
  draw(&rec);
  VpFlagsSync();
  VpRegSet(kVpSP, slot);
  VpRegSet(kVpIP, VpPop32());
  // A slice that ran out inside a routine ends with this system function's instruction, where
  // the run loop switches tasks or comes back as for any other instruction.
  if (rec.stopped && VpReg(kVpClk) == 0) VpRegSet(kVpClk, 1);
}

// The colours that fit below the top of the space from a buffer's address.
uint64_t Room(A buffer) { return buffer.v ? VpRoom(buffer.v) / 4 : 0; }

}  // namespace

void VpSysXCell(W16 x, W16 y, B8 ch, B8 attr, A pair) {
  Draw("DispXCell", pair, [&](DispXRecord* r) { DispXCell(x.v, y.v, ch.v, attr.v, r); });
}

void VpSysXRect(W16 x, W16 y, W16 w, W16 h, D32 colour, A pair) {
  Draw("DispXRect", pair, [&](DispXRecord* r) { DispXRect(x.v, y.v, w.v, h.v, colour.v, r); });
}

void VpSysXCopy(W16 x, W16 y, W16 w, W16 h, W16 toX, W16 toY, A pair) {
  Draw("DispXCopy", pair, [&](DispXRecord* r) { DispXCopy(x.v, y.v, w.v, h.v, toX.v, toY.v, r); });
}

void VpSysXFill(B8 mode, D32 fill, D32 test, W16 x, W16 y, W16 xLimit, W16 yLimit, A pair) {
  Draw("DispXFill", pair, [&](DispXRecord* r) {
    DispXFill(mode.v, fill.v, test.v, x.v, y.v, xLimit.v, yLimit.v, r);
  });
}

void VpSysXLine(W16 x1, W16 y1, W16 x2, W16 y2, D32 colour, A pair) {
  Draw("DispXLine", pair, [&](DispXRecord* r) { DispXLine(x1.v, y1.v, x2.v, y2.v, colour.v, r); });
}

void VpSysXEllipse(W16 x, W16 y, W16 rx, W16 ry, D32 colour, A pair) {
  Draw("DispXEllipse", pair,
       [&](DispXRecord* r) { DispXEllipse(x.v, y.v, rx.v, ry.v, colour.v, r); });
}

void VpSysXArc(W16 x, W16 y, W16 rx, W16 ry, D32 colour, A pair, W16 start, W16 end) {
  Draw("DispXArc", pair,
       [&](DispXRecord* r) { DispXArc(x.v, y.v, rx.v, ry.v, colour.v, r, start.v, end.v); });
}

A VpSysXArcEnds() { return {kArcEndsAddr}; }

// A points array that reaches past the top of the space is cut to the points below it.
void VpSysXPolyFill(B8 mode, B8 rule, D32 count, A points, D32 colour, A pair) {
  const uint64_t fit = Room(points);
  const uint32_t n = count.v < fit ? count.v : static_cast<uint32_t>(fit);
  const uint8_t* p = n ? VpMem + points.v : nullptr;
  Draw("DispXPolyFill", pair, [&](DispXRecord* r) { DispXPolyFill(mode.v, rule.v, n, p, colour.v, r); });
}

void VpSysXGetRect(W16 x, W16 y, W16 w, W16 h, A buffer, A pair) {
  uint8_t* b = buffer.v ? VpMem + buffer.v : nullptr;
  Draw("DispXGetRect", pair,
       [&](DispXRecord* r) { DispXGetRect(x.v, y.v, w.v, h.v, b, r, Room(buffer)); });
}

void VpSysXPutRect(W16 x, W16 y, W16 w, W16 h, A buffer, A pair) {
  const uint8_t* b = buffer.v ? VpMem + buffer.v : nullptr;
  Draw("DispXPutRect", pair,
       [&](DispXRecord* r) { DispXPutRect(x.v, y.v, w.v, h.v, b, r, Room(buffer)); });
}
