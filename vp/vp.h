// The virtual processor as the rest of QEL sees it: the current register block in VP memory,
// the pending condition outcome, the stack discipline, the run loop and the task switch.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/mem.h"

// A task's register block. The current one lives in VP memory at kVpStateAddr, directly behind
// EvalState, so that programs (and the evaluator) can read it by address; task tables and saved
// states use the same 32-byte layout.
struct VpState {
  uint32_t FL, IP, SP, BP, Tim, Clk, Env, Dat;
};
static_assert(sizeof(VpState) == 32);
static_assert(offsetof(VpState, FL) == 0 && offsetof(VpState, IP) == 4);
static_assert(offsetof(VpState, SP) == 8 && offsetof(VpState, BP) == 12);
static_assert(offsetof(VpState, Tim) == 16 && offsetof(VpState, Clk) == 20);
static_assert(offsetof(VpState, Env) == 24 && offsetof(VpState, Dat) == 28);
static_assert(kVpStateAddr == kEvalStateAddr + 592);

// Register numbers, as the register instructions take them.
enum : uint32_t { kVpFL, kVpIP, kVpSP, kVpBP, kVpTim, kVpClk, kVpEnv, kVpDat };

// FL bits.
constexpr uint32_t FlZero = 0x01, FlSign = 0x02, FlCarry = 0x04, FlOverflow = 0x08;
constexpr uint32_t FlHalted = 0x10, FlEnded = 0x20, FlMultitask = 0x40;
constexpr uint32_t kFlCond = FlZero | FlSign | FlCarry | FlOverflow;

// The outcome of the last flag-setting instruction, kept as its operands so that the bits are
// only worked out when somebody reads FL. kind kOutNone means nothing is pending.
struct VpOutcome {
  uint32_t kind, a, b;
};
enum : uint32_t {
  kOutNone,
  kOutLogic,  // a = the result: Z and S from it, C and O clear
  kOutAdd,    // a + b
  kOutSub,    // a - b
  kOutNeg,    // a = the operand of "~"
  kOutMul,    // a * b
  kOutShl,    // a shifted by b = 1..31
  kOutShr,
  kOutSar,
};
extern VpOutcome PendingFlags;

// The results that the outcome kinds stand for, shared by the instructions and the flag rules.
inline uint32_t VpNeg8(uint32_t v) {
  return 0u - static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v & 0xFF)));
}
inline uint32_t VpSar(uint32_t a, uint32_t c) {
  return static_cast<uint32_t>(static_cast<int32_t>(a) >> c);
}

// The FL condition bits an outcome stands for.
uint32_t VpOutcomeBits(const VpOutcome& o);
// Folds a pending outcome into FL bits 0-3 of the current block.
void VpFlagsSync();
// Writing FL as a whole discards a pending outcome; so does loading a fresh register block.
inline void VpFlagsDrop() { PendingFlags.kind = kOutNone; }

// The current register block. Outside VpRun the block in VP memory is the whole truth; inside it
// the run loop keeps IP, SP and Clk in host registers and writes them back before anything
// (a system function, a load from the block, the scheduler) can look.
inline uint32_t VpReg(uint32_t no) { return VpLd32(kVpStateAddr + 4 * (no & 7)); }
inline void VpRegSet(uint32_t no, uint32_t v) { VpSt32(kVpStateAddr + 4 * (no & 7), v); }
inline VpState VpStateGet() {
  VpState s;
  std::memcpy(&s, VpMem + kVpStateAddr, sizeof s);
  return s;
}
inline void VpStateSet(const VpState& s) { std::memcpy(VpMem + kVpStateAddr, &s, sizeof s); }
// Same, for a 32-byte record anywhere in VP memory (task tables, task blocks).
inline VpState VpStateAt(uint32_t addr) {
  VpState s;
  std::memcpy(&s, VpMem + addr, sizeof s);
  return s;
}
inline void VpStatePut(uint32_t addr, const VpState& s) { std::memcpy(VpMem + addr, &s, sizeof s); }

// Stack items of 4 or 8 bytes on the current task's stack; the stack grows downward and an
// 8-byte item keeps its low half at SP.
void VpPush(uint32_t size, uint64_t value);
uint64_t VpPop(uint32_t size);
inline void VpPush32(uint32_t v) { VpPush(4, v); }
inline uint32_t VpPop32() { return static_cast<uint32_t>(VpPop(4)); }
inline void VpPushF64(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  VpPush(8, bits);
}
inline double VpPopF64() {
  const uint64_t bits = VpPop(8);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

// Mode 0 runs until the machine stops, mode 1 executes one instruction, mode 2 calls
// VpSysTable[sysIndex] once; any other mode only folds the flags. Returns 1 when the block it
// leaves has FlHalted set. Re-entrant: a system function may run VpRun on a block of its own.
uint32_t VpRun(uint8_t mode, uint8_t sysIndex);

// Mode 0 with a ceiling on the number of instructions (for debuggers and fuzzing): returns
// early, not halted, once maxSteps instructions have been executed.
uint32_t VpRunBounded(uint64_t maxSteps);

// Round-robin switch through the task table of the current task's environment block. The table
// is: 16-bit task count at offset 0, 16-bit current index at offset 2, then the 32-byte records
// from offset 4. Returns 0 when a task (possibly the same one) has been loaded, 1 when none can
// be: multitasking off, no environment or table, a count of 0, an index not below the count, or
// every task halted.
uint32_t VpSwitch();
// While set, VpSwitch switches nothing and returns 1: VP code that a system function calls back
// (a pixel routine) runs on its caller's own registers, and no other task may take them over in
// the middle of that call.
extern bool VpSwitchHold;
constexpr uint32_t kTaskCount = 0, kTaskIndex = 2, kTaskRecords = 4;

// Prints the "VP State" report of a register block.
void VpReport(const VpState& r);

// The operation table: entry n executes operation n on the current register block with the
// argument byte; 0 to continue, non-zero when the operation stops the task.
using VpOp = uint32_t (*)(uint8_t arg);
extern const std::array<VpOp, 256> VpOpTable;
