// The compiling VP against the interpreter: the same programs from the same state must end in
// the same registers, flags, stack and memory, with blocks compiled at their first entry; and
// compiled blocks must notice when their code changes, whoever changes it.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "framed_exit.h"
#include "runtime/timer.h"
#include "vp/jit.h"
#include "vp/jit/compile.h"
#include "vp/sys/systable.h"
#include "vp/vp.h"
#include "vp_fixture.h"

namespace {

struct Snapshot {
  uint32_t halted;
  VpState regs;
  std::vector<uint8_t> code, stack, data;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(uint32_t halted) {
  return {halted, VpStateGet(), {VpMem + kCode, VpMem + kCode + 0x1000},
          {VpMem + kStackTop - 0x1000, VpMem + kStackTop}, {VpMem + kData, VpMem + kData + 0x1000}};
}

class Jit : public VpMachine {
 protected:
  void TearDown() override { VpJitSetMode(VpJitMode::kOff); }

  // Runs program (with the stack items given) from a fresh machine, first on the interpreter,
  // then with every block compiled; steps bounds the run when not 0.
  void Same(const std::vector<uint16_t>& program, const std::vector<uint32_t>& stack,
            uint64_t steps = 0, uint32_t fl = 0, uint32_t clk = 0) {
    Snapshot s[2];
    for (int pass = 0; pass < 2; ++pass) {
      SetUp();
      Code(program);
      Stack(stack);
      VpRegSet(kVpFL, fl);
      VpRegSet(kVpClk, clk);
      VpJitSetMode(pass ? VpJitMode::kForce : VpJitMode::kOff);
      const uint64_t before = VpJitGetStats().entries;
      uint32_t h = 2;  // thrown through the run, as a harness's stops are
      try {
        h = steps ? VpRunBounded(steps) : VpRun(0, 0);
      } catch (const std::runtime_error&) {
      }
      s[pass] = Take(h);
      // Slices too short for a whole pass of a block leave it all to the interpreter.
      if (pass && (!steps || steps > 20) && (!(fl & FlMultitask) || clk > 20)) {
        EXPECT_GT(VpJitGetStats().entries, before) << "nothing ran compiled";
      }
    }
    EXPECT_EQ(s[0].halted, s[1].halted);
    EXPECT_EQ(0, std::memcmp(&s[0].regs, &s[1].regs, sizeof(VpState)))
        << "IP " << std::hex << s[0].regs.IP << " / " << s[1].regs.IP << ", SP " << s[0].regs.SP
        << " / " << s[1].regs.SP << ", FL " << s[0].regs.FL << " / " << s[1].regs.FL << ", Clk "
        << s[0].regs.Clk << " / " << s[1].regs.Clk;
    EXPECT_TRUE(s[0].stack == s[1].stack) << "stack memory differs";
    EXPECT_TRUE(s[0].data == s[1].data) << "data memory differs";
    EXPECT_TRUE(s[0].code == s[1].code) << "code memory differs";
  }
};

// A system function of the test's own in slot n for the scope.
class SysSlot {
 public:
  SysSlot(uint32_t n, VpSysFn fn) : n_(n), saved_(VpSysTable[n]) { VpSysTable[n] = fn; }
  ~SysSlot() { VpSysTable[n_] = saved_; }
  SysSlot(const SysSlot&) = delete;
  SysSlot& operator=(const SysSlot&) = delete;

 private:
  uint32_t n_;
  VpSysFn saved_;
};

// A counter on the stack counted down to 0 by a loop of n instructions: "-" 01, then whatever
// body, then the jump back.
std::vector<uint16_t> CountLoop(uint32_t count, const std::vector<uint16_t>& body) {
  std::vector<uint16_t> p = {I("#4", count >> 8 & 0xFF), I("#1", count & 0xFF), I("-", 1)};
  p.insert(p.end(), body.begin(), body.end());
  const uint32_t back = 2 * static_cast<uint32_t>(body.size() + 4);
  p.insert(p.end(), {I("$>", 2), I("+", 4), I("#@", 4), I("$>", 1), I("-", back & 0xFF), I("?@"), End()});
  return p;
}

TEST_F(Jit, CountingLoop) { Same(CountLoop(1000, {}), {}); }

TEST_F(Jit, LoopBodies) {
  const uint16_t addr[] = {I("#4", kData >> 24), I("#1", kData >> 16 & 0xFF), I("#1", 0), I("#1", 0x10)};
  const uint16_t copy[] = {I("$>", 2), I("+", 4), I("#@", 4)};   // the counter, once more
  const uint16_t copy2[] = {I("$>", 2), I("+", 8), I("#@", 4)};  // the same with one item above
  const std::vector<std::vector<uint16_t>> bodies = {
      // arithmetic on a copy of the counter, flags from every family, one item left and popped
      {copy[0], copy[1], copy[2], I("*", 3), I("X>>", 1), I("^", 0x55), I("#4", 9), I("<"), I("#4", 1), I("=="), I("$<", 3)},
      {copy[0], copy[1], copy[2], I("~"), copy2[0], copy2[1], copy2[2], I("-"), I("!"), I("?0"), I("$<", 3)},
      {copy[0], copy[1], copy[2], I("#4", 7), I("X%"), I("#4", 3), I("/"), I("X4", 0xFF), I("X/"), I("<<", 3), I("$<", 3)},
      // stores and loads through a data address, of every size
      {addr[0], addr[1], addr[2], addr[3], copy2[0], copy2[1], copy2[2], I("=", 4),
       addr[0], addr[1], addr[2], addr[3], I("X@", 1), addr[0], addr[1], addr[2], addr[3], I("#@", 2),
       I("+"), I("$<", 3)},
      {addr[0], addr[1], addr[2], addr[3], I(".8", 0x12), I(".1", 0x34), I(".1", 0x56), I("=", 8),
       addr[0], addr[1], addr[2], addr[3], I("#@", 8), I(".8", 7), I("<>", 8), I("$<", 3), I("$<", 3),
       I("$<", 3), I("$<", 3)},
      // registers
      {I("$>", 3), I("+", 1), I("$<", 3), I("$>", 7), I("$<", 6)},
  };
  for (size_t i = 0; i < bodies.size(); ++i) {
    SCOPED_TRACE(i);
    Same(CountLoop(300, bodies[i]), {});
  }
}

// FL read at the top of a pass, before the pass has an outcome of its own: it must see the one
// that the jump back of the pass before left ("-" on two known values), not FL as the run began.
TEST_F(Jit, FlagsReadBeforeThePassSetsThem) {
  Same({I("$<", 4), I("$>", 0), I("#4", 1), I("$>", 1), I("#4", 0), I("#1", 6), I("-"), I("?@")}, {}, 200,
       FlZero | FlCarry);
}

// Doubles in compiled loops: every result goes into BP (BP * 3 + item; both halves of a double),
// so that a wrong bit anywhere shows. NaN from 0/0 and from bits with a payload must be the one
// quiet NaN; unordered compares only "not equal"; -0 is zero.
TEST_F(Jit, FloatingPointInBlocks) {
  const std::vector<uint16_t> copy = {I("$>", 2), I("+", 4), I("#@", 4)};
  const std::vector<uint16_t> dup = {I("$>", 2), I("+", 4), I("#@", 8)};
  const std::vector<uint16_t> acc4 = {I("$>", 3), I("*", 3), I("+"), I("$<", 3)};
  std::vector<uint16_t> acc8 = {I("+")};
  acc8.insert(acc8.end(), acc4.begin(), acc4.end());
  // Words and groups of words, flattened.
  auto body = [](std::initializer_list<std::vector<uint16_t>> parts) {
    std::vector<uint16_t> b;
    for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
  };
  auto nan = [] { return std::vector<uint16_t>{I("#4", 0), I("#>."), I("#4", 0), I("#>."), I("./")}; };
  auto two = [](const char* op, uint8_t arg) { return std::vector<uint16_t>{I("#4", 2), I("#>."), I(op, arg)}; };
  const std::vector<std::vector<uint16_t>> bodies = {
      body({copy, {I("X>."), I(".+", 3)}, dup, acc8, {I(".*", 0xFE)}, dup, acc8, {I("#>.", 7), I("./")}, dup, acc8,
            {I(".~")}, dup, acc8, {I("#4", 0xFF), I("#>."), I(".-")}, dup, acc8, {I(".<", 5)}, acc4}),
      body({nan(), dup, acc8, dup, {I(".<", 1)}, acc4, dup, {I(".!=", 1)}, acc4, dup, {I(".==")}, acc4, dup,
            {I(".?0")}, acc4, {I(".?:")}, acc4}),
      body({{I("#4", 0), I("X>."), I(".~")}, dup, acc8, {I(".?0")}, acc4, {I(".8", 0xFF), I(".1", 0xF8)},
            {I(".1", 0), I(".1", 0), I(".1", 0), I(".1", 0), I(".1", 0), I(".1", 1), I(".+", 1)}, dup, acc8,
            {I(".?:")}, acc4, {I(".8", 3), I(".>", 0xFF)}, acc4}),
      body({two(".>", 2), acc4, two(".>=", 2), acc4, two(".<", 2), acc4, two(".<=", 2), acc4, two(".==", 2), acc4,
            two(".!=", 2), acc4, {I("#4", 0), I("-", 5), I("X>.")}, dup, acc8, {I("#4", 2), I("#>."), I(".<")}, acc4}),
  };
  for (size_t i = 0; i < bodies.size(); ++i) {
    SCOPED_TRACE(i);
    Same(CountLoop(50, bodies[i]), {});
  }
}

// Time slices that end anywhere inside a compiled loop: the run comes back, not halted, where
// the interpreter's would.
TEST_F(Jit, SliceEndsInsideBlocks) {
  for (uint32_t clk : {1u, 2u, 5u, 7u, 100u, 1001u, 2003u}) {
    SCOPED_TRACE(clk);
    Same(CountLoop(1000, {I("\\", 1)}), {}, 0, FlMultitask, clk);
  }
  for (uint64_t steps : {1u, 3u, 9u, 50u, 777u}) {
    SCOPED_TRACE(steps);
    Same(CountLoop(1000, {}), {}, steps);
  }
}

// Stops inside compiled code are the interpreter's: division by zero, an invalid operation.
TEST_F(Jit, StopsLeaveTheBlock) {
  Same(CountLoop(50, {I("$>", 2), I("+", 4), I("#@", 4), I("-", 20), I("#4", 1), I("<>", 4), I("/"), I("$<", 3)}), {});
  Same({I("#4", 5), I("+", 1), I("-", 6), I("#4", 9), I("<>", 4), I("/"), End()}, {});
  Same({I("#4", 1), I("$>", 1), I("#1", 0), I("X4", 3), I("#@", 3)}, {});
}

// Code changed by the program's own store into the loop it runs: the next pass must run the
// new instruction. The store turns the "\\" 01 at the top of the body into "-" 02.
TEST_F(Jit, InvalidatedByTheProgram) {
  const uint32_t at = kCode + 6;  // the body's first word
  std::vector<uint16_t> body = {I("\\", 1), I("#4", at >> 24), I("#1", at >> 16 & 0xFF), I("#1", at >> 8 & 0xFF),
                                I("#1", at & 0xFF), I("#4", 0x02), I("#1", 0x10), I("=", 2)};
  Same(CountLoop(100, body), {});
}

// Code changed from outside between runs (the evaluator, a store file, a system function all
// write VP memory as host code does): the block made from the old code must not run.
TEST_F(Jit, InvalidatedByHostWrites) {
  VpJitSetMode(VpJitMode::kForce);
  Code(CountLoop(500, {I("\\", 1)}));
  VpRun(0, 0);
  const uint64_t invalidated = VpJitGetStats().invalidated;
  SetUp();
  Code(CountLoop(500, {I("X4", 1), I("$<", 3)}));
  VpRegSet(kVpBP, 0);
  VpRun(0, 0);
  EXPECT_EQ(VpReg(kVpBP), 1u);
  EXPECT_GT(VpJitGetStats().invalidated, invalidated);
}

// Where a loop stays with the interpreter, the run loop remembers that it found nothing; new code
// at the same address, a loop that compiles, must be compiled all the same, and so must the old
// code when compilation is forced.
TEST_F(Jit, NothingFoundIsForgottenWhenTheCodeChanges) {
  // "\\" 02 running a word from the stack is the interpreter's.
  const std::vector<uint16_t> stays = CountLoop(300, {I("#4", 1), I("#1", 0), I("\\", 2)});
  VpJitDrop();
  VpJitSetMode(VpJitMode::kOn);
  uint64_t entries = VpJitGetStats().entries;
  Code(stays);
  VpRun(0, 0);
  EXPECT_EQ(VpJitGetStats().entries, entries);
  SetUp();
  Code(CountLoop(300, {I("\\", 1), I("\\", 1)}));
  VpRun(0, 0);
  EXPECT_GT(VpJitGetStats().entries, entries) << "the new loop ran on the interpreter only";
  SetUp();
  Code(stays);
  VpRun(0, 0);
  SetUp();
  Code(stays);
  VpJitSetMode(VpJitMode::kForce);
  entries = VpJitGetStats().entries;
  VpRun(0, 0);
  EXPECT_GT(VpJitGetStats().entries, entries) << "forced, the loop's first instruction compiles";
}

// A loop of two passes entered from an outer loop that stays with the interpreter ("\\" 02)
// costs more to enter than it saves: compiled at first, it goes back to the interpreter.
TEST_F(Jit, BlocksThatDoNotPayAreDropped) {
  VpJitDrop();
  VpJitSetMode(VpJitMode::kOn);
  Code({I("#4", 0x03), I("#1", 0xE8), I("-", 1), I("#4", 2), I("-", 1), I("$>", 2), I("+", 4), I("#@", 4),
        I("$>", 1), I("-", 8), I("?@"), I("$<", 3), I("#4", 1), I("#1", 0), I("\\", 2), I("$>", 2),
        I("+", 4), I("#@", 4), I("$>", 1), I("-", 32), I("?@"), End()});
  const uint64_t entries = VpJitGetStats().entries;
  VpRun(0, 0);
  EXPECT_EQ(VpReg(kVpIP), kCode + 42) << "the run did not end at its last word";
  const uint64_t entered = VpJitGetStats().entries - entries;
  EXPECT_GT(entered, 0u) << "the inner loop never ran compiled";
  EXPECT_LT(entered, 500u) << "the inner loop stayed compiled for its 1000 entries";
}

uint32_t code16;
// A system function that rewrites the word at code16.
uint32_t Rewrite() {
  VpSt16(code16, I("X4", 2));
  VpPush32(0);
  VpRegSet(kVpIP, VpReg(kVpIP) + 2);
  return 0;
}

TEST_F(Jit, InvalidatedByASystemFunction) {
  const VpSysFn saved = VpSysTable[200];
  VpSysTable[200] = &Rewrite;
  code16 = kCode + 6 + 2;  // "X4" 01 in the body becomes "X4" 02
  Same(CountLoop(100, {I(":", 200), I("X4", 1), I("+"), I("$>", 3), I("+"), I("$<", 3)}), {});
  VpSysTable[200] = saved;
}

// A system function in the loop that runs a task of its own to its end, compiled too; the
// second one drops every compiled block first, its caller's among them, which must stay until
// the caller has returned.
uint32_t SubTask() {
  VpFlagsSync();
  const VpState caller = VpStateGet();
  const VpOutcome pending = PendingFlags;
  VpStateSet(VpState{0, kCode + 0x800, kStackTop - 0x800, 0, 0, 0, 0, 0});
  VpFlagsDrop();
  VpRun(0, 0);
  const uint32_t result = VpLd32(VpReg(kVpSP));
  VpStateSet(caller);
  PendingFlags = pending;
  VpPush32(result);
  VpRegSet(kVpIP, VpReg(kVpIP) + 2);
  return 0;
}
uint32_t DroppingSubTask() {
  VpJitDrop();
  return SubTask();
}

TEST_F(Jit, ReentrantRunsFromCompiledLoops) {
  std::vector<uint16_t> p = CountLoop(40, {I(":", 201), I("$<", 3)});
  p.resize(0x400, End());
  const std::vector<uint16_t> sub = CountLoop(30, {I("\\", 1)});
  p.insert(p.end(), sub.begin(), sub.end());
  for (VpSysFn fn : {&SubTask, &DroppingSubTask}) {
    SysSlot slot(201, fn);
    Same(p, {});
  }
}

// System functions called from inside compiled loops, each pushing one item: the block goes on
// after those that only push and pop, and hands everything to the interpreter after those that
// move IP, Clk or the multitask flag. The body reads FL and Clk after the call.
uint32_t Next() {
  VpRegSet(kVpIP, VpReg(kVpIP) + 2);
  return 0;
}
uint32_t PushSeen() {  // what the function sees: Clk, SP and the outcome
  VpFlagsSync();
  const uint32_t seen = VpReg(kVpClk) * 31 + VpReg(kVpSP) * 7 + VpReg(kVpFL);
  VpPush32(seen);
  return Next();
}
uint32_t SetCarry() {
  VpFlagsSync();
  VpRegSet(kVpFL, VpReg(kVpFL) ^ FlCarry);
  VpPush32(1);
  return Next();
}
uint32_t Skip() {  // over the "\\" 01 after the call
  VpPush32(2);
  VpRegSet(kVpIP, VpReg(kVpIP) + 2);
  return Next();
}
uint32_t ClkBack() {
  VpRegSet(kVpClk, VpReg(kVpClk) - 5);
  VpPush32(3);
  return Next();
}
uint32_t ClkOne() {  // the slice ends with the call
  VpRegSet(kVpClk, 1);
  VpPush32(4);
  return Next();
}
uint32_t Solo() {
  VpRegSet(kVpFL, VpReg(kVpFL) & ~FlMultitask);
  VpPush32(5);
  return Next();
}

TEST_F(Jit, SystemFunctionsInsideBlocks) {
  const std::vector<uint16_t> loop =
      CountLoop(200, {I(":", 210), I("\\", 1), I("$>", 0), I("+"), I("$>", 5), I("+"), I("$<", 3)});
  for (VpSysFn fn : {&PushSeen, &SetCarry, &Skip, &ClkBack, &ClkOne, &Solo}) {
    SysSlot slot(210, fn);
    Same(loop, {});
    for (uint32_t clk : {2u, 3u, 17u, 1000u}) {
      SCOPED_TRACE(clk);
      Same(loop, {}, 0, FlMultitask, clk);
    }
    for (uint64_t steps : {5u, 9u, 500u}) {
      SCOPED_TRACE(steps);
      Same(loop, {}, steps);
    }
  }
}

// A C++ exception thrown by a system function (a harness's stop) passes through the compiled
// code that called it and leaves the state as the interpreter does.
uint32_t ThrowLater() {
  static uint32_t calls = 0;
  if (++calls % 30 == 0) throw std::runtime_error("stop");
  VpPush32(0);
  return Next();
}

TEST_F(Jit, ExceptionsThroughCompiledCode) {
  SysSlot slot(212, &ThrowLater);
  Same(CountLoop(100, {I(":", 212), I("$<", 3)}), {});
  Same(CountLoop(100, {I(":", 212), I("$<", 3)}), {}, 0, FlMultitask, 50);
}

// The check of a block's code after a system function compares the bytes as they are, whatever
// their values: the loop here, which the trace follows to the "\\" FF after it, compiles.
TEST_F(Jit, CodeOfEveryValueIsCheckedAfterASystemFunction) {
  std::vector<uint16_t> p = CountLoop(300, {I(":", 210), I("$<", 3), I("\\", 1)});
  p.back() = I("\\", 0xFF);  // the last 2 bytes of the 22 that the block is made from
  Code(p);
  VpJitCode code;
  ASSERT_TRUE(VpJitCompile(kCode + 4, 1, true, code));
  EXPECT_TRUE(code.loops);
  EXPECT_EQ(code.segs.size(), 1u);
  EXPECT_EQ(code.segs[0].len, 22u);
}

// Under -e a processor exception ends the program with the framed error, also while compiled
// code is below the system function that raises it, or has just handed the run to the
// interpreter ("$<" 05 is the interpreter's).
uint32_t RaiseLater() {
  static uint32_t calls = 0;
  if (++calls == 50) raise(SIGFPE);
  VpPush32(0);
  return Next();
}

TEST_F(Jit, ExceptionsUnderMinusE) {
  const std::vector<std::vector<uint16_t>> bodies = {
      {I(":", 211), I("$<", 3)},
      {I("$>", 5), I("$<", 5), I(":", 211), I("$<", 3)},
  };
  for (const auto& body : bodies) {
    EXPECT_FRAMED_EXIT(
        {
          SigOpen();
          SysSlot slot(211, &RaiseLater);
          VpJitSetMode(VpJitMode::kForce);
          Code(CountLoop(1000, body));
          VpRun(0, 0);
        },
        253, "Signal: FPU error");
  }
}

}  // namespace
