// The console's reports: once the console is open an error or a warning is framed in lines of
// '=' on its output, the detail line follows on standard error, and a warning leaves the
// attribute as it found it.
#include <gtest/gtest.h>
#include <unistd.h>

#include "console/con.h"
#include "framed_exit.h"
#include "headless_env.h"
#include "runtime/libmain.h"
#include "runtime/msg.h"

namespace {

TEST(ConMsg, ErrorIsFramedAndTheDetailFollows) {
  EXPECT_FRAMED_EXIT(
      {
        BatchMode = 1;
        ConOpen();
        MsgDetail("cannot open 'missing' for reading: No such file or directory");
        MsgError("FileOpen : Open file for Reading", -6);
      },
      250,
      "^\n={34} Error ={34}\n"
      "FileOpen : Open file for Reading\n=+\nqel: cannot open 'missing' for reading: No such "
      "file or directory\n$");
}

TEST(ConMsg, WarningOnTheScreenKeepsTheAttribute) {
  HeadlessEnv();
  ConOpen();
  ConAttrSet(0x1E);
  MsgWarning("QEL : Invalid argument : x");
  EXPECT_EQ(ConAttrGet(), 0x1E);
  ConClose();
}

}  // namespace
