// Fatal reports checked in the test's own process: the message hooks throw at the exit instead
// of ending the run, so no death test is needed where nothing but the report and its code is
// looked at. The text matched is what the run would write to standard error: the report as the
// message core's default shows it, then the detail line.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/msg.h"

namespace msg_catch {

struct Stopped {
  int32_t code;
};

inline std::string& Reported() {
  static std::string text;
  return text;
}

inline void Report(MsgKind, const char* msg) {
  Reported() += std::string(MsgProgram()) + ": " + msg + "\n";
}
inline void Stop(int32_t code) { throw Stopped{code}; }

}  // namespace msg_catch

// The statement must end the run with the exit status (the low 8 bits of the code, as the
// process would give it) and a text on standard error that matches the regular expression.
#define EXPECT_STOPS(statement, status, message)                                          \
  do {                                                                                    \
    msg_catch::Reported().clear();                                                        \
    MsgHooksSet(msg_catch::Report, msg_catch::Stop);                                      \
    ::testing::internal::CaptureStderr();                                                 \
    bool stopped_ = false;                                                                \
    int32_t code_ = 0;                                                                    \
    try {                                                                                 \
      statement;                                                                          \
    } catch (const msg_catch::Stopped& s) {                                               \
      stopped_ = true;                                                                    \
      code_ = s.code;                                                                     \
    }                                                                                     \
    const std::string text_ = msg_catch::Reported() + ::testing::internal::GetCapturedStderr(); \
    MsgHooksSet(nullptr, nullptr);                                                        \
    EXPECT_TRUE(stopped_) << #statement " did not end the run";                           \
    if (stopped_) {                                                                       \
      EXPECT_EQ(code_ & 0xFF, (status)) << #statement;                                   \
    }                                                                                     \
    EXPECT_TRUE(::testing::internal::RE::PartialMatch(text_, ::testing::internal::RE(message))) \
        << #statement "\n  wrote: " << text_ << "\n  expected: " << (message);            \
  } while (0)
