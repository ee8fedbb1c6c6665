// The code cache of the compiling VP: entry counters per VP address, the blocks compiled from
// them in a bounded area of pages that are writable or executable but never both, and the check
// that keeps a block from running once the VP code bytes it was made from have changed.
//
// A block keeps a copy of the bytes it was translated from and compares them before every entry
// from outside, so that no writer of VP memory (a program's stores, a system function, the
// evaluator, a store file) needs to know about compiled code; inside a run, the block's own
// stores into its bytes leave it first (vp/jit/compile.cpp).
#include "vp/jit.h"

#include <cstdlib>
#include <cstring>

#include "vp/opbodies.h"
#include "vp/sys/systable.h"

#if defined(__x86_64__) && defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vp/jit/compile.h"

// Address 0 lies below the fixed base, where nothing is compiled, so the zeroed table is right.
VpJitNoBlock VpJitNoBlocks[1u << kVpJitNoBlockBits];

namespace {

// At the bound the whole cache is dropped and filling starts again. A system function called from
// compiled code may run VP code itself; while compiled code is running below, blocks that go are
// kept until it has returned, and a full area takes no new blocks.
constexpr size_t kArenaSize = size_t{32} << 20;
constexpr uint32_t kTableBits = 14;
// Entries before a block is compiled, and the shortest block worth an entry, as compiled by
// default; forced compilation takes every block of one instruction or more at its first entry.
// By default only loops are compiled: entering a block costs some 15 ns (the code check, the
// saved host registers), more than the interpreter takes for a straight run of a few dozen
// instructions, such as a pixel routine or the stretch between two system calls.
constexpr uint32_t kHot = 64, kMinInstrs = 3;
// System functions are called from blocks only when every block is compiled: the call with the
// checks after it (IP, Clk, the block's code, the stack range from the new SP) costs more than
// the interpreter's own call, and a loop around one runs faster left to the interpreter.
// Code that keeps changing under its block (changed before the block has run kSettled times)
// is left to the interpreter after kMaxInvalid such changes.
constexpr uint32_t kMaxInvalid = 8, kSettled = 16;
// A block that runs for fewer than kPays instructions an entry, judged over its first kJudged
// entries, costs more to enter and leave than it saves (a recursive function that leaves at
// every return, a loop left after a pass or two), and goes back to the interpreter for good.
constexpr uint32_t kJudged = 256, kPays = 48;

struct Block {
  uint32_t ip;
  uint32_t runs;
  uint64_t ran;  // instructions executed in the first kJudged entries
  VpJitFn fn;
  std::vector<VpJitSeg> segs;
  std::vector<uint8_t> bytes;
};

// never: nothing could be compiled from the code that began with the 8 bytes of head.
struct Entry {
  uint32_t ip;
  uint32_t count;
  Block* block;
  bool never;
  uint64_t head;
};

Entry table[1u << kTableBits];
std::unordered_map<uint32_t, std::unique_ptr<Block>> blocks;
std::unordered_map<uint32_t, uint32_t> invalid;
// Addresses of blocks that did not pay, with the 8 code bytes there then.
std::unordered_map<uint32_t, uint64_t> retired;
uint8_t* arena = nullptr;
size_t used = 0;
VpJitStats stats{};
// Compiled blocks running (more than one when a system function runs VP code), the blocks
// dropped meanwhile, and whether the whole cache is to go once none runs.
uint32_t running = 0;
std::vector<std::unique_ptr<Block>> dropped;
bool dropLater = false;
// What a system function threw: it cannot pass through compiled code, which has no unwind
// tables, so it is thrown again once the block has returned.
std::exception_ptr thrown;

VpJitMode mode = VpJitMode::kOff;
bool modeKnown = false;

VpJitMode FromEnv() {
  const char* v = std::getenv("QEL_JIT");
  if (v && std::strcmp(v, "0") == 0) return VpJitMode::kOff;
  if (v && std::strcmp(v, "force") == 0) return VpJitMode::kForce;
  return VpJitMode::kOn;
}

void DropAll() {
  if (running) {
    dropLater = true;
    return;
  }
  dropLater = false;
  dropped.clear();
  std::memset(VpJitNoBlocks, 0, sizeof VpJitNoBlocks);
  blocks.clear();
  invalid.clear();
  retired.clear();
  std::memset(table, 0, sizeof table);
  if (arena && used) {
    mprotect(arena, kArenaSize, PROT_NONE);
    madvise(arena, kArenaSize, MADV_DONTNEED);
  }
  used = 0;
}

// Copies code into the area: its pages are writable only while it is copied.
VpJitFn Install(const std::vector<uint8_t>& code) {
  if (!arena) {
    void* p = mmap(nullptr, kArenaSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    arena = static_cast<uint8_t*>(p);
  }
  if (code.size() > kArenaSize) return nullptr;
  size_t at = (used + 63) & ~size_t{63};
  if (at + code.size() > kArenaSize) {
    if (running) return nullptr;
    ++stats.flushes;
    DropAll();
    at = 0;
  }
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  uint8_t* first = arena + (at & ~(page - 1));
  const size_t span = ((at + code.size() + page - 1) & ~(page - 1)) - (at & ~(page - 1));
  if (mprotect(first, span, PROT_READ | PROT_WRITE) != 0) return nullptr;
  std::memcpy(arena + at, code.data(), code.size());
  if (mprotect(first, span, PROT_READ | PROT_EXEC) != 0) return nullptr;
  used = at + code.size();
  stats.codeBytes += code.size();
  return reinterpret_cast<VpJitFn>(arena + at);
}

Block* Compile(uint32_t ip) {
  if (mode != VpJitMode::kForce && invalid[ip] >= kMaxInvalid) return nullptr;
  if (auto it = retired.find(ip); it != retired.end() && mode != VpJitMode::kForce) {
    if (it->second == VpLd64(ip)) return nullptr;
    retired.erase(it);
  }
  VpJitCode code;
  const bool forced = mode == VpJitMode::kForce;
  if (!VpJitCompile(ip, forced ? 1 : kMinInstrs, forced, code) || (!forced && !code.loops)) return nullptr;
  const VpJitFn fn = Install(code.code);
  if (!fn) return nullptr;
  auto b = std::make_unique<Block>();
  b->ip = ip;
  b->fn = fn;
  b->segs = code.segs;
  for (const VpJitSeg& s : code.segs) {
    b->bytes.insert(b->bytes.end(), VpMem + s.at, VpMem + s.at + s.len);
    stats.vpBytes += s.len;
  }
  ++stats.compiled;
  Block* raw = b.get();
  if (auto it = blocks.find(ip); it != blocks.end()) dropped.push_back(std::move(it->second));
  blocks[ip] = std::move(b);
  return raw;
}

bool Valid(const Block& b) {
  const uint8_t* mine = b.bytes.data();
  for (const VpJitSeg& s : b.segs) {
    if (std::memcmp(VpMem + s.at, mine, s.len) != 0) return false;
    mine += s.len;
  }
  return true;
}

// The block to run at ip, if there is one that may run: counts the entry, compiles a block that
// has become hot, and drops one whose code has changed.
Block* Find(uint32_t ip) {
  Entry& e = table[(ip >> 1) & ((1u << kTableBits) - 1)];
  if (e.ip != ip) {
    e = Entry{ip, 0, nullptr, false, 0};
    if (auto it = blocks.find(ip); it != blocks.end()) e.block = it->second.get();
  }
  if (e.block && !Valid(*e.block)) {
    ++stats.invalidated;
    if (e.block->runs < kSettled) ++invalid[ip];
    else invalid.erase(ip);
    if (auto it = blocks.find(ip); it != blocks.end()) {
      if (running) dropped.push_back(std::move(it->second));
      blocks.erase(it);
    }
    e = Entry{ip, 0, nullptr, false, 0};
  }
  if (!e.block) {
    if (e.never && VpLd64(ip) != e.head) e.never = false;
    if (e.never) {
      VpJitNoBlocks[(ip >> 1) & ((1u << kVpJitNoBlockBits) - 1)] = VpJitNoBlock{ip, e.head};
      return nullptr;
    }
    if (++e.count < (mode == VpJitMode::kForce ? 1 : kHot)) return nullptr;
    Block* b = Compile(ip);
    // Compiling may have dropped the whole cache, this entry with it.
    e = Entry{ip, 0, b, b == nullptr, VpLd64(ip)};
    if (!b) return nullptr;
  }
  ++e.block->runs;
  return e.block;
}

}  // namespace

VpJitMode VpJitGetMode() {
  if (!modeKnown) {
    mode = FromEnv();
    modeKnown = true;
  }
  return mode;
}

void VpJitSetMode(VpJitMode m) {
  // What the other mode left to the interpreter this one may compile.
  if (m != mode) std::memset(VpJitNoBlocks, 0, sizeof VpJitNoBlocks);
  mode = m;
  modeKnown = true;
}

void VpJitDrop() { DropAll(); }

VpJitStats VpJitGetStats() { return stats; }

// A block that does not pay for its entries: dropped, and its address left to the interpreter
// while the code there stays the same.
void Retire(Block* b) {
  const uint32_t ip = b->ip;
  retired[ip] = VpLd64(ip);
  Entry& e = table[(ip >> 1) & ((1u << kTableBits) - 1)];
  if (e.ip == ip) e = Entry{ip, 0, nullptr, true, VpLd64(ip)};
  if (auto it = blocks.find(ip); it != blocks.end()) {
    dropped.push_back(std::move(it->second));
    blocks.erase(it);
  }
}

// Once no compiled code runs, what was kept for it goes.
void Settle() {
  if (running) return;
  dropped.clear();
  if (dropLater) DropAll();
}

uint64_t VpJitRun(VpRegs& r, uint64_t allow, bool& expired) {
  uint64_t done = 0;
  while (done < allow) {
    Block* b = Find(static_cast<uint32_t>(r.ip));
    if (!b) break;
    ++stats.entries;
    const uint64_t left = allow - done;
    VpJitCtx ctx{r.m, r.sp, left, static_cast<uint32_t>(r.ip), r.pk, r.pa, r.pb,
                 static_cast<uint32_t>(r.clk - left), 0};
    ++running;
    b->fn(&ctx);
    --running;
    const uint64_t ran = left - ctx.left;
    if (b->runs <= kJudged && mode == VpJitMode::kOn) {
      b->ran += ran + ctx.reload;
      if (b->runs == kJudged && b->ran < uint64_t{kJudged} * kPays) Retire(b);
    }
    if (thrown) {
      Settle();
      std::rethrow_exception(std::exchange(thrown, nullptr));
    }
    if (ctx.reload) {
      // The interpreter's ":" from here: the state the function left, then its instruction.
      VpRegsLoad(r);
      done += ran + 1;
      expired = --r.clk == 0;
      Settle();
      return done;
    }
    r.ip = ctx.ip;
    r.sp = ctx.sp;
    r.pk = ctx.pk;
    r.pa = ctx.pa;
    r.pb = ctx.pb;
    r.clk -= static_cast<uint32_t>(ran);
    if (!ran) break;
    done += ran;
  }
  Settle();
  if (done) VpTopIn(r);
  return done;
}

extern "C" uint32_t VpJitCallSys(VpJitCtx* c, uint32_t arg) {
  const uint32_t ip = c->ip, clk = c->clk + static_cast<uint32_t>(c->left);
  VpRegSet(kVpIP, ip);
  VpRegSet(kVpSP, static_cast<uint32_t>(c->sp));
  VpRegSet(kVpClk, clk);
  // Compiled code stores the outcome a word at a time: read as one 8-byte load, the words would
  // wait for their stores to reach the cache.
  VpOutcome pending;
  pending.kind = c->pk;
  asm volatile("" ::: "memory");
  pending.a = c->pa;
  asm volatile("" ::: "memory");
  pending.b = c->pb;
  PendingFlags = pending;
  const uint32_t multitask = VpReg(kVpFL) & FlMultitask;
  MemTouch();
  try {
    VpSysTable[arg & 0xFF]();
  } catch (...) {
    // The state is the interpreter's as the function left it: the block leaves at once.
    thrown = std::current_exception();
    c->reload = 1;
    return 1;
  }
  MemTouch();
  c->ip = VpReg(kVpIP);
  c->sp = VpReg(kVpSP);
  c->pk = PendingFlags.kind;
  c->pa = PendingFlags.a;
  c->pb = PendingFlags.b;
  if (c->ip != ip + 2 || VpReg(kVpClk) != clk || (VpReg(kVpFL) & FlMultitask) != multitask) {
    c->reload = 1;
    return 1;
  }
  return 0;
}

extern "C" uint32_t VpJitSyncFl(VpJitCtx* c) {
  if (c->pk != kOutNone) {
    VpRegSet(kVpFL, (VpReg(kVpFL) & ~kFlCond) | VpOutcomeBits(VpOutcome{c->pk, c->pa, c->pb}));
    c->pk = kOutNone;
  }
  return VpReg(kVpFL);
}

#else

VpJitNoBlock VpJitNoBlocks[1u << kVpJitNoBlockBits];
VpJitMode VpJitGetMode() { return VpJitMode::kOff; }
void VpJitSetMode(VpJitMode) {}
void VpJitDrop() {}
VpJitStats VpJitGetStats() { return {}; }
uint64_t VpJitRun(VpRegs&, uint64_t, bool&) { return 0; }

#endif
