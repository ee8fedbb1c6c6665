// Counted-string routines: comparisons, searches, replacement and bracket groups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text/show.h"
#include "text/str.h"

namespace {

// The Rev routines take the address of a run's last byte and count from there towards its start.
// The text must not be empty, or the result points before it.
const char* L(const char* s) { return s + std::strlen(s) - 1; }  // last byte

TEST(Str, ComparisonsGiveMinusOneForEqualOrTheIndex) {
  EXPECT_EQ(StrComp("abc", "abc", 3), -1);
  EXPECT_EQ(StrComp("abc", "abd", 3), 2);
  EXPECT_EQ(StrComp("abc", "abd", 2), -1);
  EXPECT_EQ(StrComp("-h", "-help", 6), 2);  // exact test with the terminator
  EXPECT_EQ(StrComp("-help", "-h", 2), -1); // prefix test
  // A null run counts as differing at index 0, so it never looks equal.
  EXPECT_EQ(StrComp(nullptr, "a", 1), 0);
  // Index 2 counts back from the end: c and b match, then x meets a.
  EXPECT_EQ(StrCompRev(L("xbc"), L("abc"), 3), 2);
  // The last difference is reported, still as an index from the front: bytes 0 and 3 differ here,
  // giving 3.
  EXPECT_EQ(StrCompLast("abcd", "xbcy", 4), 3);
  EXPECT_EQ(StrCompLast("abcd", "xbcd", 4), 0);
  EXPECT_EQ(StrCompLast("abcd", "abcd", 4), -1);
}

TEST(Str, CharacterAndTextSearches) {
  EXPECT_EQ(StrChr('l', "hello", 5), 2);
  EXPECT_EQ(StrChrLast('l', "hello", 5), 3);
  EXPECT_EQ(StrChrRev('l', L("hello"), 5), 1);
  EXPECT_EQ(StrChr('z', "hello", 5), -1);
  EXPECT_EQ(StrChr('a', nullptr, 5), -1);
  EXPECT_EQ(StrStr("ab", 2, "abab", 4), 0);
  EXPECT_EQ(StrStrLast("ab", 2, "abab", 4), 2);
  // The distance runs from the end of the text to the last byte of the match, so a match at the
  // very end gives 0.
  EXPECT_EQ(StrStrRev(L("ab"), 2, L("abab"), 4), 0);
  EXPECT_EQ(StrStr("aa", 2, "aaa", 3), 0);
  EXPECT_EQ(StrStrLast("aa", 2, "aaa", 3), 1);  // overlapping occurrences count
  EXPECT_EQ(StrStr("", 0, "abc", 3), 0);
  // An empty text is also found just past the last byte, hence 3 and not 2.
  EXPECT_EQ(StrStrLast("", 0, "abc", 3), 3);
  EXPECT_EQ(StrStr("abcd", 4, "abc", 3), -1);
  EXPECT_EQ(StrStr("x", 1, nullptr, 3), -1);
}

TEST(Str, FillCopyAndReverse) {
  uint8_t b[9] = {};
  StrFill(0x11223344, 4, b, 2);
  EXPECT_EQ(b[0], 0x44);
  EXPECT_EQ(b[7], 0x11);
  StrFill(0x1234, 7, b, 3);  // any other width means bytes
  EXPECT_EQ(b[2], 0x34);
  char s[] = "abcdef";
  // A plain ascending byte copy would reread bytes it had just written and give "ababab".
  StrCopy(s, s + 2, 4);  // overlapping, destination above
  EXPECT_STREQ(s, "ababcd");
  StrCopy(s + 2, s, 4);
  EXPECT_STREQ(s, "abcdcd");
  StrCopy(nullptr, s, 4);
  EXPECT_EQ(s[0], 0);
  char r[] = "abcde";
  StrRev(r, r, 5);
  EXPECT_STREQ(r, "edcba");
  char d[4] = {};
  StrRev("abc", d, 3);
  EXPECT_STREQ(d, "cba");
  EXPECT_EQ(StrLen("abc"), 3u);
  EXPECT_EQ(StrLen(nullptr), 0u);
}

TEST(Str, ReplaceGrowsShrinksAndRefusesToOverflow) {
  char b[16] = "hello world";
  EXPECT_EQ(StrReplace(b, 11, 16, 6, 5, "there!", 6), 12);
  EXPECT_EQ(std::string(b, 12), "hello there!");
  EXPECT_EQ(StrReplace(b, 12, 16, 0, 5, "hi", 2), 9);
  EXPECT_EQ(std::string(b, 9), "hi there!");
  // The new length would be 9 - 2 + 5 = 12, over the capacity of 10. A refusal must come before
  // any byte moves, so all 16 bytes are compared.
  char before[16];
  std::memcpy(before, b, 16);
  EXPECT_EQ(StrReplace(b, 9, 10, 0, 2, "hello", 5), -1);
  EXPECT_EQ(std::memcmp(before, b, 16), 0);
  EXPECT_EQ(StrReplace(b, 9, 16, 3, 5, "HERE!", 5), 9);  // same length: in place
  EXPECT_EQ(std::string(b, 9), "hi HERE!!");
}

TEST(Str, ReplaceTakesANewTextFromInsideTheMovingPart) {
  char b[32] = "abcXYZdef";
  // new text "def" lies in the tail, which moves up by 1
  EXPECT_EQ(StrReplace(b, 9, 32, 3, 2, b + 6, 3), 10);
  // The tail "Zdef" moves from index 5 to 6. Reading the new text from its old address after that
  // move would insert "Zde" instead of "def".
  EXPECT_EQ(std::string(b, 10), "abcdefZdef");
  char c[32] = "0123456789";
  // new text inside the replaced stretch itself
  EXPECT_EQ(StrReplace(c, 10, 32, 2, 3, c + 3, 5), 12);
  // The source "34567" covers indexes 3 to 7: the first two bytes are overwritten and the other
  // three move up by 2, so neither part can simply be read after the move.
  EXPECT_EQ(std::string(c, 12), "01345675678" "9");
}

TEST(Str, BracketGroups) {
  // The result is the group's length with both brackets, and the run must begin with the opening
  // character.
  EXPECT_EQ(StrPair('{', '}', "{a{b}c}d", 8), 7);
  EXPECT_EQ(StrPair('{', '}', "{a{b}", 5), -1);
  EXPECT_EQ(StrPair('{', '}', "x{}", 3), -1);
  EXPECT_EQ(StrPair('{', '}', "{}", 0), -1);
  EXPECT_EQ(StrPair('"', '"', "\"a\"", 3), -1);  // same characters never close
  EXPECT_EQ(StrPairRev('{', '}', L("x{a{b}c}"), 8), 7);
  int32_t len = 99;
  EXPECT_EQ(StrFindPair('{', '}', "x{a}y", 5, &len), 1);
  EXPECT_EQ(len, 3);
  len = 99;
  EXPECT_EQ(StrFindPair('{', '}', "{{a}", 4, &len), 1);  // an open group does not stop the search
  EXPECT_EQ(len, 3);
  len = 99;
  EXPECT_EQ(StrFindPair('{', '}', "abc", 3, &len), -1);
  EXPECT_EQ(len, 99);  // no opening character: left alone
  // An opening character without its partner sets the length to -1, which tells this failure from
  // a run with no opening character.
  EXPECT_EQ(StrFindPair('{', '}', "a{b", 3, &len), -1);
  EXPECT_EQ(len, -1);
  EXPECT_EQ(StrFindPairRev('{', '}', L("{a}x}"), 5, &len), 2);
  EXPECT_EQ(len, 3);
}

// The group searches against their plain definition: try every opening character in turn.
int32_t PlainFindPair(uint8_t o, uint8_t c, const uint8_t* run, uint32_t n, int32_t* len) {
  for (uint32_t i = 0; i < n; ++i) {
    if (run[i] != o) continue;
    // The length is stored for failed attempts too, so it ends as -1 if no group closes and stays
    // untouched if nothing opens.
    const int32_t r = StrPair(o, c, run + i, n - i);
    *len = r;
    if (r != -1) return static_cast<int32_t>(i);
  }
  return -1;
}

TEST(Str, GroupSearchesMatchTheirDefinitionOnRandomRuns) {
  uint32_t seed = 12345;
  const char alphabet[] = "{}{}x";
  for (int round = 0; round < 20000; ++round) {
    uint8_t run[24];
    const uint32_t n = (seed >> 3) % 24;
    for (uint32_t i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      run[i] = static_cast<uint8_t>(alphabet[(seed >> 16) % 5]);
    }
    // The start value 99 is no possible result, so comparing a with b also checks that both
    // searches left the length alone in the same cases.
    int32_t a = 99, b = 99;
    ASSERT_EQ(StrFindPair('{', '}', run, n, &a), PlainFindPair('{', '}', run, n, &b));
    ASSERT_EQ(a, b);
    uint8_t rev[24];
    // Reversing the run and swapping its brackets turns the backward search into a forward one:
    // "{x}x}" becomes "{x{x}", and both give index 2 and length 3.
    for (uint32_t i = 0; i < n; ++i) rev[i] = run[n - 1 - i] == '{' ? '}' : run[n - 1 - i] == '}' ? '{' : 'x';
    a = 99, b = 99;
    // With n = 0 there is no last byte to point at, so the call is skipped.
    const int32_t r = n ? StrFindPairRev('{', '}', run + n - 1, n, &a) : -1;
    const int32_t q = PlainFindPair('{', '}', rev, n, &b);
    ASSERT_EQ(r, q);
    if (n) {
      ASSERT_EQ(a, b);
    }
  }
}

TEST(Str, GroupSearchOverALongRunOfOpeningCharactersIsQuick) {
  // Only the last opening character closes. Scanning to the end from each one in turn would take
  // about 2^39 steps, so the search must not restart for every opening.
  std::string run(1 << 20, '{');
  run += "}";
  int32_t len = 0;
  EXPECT_EQ(StrFindPair('{', '}', run.data(), static_cast<uint32_t>(run.size()), &len), (1 << 20) - 1);
  EXPECT_EQ(len, 2);
}

// Input text in a line for people: one line whatever it holds, and cut at 40 bytes.
TEST(StrShow, EscapesAndCuts) {
  const auto show = [](const std::string& t) {
    return StrShow(reinterpret_cast<const uint8_t*>(t.data()), static_cast<uint32_t>(t.size()));
  };
  EXPECT_EQ(show(""), "\"\"");
  // The explicit count of 9 keeps the zero byte, which would otherwise end the text.
  EXPECT_EQ(show(std::string("a\r\n\t\"\\\0\x7F\xFF", 9)), "\"a\\r\\n\\t\\\"\\\\\\x00\\x7F\\xFF\"");
  const std::string forty(40, 'x');
  EXPECT_EQ(show(forty), "\"" + forty + "\"");
  EXPECT_EQ(show(forty + "yz"), "\"" + forty + "\"...");
}

}  // namespace
