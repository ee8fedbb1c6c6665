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
// IP, SP, the top item and the pending outcome in r as the interpreter would have left them.
// Counts the entries of blocks not compiled yet.
uint64_t VpJitRun(VpRegs& r, uint64_t allow);

// Figures for tests and benchmarks.
struct VpJitStats {
  uint64_t compiled, invalidated, flushes, codeBytes, vpBytes, entries;
};
VpJitStats VpJitGetStats();
