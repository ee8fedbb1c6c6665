// Date and time records, the program's own clock offset, and the millisecond clock.
#include <gtest/gtest.h>
#include <signal.h>

#include "framed_exit.h"

#include <cstdlib>
#include <ctime>

#include "runtime/timer.h"

namespace {

// Pins the process to UTC before each test, since tzset makes the C library reread TZ; calendar
// fields then agree with Ms, which builds its times with timegm, in whatever zone the machine
// runs.
class Timer : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

int64_t Ms(int y, int mo, int d, int h, int mi, int s) {
  struct tm t {};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return static_cast<int64_t>(timegm(&t)) * 1000;
}

TEST_F(Timer, CalendarFieldsOfTheRecord) {
  // 31 December 2024 was a Tuesday, day 366 of a leap year
  TimeRec r = TimeFromEpochMs(Ms(2024, 12, 31, 23, 59, 58) + 123);
  EXPECT_EQ(r.year, 2024);
  EXPECT_EQ(r.month, 12);
  EXPECT_EQ(r.day, 31);
  EXPECT_EQ(r.hour, 23);
  EXPECT_EQ(r.minute, 59);
  EXPECT_EQ(r.second, 58);
  EXPECT_EQ(r.millisecond, 123);
  EXPECT_EQ(r.weekDay, 2);
  EXPECT_EQ(r.yearDay, 110);  // 366 kept in 8 bits
  r = TimeFromEpochMs(Ms(2026, 12, 20, 0, 0, 0));  // a Sunday
  EXPECT_EQ(r.weekDay, 7);
  EXPECT_EQ(r.yearDay, 354 - 256);
}

TEST_F(Timer, PackedLayoutIsElevenLittleEndianBytes) {
  uint8_t rec[11];
  TimePack(TimeFromEpochMs(Ms(2024, 2, 29, 12, 34, 56) + 789), rec);
  // 2024 is 0x07E8 and 789 is 0x0315, each stored low byte first; 29 February 2024 is a Thursday,
  // 4, and day 31 + 29 = 60.
  const uint8_t want[11] = {0xE8, 0x07, 2, 29, 12, 34, 56, 0x15, 0x03, 4, 60};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(rec[i], want[i]) << i;
}

TEST_F(Timer, SettingTheTimeMovesOnlyTheProgramsOffset) {
  const time_t hostBefore = time(nullptr);
  uint8_t rec[11];
  // One minute of 1999 is left when the clock is set, so the date checks hold as long as TimeGet
  // follows within 60 seconds.
  TimePack(TimeFromEpochMs(Ms(1999, 12, 31, 23, 59, 0)), rec);
  EXPECT_EQ(TimeSet(0, rec), 1);
  uint8_t now[11];
  TimeGet(now);
  const TimeRec t = TimeUnpack(now);
  EXPECT_EQ(t.year, 1999);
  EXPECT_EQ(t.month, 12);
  EXPECT_EQ(t.day, 31);
  EXPECT_LE(time(nullptr) - hostBefore, 2);  // the host's clock did not move
  const uint8_t junk[11] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(TimeSet(7, junk), 1);
  TimeRec zero{};
  zero.year = 2026;
  zero.month = 1;
  zero.day = 1;
  // Moves the program's clock on to 2026, as the offset would otherwise stay in 1999 for later
  // tests.
  TimePack(zero, rec);
  TimeSet(0, rec);
}

TEST_F(Timer, ClockStepsBy55AndDelaysWait) {
  const uint32_t a = TimeClock();
  TimeDelay(0);
  TimeDelay(120);
  const uint32_t b = TimeClock();
  EXPECT_EQ(a % 55, 0u);
  EXPECT_EQ(b % 55, 0u);
  // A wait of 120 ms covers two whole steps of 55, so at least one must show.
  EXPECT_GE(b - a, 55u);
}

}  // namespace

namespace {

TEST(Signals, ProcessorExceptionsEndWithTheFramedError) {
  const struct { int sig; const char* msg; } cases[] = {
      {SIGFPE, "Signal: FPU error"},
      {SIGSEGV, "Signal: Segment violation"},
      {SIGILL, "Signal: Invalid operation"},
  };
  // SigOpen has to precede raise, or the signal's default action would end the process without
  // exit code 253.
  for (const auto& c : cases)
    EXPECT_FRAMED_EXIT({ SigOpen(); raise(c.sig); }, 253, c.msg);
}

}  // namespace
