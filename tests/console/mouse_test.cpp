// The mouse: the driver's reset, button status and motion counters behind interrupt 33h, the
// runtime's MouseOpen and MouseRead over it, and mouse items of key scripts delivered at a
// wait for a key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/mouse.h"
#include "platform/pc.h"
#include "platform/pc_config.h"
#include "platform/pc_keys.h"
#include "console/con.h"
#include "console/kbd.h"
#include "runtime/libmain.h"
#include "runtime/mem.h"
#include "console/mouse.h"
#include "headless_env.h"

namespace fs = std::filesystem;

namespace {

// ebx, ecx and edx go in as 0x1234 above and zero below. A function that writes only the low word
// leaves 0x1234 in the high half, and a call that nothing answers gives 0x12340000 back.
PcRegs Int33(uint16_t ax) {
  PcRegs r;
  r.eax = 0xABCD0000u | ax;  // the high half must come back as it went in
  r.ebx = r.ecx = r.edx = 0x12340000u;
  PcInt(0x33, r);
  return r;
}

// Works on the driver alone, without PcOpen. The reset at both ends keeps a driver taken out by
// one test from staying out in the next.
class MouseDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    MemInit();
    PcConfigReset();
  }
  void TearDown() override { PcConfigReset(); }
};

TEST_F(MouseDriver, ResetAnswersWithThreeButtonsAndClearsTheCounters) {
  PcMouseEvent(40, -20, 1);
  // Function 0 answers FFFFh in AX and the number of buttons in BX. The ABCDh above AX has to
  // survive, which is why the whole of EAX is compared.
  const PcRegs r = Int33(0);
  EXPECT_EQ(r.eax, 0xABCDFFFFu);
  EXPECT_EQ(r.bx(), 3);
  const PcRegs m = Int33(0x0B);
  EXPECT_EQ(m.cx(), 0);
  EXPECT_EQ(m.dx(), 0);
  EXPECT_EQ(Int33(3).bx(), 1) << "the reset does not let go of a held button";
}

TEST_F(MouseDriver, CountersAddUpUntilReadAndThenStartAgain) {
  PcMouseEvent(5, -3, 0);
  PcMouseEvent(-1, -4, 0);
  PcRegs m = Int33(0x0B);
  EXPECT_EQ(int16_t(m.cx()), 4);
  EXPECT_EQ(int16_t(m.dx()), -7);
  EXPECT_EQ(m.ecx >> 16, 0x1234u);
  m = Int33(0x0B);
  EXPECT_EQ(m.cx(), 0);
  EXPECT_EQ(m.dx(), 0);
}

TEST_F(MouseDriver, LongMotionsSaturateInsteadOfTurningRound) {
  // Five steps of 30000 make 150000, which would come out as 18928 if the counter wrapped at 16
  // bits. It has to stop at 32767 instead, and the negative one at -32768. The single step of 1 <<
  // 30 that follows must not push a counter off its limit.
  for (int i = 0; i < 5; ++i) PcMouseEvent(30000, -30000, 0);
  PcMouseEvent(1 << 30, -(1 << 30), 0);
  const PcRegs m = Int33(0x0B);
  EXPECT_EQ(int16_t(m.cx()), 32767);
  EXPECT_EQ(int16_t(m.dx()), -32768);
}

TEST_F(MouseDriver, ButtonStatusGivesTheLastStateAndThePointerPosition) {
  Int33(0);
  PcRegs s = Int33(3);
  EXPECT_EQ(s.bx(), 0);
  EXPECT_EQ(s.cx(), 320) << "the pointer starts in the middle of the text screen";
  EXPECT_EQ(s.dx(), 100);
  // 0xFD is 11111101 in binary. The low three bits, 101, remain and give button state 5. Across, 8
  // mickeys move the pointer 8 pixels, from 320 to 328; down it takes twice as many.
  PcMouseEvent(8, 16, 0xFD);  // bits above the middle button are not buttons
  s = Int33(3);
  EXPECT_EQ(s.bx(), 5);
  EXPECT_EQ(s.cx(), 328);
  EXPECT_EQ(s.dx(), 108) << "16 mickeys make 8 pixels down";
  // Far more than the screen in both directions: the position stops at the left edge, 0, and at
  // the last of the 200 lines, 199.
  PcMouseEvent(-5000, 5000, 2);
  s = Int33(3);
  EXPECT_EQ(s.bx(), 2);
  EXPECT_EQ(s.cx(), 0);
  EXPECT_EQ(s.dx(), 199);
}

TEST_F(MouseDriver, WithoutADriverTheResetLeavesZeroAndNothingAnswers) {
  PcMouseInstall(false);
  // The event is fed in although no driver is there; function 0Bh must then leave CX as it was
  // passed in.
  PcMouseEvent(3, 3, 1);
  EXPECT_EQ(Int33(0).ax(), 0);
  const PcRegs m = Int33(0x0B);
  EXPECT_EQ(m.ecx, 0x12340000u);
  PcConfigReset();
  EXPECT_EQ(Int33(0).ax(), 0xFFFF) << "a machine just switched on has its driver again";
}

// The runtime's view: the console's machine open without a key script.
class MouseRuntime : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessEnv();
    BatchMode = 0;
  }
  // The tests open the machine themselves and some have closed it again by now, hence the question
  // before PcClose. BatchMode and MousePresent are globals that would outlive the test.
  void TearDown() override {
    if (PcActive()) PcClose();
    BatchMode = 0;
    MousePresent = 0;
    PcConfigReset();
  }
};

TEST_F(MouseRuntime, ReadsButtonsAndMotionThroughTheDriver) {
  PcOpen();
  MouseOpen();
  ASSERT_EQ(MousePresent, 1);
  PcMouseEvent(12, -7, 2);
  // None of the presets is an expected result, so a value that MouseRead fails to store shows up.
  uint8_t b = 0xFF;
  int16_t x = 99, y = 99;
  MouseRead(nullptr, nullptr, nullptr);  // asks nothing, so the counters stay
  MouseRead(&b, &x, &y);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, -7);
  PcMouseEvent(1, 1, 0);
  MouseRead(&b, nullptr, nullptr);
  EXPECT_EQ(b, 0);
  MouseRead(nullptr, nullptr, &y);
  EXPECT_EQ(y, 1) << "the buttons alone do not read the counters";
  MouseRead(nullptr, &x, nullptr);
  EXPECT_EQ(x, 0) << "one read of the counters empties both";
}

TEST_F(MouseRuntime, ZerosWithoutAMouseOrInBatchMode) {
  for (const bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batch mode" : "no driver");
    PcConfigReset();
    PcOpen();
    // The driver has to go before MouseOpen, which looks for it. In the other pass MouseOpen still
    // meets a driver and BatchMode is set only afterwards, so there the zeros must come from
    // MouseRead itself.
    if (!batch) PcMouseInstall(false);
    MouseOpen();
    BatchMode = batch;
    PcMouseEvent(4, 4, 1);
    uint8_t b = 0xFF;
    int16_t x = 99, y = 99;
    MouseRead(&b, &x, &y);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    PcClose();
    BatchMode = 0;
  }
}

// ---- key scripts

struct ScriptCase {
  const char* script;
  bool ok;
  int16_t dx, dy;
  uint8_t buttons;
  // Set by the "!" after the opening bracket.
  bool onLook;
};

// Motions take the range of a signed 16-bit number, with an optional sign, and buttons run from 0
// to 7. Exactly three numbers are needed, with no blanks between them. Leading zeros are accepted
// in 000001, while 32768 and 1000000 are refused.
TEST(MouseScript, ItemsAndFaults) {
  const ScriptCase cases[] = {
      {"<Mouse:5,-3,1>", true, 5, -3, 1, false},
      {"<Mouse:+7,-32768,7>", true, 7, -32768, 7, false},
      {"<Mouse:32767,0,0>", true, 32767, 0, 0, false},
      {"<!Mouse:0,0,4>", true, 0, 0, 4, true},
      {"<Mouse:32768,0,0>", false, 0, 0, 0, false},
      {"<Mouse:0,0,8>", false, 0, 0, 0, false},
      {"<Mouse:0,0,-1>", false, 0, 0, 0, false},
      {"<Mouse:1,2>", false, 0, 0, 0, false},
      {"<Mouse:1,2,3,4>", false, 0, 0, 0, false},
      {"<Mouse:,2,3>", false, 0, 0, 0, false},
      {"<Mouse:1,-,3>", false, 0, 0, 0, false},
      {"<Mouse:1 ,2,3>", false, 0, 0, 0, false},
      {"<Mouse:000001,2,3>", true, 1, 2, 3, false},
      {"<Mouse:1000000,2,3>", false, 0, 0, 0, false},
      {"<Mouse:>", false, 0, 0, 0, false},
      {"<+Mouse:1,2,3>", false, 0, 0, 0, false},
      {"<mouse:1,2,3>", false, 0, 0, 0, false},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.script);
    std::vector<PcKeyItem> items;
    std::string why;
    ASSERT_EQ(PcParseKeys(c.script, items, &why), c.ok) << why;
    if (!c.ok) {
      // rfind with position 0 tests only the start of the text. Column 1 is the opening bracket,
      // so the fault is reported where the item begins and not at the wrong number inside it.
      EXPECT_EQ(why.rfind("line 1, column 1: ", 0), 0u) << why;
      continue;
    }
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].mouse);
    EXPECT_TRUE(items[0].codes.empty());
    EXPECT_EQ(items[0].dx, c.dx);
    EXPECT_EQ(items[0].dy, c.dy);
    EXPECT_EQ(items[0].buttons, c.buttons);
    EXPECT_EQ(items[0].onLook, c.onLook);
  }
}

TEST(MouseScript, MouseItemsSitAmongKeysInOrder) {
  std::vector<PcKeyItem> items;
  ASSERT_TRUE(PcParseKeys("a<Mouse:1,1,0>\n", items, nullptr));
  // The line end is a key of its own, which makes three items.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_FALSE(items[0].mouse);
  EXPECT_TRUE(items[1].mouse);
  EXPECT_FALSE(items[2].mouse);
}

// A script through the console's own start: the motion arrives while the program waits for
// the key that follows it.
TEST_F(MouseRuntime, AScriptedMotionReachesTheProgramAtAWait) {
  const fs::path script = fs::temp_directory_path() / ("qel_mouse_" + std::to_string(getpid()) + ".keys");
  // The stream is a temporary that closes at the end of the statement, so the script is completely
  // written before ConOpen can read it. Both it and QEL_KEYS must be in place by then.
  std::ofstream(script) << "<Mouse:12,-7,2><Mouse:3,0,3>x";
  setenv("QEL_KEYS", script.c_str(), 1);
  ConOpen();
  ASSERT_EQ(MousePresent, 1);
  EXPECT_EQ(KbdWaitChar(), 'x');
  uint8_t b = 0;
  int16_t x = 0, y = 0;
  MouseRead(&b, &x, &y);
  // Both items arrive before the x: the motions add up, 12 + 3 = 15 and -7 + 0 = -7, while the
  // buttons are those of the last item.
  EXPECT_EQ(b, 3);
  EXPECT_EQ(x, 15);
  EXPECT_EQ(y, -7);
  ConClose();
  unsetenv("QEL_KEYS");
  fs::remove(script);
}

}  // namespace
