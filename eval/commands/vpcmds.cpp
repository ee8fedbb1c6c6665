// Commands that drive the virtual processor from the text: one system function called directly,
// a task prepared from a program image, run or stepped, and the register block saved, restored
// and reported through values. All of them work on the one current register block.
#include <cstring>

#include "eval/cmdtable.h"
#include "eval/guard.h"
#include "eval/state.h"
#include "eval/store.h"
#include "runtime/mem.h"
#include "runtime/msg.h"
#include "vp/sys/reentry.h"
#include "vp/vp.h"

namespace {

constexpr uint32_t kStateSize = sizeof(VpState);
constexpr uint32_t kSysStack = 256;
constexpr uint32_t kSysMaxArgs = 63;
constexpr uint32_t kMinTaskStack = 256;

void U32Result(uint32_t v) {
  uint8_t b[4];
  St32(b, v);
  CmdResult(b, 4);
}

// The private stacks of "@@#", one for each nesting level (the caller holds one), so that a call
// made from inside another one's system function leaves the outer stack alone. Taken once and
// kept.
uint32_t SysStackTop() {
  static uint8_t* stacks = static_cast<uint8_t*>(MemGet(1, kSysStack * kVpMaxNest));
  return PtrToLin(stacks) + kSysStack * VpNest::Depth();
}

uint8_t* NamedValue(uint32_t i) { return ValFind(ParPtr(i), ParNameLen(i)); }

}  // namespace

// {{@@#}{n}{a1}...{ak}}$: system function n with a1 first and ak on top of a private stack. IP
// is 0, an address never handed out, so that a "@@*" after it finds the end instruction there.
int32_t CmdSys() {
  const uint32_t pc = Ev().ParamCount;
  if (pc < 2 || !ParIs(0, "@@#", 3)) return 1;
  if (pc - 2 > kSysMaxArgs) MsgError("CmdSys : Too many parameters", -8);
  const uint8_t n = ParLen(1) ? *ParPtr(1) : 0;
  VpNest nest("CmdSys");
  const uint32_t top = SysStackTop();
  VpFlagsDrop();
  VpStateSet(VpState{0, 0, top, 0, 0, 0, 0, 0});
  for (uint32_t i = 2; i < pc; ++i) VpPush32(ParU32(i));
  VpNestedRun(2, n);
  EvalStateCheck("CmdSys");
  U32Result(VpLd32(VpReg(kVpSP)));
  return 0;
}

// {{@@:}{stack}{image}{a1}...}$: a block of end word, image, free stack, start frame and
// arguments; its size is computed in 64 bits, since a stack size near 2^32 would wrap a 32-bit
// sum and give a block far smaller than what is written into it.
int32_t CmdVpPre() {
  const uint32_t pc = Ev().ParamCount;
  if (pc < 3 || !ParIs(0, "@@:", 3)) return 1;
  uint8_t* image = NamedValue(2);
  if (!image) MsgError("CmdVpPre : No Function item", -8);
  const uint32_t s = ParU32(1) >= kMinTaskStack ? ParU32(1) : kMinTaskStack;
  // A record that VP code has damaged may claim more data than the buffer holds.
  const uint64_t room = static_cast<uint64_t>(EvTop() - RecData(image));
  const uint32_t c = static_cast<uint32_t>(RecLen(image) < room ? RecLen(image) : room);
  const uint32_t args = pc - 3;
  const uint64_t size = 2 + uint64_t{c} + s + 8 + 4 * uint64_t{args};
  if (size > 0xFFFFFFFFu) MsgError("MemGet : Not enough memory", -5);
  uint8_t* block = static_cast<uint8_t*>(MemGet(1, static_cast<uint32_t>(size)));
  const uint32_t start = PtrToLin(block);
  St16(block, 0);
  std::memcpy(block + 2, RecData(image), c);
  const uint32_t frame = start + 2 + c + s;
  VpSt32(frame, start);
  VpSt32(frame + 4, start + 2);
  for (uint32_t j = 0; j < args; ++j) VpSt32(frame + 8 + 4 * j, ParU32(pc - 1 - j));
  VpFlagsDrop();
  VpStateSet(VpState{0, start + 2, frame, 0, 0, 0, 0, s});
  CmdNext();
  return 0;
}

// {@@*}$ runs the current task until it stops, {@@+}$ executes one instruction of it.
int32_t CmdVpRun() {
  if (Ev().ParamCount != 1) return 1;
  const bool step = ParIs(0, "@@+", 3);
  if (!step && !ParIs(0, "@@*", 3)) return 1;
  VpNest nest("CmdVpRun");
  const uint32_t halted = VpNestedRun(step ? 1 : 0);
  EvalStateCheck("CmdVpRun");
  if (step) U32Result(halted);
  else U32Result(VpReg(kVpFL) & FlEnded ? VpLd32(VpReg(kVpSP)) : 0xFFFFFFFFu);
  return 0;
}

// {{@@>}{name}}$ saves the register block into the value, {{@@<}{name}}$ loads it from there.
int32_t CmdVpStat() {
  if (Ev().ParamCount != 2) return 1;
  const bool save = ParIs(0, "@@>", 3);
  if (!save && !ParIs(0, "@@<", 3)) return 1;
  uint8_t* r = NamedValue(1);
  if (!r) MsgError("CmdVpStat : Cannot query VP state item", -8);
  if (save) {
    if (RecCap(r) < kStateSize) MsgError("CmdVpStat : Invalid VP state item", -8);
    VpFlagsSync();
    const VpState s = VpStateGet();
    std::memcpy(RecData(r), &s, kStateSize);
    RecSetLen(r, kStateSize);
  } else {
    if (RecLen(r) != kStateSize) MsgError("CmdVpStat : Invalid VP state item", -8);
    VpState s;
    std::memcpy(&s, RecData(r), kStateSize);
    VpFlagsDrop();
    VpStateSet(s);
  }
  CmdNext();
  return 0;
}

// {{@@?}{name}}$ prints the block held by the value.
int32_t CmdVpRep() {
  if (Ev().ParamCount != 2 || !ParIs(0, "@@?", 3)) return 1;
  const uint8_t* r = NamedValue(1);
  if (!r) MsgError("CmdVpRep : Cannot query VP state item", -8);
  if (RecLen(r) != kStateSize) MsgError("CmdEnv : Invalid environment item", -8);
  VpFlagsSync();
  VpState s;
  std::memcpy(&s, r + kValHead + r[1], kStateSize);
  VpReport(s);
  CmdNext();
  return 0;
}
