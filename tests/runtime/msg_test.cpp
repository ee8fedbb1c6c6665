// The message core on its own: with no hooks installed a report is one line on standard error
// and the detail line follows it; installed hooks take the report and the exit, and the
// outputs still open are ended before the exit hook runs.
#include <gtest/gtest.h>

#include <string>

#include "runtime/msg.h"

namespace {

struct Stopped {
  int32_t code;
};

std::string reported;
void Record(MsgKind kind, const char* msg) {
  reported += kind == MsgKind::kError ? "E:" : "W:";
  reported += msg;
  reported += ';';
}
void Throw(int32_t code) { throw Stopped{code}; }

class Msg : public ::testing::Test {
 protected:
  void TearDown() override {
    MsgHooksSet(nullptr, nullptr);
    reported.clear();
  }
};

TEST_F(Msg, PlainReportsGoToStandardErrorWithTheDetailAfter) {
  EXPECT_EXIT(
      {
        MsgDetail("cannot read '%s'", "x");
        MsgError("FileRead : Read file", -6);
      },
      ::testing::ExitedWithCode(250), "^qel: FileRead : Read file\nqel: cannot read 'x'\n$");
  EXPECT_EXIT({ MsgExit(0x12345); }, ::testing::ExitedWithCode(0x45), "^$");
}

TEST_F(Msg, InstalledHooksTakeTheReportAndTheExit) {
  MsgHooksSet(Record, Throw);
  MsgWarning("careful");
  try {
    MsgError("MemGet : Not enough memory", -5);
    FAIL() << "the exit hook did not run";
  } catch (const Stopped& s) {
    EXPECT_EQ(s.code, -5);
  }
  try {
    MsgExit(7);
    FAIL() << "the exit hook did not run";
  } catch (const Stopped& s) {
    EXPECT_EQ(s.code, 7);
  }
  EXPECT_EQ(reported, "W:careful;E:MemGet : Not enough memory;");
  // Null puts the defaults back.
  MsgHooksSet(nullptr, nullptr);
  EXPECT_EXIT(MsgError("gone", 3), ::testing::ExitedWithCode(3), "^qel: gone\n$");
}

}  // namespace
