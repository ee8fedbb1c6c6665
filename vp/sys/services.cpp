// System functions 189 to 209: the value store, the evaluator's loop, input, scanner and levels,
// and the assembler and disassembler. Record addresses are VP addresses inside the work buffer.
//
// EvalState lies in VP memory, so every entry into the evaluator checks it first; the entries
// that run commands or the whole loop hold a nesting level, since commands can run VP code that
// calls them again.
#include <algorithm>
#include <vector>

#include "eval/eval.h"
#include "eval/guard.h"
#include "eval/state.h"
#include "eval/store.h"
#include "vp/asm.h"
#include "vp/sys/adapters.h"
#include "vp/sys/reentry.h"

namespace {

// A name is a run of at most 255 bytes; a null one has none. The store compares names with
// memcmp, which takes no null pointer even for no bytes.
struct Name {
  const uint8_t* p;
  uint8_t n;
};
Name NameAt(A name, B8 length) {
  static const uint8_t kEmpty[1] = {0};
  const VpSpan s = VpSpanAt(name, length.v);
  return {s.n ? s.p : kEmpty, static_cast<uint8_t>(s.n)};
}

// Data may be null: the record then gets its length with the bytes left undefined.
struct Data {
  const uint8_t* p;
  uint32_t n;
};
Data DataAt(A data, D32 length) {
  if (!data.v) return {nullptr, length.v};
  const VpSpan s = VpSpanAt(data, length.v);
  return {s.p, s.n};
}

// A file name for BreakCmd: a length of -1 asks for a zero-terminated name, measured here
// within the space; the evaluator refuses 256 bytes or more itself.
struct Path {
  const char* p;
  int32_t n;
};
Path PathAt(A name, D32 length) {
  if (!name.v) return {nullptr, 0};
  const uint32_t n = length.v == 0xFFFFFFFFu ? VpTextLen(name) : VpSpanAt(name, length.v).n;
  return {reinterpret_cast<const char*>(VpMem + name.v), static_cast<int32_t>(n)};
}

}  // namespace

D32 VpSysValRoom(B8 nameLength) {
  EvalStateCheck("ValRoom");
  return {ValRoom(nameLength.v)};
}

A VpSysValAdd(B8 fatal, A name, B8 nameLength, A data, D32 length, D32 capacity) {
  EvalStateCheck("ValAdd");
  const Name n = NameAt(name, nameLength);
  const Data d = DataAt(data, length);
  return VpAddr(ValAdd(fatal.v, n.p, n.n, d.p, d.n, capacity.v));
}

void VpSysValDel(A record) {
  EvalStateCheck("ValDel");
  ValDel(static_cast<uint8_t*>(LinToPtr(record.v)));
}

void VpSysValRemove(A name, B8 nameLength) {
  EvalStateCheck("ValRemove");
  const Name n = NameAt(name, nameLength);
  ValRemove(n.p, n.n);
}

A VpSysValFind(A name, B8 nameLength) {
  EvalStateCheck("ValFind");
  const Name n = NameAt(name, nameLength);
  return VpAddr(ValFind(n.p, n.n));
}

A VpSysValSet(B8 fatal, A name, B8 nameLength, A data, D32 length) {
  EvalStateCheck("ValSet");
  const Name n = NameAt(name, nameLength);
  const Data d = DataAt(data, length);
  return VpAddr(ValSet(fatal.v, n.p, n.n, d.p, d.n));
}

A VpSysValSize(B8 fatal, A name, B8 nameLength, D32 length) {
  EvalStateCheck("ValSize");
  const Name n = NameAt(name, nameLength);
  return VpAddr(ValSize(fatal.v, n.p, n.n, length.v));
}

A VpSysValIter(B8 mode) {
  EvalStateCheck("ValIter");
  return VpAddr(ValIter(mode.v));
}

A VpSysValMark(A mark) {
  EvalStateCheck("ValMark");
  return {ValMark(mark.v)};
}

// The cells' addresses are read from VP memory; a cell that does not fit below the top cannot
// hold a pointer and is left out.
void VpSysValPack(D32 count, A cells) {
  EvalStateCheck("ValPack");
  const uint64_t n = cells.v ? std::min<uint64_t>(count.v, VpRoom(cells.v) / 4) : 0;
  if (n > kVpPackMaxCells) return;
  std::vector<uint32_t> list;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t cell = VpLd32(cells.v + 4 * i);
    if (VpFits(cell, 4)) list.push_back(cell);
  }
  ValPackCells(static_cast<uint32_t>(list.size()), list.data());
}

A VpSysValAddTemp(B8 fatal, A name, B8 nameLength, A data, D32 length, D32 capacity) {
  EvalStateCheck("ValAddTemp");
  const Name n = NameAt(name, nameLength);
  const Data d = DataAt(data, length);
  return VpAddr(ValAddTemp(fatal.v, n.p, n.n, d.p, d.n, capacity.v));
}

void VpSysValFreeTemps(A limit) {
  EvalStateCheck("ValFreeTemps");
  ValFreeTemps(static_cast<const uint8_t*>(LinToPtr(limit.v)));
}

A VpSysPosResultFind(D32 position) {
  EvalStateCheck("PosResultFind");
  return VpAddr(PosResultFind(position.v));
}

A VpSysSetPosResult(B8 fatal, D32 position, A data, D32 length) {
  EvalStateCheck("SetPosResult");
  const Data d = DataAt(data, length);
  return VpAddr(SetPosResult(fatal.v, position.v, d.p, d.n));
}

void VpSysEvalLoop() {
  EvalStateCheck("EvalLoop");
  VpNest nest("EvalLoop");
  EvalLoop();
}

W16 VpSysInpRead() {
  EvalStateCheck("InpRead");
  return {static_cast<uint16_t>(InpRead())};
}

void VpSysExecCmd() {
  EvalStateCheck("ExecCmd");
  VpNest nest("ExecCmd");
  ExecCmd();
}

void VpSysBreakCmd(A input, D32 inputLength, A output, D32 outputLength, A text, D32 textLength) {
  EvalStateCheck("BreakCmd");
  const Path in = PathAt(input, inputLength), out = PathAt(output, outputLength);
  const VpSpan t = VpSpanAt(text, textLength.v);
  BreakCmd(in.p, in.n, out.p, out.n, t.p, t.n);
}

W16 VpSysEvalReturn() {
  EvalStateCheck("EvalReturn");
  return {static_cast<uint16_t>(EvalReturn())};
}

// The output must hold what the whole text or code converts to (2 bytes per 9, 9 per 2), below
// the top of the space; otherwise the call fails as for a bad length, with the count -1.
W16 VpSysVpAsm(A text, A output, D32 length, A count) {
  const VpSpan t = VpSpanAt(text, length.v);
  VpCell<int32_t> n(count);
  const uint64_t words = t.n / 9;
  if (t.n % 9 == 0 && words && !VpFits(output.v, 2 * words)) {
    if (n.get()) *n.get() = -1;
    return {1};
  }
  return {static_cast<uint16_t>(VpAsm(t.p, output.v ? VpMem + output.v : nullptr, t.n, n.get()))};
}

W16 VpSysVpDis(A code, A output, D32 length, A count) {
  const VpSpan c = VpSpanAt(code, length.v);
  VpCell<int32_t> n(count);
  const uint64_t words = c.n / 2;
  if (c.n % 2 == 0 && words && !VpFits(output.v, 9 * words)) {
    if (n.get()) *n.get() = -1;
    return {1};
  }
  return {static_cast<uint16_t>(VpDis(c.p, output.v ? VpMem + output.v : nullptr, c.n, n.get()))};
}
