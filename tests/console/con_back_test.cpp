// The console's back end is chosen as it opens and closes: the screen while the simulated
// machine runs, the standard streams in batch mode and once the console is closed.
#include <gtest/gtest.h>

#include <string>

#include "console/con.h"
#include "console/kbd.h"
#include "headless_env.h"
#include "runtime/libmain.h"

namespace {

TEST(ConBack, FollowsTheMachineFromOpenToClose) {
  struct Case {
    int32_t batch;
    bool streams;
    const char* kbd;
    uint8_t attr;  // as read back after setting 0x1E
  };
  for (const Case& c : {Case{0, false, "!Kbd: 84 keys (set XT)\n", 0x1E},
                        Case{1, true, "!Kbd: Batch\n", 7}}) {
    SCOPED_TRACE(c.batch ? "batch" : "screen");
    HeadlessEnv();
    BatchMode = c.batch;
    ConOpen();
    EXPECT_EQ(ConStreams(), c.streams);
    EXPECT_EQ(std::string(KbdInfo()), c.kbd);
    ConAttrSet(0x1E);
    EXPECT_EQ(ConAttrGet(), c.attr);
    ConClose();
    EXPECT_TRUE(ConStreams()) << "a closed console talks through the streams";
    EXPECT_EQ(std::string(KbdInfo()), "!Kbd: Batch\n");
    EXPECT_EQ(KbdHit(), 1) << "standard input always has its answer ready";
    BatchMode = 0;
  }
}

}  // namespace
