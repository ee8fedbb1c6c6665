// Time comes from the host clock plus an offset that TimeSet moves; the host's own clock is
// never set. The signal handlers turn processor exceptions into the framed error.
#include "runtime/timer.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "runtime/alive.h"
#include "runtime/libmain.h"
#include "runtime/msg.h"

namespace {

// Added to the host clock by TimeGet; TimeSet is the one place that changes it.
int64_t offsetMs = 0;
// A steady clock, so TimeClock does not jump when TimeSet or the host moves the time of day.
const auto started = std::chrono::steady_clock::now();

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

TimeRec TimeFromEpochMs(int64_t ms) {
  int64_t secs = ms / 1000, rem = ms % 1000;
  // Division truncates towards zero, so times before the epoch need a borrow: -1 ms gives 0 and
  // -1, which become second -1 and millisecond 999.
  if (rem < 0) { rem += 1000; --secs; }
  const time_t t = static_cast<time_t>(secs);
  struct tm tmv {};
  localtime_r(&t, &tmv);
  TimeRec r{};
  r.year = static_cast<uint16_t>(tmv.tm_year + 1900);
  r.month = static_cast<uint8_t>(tmv.tm_mon + 1);
  r.day = static_cast<uint8_t>(tmv.tm_mday);
  r.hour = static_cast<uint8_t>(tmv.tm_hour);
  r.minute = static_cast<uint8_t>(tmv.tm_min);
  r.second = static_cast<uint8_t>(tmv.tm_sec);
  r.millisecond = static_cast<uint16_t>(rem);
  // localtime_r counts Sunday as 0; here it becomes 7 and Monday stays 1.
  r.weekDay = static_cast<uint8_t>(tmv.tm_wday == 0 ? 7 : tmv.tm_wday);
  r.yearDay = static_cast<uint8_t>(tmv.tm_yday + 1);
  return r;
}

// Fills 11 bytes, with year and millisecond low byte first: 2024 is stored as 232, 7. TimeUnpack
// must keep the same layout.
void TimePack(const TimeRec& t, uint8_t* rec) {
  rec[0] = static_cast<uint8_t>(t.year);
  rec[1] = static_cast<uint8_t>(t.year >> 8);
  rec[2] = t.month;
  rec[3] = t.day;
  rec[4] = t.hour;
  rec[5] = t.minute;
  rec[6] = t.second;
  rec[7] = static_cast<uint8_t>(t.millisecond);
  rec[8] = static_cast<uint8_t>(t.millisecond >> 8);
  rec[9] = t.weekDay;
  rec[10] = t.yearDay;
}

TimeRec TimeUnpack(const uint8_t* rec) {
  TimeRec t{};
  t.year = static_cast<uint16_t>(rec[0] | rec[1] << 8);
  t.month = rec[2];
  t.day = rec[3];
  t.hour = rec[4];
  t.minute = rec[5];
  t.second = rec[6];
  t.millisecond = static_cast<uint16_t>(rec[7] | rec[8] << 8);
  t.weekDay = rec[9];
  t.yearDay = rec[10];
  return t;
}

void TimeGet(uint8_t* rec) { TimePack(TimeFromEpochMs(NowMs() + offsetMs), rec); }

int32_t TimeSet(uint16_t, const uint8_t* rec) {
  const TimeRec t = TimeUnpack(rec);
  struct tm tmv {};
  tmv.tm_year = t.year - 1900;
  tmv.tm_mon = t.month - 1;
  tmv.tm_mday = t.day;
  tmv.tm_hour = t.hour;
  tmv.tm_min = t.minute;
  tmv.tm_sec = t.second;
  // A negative value lets mktime work out whether daylight saving applies at that local time.
  tmv.tm_isdst = -1;
  const time_t target = mktime(&tmv);
  // When mktime cannot convert the fields, the old offset stays.
  if (target != static_cast<time_t>(-1)) {
    const int64_t now = NowMs();
    // The host's fraction of a second is left running and the record's is ignored: with now 5400
    // and target 10 s the offset is 5000, so TimeGet gives 10400.
    offsetMs = static_cast<int64_t>(target) * 1000 - (now - now % 1000);
  }
  return 1;
}

int64_t TimeOffsetMs() { return offsetMs; }

uint32_t TimeClock() {
  using namespace std::chrono;
  const int64_t ms = duration_cast<milliseconds>(steady_clock::now() - started).count();
  // Rounded down to steps of 55 ms: 120 gives 110.
  return static_cast<uint32_t>(ms / 55 * 55);
}

namespace {

// A wait that a person watches keeps the screen alive: it sleeps in steps of the live screen's
// timer and lets the front end draw and read input between them.
void Sleep(uint32_t ms) {
  using namespace std::chrono;
  if (!AliveRunning()) {
    std::this_thread::sleep_for(milliseconds(ms));
    return;
  }
  const auto end = steady_clock::now() + milliseconds(ms);
  for (auto now = steady_clock::now(); now < end; now = steady_clock::now()) {
    // The shorter of the two keeps the last step from running past the end.
    std::this_thread::sleep_for(std::min<steady_clock::duration>(end - now, milliseconds(kAliveMs)));
    AlivePoint();
  }
}

}  // namespace

void TimeDelay(uint32_t ms) {
  // Each full 65536 ms is slept as 65535 and 1, then the remainder: 70000 becomes 65535, 1 and
  // 4464. Zero does not sleep at all.
  for (uint32_t i = 0; i < ms / 65536; ++i) {
    Sleep(65535);
    Sleep(1);
  }
  if (ms % 65536) Sleep(ms % 65536);
}

namespace {

// MsgError does not return, so no case runs into the next.
void OnSignal(int sig) {
  switch (sig) {
    case SIGFPE: MsgError("Signal: FPU error", -3);
    case SIGSEGV: MsgError("Signal: Segment violation", -3);
    default: MsgError("Signal: Invalid operation", -3);
  }
}

}  // namespace

// The handlers run on their own stack, so that a host stack overflow is reported too.
void SigOpen() {
  static char altStack[1 << 16];
  stack_t ss{};
  ss.ss_sp = altStack;
  ss.ss_size = sizeof altStack;
  sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  // SA_ONSTACK selects the stack set above. SA_NODEFER leaves the signal unblocked in the handler,
  // which is left through MsgError and not by returning.
  sa.sa_flags = SA_ONSTACK | SA_NODEFER;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGFPE, &sa, nullptr);
  sigaction(SIGSEGV, &sa, nullptr);
  sigaction(SIGILL, &sa, nullptr);
}

namespace {

void (*onStop[4])();
volatile sig_atomic_t onStopCount = 0;
// Holds nest: only the first saves the mask in heldOld and only the last release restores it, so
// every hold needs its own release.
int holdDepth = 0;
sigset_t heldOld;

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

void RunStops() {
  for (sig_atomic_t i = 0; i < onStopCount; ++i) onStop[i]();
}

void OnStop(int sig) {
  RunStops();
  // _exit skips the exit handlers and stdio flushing, which must not run inside a signal handler.
  // SIGINT, signal 2, ends with 130.
  _exit(128 + sig);
}

}  // namespace

void SigStopOpen() {
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  sa.sa_mask = StopSet();  // a second Ctrl+C must not cut the first one's work short
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal already ignored at the start stays ignored, as SIGHUP is under nohup.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

void SigStopOnStop(void (*fn)()) {
  // MakeTemp registers Drop for every temporary, so without this test repeats would fill the four
  // places.
  for (sig_atomic_t i = 0; i < onStopCount; ++i)
    if (onStop[i] == fn) return;
  if (onStopCount < 4) {
    // The routine is stored before the count rises, because RunStops calls every entry below the
    // count.
    onStop[onStopCount] = fn;
    onStopCount = onStopCount + 1;
  }
}

void SigStopHold() {
  if (holdDepth++ == 0) {
    const sigset_t set = StopSet();
    sigprocmask(SIG_BLOCK, &set, &heldOld);
  }
}

void SigStopRelease() {
  if (holdDepth > 0 && --holdDepth == 0) sigprocmask(SIG_SETMASK, &heldOld, nullptr);
}

void SigStopNow(int sig, const char* why) {
  const sigset_t set = StopSet();
  sigprocmask(SIG_BLOCK, &set, nullptr);  // a signal now would run the routines twice
  // The routines go first, so waiting output is written before the reason appears on standard
  // error.
  RunStops();
  if (why) MsgNote("%s", why);
  _exit(128 + sig);
}
