// The run loop: threaded dispatch over the operation list for whole runs, a switch over the same
// list for single steps and for VpOpTable, and the time-slice and stop handling around them.
#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

#include "runtime/alive.h"
#include "vp/jit.h"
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
#define VP_SWITCH_CASE(n, mnemonic, routine, kind) \
  case n:                                          \
    s = VpOp##routine(r, arg);                     \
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

// The argument kinds of the operation list. Each kind splits the 256 argument values into a
// few groups; the run loop has one handler per operation and group, in which the compiler may
// take the group for granted, so that a handler does not test again what the dispatch already
// told it (immediate or popped operand, register number, item size). Groups of equal meaning
// are split by the argument's lowest bit as well: two instructions of one operation in one
// loop ("-" 01 and "-" 08) then end in different indirect jumps, each with a single target for
// the branch predictor.
// Group(arg) gives the group of an argument value, In(g, arg) states it for the compiler.
struct KindAny {
  static constexpr uint32_t kGroups = 2;
  static constexpr uint32_t Group(uint32_t a) { return a & 1; }
  static constexpr bool In(uint32_t g, uint32_t a) { return (a & 1) == g; }
};
struct KindImm {
  static constexpr uint32_t kGroups = 3;
  static constexpr uint32_t Group(uint32_t a) { return a == 0 ? 0 : 1 + (a & 1); }
  static constexpr bool In(uint32_t g, uint32_t a) {
    return g == 0 ? a == 0 : g == 1 ? a != 0 && (a & 1) == 0 : (a & 1) == 1;
  }
};
struct KindReg {
  static constexpr uint32_t kGroups = 8;
  static constexpr uint32_t Group(uint32_t a) { return a & 7; }
  static constexpr bool In(uint32_t g, uint32_t a) { return (a & 7) == g; }
};
struct KindSize {
  static constexpr uint32_t kGroups = 5;
  static constexpr uint32_t Group(uint32_t a) {
    return a == 1 ? 0 : a == 2 ? 1 : a == 4 ? 2 : a == 8 ? 3 : 4;
  }
  static constexpr bool In(uint32_t g, uint32_t a) {
    if (g < 4) return a == 1u << g;
    return a != 1 && a != 2 && a != 4 && a != 8;
  }
};
struct KindSwap {
  static constexpr uint32_t kGroups = 3;
  static constexpr uint32_t Group(uint32_t a) { return a == 4 ? 0 : a == 8 ? 1 : 2; }
  static constexpr bool In(uint32_t g, uint32_t a) {
    return g == 0 ? a == 4 : g == 1 ? a == 8 : a != 4 && a != 8;
  }
};
struct KindJump {
  static constexpr uint32_t kGroups = 2;
  static constexpr uint32_t Group(uint32_t a) { return a == 0 ? 0 : 1; }
  static constexpr bool In(uint32_t g, uint32_t a) { return g == 0 ? a == 0 : a != 0; }
};
struct KindEnd {
  static constexpr uint32_t kGroups = 4;
  static constexpr uint32_t Group(uint32_t a) { return a < 3 ? a : 3; }
  static constexpr bool In(uint32_t g, uint32_t a) { return g < 3 ? a == g : a >= 3; }
};

// A handler takes In for granted, so it must say exactly what Group decided.
template <class Kind>
constexpr bool Agrees() {
  for (uint32_t a = 0; a < 256; ++a) {
    if (Kind::Group(a) >= Kind::kGroups) return false;
    for (uint32_t g = 0; g < Kind::kGroups; ++g)
      if (Kind::In(g, a) != (Kind::Group(a) == g)) return false;
  }
  return true;
}
static_assert(Agrees<KindAny>() && Agrees<KindImm>() && Agrees<KindReg>() && Agrees<KindSize>() &&
              Agrees<KindSwap>() && Agrees<KindJump>() && Agrees<KindEnd>());

// Handler labels of one operation, group by group, as far as its kind has groups.
#define VP_GROUPS_Any(F, n, routine, kind) F(n, routine, kind, 0) F(n, routine, kind, 1)
#define VP_GROUPS_Jump(F, n, routine, kind) VP_GROUPS_Any(F, n, routine, kind)
#define VP_GROUPS_Imm(F, n, routine, kind) VP_GROUPS_Any(F, n, routine, kind) F(n, routine, kind, 2)
#define VP_GROUPS_Swap(F, n, routine, kind) VP_GROUPS_Imm(F, n, routine, kind)
#define VP_GROUPS_End(F, n, routine, kind) VP_GROUPS_Imm(F, n, routine, kind) F(n, routine, kind, 3)
#define VP_GROUPS_Size(F, n, routine, kind) VP_GROUPS_End(F, n, routine, kind) F(n, routine, kind, 4)
#define VP_GROUPS_Reg(F, n, routine, kind)                                                  \
  VP_GROUPS_End(F, n, routine, kind) F(n, routine, kind, 4) F(n, routine, kind, 5)          \
      F(n, routine, kind, 6) F(n, routine, kind, 7)

// Mode 0. The dispatch table is indexed by the whole instruction word and leads to the handler
// of its operation and argument group; every handler ends in its own fetch and indirect jump.
// The slice counter is a single decrement on the way. With kBounded the loop also gives up after
// budget instructions (an extra decrement per instruction that the unbounded loop does not pay).
// With kJit the loop offers the compiled blocks every place where a run of VP code begins:
// the start of the run, a jump and an IP written by "$<" 01. Every loop of VP code passes one
// of these, so they are also where a busy run lets the live screen draw and read input; compiled
// code comes back to them often enough (AliveSpan) while that screen is on.
constexpr bool JitHook(uint32_t n, uint32_t g) {
  return (n == 13 && g == 0) || (n == 3 && g == 1);
}

template <bool kBounded, bool kJit>
VP_LOOP_ATTR void Loop(uint64_t budget) {
  static void* table[65536];
  static bool ready = false;
  if (!ready) {
    for (auto& l : table) l = &&op_invalid;
#define VP_LABEL_ADDRESS(n, routine, kind, g) &&op_##n##_##g,
#define VP_TABLE_ROW(n, mnemonic, routine, kind)                                \
  {                                                                             \
    void* const groups[] = {VP_GROUPS_##kind(VP_LABEL_ADDRESS, n, routine, kind)}; \
    static_assert(std::size(groups) == Kind##kind::kGroups);                    \
    for (uint32_t a = 0; a < 256; ++a) table[n | a << 8] = groups[Kind##kind::Group(a)]; \
  }
    VP_OPERATIONS(VP_TABLE_ROW)
#undef VP_TABLE_ROW
#undef VP_LABEL_ADDRESS
    ready = true;
  }

  VpRegs r;
  VpRegsLoad(r);
  uint32_t w, arg, s;

#define VP_NEXT()                                         \
  do {                                                    \
    if (kBounded && budget-- == 0) goto paused;           \
    w = VpL16(r, r.ip);                                   \
    arg = VpL8(r, r.ip + 1);                              \
    goto* table[w];                                       \
  } while (0)

  // A compiled block runs no further than the time slice (when it can end the run) and the
  // budget allow; Clk and the budget are charged with what it executed.
#define VP_JIT()                                                                        \
  do {                                                                                  \
    uint64_t allow = VpFL(r) & FlMultitask ? static_cast<uint32_t>(r.clk - 1) : kVpJitNoLimit; \
    if (kBounded && allow > budget) allow = budget;                                     \
    if (allow > AliveSpan()) allow = AliveSpan();                                       \
    VpRegs jr = r; /* r itself stays in host registers */                               \
    const uint64_t ran = VpJitRun(jr, allow);                                           \
    if (ran) r = jr;                                                                    \
    r.clk -= static_cast<uint32_t>(ran);                                                \
    if (kBounded) budget -= ran;                                                        \
  } while (0)

  if constexpr (kJit) VP_JIT();
  VP_NEXT();

#define VP_GROUP_HANDLER(n, routine, kind, g)             \
  op_##n##_##g:                                           \
  if (!Kind##kind::In(g, arg)) __builtin_unreachable();   \
  s = VpOp##routine(r, arg);                              \
  if (__builtin_expect(s != kGo, 0)) goto unusual;        \
  if (__builtin_expect(--r.clk == 0, 0)) goto expired;    \
  if constexpr (JitHook(n, g))                            \
    if (__builtin_expect(AliveDue(), 0)) goto alive;      \
  if constexpr (kJit && JitHook(n, g)) VP_JIT();          \
  VP_NEXT();
#define VP_HANDLERS(n, mnemonic, routine, kind) VP_GROUPS_##kind(VP_GROUP_HANDLER, n, routine, kind)
  VP_OPERATIONS(VP_HANDLERS)
#undef VP_HANDLERS
#undef VP_GROUP_HANDLER

op_invalid:
  s = kStop;
unusual:
  if (s == kExec) {
    w = r.xw & 0xFFFF;
    arg = w >> 8;
    goto* table[w];
  }
  VpRegsSave(r);
  SetHalted();
  if (VpSwitch() != 0) return;
  VpRegsLoad(r);
  VP_NEXT();

alive:
  VpRegsSave(r);
  AlivePump();
  VpRegsLoad(r);
  if constexpr (kJit) VP_JIT();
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
#undef VP_JIT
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

// A run may write anywhere in VP memory, the evaluator's records included.
uint32_t VpRun(uint8_t mode, uint8_t sysIndex) {
  MemTouch();
  switch (mode) {
    case 0:
      if (VpJitGetMode() != VpJitMode::kOff) Loop<false, true>(0);
      else Loop<false, false>(0);
      break;
    case 1: Step(); break;
    case 2: VpSysTable[sysIndex](); break;
    default: break;
  }
  MemTouch();
  return Finish();
}

uint32_t VpRunBounded(uint64_t maxSteps) {
  MemTouch();
  if (VpJitGetMode() != VpJitMode::kOff) Loop<true, true>(maxSteps);
  else Loop<true, false>(maxSteps);
  MemTouch();
  return Finish();
}
