// The translator from a trace of VP instructions to x86-64 machine code, and the contract between
// the code it makes and the dispatcher that runs it (vp/jit/cache.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// What a compiled block reads on entry and leaves on exit. left is the number of instructions the
// block may still execute before it must be back (the end of the time slice, the budget of a
// bounded run); the block lowers it by what it executed and never takes it below 0, so the run
// loop charges Clk with the difference. Clk itself is clk + left as long as the block runs.
struct VpJitCtx {
  uint8_t* m;     // VpMem
  uint64_t sp;    // SP, zero-extended
  uint64_t left;
  uint32_t ip;
  uint32_t pk, pa, pb;  // the pending outcome
  uint32_t clk;
  // Set when a system function left more than the block can follow (IP, Clk or the multitask
  // flag changed): the register block and PendingFlags hold the state after
  // it, Clk not yet charged with its instruction, which left does not count either.
  uint32_t reload;
};
static_assert(offsetof(VpJitCtx, sp) == 8 && offsetof(VpJitCtx, left) == 16);
static_assert(offsetof(VpJitCtx, ip) == 24 && offsetof(VpJitCtx, pk) == 28);
static_assert(offsetof(VpJitCtx, pa) == 32 && offsetof(VpJitCtx, pb) == 36);
static_assert(offsetof(VpJitCtx, clk) == 40);

using VpJitFn = void (*)(VpJitCtx*);

// Called by compiled code with everything it holds in VP memory and the context. VpJitCallSys
// runs system function arg for the ":" at ctx->ip with SP ctx->sp and returns 0 when the block
// may go on at the next instruction (once it has seen its code unchanged) with SP and the
// outcome from the context, 1 when it must leave as it is (reload set). VpJitSyncFl folds the pending outcome into FL as "$>" 00 does and
// returns FL.
extern "C" uint32_t VpJitCallSys(VpJitCtx* ctx, uint32_t arg);
extern "C" uint32_t VpJitSyncFl(VpJitCtx* ctx);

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
// interpreter, or fewer than minInstrs instructions could be). With calls, system functions are
// called from the block; without, the block ends before them.
bool VpJitCompile(uint32_t ip, uint32_t minInstrs, bool calls, VpJitCode& out);
