// The run loop's modes, the system-call path with what a system function sees of the registers,
// re-entrant runs from inside a system function, the bounded run, and the stack and flag helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vp/sys/systable.h"
#include "vp/vp.h"
#include "vp_fixture.h"

namespace {

constexpr uint8_t kProbe = 200;

// What the probe saw of the current block when ":" C8 called it.
struct Seen {
  VpState regs;
  uint32_t cond, top, calls;
};
Seen seen;

// Pops one argument, pushes it + 1, and moves BP and Clk, so that the loop must take the block
// back from memory after the call.
uint32_t Probe() {
  ++seen.calls;
  seen.regs = VpStateGet();
  seen.top = VpLd32(seen.regs.SP);
  VpFlagsSync();
  seen.cond = VpReg(kVpFL) & kFlCond;
  const uint32_t a = VpPop32();
  VpPush32(a + 1);
  VpRegSet(kVpBP, 0xB0B0);
  VpRegSet(kVpClk, 500);
  VpRegSet(kVpIP, VpReg(kVpIP) + 2);
  return 0;
}

// Runs a task of its own to its end, as a run-task system function does, and pushes what the
// sub-task left on top of its stack.
uint32_t RunSubTask() {
  VpFlagsSync();
  const VpState caller = VpStateGet();
  VpStateSet(VpState{0, kCode + 0x800, kStackTop - 0x800, 0, 0, 50, 0, 0});
  VpFlagsDrop();
  VpRun(0, 0);
  VpFlagsSync();
  const uint32_t result = VpLd32(VpReg(kVpSP));
  VpStateSet(caller);
  VpPush32(result);
  VpRegSet(kVpIP, VpReg(kVpIP) + 2);
  return 0;
}

class Run : public VpMachine {
 protected:
  void SetUp() override {
    VpMachine::SetUp();
    seen = Seen{};
    saved_ = VpSysTable[kProbe];
  }
  void TearDown() override { VpSysTable[kProbe] = saved_; }
  VpSysFn saved_ = nullptr;
};

TEST_F(Run, NumbersWithoutAFunctionHoldTheInvalidEntry) {
  for (uint32_t n = 60; n < 128; ++n) EXPECT_EQ(VpSysTable[n], &VpSysInvalid) << n;
  for (uint32_t n = 210; n < 256; ++n) EXPECT_EQ(VpSysTable[n], &VpSysInvalid) << n;
}

TEST_F(Run, InvalidSystemFunctionPushesMinusOneAndGoesOn) {
  Stack({7});
  Code({I(":", 0x3C), I(":", 0xFF), I("+", 1), End()});
  EXPECT_EQ(VpRun(0, 0), 1u);
  EXPECT_EQ(Items(), (std::vector<uint32_t>{0, 0xFFFFFFFF, 7}));
  EXPECT_EQ(VpReg(kVpIP), kCode + 6);
  EXPECT_EQ(VpReg(kVpClk), 1000u - 3);
}

TEST_F(Run, SystemFunctionSeesLiveRegistersAndTheLoopSeesItsChanges) {
  for (int mode : {0, 1}) {
    VpMachine::SetUp();
    seen = Seen{};
    VpSysTable[kProbe] = Probe;
    Stack({0x7FFFFFFF});
    Code({I("+", 1), I("X4", 41), I(":", kProbe), I("$>", 3), I("$>", 5), End()});
    if (mode == 0) {
      EXPECT_EQ(VpRun(0, 0), 1u);
    } else {
      for (int i = 0; i < 6; ++i) VpRun(1, 0);
    }
    EXPECT_EQ(seen.calls, 1u);
    EXPECT_EQ(seen.regs.IP, kCode + 4) << "IP of the ':' itself";
    EXPECT_EQ(seen.regs.SP, kStackTop - 8);
    EXPECT_EQ(seen.top, 41u);
    EXPECT_EQ(seen.regs.Clk, 1000u - 2);
    EXPECT_EQ(seen.cond, FlSign | FlOverflow) << "the outcome of '+' 01 reaches the function";
    // 42 from the probe; BP and Clk as the probe left them (Clk 500, less ':' and "$>" 03).
    EXPECT_EQ(Items(), (std::vector<uint32_t>{498, 0xB0B0, 42, 0x80000000}));
  }
}

TEST_F(Run, SystemFunctionCanRunANestedTask) {
  VpSysTable[kProbe] = RunSubTask;
  Code({I("X4", 3), I("X4", 4), I("*", 0), End()}, kCode + 0x800);
  Stack({1});
  Code({I("X4", 2), I(":", kProbe), I("+", 0), End()});
  EXPECT_EQ(VpRun(0, 0), 1u);
  EXPECT_EQ(VpReg(kVpIP), kCode + 6);
  EXPECT_EQ(Items(), (std::vector<uint32_t>{14, 1}));
  EXPECT_EQ(VpReg(kVpClk), 1000u - 3);
}

TEST_F(Run, ModeTwoCallsOneFunctionWithoutFetching) {
  Stack({5});
  Code({I("X4", 9)});
  EXPECT_EQ(VpRun(2, 0x77), 0u);
  EXPECT_EQ(Items(), (std::vector<uint32_t>{0xFFFFFFFF, 5}));
  EXPECT_EQ(VpReg(kVpIP), kCode + 2);
  EXPECT_EQ(VpReg(kVpClk), 1000u) << "a called function is not an instruction";
}

TEST_F(Run, ModeOneExecutesOneInstruction) {
  Code({I("X4", 1), I("X4", 2), End()});
  EXPECT_EQ(VpRun(1, 0), 0u);
  EXPECT_EQ(Items(), (std::vector<uint32_t>{1}));
  EXPECT_EQ(VpReg(kVpClk), 999u);
  EXPECT_EQ(VpRun(1, 0), 0u);
  EXPECT_EQ(VpRun(1, 0), 1u);
  EXPECT_EQ(VpReg(kVpFL), FlHalted | FlEnded);
  EXPECT_EQ(VpReg(kVpIP), kCode + 4);
  EXPECT_EQ(VpReg(kVpClk), 998u);
}

TEST_F(Run, OtherModesOnlyFoldTheFlags) {
  Code({I("X4", 1)});
  VpRegSet(kVpFL, 0x1000 | FlHalted | FlCarry | FlSign);
  PendingFlags = VpOutcome{kOutAdd, 0xFFFFFFFF, 1};
  EXPECT_EQ(VpRun(3, 0), 1u);
  EXPECT_EQ(VpReg(kVpFL), 0x1000u | FlHalted | FlZero | FlCarry);
  EXPECT_EQ(VpReg(kVpIP), kCode);
  VpRegSet(kVpFL, 0);
  EXPECT_EQ(VpRun(0xFF, 0), 0u);
  EXPECT_EQ(Items(), std::vector<uint32_t>{});
}

TEST_F(Run, BoundedRunPausesAndResumesWhereItLeft) {
  Code({I("X4", 1), I("+", 1), I("+", 1), I("+", 1), I("+", 1), End()});
  EXPECT_EQ(VpRunBounded(3), 0u);
  EXPECT_EQ(Items(), (std::vector<uint32_t>{3}));
  EXPECT_EQ(VpReg(kVpIP), kCode + 6);
  EXPECT_EQ(VpReg(kVpClk), 997u);
  EXPECT_EQ(VpReg(kVpFL) & FlHalted, 0u);
  EXPECT_EQ(VpRunBounded(100), 1u);
  EXPECT_EQ(Items(), (std::vector<uint32_t>{5}));
  EXPECT_EQ(VpReg(kVpFL), FlHalted | FlEnded);
}

TEST_F(Run, PushAndPopOfBothSizes) {
  VpRegSet(kVpSP, kStackTop);
  VpPush(4, 0x11223344);
  VpPush(8, 0xAABBCCDD01020304ull);
  EXPECT_EQ(VpReg(kVpSP), kStackTop - 12);
  EXPECT_EQ(VpLd32(kStackTop - 12), 0x01020304u) << "the low half at SP";
  EXPECT_EQ(VpPop(8), 0xAABBCCDD01020304ull);
  EXPECT_EQ(VpPop32(), 0x11223344u);
  VpPushF64(2.5);
  EXPECT_EQ(VpPopF64(), 2.5);
  EXPECT_EQ(VpReg(kVpSP), kStackTop);
}

TEST_F(Run, FlagsSyncReplacesOnlyTheConditionBits) {
  VpRegSet(kVpFL, 0xFFFFFFF0 | FlZero);
  VpFlagsSync();
  EXPECT_EQ(VpReg(kVpFL), 0xFFFFFFF0 | FlZero) << "nothing pending, nothing changes";
  PendingFlags = VpOutcome{kOutSub, 0, 1};
  VpFlagsSync();
  EXPECT_EQ(VpReg(kVpFL), 0xFFFFFFF0 | FlSign | FlCarry);
  EXPECT_EQ(PendingFlags.kind, kOutNone);
  VpRegSet(kVpFL, 0);
  VpFlagsSync();
  EXPECT_EQ(VpReg(kVpFL), 0u) << "folded once only";
}

}  // namespace
