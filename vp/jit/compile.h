// The translator from a trace of VP instructions to x86-64 machine code, and the contract between
// the code it makes and the dispatcher that runs it (vp/jit/cache.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// What a compiled block reads on entry and leaves on exit. left is the number of instructions the
// block may still execute before it must be back (the end of the time slice, the budget of a
// bounded run); the block lowers it by what it executed and never takes it below 0, so the run
// loop charges Clk with the difference.
struct VpJitCtx {
  uint8_t* m;     // VpMem
  uint64_t sp;    // SP, zero-extended
  uint64_t left;
  uint32_t ip;
  uint32_t pk, pa, pb;  // the pending outcome
};
static_assert(offsetof(VpJitCtx, sp) == 8 && offsetof(VpJitCtx, left) == 16);
static_assert(offsetof(VpJitCtx, ip) == 24 && offsetof(VpJitCtx, pk) == 28);
static_assert(offsetof(VpJitCtx, pa) == 32 && offsetof(VpJitCtx, pb) == 36);

using VpJitFn = void (*)(VpJitCtx*);

// A run of VP code bytes that a block was made from; the block is only valid while they are.
struct VpJitSeg {
  uint32_t at, len;
};

// Position-independent machine code for the trace starting at ip, with the code bytes it rests
// on. instrs is the number of VP instructions translated.
struct VpJitCode {
  std::vector<uint8_t> code;
  std::vector<VpJitSeg> segs;
  uint32_t instrs = 0;
  bool loops = false;  // whether the trace jumps back to its own start
};

// False when nothing at ip can be translated (its first instruction must go to the
// interpreter, or fewer than minInstrs instructions could be).
bool VpJitCompile(uint32_t ip, uint32_t minInstrs, VpJitCode& out);
