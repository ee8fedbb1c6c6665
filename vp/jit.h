// The compiling VP as the run loop sees it: blocks of VP code that run often are translated to
// host code and run in place of the interpreter, with exactly its results.
#pragma once
#include <cstdint>

struct VpRegs;

// QEL_JIT=0 turns compilation off, QEL_JIT=force compiles every block at its first use (for
// testing); anything else, or nothing, compiles what runs often. Elsewhere than x86-64 Linux
// the mode is always off.
enum class VpJitMode : uint8_t { kOff, kOn, kForce };
VpJitMode VpJitGetMode();
// For tests and harnesses. Blocks compiled before stay, and run again while their code is
// unchanged.
void VpJitSetMode(VpJitMode mode);
// Drops every compiled block and every entry count.
void VpJitDrop();

// No limit of a time slice: the number of instructions a run may take without looking back.
constexpr uint64_t kVpJitNoLimit = uint64_t{1} << 62;

// Runs compiled blocks from r.ip for at most allow instructions, while there are blocks for
// where the run goes; returns the number of instructions they executed (0 when none ran), with
// IP, SP, Clk, the top item and the pending outcome in r as the interpreter would have left
// them. expired is set when the last of them, a system function, took Clk to 0, where the
// interpreter would end a time slice. Counts the entries of blocks not compiled yet.
uint64_t VpJitRun(VpRegs& r, uint64_t allow, bool& expired);

// Addresses where the last look found nothing that will be compiled, with the first 8 code bytes
// there: a direct-mapped table that the run loop asks inline, so that a jump into code that
// stays with the interpreter (a loop around a system call, a routine run once) costs a load and
// two compares rather than a call. A hit is only a hint that nothing runs compiled, which is
// always right; a miss leaves the decision to VpJitRun.
struct VpJitNoBlock {
  uint64_t ip, head;
};
constexpr uint32_t kVpJitNoBlockBits = 11;
extern VpJitNoBlock VpJitNoBlocks[1u << kVpJitNoBlockBits];
inline bool VpJitNothingAt(uint64_t ip, uint64_t head) {
  const VpJitNoBlock& e = VpJitNoBlocks[(ip >> 1) & ((1u << kVpJitNoBlockBits) - 1)];
  return e.ip == ip && e.head == head;
}

// Figures for tests and benchmarks.
struct VpJitStats {
  uint64_t compiled, invalidated, flushes, codeBytes, vpBytes, entries;
};
VpJitStats VpJitGetStats();
