// The round-robin scheduler: task tables, time slices, stops, and the tables it must refuse.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "vp/vp.h"
#include "vp_fixture.h"

namespace {

// Builds small task tables in VP memory, loads one task into the registers, and compares what a
// run leaves in both places. Table() points the environment at the table, writes the records and
// sets the registers, so a test that needs a broken field changes it after Table() has run. Runs
// go either one step at a time with VpRun(1, 0) or on to a stop through VpRunBounded. Code,
// stacks, environment and table have separate addresses, so that the writes of one task can be
// told from those of the other.
constexpr uint32_t kEnv = kData + 0x100;
constexpr uint32_t kTable = kData + 0x200;
constexpr uint32_t kCodeB = kCode + 0x100;
constexpr uint32_t kStackB = kStackTop - 0x400;

// The slice is given twice, as the value to reload and as the running clock, so a task starts with
// a full slice.
VpState Task(uint32_t code, uint32_t stack, uint32_t tim, uint32_t fl = FlMultitask) {
  return VpState{fl, code, stack, 0, tim, tim, kEnv, 0};
}

class Switch : public VpMachine {
 protected:
  // Writes the table and loads task `current` as the register block.
  static void Table(const std::vector<VpState>& tasks, uint16_t current) {
    VpSt32(kEnv, kTable);
    VpSt16(kTable + kTaskCount, static_cast<uint16_t>(tasks.size()));
    VpSt16(kTable + kTaskIndex, current);
    for (size_t i = 0; i < tasks.size(); ++i) VpStatePut(Record(i), tasks[i]);
    // An index outside the tasks leaves the registers as they were; a test that wants such an
    // index has to load them beforehand.
    if (current < tasks.size()) VpStateSet(tasks[current]);
  }
  static uint32_t Record(size_t i) { return kTable + kTaskRecords + 32 * static_cast<uint32_t>(i); }
  static std::vector<uint8_t> Snapshot() { return {VpMem + kTable, VpMem + kTable + 0x100}; }
};

TEST_F(Switch, SliceOfOneAlternatesTasksAfterEveryInstruction) {
  auto setup = [] {
    Code({I("X4", 0xA1), I("X4", 0xA2), I("X4", 0xA3), End()});
    Code({I("X4", 0xB1), I("X4", 0xB2), End()}, kCodeB);
    Table({Task(kCode, kStackTop, 1), Task(kCodeB, kStackB, 1)}, 0);
  };
  setup();
  std::vector<uint32_t> ips;
  uint32_t halted = 0;
  // The limit of 20 keeps a scheduler that misses the end from looping for ever; seven steps are
  // expected.
  for (int i = 0; i < 20 && !halted; ++i) {
    halted = VpRun(1, 0);
    ips.push_back(VpReg(kVpIP));
  }
  // A runs one instruction and B is loaded at kCodeB, then B runs one and A is back at kCode + 2,
  // and so on. Step six executes B's stop and loads A at kCode + 6; step seven executes A's stop,
  // finds no task left and halts with IP still on that stop.
  EXPECT_EQ(ips, (std::vector<uint32_t>{kCodeB, kCode + 2, kCodeB + 2, kCode + 4, kCodeB + 4,
                                        kCode + 6, kCode + 6}));
  EXPECT_EQ(halted, 1u);
  const VpState stepped = VpStateGet();
  const std::vector<uint8_t> steppedTable = Snapshot();
  EXPECT_EQ(stepped.FL, FlMultitask | FlHalted | FlEnded);
  EXPECT_EQ(VpLd16(kTable + kTaskIndex), 0u);
  EXPECT_EQ(VpStateAt(Record(0)).FL, FlMultitask | FlHalted | FlEnded) << "index overlaps FL";
  EXPECT_EQ(VpStateAt(Record(1)).FL, FlMultitask | FlHalted | FlEnded);
  EXPECT_EQ(VpStateAt(Record(1)).IP, kCodeB + 4);
  EXPECT_EQ(VpStateAt(Record(1)).Clk, 1u) << "saved with the slice reloaded";
  EXPECT_EQ(VpLd32(kStackTop - 12), 0xA3u);
  EXPECT_EQ(VpLd32(kStackB - 8), 0xB2u);

  // Code, table and registers are written anew, so one uninterrupted run can be held byte for byte
  // against the stepped one.
  setup();
  EXPECT_EQ(VpRunBounded(1000), 1u);
  const VpState run = VpStateGet();
  EXPECT_EQ(std::memcmp(&run, &stepped, sizeof run), 0);
  EXPECT_EQ(Snapshot(), steppedTable);
}

TEST_F(Switch, StopWithEveryOtherTaskHaltedEndsTheRun) {
  Code({End()});
  Table({Task(kCode, kStackTop, 5), Task(kCodeB, kStackB, 5, FlMultitask | FlHalted)}, 0);
  EXPECT_EQ(VpRunBounded(1000), 1u);
  EXPECT_EQ(VpReg(kVpFL), FlMultitask | FlHalted | FlEnded);
  EXPECT_EQ(VpReg(kVpIP), kCode);
  EXPECT_EQ(VpStateAt(Record(0)).FL, FlMultitask | FlHalted | FlEnded);
  EXPECT_EQ(VpLd16(kTable + kTaskIndex), 0u);
}

TEST_F(Switch, OnlyRunnableTaskResumesItselfWithAFreshSlice) {
  Code({I("\\", 1), I("\\", 1), I("\\", 1), I("\\", 1), I("\\", 1), I("\\", 1), I("\\", 1)});
  Table({Task(kCode, kStackTop, 3), Task(kCodeB, kStackB, 3, FlMultitask | FlHalted)}, 0);
  std::vector<uint32_t> clocks;
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(VpRun(1, 0), 0u);
    clocks.push_back(VpReg(kVpClk));
  }
  // With a slice of 3 the third instruction uses up the clock. Task B is halted, so A is chosen
  // again and shows 3 instead of 0.
  EXPECT_EQ(clocks, (std::vector<uint32_t>{2, 1, 3, 2, 1, 3, 2}));
  EXPECT_EQ(VpReg(kVpIP), kCode + 14);
}

TEST_F(Switch, StopInModeOneChargesTheLoadedTask) {
  Code({End()});
  Code({I("\\", 1)}, kCodeB);
  Table({Task(kCode, kStackTop, 5), Task(kCodeB, kStackB, 5)}, 0);
  EXPECT_EQ(VpRun(1, 0), 0u);
  EXPECT_EQ(VpReg(kVpIP), kCodeB) << "task B loaded, nothing of it executed";
  EXPECT_EQ(VpReg(kVpClk), 4u);
  EXPECT_EQ(VpLd16(kTable + kTaskIndex), 1u);
}

TEST_F(Switch, ExpiredSliceWithoutTableReturnsNotHalted) {
  Code({I("\\", 1), I("\\", 1), I("\\", 1), I("\\", 1), I("\\", 1), I("\\", 1), End()});
  VpRegSet(kVpFL, FlMultitask);
  VpRegSet(kVpClk, 3);
  EXPECT_EQ(VpRun(0, 0), 0u);
  EXPECT_EQ(VpReg(kVpIP), kCode + 6);
  EXPECT_EQ(VpReg(kVpClk), 0u) << "not reloaded";
  VpRegSet(kVpClk, 2);
  EXPECT_EQ(VpRun(0, 0), 0u);
  EXPECT_EQ(VpReg(kVpIP), kCode + 10);
  // Clk is still 0 here, yet the run does not return at once: it executes the sixth plain
  // instruction and then reaches the stop at kCode + 12.
  EXPECT_EQ(VpRun(0, 0), 1u);
  EXPECT_EQ(VpReg(kVpIP), kCode + 12);
}

// Each of these leaves the table and the registers as they were and reports that no switch
// can be made; a stop then ends the run.
TEST_F(Switch, RefusesWhatItCannotSchedule) {
  struct Bad {
    const char* what;
    void (*make)();
  };
  const Bad bad[] = {
      {"count 0", [] { Table({Task(kCode, kStackTop, 2)}, 0), VpSt16(kTable, 0); }},
      {"index equal to count", [] { Table({Task(kCode, kStackTop, 2), Task(kCodeB, kStackB, 2)}, 2); }},
      {"index beyond count", [] { Table({Task(kCode, kStackTop, 2)}, 0xFFFF); }},
      {"no table", [] { Table({Task(kCode, kStackTop, 2)}, 0), VpSt32(kEnv, 0); }},
      {"no environment", [] { Table({Task(kCode, kStackTop, 2)}, 0), VpRegSet(kVpEnv, 0); }},
      {"multitasking off", [] { Table({Task(kCode, kStackTop, 2)}, 0), VpRegSet(kVpFL, 0); }},
  };
  for (const Bad& b : bad) {
    SetUp();
    Code({End()});
    // The two bad indexes make Table() skip its register load, so the task is loaded here first.
    // The lambdas that clear a field do so after Table(), which would otherwise overwrite it.
    VpStateSet(Task(kCode, kStackTop, 2));
    b.make();
    const VpState before = VpStateGet();
    const std::vector<uint8_t> table = Snapshot();
    EXPECT_EQ(VpSwitch(), 1u) << b.what;
    const VpState after = VpStateGet();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof after), 0) << b.what;
    EXPECT_EQ(Snapshot(), table) << b.what;
    EXPECT_EQ(VpRunBounded(1000), 1u) << b.what;
    EXPECT_EQ(VpReg(kVpIP), kCode) << b.what;
  }
}

}  // namespace
