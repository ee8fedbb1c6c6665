// Random program images, with random register set-ups and task tables, run for a bounded number
// of instructions by the threaded loop and by a plain loop over VpOpTable; both must end in the
// same state, and nothing may leave the VP space. A last run lets the same program call the
// system functions, with an evaluator behind them.
//
// The program's fatal errors end the process; here they are thrown instead, so that a program
// that stops with a framed message ends only its own run: the exit hook of fuzz_stop.cpp throws.
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "eval/eval.h"
#include "eval/guard.h"
#include "eval/state.h"
#include "fuzz/fuzz_stop.h"
#include "runtime/mem.h"
#include "runtime/msg.h"
#include "vp/jit.h"
#include "vp/ops.h"
#include "vp/sys/reentry.h"
#include "vp/sys/systable.h"
#include "vp/vp.h"

namespace {

constexpr uint32_t kBudget = 20000;
constexpr uint32_t kEnv = 0x50000000, kTable = kEnv + 0x100;

uint32_t programBlock = 0;

struct Setup {
  std::vector<uint8_t> image;
  uint8_t fl, tim, clk, tasks;
};

uint32_t Prepare(const Setup& s) {
  // Every run starts from an all-zero space, so that what one run stored anywhere cannot
  // change what the other one reads.
  madvise(VpMem, kVpSpace + kVpGuard, MADV_DONTNEED);
  static uint8_t* block = static_cast<uint8_t*>(MemGet(1, 0x10000 + 0x1000));
  programBlock = PtrToLin(block);
  const uint32_t start = PtrToLin(block);
  if (!s.image.empty()) std::memcpy(block, s.image.data(), s.image.size());
  const uint32_t end = start + 0x11000;
  VpFlagsDrop();
  VpStateSet(VpState{s.fl & 0x7Fu, start, end, 0, s.tim, s.clk, 0, 0});
  if (s.tasks & 1) {
    // A table of up to three tasks at offsets into the image; count 0 and an index at or
    // beyond the count are part of what is tried.
    const uint32_t n = (s.tasks >> 1) % 4, current = (s.tasks >> 3) & 3;
    VpSt32(kEnv, kTable);
    VpSt16(kTable + kTaskCount, static_cast<uint16_t>(n));
    VpSt16(kTable + kTaskIndex, static_cast<uint16_t>(current));
    for (uint32_t i = 0; i < 3; ++i) {
      const uint32_t fl = FlMultitask | ((s.tasks >> (5 + i)) & 1 ? FlHalted : 0);
      const uint32_t ip = start + 2 * ((s.image.size() / 2) * i / 3);
      VpStatePut(kTable + kTaskRecords + 32 * i,
                 VpState{fl, ip, end - 0x400 * i, 0, s.tim + i, s.tim + i, kEnv, 0});
    }
    VpRegSet(kVpEnv, kEnv);
    VpRegSet(kVpFL, VpReg(kVpFL) | FlMultitask);
  }
  return start;
}

// A stack or an instruction fetch placed on the current register block itself sees, in the
// threaded loop, the bytes of IP, SP and Clk as they were when the loop last wrote them back
// (the limitation that vp/opbodies.h states): the two loops may differ, and are not compared.
bool onBlock = false;
bool NearBlock(uint32_t a) { return a - (kVpStateAddr - 16) < sizeof(VpState) + 32; }

// Mode 0 as the rules state it, one instruction at a time through VpOpTable.
uint32_t Reference() {
  onBlock = false;
  for (uint32_t n = 0; n < kBudget; ++n) {
    onBlock = onBlock || NearBlock(VpReg(kVpSP)) || NearBlock(VpReg(kVpIP));
    const uint16_t w = VpLd16(VpReg(kVpIP));
    if (VpOpTable[w & 0xFF](static_cast<uint8_t>(w >> 8))) {
      VpRegSet(kVpFL, VpReg(kVpFL) | FlHalted);
      if (VpSwitch()) break;
      continue;
    }
    const uint32_t clk = VpReg(kVpClk) - 1;
    VpRegSet(kVpClk, clk);
    if (clk == 0 && (VpReg(kVpFL) & FlMultitask) && VpSwitch()) break;
  }
  VpFlagsSync();
  return VpReg(kVpFL) & FlHalted ? 1 : 0;
}

struct Outcome {
  uint32_t halted;
  VpState regs;
  std::vector<uint8_t> block, table;
};

Outcome Capture(uint32_t halted, uint32_t start) {
  return {halted, VpStateGet(), {VpMem + start, VpMem + start + 0x11000},
          {VpMem + kEnv, VpMem + kTable + 4 + 3 * 32}};
}

// ---- the run with system functions

// The entries as built, and the table the comparison runs use: every entry the invalid one, so
// that both loops see the same calls.
std::array<VpSysFn, 256> built, invalid, harness;

// Where each entry finds its arguments: offsets from SP (the last argument at 0) of the d32 and
// a slots, from the kinds in its row.
struct Slots {
  std::vector<uint32_t> counts, addrs, words;  // words: every 4-byte slot but addresses
};
std::array<Slots, 256> slots;

std::vector<uint32_t> blocks;  // memory blocks the program obtained, released after its run

// Counts are cut to 16 bits, so that a call costs at most a little over 64 KiB of work; with an
// address near the top of the space that still runs past it, which is what the cut must meet.
// The backward needle search and the pair searches try every start position, at a cost of the
// square of their count, so theirs are cut to 12 bits.
template <size_t N>
uint32_t Tamed() {
  const uint32_t sp = VpReg(kVpSP);
  constexpr uint32_t mask = (N >= 139 && N <= 140) || (N >= 144 && N <= 145) ? 0xFFF : 0xFFFF;
  for (uint32_t o : slots[N].counts) VpSt32(sp + o, VpLd32(sp + o) & mask);
  // Drawing costs the area it is asked to draw: sizes, coordinates and point counts are cut to
  // 10 bits, and a polygon to 255 points, since VP pixel routines have it scan every edge on
  // every row.
  // So do the rectangles of the primitives: reading one writes its width x height colours.
  if constexpr ((N >= 177 && N <= 187) || (N >= 36 && N <= 40)) {
    for (uint32_t o : slots[N].words) VpSt32(sp + o, VpLd32(sp + o) & (N == 185 ? 0xFF : 0x3FF));
  }
  // The program's own block stays the harness's: it is neither resized nor freed.
  if constexpr (N == 5 || N == 6) {
    const uint32_t o = slots[N].addrs.front();
    if (VpLd32(sp + o) == programBlock) VpSt32(sp + o, 0);
  }
  // Nested levels get their text but no files.
  if constexpr (N == 206)
    for (uint32_t o : slots[N].addrs) VpSt32(sp + o, o == 4 ? VpLd32(sp + o) : 0);
  if constexpr (N >= 203 && N <= 207) {
    EvalState& e = Ev();
    e.InputNameLen = e.OutputNameLen = 0;
    e.InputHandle = -1;
  }
  const uint32_t r = built[N]();
  if constexpr (N == 4 || N == 5) blocks.push_back(VpLd32(VpReg(kVpSP)));
  return r;
}

// The whole loop runs until its input ends, and a text may loop for ever by design: a bounded
// number of steps here.
uint32_t BoundedLoop() {
  EvalStateCheck("EvalLoop");
  EvalState& e = Ev();
  e.InputNameLen = e.OutputNameLen = 0;
  e.InputHandle = -1;
  {
    VpNest nest("EvalLoop");
    for (uint32_t i = 0; i < 2000 && !EvalStep(); ++i) {
    }
  }
  VpPush32(0);
  VpRegSet(kVpIP, VpReg(kVpIP) + 2);
  return 0;
}

template <size_t... N>
void MakeHarness(std::index_sequence<N...>) {
  harness = {&Tamed<N>...};
}

void Init() {
  MemInit();
  VpJitSetMode(VpJitMode::kOff);
  built = VpSysTable;
  invalid.fill(&VpSysInvalid);
  for (uint32_t n = 0; n < 256; ++n) {
    std::vector<std::pair<std::string, uint32_t>> args;  // kind, size, in push order
    for (const char* p = VpSysRows[n].args; *p;) {
      while (*p == ' ') ++p;
      while (*p && *p != ':') ++p;
      if (!*p) break;
      const char* k = ++p;
      while (*p && *p != ' ') ++p;
      const std::string kind(k, p);
      args.push_back({kind, kind == "f64" ? 8u : 4u});
    }
    uint32_t o = 0;
    for (size_t i = args.size(); i-- > 0;) {
      if (args[i].first == "d32") slots[n].counts.push_back(o);
      if (args[i].first == "a") slots[n].addrs.push_back(o);
      else if (args[i].first != "f64") slots[n].words.push_back(o);
      o += args[i].second;
    }
  }
  MakeHarness(std::make_index_sequence<256>());
  // Files, delays and the unbounded loop stay out, and nested levels have no file names;
  // console input reads an empty stream, and output goes nowhere.
  for (uint32_t n : {47, 48, 49, 50, 51, 52, 53, 54, 55, 59, 188}) harness[n] = &VpSysInvalid;
  harness[203] = &BoundedLoop;
  if (!std::freopen("/dev/null", "r", stdin) || !std::freopen("/dev/null", "w", stdout)) std::abort();
  VpSysTable = invalid;
}

void RunWithSystemFunctions(const Setup& s) {
  Prepare(s);
  EvalInit(65000);
  const uint32_t buffer = Ev().Buffer;
  VpSysTable = harness;
  VpNestCap = VpRunCap{true, 64, 2000};
  blocks.clear();
  try {
    VpRunBounded(kBudget);
  } catch (const FuzzStop&) {
  }
  VpSysTable = invalid;
  VpNestCap = VpRunCap{};
  // Beyond the first 8 bytes, which an 8-byte store at the very top may reach, nothing may be
  // written past the top of the space.
  for (uint32_t i = 8; i < kVpGuard; ++i)
    if (VpMem[kVpSpace + i]) std::abort();
  for (uint32_t b : blocks) MemFree(LinToPtr(b));
  Ev().Buffer = Ev().BufferAddr = buffer;
  EvalDone();
}

// ---- the compiled run against the interpreter

// The same bounded run, cut into the same slices, on the interpreter and with every block
// compiled at its first entry. Blocks compiled for earlier inputs stay in the cache, so that
// code which has changed since (the space is cleared between runs) must be noticed. Slices of
// every length end compiled blocks anywhere; the outcomes must be the same to the byte.
Outcome Sliced(const Setup& s, VpJitMode mode, uint64_t seed) {
  const uint32_t start = Prepare(s);
  VpJitSetMode(mode);
  uint32_t halted = 0;
  for (uint32_t done = 0; done < kBudget && !halted;) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    const uint32_t slice = 1 + static_cast<uint32_t>(seed >> 33) % (seed >> 62 ? 3000 : 40);
    halted = VpRunBounded(slice);
    done += slice;
  }
  VpJitSetMode(VpJitMode::kOff);
  Outcome o = Capture(halted, start);
  // What a program pops from beyond its stack's end it may write back there too.
  o.block.insert(o.block.end(), VpMem + start + 0x11000, VpMem + start + 0x11100);
  return o;
}

// Random words rarely run long: most stop on an invalid operation. The same image once more
// with every operation byte turned into a defined operation and a jump back to the start at
// its end gives the compiler loops of every kind of instruction.
Setup Looped(const Setup& s) {
#define VP_FUZZ_OP(n, mnemonic, routine, kind) n,
  static const std::vector<uint8_t> ops = {VP_OPERATIONS(VP_FUZZ_OP)};
#undef VP_FUZZ_OP
  Setup t = s;
  t.image.resize(std::min<size_t>(t.image.size() & ~size_t{1}, 0xF000));
  for (size_t i = 0; i < t.image.size(); i += 2) t.image[i] = ops[t.image[i] % ops.size()];
  const uint32_t back = static_cast<uint32_t>(t.image.size()) + 2;
  for (uint8_t b : {4, 1, 2, 1, 4, static_cast<int>(back >> 8), 6, static_cast<int>(back & 0xFF), 16, 0, 13, 0})
    t.image.push_back(b);
  return t;
}

void CompareCompiled(const Setup& s, const uint8_t* data, size_t size) {
  uint64_t seed = 0x9E3779B97F4A7C15u;
  for (size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 0x100000001B3u;
  for (const Setup& t : {s, Looped(s)}) {
    const Outcome plain = Sliced(t, VpJitMode::kOff, seed);
    const Outcome compiled = Sliced(t, VpJitMode::kForce, seed);
    if (plain.halted != compiled.halted ||
        std::memcmp(&plain.regs, &compiled.regs, sizeof plain.regs) != 0 ||
        plain.block != compiled.block || plain.table != compiled.table)
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    Init();
    return true;
  }();
  (void)ready;
  if (size < 4 || size > 0x10000 + 4) return 0;
  const Setup s{{data + 4, data + size}, data[0], data[1], data[2], data[3]};

  uint32_t start = Prepare(s);
  const Outcome fast = Capture(VpRunBounded(kBudget), start);
  start = Prepare(s);
  const Outcome slow = Capture(Reference(), start);
  if (!onBlock &&
      (fast.halted != slow.halted || std::memcmp(&fast.regs, &slow.regs, sizeof fast.regs) != 0 ||
       fast.block != slow.block || fast.table != slow.table))
    std::abort();

  // Single steps must stay inside the space too.
  Prepare(s);
  for (int i = 0; i < 2000 && !VpRun(1, 0); ++i) {
  }

  CompareCompiled(s, data, size);
  // The system functions' run with compiled blocks too, nested runs and callbacks among them.
  if (data[0] & 0x80) VpJitSetMode(VpJitMode::kForce);
  RunWithSystemFunctions(s);
  VpJitSetMode(VpJitMode::kOff);
  return 0;
}
