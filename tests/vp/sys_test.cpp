// The system-function table and its calling convention: the places of the entries, a table of
// cases (arguments pushed, result, effect), byte and double slots, and arguments that reach
// the top of the space or beyond it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "eval/store.h"
#include "vp/sys/adapters.h"
#include "framed_exit.h"
#include "console/con.h"
#include "console/kbd.h"
#include "runtime/mem.h"
#include "sys_fixture.h"
#include "text/num.h"
#include "text/real.h"
#include "vp/sys/reentry.h"

namespace {

// Marks a case whose result can't be known in advance, such as the address of a fresh memory
// block. ResultAndEffect then skips the comparison, and the case's "after" step looks at the
// result itself.
constexpr uint32_t kAnyResult = 0xA5A5A5A5;
// All 32 bits set, which the tables below use in two roles: as the -1 that many entries return,
// and as an argument, where it is the largest possible count and has to be cut at the top of the
// space.
constexpr uint32_t kFail = 0xFFFFFFFF;
constexpr uint32_t kD = kData;

// The numbers built now, by group.
bool Built(uint32_t n) {
  // Must not overlap the ranges in Filler: EveryNumberHasItsRow asks this one first, and
  // NoArgumentsReachBeyondTheSpace calls exactly the numbers accepted here, less its skip list.
  return n <= 59 || (n >= 128 && n <= 209);
}
// Needs no upper bound for the second range, because the caller stops at 255.
bool Filler(uint32_t n) { return (n >= 60 && n <= 127) || n >= 210; }

// Holds the two tables together: the function pointers a call goes through and the descriptive
// rows must agree for each of the 256 numbers. A number that gains or loses its function needs the
// ranges in Built and Filler changed as well.
TEST(SysTable, EveryNumberHasItsRow) {
  for (uint32_t n = 0; n < 256; ++n) {
    const VpSysRow& r = VpSysRows[n];
    // Adds the number to each failure message of this round, since the checks below don't name it
    // themselves.
    SCOPED_TRACE(n);
    EXPECT_EQ(VpSysTable[n], r.fn);
    if (Built(n)) {
      EXPECT_NE(r.fn, &VpSysInvalid);
      EXPECT_EQ(r.pending, nullptr);
      EXPECT_STRNE(r.routine, "");
    } else if (Filler(n)) {
      EXPECT_EQ(r.fn, &VpSysInvalid);
      EXPECT_EQ(r.pending, nullptr);
      EXPECT_STREQ(r.result, "-1");
    } else {
      // Display, mouse, drawing: their places are kept.
      EXPECT_EQ(r.fn, &VpSysInvalid);
      ASSERT_NE(r.pending, nullptr);
      EXPECT_STRNE(r.routine, "");
    }
  }
  // These rows are compared as text because the strings are data for a test too:
  // NoArgumentsReachBeyondTheSpace splits "args" at blanks and colons and builds its stack slots
  // from the kinds it finds.
  EXPECT_STREQ(VpSysRows[154].result, "f64");
  EXPECT_STREQ(VpSysRows[153].args, "value:f64 output:a fraction:d32 field:d32 flags:w16");
  EXPECT_STREQ(VpSysRows[184].routine, "DispXArc ends");
  EXPECT_STREQ(VpSysRows[183].args, "x:w16 y:w16 rx:w16 ry:w16 colour:d32 pair:a start:w16 end:w16");
}

// Splits a double into two argument slots, high half first. The stack grows downwards, so the half
// pushed last lies at the lower address and the eight bytes read as a little-endian double: 2.5 is
// 0x4004000000000000 and gives {0x40040000, 0}.
std::vector<uint32_t> F64(double v) {
  // The bits are copied with memcpy, as reading the double through an integer pointer would break
  // the aliasing rules.
  uint64_t b;
  std::memcpy(&b, &v, 8);
  return {static_cast<uint32_t>(b >> 32), static_cast<uint32_t>(b)};  // low half ends on top
}
// Joins the two slots of a double to the slots that follow. The first list is taken by value, so
// the copy is extended and the caller's list stays as it was. Cat(F64(2.5), {kD, 1, 0, 0}) has six
// slots, which ResultAndEffect counts as 24 bytes to be consumed.
std::vector<uint32_t> Cat(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One row of the table test. "before" runs on a freshly set up machine just ahead of the call, and
// "after" runs while SP still points at the result, so it may read the result from the stack. The
// name also becomes part of the test's name and has to stay unique once its punctuation is
// replaced.
struct SysCase {
  std::string name;
  uint8_t n;
  std::vector<uint32_t> args;  // pushed first to last
  uint32_t result;             // the 4 bytes on top afterwards, or kAnyResult
  // Empty by default, so that a row can leave out the steps it has no use for; ResultAndEffect
  // tests both before calling them.
  std::function<void()> before = nullptr;
  std::function<void()> after = nullptr;
};
// Lets GoogleTest print a failing case by its name instead of as raw bytes. It has to stand in the
// namespace of SysCase to be found.
std::ostream& operator<<(std::ostream& os, const SysCase& c) { return os << c.name; }

// The list is built while tests are being registered, before any SetUp has run. Rows may therefore
// hold only plain values; whatever touches VP memory or the evaluator belongs in the lambdas,
// which run later.
std::vector<SysCase> Cases() {
  // Two areas clear of the short texts placed at kD. The lambdas outlive this function, so they
  // either copy these constants or use just their values, which needs no capture; binding a
  // reference to one would need a capture.
  const uint32_t kArea = kD + 0x40, kOut = kD + 0x100;
  return {
      // ---- system and memory
      {"info record", 0, {kD}, 0, nullptr,
       [] { EXPECT_EQ(Get(kD, 16), Le({0xC001, 0x4001, 1, kEvalStateAddr})); }},
      {"info at the top is refused", 0, {kTop + 4}, 0, nullptr,
       [] { EXPECT_EQ(Get(kTop, 16), std::string(16, '\0')); }},
      {"info null", 0, {0}, 0},
      {"memory block", 4, {0, 16}, kAnyResult, nullptr,
       [] {
         // The result is an address in the VP space, so it goes through LinToPtr before the
         // host-side memory functions can take it. The block is freed here because nothing else in
         // the case releases it.
         uint8_t* b = static_cast<uint8_t*>(LinToPtr(VpLd32(VpReg(kVpSP))));
         EXPECT_EQ(MemSize(b), 16u);
         MemFree(b);
       }},
      {"memory block too large, no stop", 4, {0, 0xFFFFFFF0}, 0},
      {"stop flag 0x100 reads as 0", 4, {0x100, 0xFFFFFFF0}, 0},
      {"resize of null allocates", 5, {0, 0, 32}, kAnyResult, nullptr,
       [] {
         // With a null block the call has to act as a plain allocation, so the checks are those of
         // the "memory block" case, here with 32 bytes.
         uint8_t* b = static_cast<uint8_t*>(LinToPtr(VpLd32(VpReg(kVpSP))));
         EXPECT_EQ(MemSize(b), 32u);
         MemFree(b);
       }},
      {"resize of a block not handed out", 5, {0, kD, 32}, 0},
      {"free null", 6, {0}, 0},

      // ---- strings
      {"fill bytes", 128, {0x41, 1, kD, 5}, 0, nullptr,
       [] { EXPECT_EQ(Get(kD, 6), std::string("AAAAA\0", 6)); }},
      {"fill words", 128, {0x4142, 2, kD, 2}, 0, nullptr, [] { EXPECT_EQ(Get(kD, 5), std::string("BABA\0", 5)); }},
      {"fill width 3 is bytes", 128, {0x43, 3, kD, 2}, 0, nullptr,
       [] { EXPECT_EQ(Get(kD, 3), std::string("CC\0", 3)); }},
      {"fill cut at the top", 128, {0x58, 1, kTop, kFail}, 0, nullptr,
       [] { EXPECT_EQ(Get(kTop, 16), std::string(16, 'X')); }},
      {"fill words cut at the top", 128, {0x5859, 4, kTop + 2, kFail}, 0, nullptr,
       [] { EXPECT_EQ(Get(kTop + 2, 14), Le({0x5859, 0x5859, 0x5859}) + std::string(2, '\0')); }},
      {"copy", 129, {kD, kD + 0x10, 3}, 0, [] { Put(kD, "abc"); },
       [] { EXPECT_EQ(Get(kD + 0x10, 3), "abc"); }},
      {"copy from null writes one zero", 129, {0, kD + 0x10, 5}, 0, [] { Put(kD + 0x10, "zz"); },
       [] { EXPECT_EQ(Get(kD + 0x10, 2), std::string("\0z", 2)); }},
      {"copy cut at the top", 129, {kD, kTop, 100}, 0, [] { Put(kD, "0123456789abcdefghij"); },
       [] { EXPECT_EQ(Get(kTop, 16), "0123456789abcdef"); }},
      {"compare", 130, {kD, kD + 8, 3}, 2, [] { Put(kD, "abc"); Put(kD + 8, "abd"); }},
      {"compare equal prefix", 130, {kD, kD + 8, 2}, kFail, [] { Put(kD, "abc"); Put(kD + 8, "abd"); }},
      {"compare with null", 130, {0, kD, 3}, 0},
      {"compare runs cut at the top", 130, {kTop, kTop, kFail}, kFail},
      {"compare backwards", 131, {kD + 2, kD + 10, 3}, 2, [] { Put(kD, "abc"); Put(kD + 8, "xbc"); }},
      {"compare backwards cut at 0", 131, {1, 1, kFail}, kFail},
      {"compare, last difference", 132, {kD, kD + 8, 3}, 2, [] { Put(kD, "abc"); Put(kD + 8, "xbd"); }},
      {"reverse", 133, {kD, kD + 8, 3}, 0, [] { Put(kD, "abc"); }, [] { EXPECT_EQ(Get(kD + 8, 3), "cba"); }},
      {"reverse in place", 133, {kD, kD, 5}, 0, [] { Put(kD, "abcde"); },
       [] { EXPECT_EQ(Get(kD, 5), "edcba"); }},
      {"length", 134, {kD}, 5, [] { Put(kD, std::string("hello\0", 6)); }},
      {"length ends at the top", 134, {kTop}, 16, [] { Put(kTop, std::string(16, 'a')); }},
      {"first l", 135, {'l', kD, 5}, 2, [] { Put(kD, "hello"); }},
      {"char reads the low byte", 135, {0x100 | 'l', kD, 5}, 2, [] { Put(kD, "hello"); }},
      {"last l, backwards", 136, {'l', kD + 4, 5}, 1, [] { Put(kD, "hello"); }},
      {"last l", 137, {'l', kD, 5}, 3, [] { Put(kD, "hello"); }},
      {"char search cut at the top", 135, {'q', kTop, kFail}, kFail},
      {"needle", 138, {kD, 2, kD + 8, 4}, 0, [] { Put(kD, "ab"); Put(kD + 8, "abab"); }},
      {"needle backwards", 139, {kD + 1, 2, kD + 11, 4}, 0, [] { Put(kD, "ab"); Put(kD + 8, "abab"); }},
      {"last needle", 140, {kD, 2, kD + 8, 4}, 2, [] { Put(kD, "ab"); Put(kD + 8, "abab"); }},
      {"needle longer than what is left", 138, {kD, 2, kTop + 15, kFail}, kFail, [] { Put(kD, "ab"); }},
      {"replace", 141, {kD, 11, 32, 6, 5, kD + 0x40, 2}, 8,
       [] { Put(kD, "hello world"); Put(kD + 0x40, "VP"); },
       [] { EXPECT_EQ(Get(kD, 8), "hello VP"); }},
      {"replace makes room without a text", 141, {kD, 4, 10, 1, 0, 0, 2}, 6, [] { Put(kD, "abcd"); },
       [] { EXPECT_EQ(Get(kD + 3, 3), "bcd"); }},
      {"replace past the capacity", 141, {kD, 4, 5, 4, 0, kD + 0x40, 2}, kFail, [] { Put(kD, "abcd"); },
       [] { EXPECT_EQ(Get(kD + 4, 1), std::string(1, '\0')); }},
      {"replace beyond the text", 141, {kD, 4, 32, 5, 0, kD + 0x40, 2}, kFail},
      {"replace text longer than the capacity", 141, {kD, 40, 32, 0, 0, kD + 0x40, 2}, kFail},
      {"replace capacity cut at the top", 141, {kTop, 4, kFail, 4, 0, kD, 16}, kFail, nullptr,
       [] { EXPECT_EQ(Get(kTop, 16), std::string(16, '\0')); }},
      {"pair", 142, {'{', '}', kD, 8}, 7, [] { Put(kD, "{a{b}c}d"); }},
      {"pair backwards", 143, {'{', '}', kD + 6, 7}, 7, [] { Put(kD, "{a{b}c}d"); }},
      {"find pair", 144, {'{', '}', kD, 5, kD + 0x40}, 1, [] { Put(kD, "x{a}y"); },
       [] { EXPECT_EQ(Get(kD + 0x40, 4), Le({3})); }},
      {"find pair backwards", 145, {'{', '}', kD + 4, 5, kD + 0x40}, 1, [] { Put(kD, "x{a}y"); },
       [] { EXPECT_EQ(Get(kD + 0x40, 4), Le({3})); }},
      {"find pair, length out at the top is left", 144, {'{', '}', kD, 5, kTop + 14}, 1,
       [] { Put(kD, "x{a}y"); }, [] { EXPECT_EQ(Get(kTop + 14, 2), std::string(2, '\0')); }},

      // ---- integer text and converters
      {"number out", 146, {16, 0xFF, 1, kD, 2, 2, 0}, 2, nullptr, [] { EXPECT_EQ(Get(kD, 2), "FF"); }},
      {"number out signed", 146, {10, 0x80, 1, kD, 1, 0, kNumSigned}, 4, nullptr,
       [] { EXPECT_EQ(Get(kD, 4), "-128"); }},
      {"number out right-aligned ends at the position", 146, {10, 7, 4, kD + 9, 1, 10, kNumRight}, 10,
       nullptr, [] { EXPECT_EQ(Get(kD, 10), "         7"); }},
      {"number field before address 0", 146, {10, 7, 4, 5, 1, 10, kNumRight}, kFail},
      {"number with 2^32 - 1 digits", 146, {10, 7, 4, kD, kFail, 0, 0}, kFail, nullptr,
       [] { EXPECT_EQ(Get(kD, 4), std::string(4, '\0')); }},
      {"number out at the top", 146, {16, 0xFF, 1, kTop + 8, 2, 2, 0}, kFail},
      {"number in", 147, {kD, 4, 10}, 31, [] { Put(kD, "0x1F"); }},
      {"number in without validation", 147, {kD, 3, 10}, 169, [] { Put(kD, "12a"); }},
      {"listing size", 148, {3, 16, 1, 0, 16, kD, kD + 4}, 10, nullptr,
       [] { EXPECT_EQ(Get(kD, 8), Le({2, 2})); }},
      {"listing beyond 2^31 bytes", 148, {0xFFFFFFFF, 2, 1, 0, 1, 0, 0}, kFail},
      {"listing of an invalid base", 148, {3, 7, 1, 0, 16, 0, 0}, kFail},
      {"listing", 149, {kD, 3, kOut, 100, 16, 1, 0, 16}, 10, [] { Put(kD, "ABC"); },
       [] { EXPECT_EQ(Get(kOut, 10), "41 42 43\r\n"); }},
      {"listing capacity cut at the top", 149, {kD, 3, kTop + 8, kFail, 16, 1, 0, 16}, kFail,
       [] { Put(kD, "ABC"); }, [] { EXPECT_EQ(Get(kTop + 8, 8), std::string(8, '\0')); }},
      {"binary from text", 150, {kD, 6, kOut, 6, 10, 2}, 6, [] { Put(kD, "7 8 99"); },
       [] { EXPECT_EQ(Get(kOut, 6), std::string("\x07\0\x08\0\x63\0", 6)); }},
      {"binary size only", 150, {kD, 6, 0, 0, 10, 2}, 6, [] { Put(kD, "7 8 99"); }},
      {"binary capacity cut at the top", 150, {kD, 6, kTop + 12, 100, 10, 2}, kFail,
       [] { Put(kD, "7 8 99"); }},

      // ---- formatter, scanner, reals
      {"format", 151, {kOut, kD, kArea}, 6,
       [=] {
         // The explicit length 8 keeps the closing zero in the string, which Put then writes with
         // the text. The result 6 counts the five characters of "x=12;" and the zero after them.
         Put(kD, std::string("x=%nd4;\0", 8));
         Put(kArea, Le({12, 1, 1}));
       },
       [=] { EXPECT_EQ(Get(kOut, 6), std::string("x=12;\0", 6)); }},
      {"format output at the top", 151, {kTop + 4, kD, kArea}, 0,
       [=] {
         // Same input as the case before, but only 12 bytes lie between kTop + 4 and the top. The
         // call gives 0 and writes nothing, even though the finished text would take 6.
         Put(kD, std::string("x=%nd4;\0", 8));
         Put(kArea, Le({12, 1, 1}));
       },
       [] { EXPECT_EQ(Get(kTop, 16), std::string(16, '\0')); }},
      {"format without output", 151, {0, kD, kArea}, 0},
      {"format whose text is long", 151, {kOut, kD, kArea}, 0,
       [=] {
         Put(kD, std::string("%s\0", 3));
         Put(kArea, Le({StrSegRef(0x30000), 0xFFFFFFFF}));
       }},
      {"scan", 152, {kD, kD + 0x20, kArea}, kFail,
       [] {
         // For this entry all bits set is the answer of a scan that went through, not of a failed
         // one: the 12 has been stored in the area as four bytes. The next case shows the other
         // answer, 0.
         Put(kD, std::string("x=12;\0", 6));
         Put(kD + 0x20, std::string("x=%n;\0", 6));
       },
       [=] { EXPECT_EQ(Get(kArea, 4), Le({12})); }},
      {"scan of a text that reaches the top", 152, {kTop, kD + 0x20, kArea}, 0,
       [] {
         // Sixteen characters fill the space up to its top with no closing zero, so the scan has
         // to end at the top instead of reading on in search of one.
         Put(kTop, std::string(16, 'x'));
         Put(kD + 0x20, std::string("x%n\0", 4));
       }},
      {"real out", 153, Cat(F64(2.5), {kD, 1, 0, 0}), 3, nullptr, [] { EXPECT_EQ(Get(kD, 4), std::string("2.5\0", 4)); }},
      {"real out length only", 153, Cat(F64(2.5), {0, 1, 0, 0}), 3},
      {"real out at the top", 153, Cat(F64(2.5), {kTop + 14, 1, 0, 0}), kFail},
      {"decimal marks", 155, {kD, kD + 1}, 0, nullptr, [] { EXPECT_EQ(Get(kD, 2), ".,"); }},
      {"decimal point set, separator kept", 156, {';', 0}, 0, nullptr,
       [] {
         // A 0 as the second argument means "leave it", so the separator must still be the comma
         // that the case before this one read.
         EXPECT_EQ(RealPoint, ';');
         EXPECT_EQ(RealSeparator, ',');
         // RealPoint is a global that outlives the case. Left at ';' it would change what later
         // tests see, for example the reading of "-2500.5" in RealInTakesTwoSlotsAndLeavesADouble.
         RealPoint = '.';
       }},

      // ---- keyboard with the standard streams: no events, but the state word, the characters
      // and the tables work as on the screen
      {"no raw event", 7, {1, kD, kD + 2}, 0, [] { Put(kD, "\xFF\xFF\xFF\xFF"); },
       [] { EXPECT_EQ(Get(kD, 4), std::string("\0\xFF\0\0", 4)); }},  // a byte and a word
      {"lights", 8, {7}, 0},
      {"no key event", 9, {1, kD, kD + 1, kD + 2}, 0, [] { Put(kD, "\xFF\xFF\xFF\xFF"); },
       [] { EXPECT_EQ(Get(kD, 4), std::string(4, '\0')); }},
      {"shift press", 10, {65, 0x8000}, 0x8100},
      {"num lock release toggles", 10, {72, 0xC020}, 0xC002},
      {"key reads the low byte", 10, {0x141, 0x8000}, 0x8100},
      {"shifted character", 11, {11, 0x8100}, 'A'},
      {"no character with ctrl", 11, {11, 0x9000}, 0},
      {"no character without an event", 11, {11, 0x0000}, 0},
      {"name entry in place", 12, {kD, kD + 2}, 0,
       [] { Put(kD, std::string("\x34\0\x00\x80", 4)); },  // a Tab press begins a name
       [] {
         // Both cells are cleared because the press was taken as the start of a name and must not
         // reach the caller as a key.
         EXPECT_EQ(Get(kD, 4), std::string(4, '\0'));
         // 52 is 0x34, the key byte that "before" stored, and 0x8000 is the state word it stored
         // at kD + 2, low byte first.
         uint8_t key = 52;
         uint16_t state = 0x8000;
         KbdNameEntry(&key, &state);  // a second Tab leaves the mode with the first one's state
         EXPECT_EQ(key, 52);
         EXPECT_EQ(state, 0x8000);
       }},
      {"name entry without cells", 12, {0, kTop + 15}, 0},
      {"scan-code table", 13, {}, kKbdTablesAddr, nullptr,
       [] { EXPECT_EQ(VpLd8(kKbdTablesAddr + 30), 11); }},
      {"plain characters", 14, {0}, kKbdTablesAddr + 0x100},
      {"caps lock layer, shifted", 14, {0x103}, kKbdTablesAddr + 0x400, nullptr,
       [] { EXPECT_EQ(VpLd8(kKbdTablesAddr + 0x400 + 10), 153); }},
      {"no fifth character table", 14, {4}, 0},
      {"key names", 15, {}, kKbdTablesAddr + 0x500, nullptr,
       [] { EXPECT_EQ(Get(kKbdTablesAddr + 0x500 + 4 * 51, 4), "Esc "); }},
      {"character names", 16, {}, kKbdTablesAddr + 0x6A0, nullptr,
       [] { EXPECT_EQ(Get(kKbdTablesAddr + 0x6A0 + 4 * 224, 4), "Alfa"); }},
      // ---- mouse with the standard streams: zeros, only where an output is given
      {"mouse reads zeros", 17, {kD, kD + 1, kD + 3}, 0,
       [] { Put(kD, "\xFF\xFF\xFF\xFF\xFF\xFF"); },
       [] { EXPECT_EQ(Get(kD, 6), std::string("\0\0\0\0\0\xFF", 6)); }},
      {"mouse without outputs", 17, {0, 0, 0}, 0},
      {"mouse motion at the top is skipped", 17, {kD, kTop + 15, 0}, 0,
       [] {
         // Fills the places with ones beforehand, so that a written zero and an untouched byte can
         // be told apart.
         Put(kD, "\xFF");
         Put(kTop + 14, "\xFF\xFF");
       },
       [] {
         // An output that doesn't fit is dropped on its own: the first one is still written, while
         // the word that would start at the last byte of the space is left out whole, not cut to
         // its first byte.
         EXPECT_EQ(Get(kD, 1), std::string(1, '\0'));
         EXPECT_EQ(Get(kTop + 14, 2), "\xFF\xFF");
       }},
      {"key by name", 164, {0x20637345}, 51},  // "Esc "
      {"key name without padding", 164, {0x00637345}, 0},
      {"character by name", 165, {0x61666C41}, 224},  // "Alfa"

      // ---- key input and console with the standard streams
      {"no key press", 157, {1, kD, kD + 1, kD + 2}, 0, [] { Put(kD, "\xFF\xFF\xFF\xFF"); },
       [] { EXPECT_EQ(Get(kD, 4), std::string(4, '\0')); }},
      {"an event is pending", 158, {}, 1},
      {"a key press is pending", 159, {}, 1},
      {"flush", 163, {}, 0},
      {"redraw", 166, {}, 0},
      {"clear", 167, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 0},
      {"scroll", 168, {0xFFFF, 0, 0, 80, 25}, 0},
      {"attribute", 169, {}, 7},
      {"attribute set", 170, {0x1F}, 0},

      // ---- assembler and disassembler
      {"assemble", 208, {kD, kOut, 18, kArea}, 0, [] { Put(kD, "#4   05\r\n\\    00\r\n"); },
       [=] {
         // The 18 characters are two lines of nine, CR LF included, and each line yields two bytes
         // of code: 04 05 and 00 00. The 2 stored in the area matches those two instructions. This
         // is also why the next case fails, as 17 characters don't make whole lines.
         EXPECT_EQ(Get(kOut, 4), std::string("\x04\x05\0\0", 4));
         EXPECT_EQ(Get(kArea, 4), Le({2}));
       }},
      {"assemble a bad length", 208, {kD, kOut, 17, kArea}, 1, nullptr,
       [=] { EXPECT_EQ(Get(kArea, 4), Le({kFail})); }},
      {"assemble to the top", 208, {kD, kTop + 14, 18, kArea}, 1, [] { Put(kD, "#4   05\r\n\\    00\r\n"); },
       [=] { EXPECT_EQ(Get(kArea, 4), Le({kFail})); }},
      {"disassemble", 209, {kD, kOut, 4, 0}, 0, [] { Put(kD, std::string("\x04\x05\0\0", 4)); },
       [=] { EXPECT_EQ(Get(kOut, 18), "#4   05\r\n\\    00\r\n"); }},
      {"disassemble to the top", 209, {kD, kTop, 4, 0}, 1, [] { Put(kD, std::string("\x04\x05\0\0", 4)); },
       [] { EXPECT_EQ(Get(kTop, 16), std::string(16, '\0')); }},

      // ---- numbers without a function
      {"filler 60", 60, {}, kFail},
      {"filler 255", 255, {}, kFail},
      // ---- display with the standard streams: the fixed answers, only where an output is given
      {"mode of the streams", 18, {kD, kD + 2, 0}, 0, [] { Put(kD, "\xFF\xFF\xFF\xFF"); },
       [] { EXPECT_EQ(Get(kD, 4), std::string("\0\0\0\xFF", 4)); }},
      {"mode set does nothing", 19, {1, 0, 9, 9}, 0},
      {"grid of the streams", 24, {kD, kD + 2}, 0, nullptr, [] { EXPECT_EQ(Get(kD, 4), std::string("P\0\x19\0", 4)); }},
      {"cell of the streams", 29, {200, 200, kD, kD + 1}, 0, nullptr, [] { EXPECT_EQ(Get(kD, 2), " \x07"); }},
      {"resolution of the streams", 31, {kD, kD + 2}, 0, nullptr,
       [] { EXPECT_EQ(Get(kD, 4), std::string("\x80\x02\x90\x01", 4)); }},
      {"no pixels", 34, {5, 5}, 0},
      {"rectangle to the top reads zeros up to it", 39, {0, 0, 2, 9, kTop}, 0,
       [] { Put(kTop, std::string(16, '\xFF')); }, [] { EXPECT_EQ(Get(kTop, 16), std::string(16, '\0')); }},
      {"white as four bits", 43, {0xFFFFFF}, 15},
      {"white as eight bits", 44, {0xFFFFFF}, 255},
      {"eight bits to four", 46, {0xAA}, 15},
  };
}

// Gives each row its own SetUp and TearDown, so rows share no evaluator. Globals outside the
// machine, such as RealPoint, do carry over, and a row that changes one has to put it back.
class SysCases : public SysMachine, public ::testing::WithParamInterface<SysCase> {};

// The order matters: "before" prepares memory, Call sets SP and IP afresh and runs the entry, and
// the stack is checked before "after" may free or change what the result points to.
TEST_P(SysCases, ResultAndEffect) {
  const SysCase& c = GetParam();
  if (c.before) c.before();
  const uint32_t r = Call(c.n, c.args);
  // Every entry consumes its arguments and leaves one 4-byte result (the invalid entry pops
  // nothing).
  const uint32_t consumed = VpSysTable[c.n] == &VpSysInvalid ? 0 : 4 * static_cast<uint32_t>(c.args.size());
  // For an entry with a function the arguments cancel out and SP ends at kStackTop - 4: with three
  // arguments, -12 + 12 - 4. For the invalid entry nothing is added back, so arguments would stay
  // below its -1.
  EXPECT_EQ(VpReg(kVpSP), kStackTop - 4 * static_cast<uint32_t>(c.args.size()) + consumed - 4);
  if (c.result != kAnyResult) {
    EXPECT_EQ(r, c.result);
  }
  if (c.after) c.after();
  // Checked in each case, not just in those aimed at the top. SetUp has zeroed the guard bytes, so
  // a single nonzero byte there means this case wrote past the space.
  EXPECT_TRUE(GuardClean());
}

// GoogleTest accepts only letters, digits and underscores in a test's name, so the other
// characters become '_'. Two names that differ in punctuation alone would collide.
INSTANTIATE_TEST_SUITE_P(Table, SysCases, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<SysCase>& i) {
                           std::string s;
                           // The cast is needed because isalnum is undefined for negative values,
                           // which a plain char can hold.
                           for (char ch : i.param.name) s += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return s;
                         });

using Sys = SysMachine;

// Goes through VpRun directly, since Call returns only four bytes and this entry leaves eight. Its
// two slots, the address and the length 7 of "-2500.5", take as much room as the double that
// replaces them.
TEST_F(Sys, RealInTakesTwoSlotsAndLeavesADouble) {
  Put(kD, "-2500.5");
  Stack({kD, 7});
  VpRun(2, 154);
  EXPECT_EQ(VpReg(kVpSP), kStackTop - 8) << "the same SP before and after";
  EXPECT_EQ(VpLdF64(VpReg(kVpSP)), -2500.5);
}

// The convention of one 4-byte result holds even for entries with nothing to report, so that VP
// code can drop the result in the same way after any of them.
TEST_F(Sys, FunctionWithoutResultLeavesZero) {
  for (uint8_t n : {6, 59, 163, 166, 170}) {
    // Each number gets a fresh machine. TearDown comes first because the fixture has already run
    // SetUp once; in this order each EvalInit is paired with one EvalDone.
    TearDown();
    SetUp();
    // Passes one zero if the row lists any arguments and none otherwise, so a number added to this
    // list must take at most one slot.
    EXPECT_EQ(Call(n, std::vector<uint32_t>(VpSysRows[n].args[0] ? 1 : 0, 0)), 0u) << int{n};
  }
}

// 0x101 has a low byte of 1 and stops the program, while the table's case with 0x100 has a low
// byte of 0 and just returns 0. Together they show that the upper bytes are ignored.
TEST_F(Sys, StopFlagReadsOnlyTheLowByte) {
  EXPECT_FRAMED_EXIT(Call(4, {0x101, 0xFFFFFFF0}), 251, "MemGet : Not enough memory");
  // The message still names MemGet, because resizing a null block is an allocation.
  EXPECT_FRAMED_EXIT(Call(5, {1, 0, 0xFFFFFFF0}), 251, "MemGet : Not enough memory");
  EXPECT_FRAMED_EXIT(Call(190, {1, kD, 1, 0, 0x10000000, 0}), 251, "ValAdd : Not enough memory");
}

// The calls are made in the order in which their bytes appear in the expected string. They set two
// ways of ending a text against each other: entry 174 takes a count and writes zeros like any
// other byte, while 175 stops at the first zero.
TEST_F(Sys, ConsoleOutputGoesToStandardOutput) {
  Put(kD, std::string("line\0tail", 9));
  // No zero follows these sixteen characters, so for entry 175 only the top of the space ends the
  // text.
  Put(kTop, std::string(16, 'z'));
  testing::internal::CaptureStdout();
  Call(172, {'a'});
  Call(171, {7});
  Call(1, {});
  Call(174, {kD, 9});
  Call(175, {kD});
  Call(175, {kTop});
  // The count 2^32 - 1 is cut to the eight bytes left below the top, the last eight 'z' of the
  // expected string. The null address in the next call adds nothing.
  Call(174, {kTop + 8, kFail});
  Call(174, {0, 5});
  // Brings out whatever the console still holds before the capture is read and released.
  ConFlush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::string("a.\x07line\0tail", 12) + "line" + std::string(16, 'z') + std::string(8, 'z'));
}

// ---- the value store and the evaluator, as VP programs reach them

std::string ValueOf(const char* name) {
  // The length is narrowed to one byte, so this helper serves only names of up to 255 characters.
  uint8_t* r = ValFind(name, static_cast<uint8_t>(std::strlen(name)));
  // The marker keeps a missing record apart from one with empty data, and the explicit length
  // keeps zero bytes, which the number values "\1\0\0\0" below depend on.
  return r ? std::string(reinterpret_cast<char*>(RecData(r)), RecLen(r)) : "<none>";
}

// Follows records through their life by way of the entries, checking each step against the
// host-side functions. The steps build on one another: the later claim that the store is empty
// holds only because the named record and the temporary one have both been deleted by then.
TEST_F(Sys, ValueStoreThroughSystemFunctions) {
  Put(kD, "name");
  Put(kD + 8, "data");
  const uint32_t room = Call(189, {4});
  EXPECT_EQ(room, ValRoom(4));
  // The slots are the stop flag, name and its length, data and its length, and the capacity.
  // Asking for 10 with only 4 bytes of data leaves room to grow, which the next update exceeds on
  // purpose with 15 characters.
  const uint32_t rec = Call(190, {0, kD, 4, kD + 8, 4, 10});
  // Entries hand out addresses in the VP space while ValFind gives a host pointer, so one side has
  // to be converted before the two can be compared.
  EXPECT_EQ(LinToPtr(rec), ValFind("name", 4));
  EXPECT_EQ(RecCap(VpMem + rec), 10u);
  EXPECT_EQ(Call(193, {kD, 4}), rec);
  EXPECT_EQ(Call(193, {kD, 3}), 0u) << "nam is not name";
  EXPECT_EQ(Call(193, {0, 0}), 0u) << "no empty name yet";
  Put(kD + 8, "longer than ten");
  EXPECT_NE(Call(194, {0, kD, 4, kD + 8, 15}), rec) << "too long for the record: a new one";
  EXPECT_EQ(ValueOf("name"), "longer than ten");
  Call(192, {kD, 4});
  EXPECT_EQ(ValueOf("name"), "<none>") << "the record it outgrew was deleted";
  // Null data gives the record its length with the bytes left as they are.
  const uint32_t pos = Call(202, {0, 77, 0, 6});
  EXPECT_EQ(Call(201, {77}), pos);
  EXPECT_EQ(RecLen(VpMem + pos), 6u);
  Call(200, {0});
  EXPECT_EQ(Call(201, {77}), 0u) << "temporary records are freed";
  // A record that does not fit stops only with the stop flag.
  EXPECT_EQ(Call(190, {0, kD, 4, 0, 0x10000000, 0}), 0u);
  // Shows that the refused record above left nothing behind either.
  EXPECT_EQ(Call(196, {1}), 0u) << "an empty store";
  const uint32_t temp = Call(199, {0, kD, 4, 0, 0, 0});
  EXPECT_TRUE(RecFlags(VpMem + temp) & kValTemp);
  EXPECT_EQ(Call(196, {1}), temp) << "the newest record";
}

// Compaction moves records, so addresses that a VP program keeps would go stale. The caller
// therefore passes a list of the cells that hold such addresses, and the entry corrects them. Two
// passes are checked, one with a cell to correct and one with none, with a refused call between
// them.
TEST_F(Sys, CompactionCorrectsThePointerCells) {
  Put(kD, "a");
  const uint32_t first = Call(190, {0, kD, 1, 0, 100, 0});
  // A name of length 0 gives the record the empty name, under which ValFind looks it up again
  // after the move.
  const uint32_t second = Call(190, {0, kD + 1, 0, 0, 8, 0});
  Call(191, {first});  // not the newest: its room stays until compaction
  // One cell at kD + 0x40 holds the second record; the list of cells is at kD + 0x80.
  VpSt32(kD + 0x40, second);
  // The list holds addresses of cells, not of records, hence two steps from the list to the
  // record: kD + 0x80 leads to kD + 0x40, and that leads to the record.
  VpSt32(kD + 0x80, kD + 0x40);
  const uint32_t bytes = Ev().StoreBytes;
  EXPECT_EQ(Call(198, {1, kD + 0x80}), 0u);
  // The first record's room was 100 bytes of data, 1 of name and 16 more, 117 in all.
  EXPECT_EQ(Ev().StoreBytes, bytes - (100 + 1 + 16));
  // Newer records lie at lower addresses, so closing the gap moves the second one up by the same
  // 117 bytes.
  EXPECT_EQ(VpLd32(kD + 0x40), second + 117) << "the cell follows its record";
  EXPECT_EQ(LinToPtr(VpLd32(kD + 0x40)), ValFind("", 0));
  // More cells than one compaction corrects: nothing moves, so no pointer goes stale.
  const uint32_t third = Call(190, {0, kD, 1, 0, 4, 0});
  // Puts a newer record after the third, so that deleting the third leaves a gap for compaction to
  // close, as with the first.
  Call(190, {0, kD, 1, 0, 4, 0});
  Call(191, {third});
  const uint32_t before = Ev().StoreBytes;
  // One cell over the limit, so the call has to do nothing at all, and the gap of the third record
  // stays for the next call.
  Call(198, {kVpPackMaxCells + 1, kD + 0x100});
  EXPECT_EQ(Ev().StoreBytes, before);
  Call(198, {0, 0});
  EXPECT_EQ(Ev().StoreBytes, before - (4 + 1 + 16));
}

// Drives a level in two ways: entry 203 runs the loop until the level has ended by itself, while
// 205 runs a single command and leaves the level open. That is why 207 finds no outer level the
// first time and one to return to the second time.
TEST_F(Sys, EvaluatorEntries) {
  Put(kD, "{{x}{=}{1}}$");
  EXPECT_EQ(Call(206, {0, 0, 0, 0, kD, 12}), 0u) << "a level with that text and no files";
  EXPECT_EQ(Ev().TextEnd, 12u);
  EXPECT_EQ(Call(203, {}), 0u);
  // A number is stored as four bytes, low byte first, so 1 reads as 01 00 00 00.
  EXPECT_EQ(ValueOf("x"), std::string("\1\0\0\0", 4)) << "the level ran, then the outer one ended";
  EXPECT_EQ(Call(207, {}), 1u) << "no outer level";
  EXPECT_EQ(Call(204, {}), 1u) << "no input: the evaluation is complete";
  // ExecCmd runs the command whose "$" is at the scan position.
  Put(kD, "{{y}{=}{2}}$");
  Call(206, {0, 0, 0, 0, kD, 12});
  // Position 11, counted from 0, is the "$" that closes the 12 characters. After the command the
  // position is 12, just past it.
  Ev().ScanPos = 11;
  EXPECT_EQ(Call(205, {}), 0u);
  EXPECT_EQ(ValueOf("y"), std::string("\2\0\0\0", 4));
  EXPECT_EQ(Ev().ScanPos, 12u);
  EXPECT_EQ(Call(207, {}), 0u) << "back to the outer level";
}

// The entries have to check the state record before they use it, since a VP program can write to
// it. Both calls must stop with exit code 248 and the name of their own routine.
TEST_F(Sys, EvaluatorEntriesCheckTheStateRecordFirst) {
  Ev().StoreBytes = 0xFFFFFF00;
  EXPECT_FRAMED_EXIT(Call(190, {0, kD, 1, 0, 4, 0}), 248, "ValAdd : Invalid evaluator state");
  EXPECT_FRAMED_EXIT(Call(203, {}), 248, "EvalLoop : Invalid evaluator state");
}

// ---- 2 and 3: a program that runs one task to its end and steps another.

constexpr uint32_t kTaskA = kData + 0x800, kTaskB = kData + 0x820;
// The two programs lie 0x100 bytes apart, so task A has room for 128 instructions of two bytes.
// The longest one placed there, in Recursion, has 28.
constexpr uint32_t kCodeA = kCode + 0x400, kCodeB = kCode + 0x500;

// Pushes a 32-bit constant with "#4" and three "#1".
std::vector<uint16_t> Const(uint32_t v) {
  // The bytes go in from the highest to the lowest: 0x12345678 becomes the operands 12, 34, 56 and
  // 78. A constant is four instructions whatever its value, and the address sums in the tests
  // below count on that.
  return {I("#4", static_cast<uint8_t>(v >> 24)), I("#1", static_cast<uint8_t>(v >> 16)),
          I("#1", static_cast<uint8_t>(v >> 8)), I("#1", static_cast<uint8_t>(v))};
}
// Lets a program be written as a sum of pieces. A braced list can't be an operand of +, which is
// why the callers spell out the vector type around single instructions.
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Entry 2 runs task A until it ends and entry 3 gives task B one instruction. Each pops a block's
// address, pushes 0 and keeps the task's registers in the block, so the caller's registers and the
// two tasks can be checked separately.
TEST_F(Sys, RunsANestedTaskAndStepsAnother) {
  Code({I("X4", 6), I("X4", 7), I("*", 0), End()}, kCodeA);
  Code({I("X4", 1), I("X4", 2), End()}, kCodeB);
  // Each task has a stack of its own below kData + 0x800, so neither can disturb the other or the
  // caller's 99.
  VpStatePut(kTaskA, VpState{0, kCodeA, kData + 0x700, 0, 0, 100, 0, 0});
  VpStatePut(kTaskB, VpState{0, kCodeB, kData + 0x600, 0, 0, 100, 0, 0});
  Stack({99});
  Code(Const(kTaskA) + std::vector<uint16_t>{I(":", 2)} + Const(kTaskB) +
       std::vector<uint16_t>{I(":", 3), I("+", 0), I("+", 0), End()});
  EXPECT_EQ(VpRun(0, 0), 1u);
  // The caller: both zeros added to 99, its registers its own.
  EXPECT_EQ(Items(), (std::vector<uint32_t>{99}));
  // Twelve instructions come before the end: two constants of four, two calls and two additions.
  // IP stays on the ending instruction itself.
  EXPECT_EQ(VpReg(kVpIP), kCode + 2 * 12);
  EXPECT_EQ(VpReg(kVpBP), 0x1111u);
  EXPECT_EQ(VpReg(kVpFL), FlHalted | FlEnded);
  const VpState a = VpStateAt(kTaskA), b = VpStateAt(kTaskB);
  EXPECT_EQ(a.FL, FlHalted | FlEnded);
  EXPECT_EQ(a.IP, kCodeA + 6);
  EXPECT_EQ(a.SP, kData + 0x700 - 4);
  EXPECT_EQ(VpLd32(a.SP), 42u);
  // Three instructions are counted off the 100; the one that ends the task isn't counted.
  EXPECT_EQ(a.Clk, 97u);
  EXPECT_EQ(b.FL, 0u) << "one instruction, not stopped";
  EXPECT_EQ(b.IP, kCodeB + 2);
  EXPECT_EQ(VpLd32(b.SP), 1u);
  EXPECT_EQ(b.Clk, 99u);
}

// Uses a task that ends at once, so any difference in the caller comes from the entry and not from
// the task's work.
TEST_F(Sys, TaskRunLeavesTheCallerExactlyAsItWas) {
  Code({End()}, kCodeA);
  VpStatePut(kTaskA, VpState{0, kCodeA, kData + 0x700, 5, 6, 7, 0, 8});
  // A pending outcome of the caller is folded in before its block is saved.
  PendingFlags = VpOutcome{kOutSub, 0, 1};
  Stack({kTaskA});
  // Taken after the argument is pushed. The entry pops four bytes and pushes four, so SP has to
  // come out equal to this copy.
  const VpState before = VpStateGet();
  VpRegSet(kVpIP, kCode);
  VpRun(2, 2);
  const VpState after = VpStateGet();
  EXPECT_EQ(after.SP, before.SP) << "the block address popped, 0 pushed";
  EXPECT_EQ(VpLd32(after.SP), 0u);
  EXPECT_EQ(after.FL, FlSign | FlCarry);
  EXPECT_EQ(after.BP, before.BP);
  EXPECT_EQ(after.Clk, before.Clk);
  const VpState a = VpStateAt(kTaskA);
  EXPECT_EQ(a.FL, FlHalted | FlEnded) << "ended at once";
  EXPECT_EQ(a.IP, kCodeA) << "IP unchanged";
  EXPECT_EQ(a.Dat, 8u);
  // A block that does not fit below the top is not run.
  EXPECT_EQ(Call(2, {kTop + 4}), 0u);
  EXPECT_EQ(Call(3, {0}), 0u);
  EXPECT_TRUE(GuardClean());
}

// A task that counts the word at kData down and, while it is not 0, runs its own block again.
void Recursion(uint32_t depth) {
  const std::vector<uint16_t> end = {End()};
  std::vector<uint16_t> code = Const(kData) + std::vector<uint16_t>{I("#@", 4), I("?0", 0)};
  // The jump needs the address of the final instruction before the code after it exists, so the
  // length is added up by hand: 6 so far, 4 for the address, 1 jump, 8 for two constants, 3 for
  // the countdown, 4 for the block's address and 1 call. That makes 27, so the end lies at kCodeA
  // + 54. A change to the program has to be made in this sum too.
  const uint32_t endAt = kCodeA + 2 * static_cast<uint32_t>(code.size() + 4 + 1 + 8 + 3 + 4 + 1);
  code = code + Const(endAt) + std::vector<uint16_t>{I("?@", 0)} + Const(kData) + Const(kData) +
         std::vector<uint16_t>{I("#@", 4), I("-", 1), I("=", 4)} + Const(kTaskA) +
         std::vector<uint16_t>{I(":", 2)} + end;
  // Guards the sum above: the last instruction must lie where the jump goes. An ASSERT returns
  // from the function it stands in, which works here because Recursion returns nothing.
  ASSERT_EQ(kCodeA + 2 * (code.size() - 1), endAt);
  for (size_t i = 0; i < code.size(); ++i) VpSt16(kCodeA + 2 * static_cast<uint32_t>(i), code[i]);
  VpSt32(kData, depth);
  // All levels start from this one block, so they differ only in the counter at kData.
  VpStatePut(kTaskA, VpState{0, kCodeA, kStackTop - 0x400, 0, 0, 0, 0, 0});
  // The outermost level is entered directly, not through entry 2. With a depth of 1 it lowers the
  // word to 0 and runs the task once more, and that run jumps straight to its end; so the depth is
  // the number of nested runs.
  VpStateSet(VpStateAt(kTaskA));
  VpRun(0, 0);
  EXPECT_EQ(VpLd32(kData), 0u);
}

// Tests both sides of the limit: kVpMaxNest nested runs finish, and one more stops the program
// with a message instead of using up the host's stack.
TEST_F(Sys, NestedTaskRunsStopAtAFixedDepth) {
  Recursion(kVpMaxNest);
  EXPECT_FRAMED_EXIT(Recursion(kVpMaxNest + 1), 251, "VpRun : Too many nested calls");
}

// ---- arguments of any value

// Calls every built entry with its slots set from a few hostile values (stop flags cleared):
// addresses at the top of the space with counts up to 2^32 - 1, and low addresses with small
// counts, so that what is cut stays cheap. Entries that read files, wait, or read input are
// left out.
TEST_F(Sys, NoArgumentsReachBeyondTheSpace) {
  // An entry that reads input or files, or that can stop the program by design, has to be added
  // here when it is built, or the test may hang or end early.
  const std::set<uint32_t> skip = {47, 48, 49, 51, 52, 53, 54, 55, 188,  // files and handles
                                   59, 160, 161, 162, 173, 176,          // waits and input
                                   203, 206,                             // whole loop, names
                                   180};  // a fill that cannot end stops the program
  // Two pools of values, one for slots that hold an address and one for the rest. They are kept in
  // pairs so that a huge count never meets an address from which it would have a long way to run.
  struct Regime {
    std::vector<uint32_t> addrs, nums;
  };
  const Regime regimes[] = {
      {{0, kTop, kTop + 15, 0xFFFFFFFF}, {0, 16, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF}},
      {{0, 1, kD}, {0, 1, 16, 255}},
  };
  // The backward routines meet their edge at address 0.
  const std::set<uint32_t> backward = {131, 136, 139, 143, 145};
  // Takes the place of the first set for the routines that walk downwards: starting near 0, they
  // are cut at once even with a count of 2^32 - 1.
  const Regime low = {{0, 1, 15, 16}, {0, 16, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF}};
  // A task block read from junk may loop for ever, which is no fault of the entry; and a pixel
  // routine of junk that comes back at once would be called for every pixel of a rectangle of
  // 65535 x 65535, which is no fault of the entry either.
  const VpRunCap cap{true, 4096, 10000};
  // Entry 156 is among those called and sets these two globals to arbitrary bytes, so they are
  // kept here and put back at the end.
  const uint8_t point = RealPoint, separator = RealSeparator;
  std::string failed;
  // Standard output is captured throughout, so failures are reported after it is released.
  testing::internal::CaptureStdout();
  for (uint32_t n = 0; n < 256; ++n) {
    if (!Built(n) || skip.count(n)) continue;
    // Splits the row's argument text into names and kinds: "value:f64 output:a" gives the names
    // value and output and the kinds f64 and a. A row without arguments leaves both lists empty,
    // and its entry is called on an empty stack.
    std::vector<std::string> kinds, names;
    for (const char* p = VpSysRows[n].args; *p;) {
      while (*p == ' ') ++p;
      const char* s = p;
      while (*p && *p != ' ') ++p;
      const std::string arg(s, p);
      names.push_back(arg.substr(0, arg.find(':')));
      kinds.push_back(arg.substr(arg.find(':') + 1));
    }
    for (const Regime& given : regimes) {
      // The comparison of addresses tells which set this is: only the first, with its addresses at
      // the top, is replaced for the backward routines. The second is used for all entries.
      const Regime& r = backward.count(n) && &given == &regimes[0] ? low : given;
      for (size_t i = 0; i < r.addrs.size(); ++i) {
        for (size_t j = 0; j < r.nums.size(); ++j) {
          // Each combination starts from a fresh machine and evaluator, because the call before
          // may have changed the store or left junk in memory.
          TearDown();
          SetUp();
          std::vector<uint32_t> args;
          for (size_t k = 0; k < kinds.size(); ++k) {
            // Adding k shifts the choice from slot to slot, so that one call mixes different
            // values. In the first set with i and j both 0, slots of the kinds a, d32, a get 0,
            // then 16, then kTop + 15.
            const uint32_t num = r.nums[(j + k) % r.nums.size()];
            // The stop flag has to be 0, as a set one would let a failed allocation end the whole
            // test program.
            if (names[k] == "fatal") args.push_back(0);
            else if (kinds[k] == "a") args.push_back(r.addrs[(i + k) % r.addrs.size()]);
            else args.push_back(num);
            // A double takes two slots, so the same number is pushed a second time to keep the
            // later arguments in their places.
            if (kinds[k] == "f64") args.push_back(num);
          }
          VpNestCap = cap;
          const uint32_t result = Call(static_cast<uint8_t>(n), args);
          // These two entries hand out memory blocks, which nothing else in this loop would
          // release.
          if (n == 4 || n == 5) MemFree(LinToPtr(result));
          // Only the first combination that fails is kept, and the loop goes on.
          if (!GuardClean() && failed.empty())
            failed = "system function " + std::to_string(n) + ", values " + std::to_string(i) +
                     ", " + std::to_string(j);
        }
      }
    }
  }
  // Flushes before the capture ends, so that junk written by the entries doesn't turn up in the
  // test's own output.
  ConFlush();
  testing::internal::GetCapturedStdout();
  // Takes the limit on nested runs off again, as it is a global and would hold for the tests that
  // follow.
  VpNestCap = VpRunCap{};
  RealPoint = point;
  RealSeparator = separator;
  EXPECT_EQ(failed, "") << "wrote beyond the top of the space";
}

}  // namespace
