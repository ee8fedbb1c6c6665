// Date and time record, the millisecond clock and delays. Setting the time moves an offset
// kept inside the program; the host's clock is never changed.
#pragma once
#include <cstdint>

// 11-byte packed record as VP programs see it.
struct TimeRec {
  uint16_t year;
  uint8_t month, day, hour, minute, second;
  uint16_t millisecond;
  uint8_t weekDay, yearDay;
};

void TimeGet(uint8_t* rec);                 // fills an 11-byte record
int32_t TimeSet(uint16_t ignored, const uint8_t* rec);
uint32_t TimeClock();
void TimeDelay(uint32_t ms);
void TimePack(const TimeRec& t, uint8_t* rec);
TimeRec TimeUnpack(const uint8_t* rec);
TimeRec TimeFromEpochMs(int64_t ms);         // local calendar time of a host time value
int64_t TimeOffsetMs();                       // what TimeSet moved the clock by

void SigOpen();
// SIGINT, SIGTERM and SIGHUP end the program with status 128 + the signal's number, after the
// routines registered with SigStopOnStop have run (they must be async-signal-safe). A signal
// that was ignored at start stays ignored. Hold and Release nest: while held, a stop waits.
void SigStopOpen();
void SigStopOnStop(void (*fn)());
void SigStopHold();
void SigStopRelease();
// Ends the program now as that signal would: the routines above run, then why (if given) goes to
// standard error as one line, and the status is 128 + sig. For a way out the user asks for on
// the screen (a second Ctrl+C) or a screen that has gone (hung up, closed).
[[noreturn]] void SigStopNow(int sig, const char* why);
