// The run loop: threaded dispatch over the operation list for whole runs, a switch over the same
// list for single steps and for VpOpTable, and the time-slice and stop handling around them.
#include <array>
#include <cstdint>
#include <utility>

#include "vp/opbodies.h"
#include "vp/ops.h"
#include "vp/sys/systable.h"
#include "vp/vp.h"

// Labels as values are the whole point of the threaded loop below.
#pragma GCC diagnostic ignored "-Wpedantic"

// GCC would otherwise merge the handlers' identical tails back into one indirect jump and
// keep the register copy in vector registers; clang does neither.
#if defined(__clang__)
#define VP_LOOP_ATTR __attribute__((noinline))
#else
#define VP_LOOP_ATTR __attribute__((noinline, optimize("no-tree-slp-vectorize", "no-crossjumping")))
#endif

namespace {

// One instruction word through a switch; backslash 02 comes back here with the word it took off
// the stack, without a second fetch and without counting as a second instruction.
uint32_t Exec(VpRegs& r, uint32_t w) {
  for (;;) {
    const uint32_t arg = (w >> 8) & 0xFF;
    uint32_t s;
    switch (w & 0xFF) {
#define VP_SWITCH_CASE(n, mnemonic, routine) \
  case n:                                    \
    s = VpOp##routine(r, arg);               \
    break;
      VP_OPERATIONS(VP_SWITCH_CASE)
#undef VP_SWITCH_CASE
      default:
        s = kStop;
        break;
    }
    if (s != kExec) return s;
    w = r.xw;
  }
}

inline void SetHalted() { VpRegSet(kVpFL, VpReg(kVpFL) | FlHalted); }

// Mode 0. Every handler ends in its own fetch and indirect jump, so that the branch predictor
// sees one jump per operation; the slice counter is a single decrement on the way. With
// kBounded the loop also gives up after budget instructions (an extra decrement per instruction
// that the unbounded loop does not pay).
template <bool kBounded>
VP_LOOP_ATTR void Loop(uint64_t budget) {
  // Indexed by the operation and the lowest bit of the argument: each handler exists twice,
  // so that two instructions of one operation next to each other in a loop (the usual case:
  // "-" 01 and "-" 08, "$>" 02 and "$>" 01) end in different indirect jumps, each of which
  // then has one target to predict instead of several.
  static void* labels[512];
  static bool ready = false;
  if (!ready) {
    for (auto& l : labels) l = &&op_invalid;
#define VP_LABEL_SET(n, mnemonic, routine) \
  labels[n] = &&op_##n##_0;                \
  labels[n + 256] = &&op_##n##_1;
    VP_OPERATIONS(VP_LABEL_SET)
#undef VP_LABEL_SET
    ready = true;
  }

  VpRegs r;
  VpRegsLoad(r);
  uint32_t w, arg, s;

#define VP_NEXT()                                     \
  do {                                                \
    if (kBounded && budget-- == 0) goto paused;       \
    w = VpL16(r, r.ip);                               \
    arg = VpL8(r, r.ip + 1);                          \
    goto* labels[w & 0x1FF];                          \
  } while (0)

#define VP_DONE()                                     \
  do {                                                \
    if (__builtin_expect(--r.clk == 0, 0)) goto expired; \
    VP_NEXT();                                        \
  } while (0)

  VP_NEXT();

#define VP_HANDLER_COPY(label, routine)               \
  label:                                              \
  s = VpOp##routine(r, arg);                          \
  if (__builtin_expect(s != kGo, 0)) goto unusual;    \
  VP_DONE();
#define VP_HANDLER(n, mnemonic, routine)              \
  VP_HANDLER_COPY(op_##n##_0, routine)                \
  VP_HANDLER_COPY(op_##n##_1, routine)
  VP_OPERATIONS(VP_HANDLER)
#undef VP_HANDLER
#undef VP_HANDLER_COPY

op_invalid:
  s = kStop;
unusual:
  if (s == kExec) {
    w = r.xw;
    arg = (w >> 8) & 0xFF;
    goto* labels[w & 0x1FF];
  }
  VpRegsSave(r);
  SetHalted();
  if (VpSwitch() != 0) return;
  VpRegsLoad(r);
  VP_NEXT();

expired:
  if (!(VpFL(r) & FlMultitask)) VP_NEXT();
  VpRegsSave(r);
  if (VpSwitch() != 0) return;
  VpRegsLoad(r);
  VP_NEXT();

paused:
  VpRegsSave(r);
#undef VP_NEXT
#undef VP_DONE
}

// Mode 1: one instruction; after a stop that switched to another task, that task's slice is
// charged with it.
void Step() {
  VpRegs r;
  VpRegsLoad(r);
  if (Exec(r, VpL16(r, r.ip)) != kGo) {
    VpRegsSave(r);
    SetHalted();
    if (VpSwitch() != 0) return;
    VpRegsLoad(r);
  }
  --r.clk;
  VpRegsSave(r);
  if (r.clk == 0 && (VpReg(kVpFL) & FlMultitask)) VpSwitch();
}

uint32_t Finish() {
  VpFlagsSync();
  return VpReg(kVpFL) & FlHalted ? 1 : 0;
}

template <uint8_t N>
uint32_t OpEntry(uint8_t arg) {
  VpRegs r;
  VpRegsLoad(r);
  const uint32_t s = Exec(r, N | static_cast<uint32_t>(arg) << 8);
  VpRegsSave(r);
  return s;
}

template <size_t... I>
constexpr std::array<VpOp, 256> MakeOpTable(std::index_sequence<I...>) {
  return {{&OpEntry<static_cast<uint8_t>(I)>...}};
}

}  // namespace

const std::array<VpOp, 256> VpOpTable = MakeOpTable(std::make_index_sequence<256>());

uint32_t VpRun(uint8_t mode, uint8_t sysIndex) {
  switch (mode) {
    case 0: Loop<false>(0); break;
    case 1: Step(); break;
    case 2: VpSysTable[sysIndex](); break;
    default: break;
  }
  return Finish();
}

uint32_t VpRunBounded(uint64_t maxSteps) {
  Loop<true>(maxSteps);
  return Finish();
}
