// The %-directive formatter and scanner: directives and modifiers, the packed argument area
// and its segmented text references, the size bound, and the host-side area builder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/mem.h"
#include "text/fmtargs.h"
#include "text/num.h"
#include "text/real.h"

namespace {

class Format : public ::testing::Test {
 protected:
  void SetUp() override { MemInit(); }
  void TearDown() override {
    for (void* b : blocks_) MemFree(b);
  }
  // A zero-terminated copy of s in VP memory (below the first megabyte while the heap is low).
  char* VpText(const std::string& s) {
    char* p = static_cast<char*>(MemGet(1, static_cast<uint32_t>(s.size() + 1)));
    std::memcpy(p, s.c_str(), s.size() + 1);
    blocks_.push_back(p);
    return p;
  }
  // The bytes at VP address lin, inside a block held for the test.
  uint8_t* VpAt(uint32_t lin, uint32_t n) {
    for (;;) {
      void* b = MemGet(1, 0x10000);
      blocks_.push_back(b);
      const uint32_t a = PtrToLin(b);
      if (a <= lin && lin + n <= a + 0x10000) return VpMem + lin;
      if (a > lin) {
        ADD_FAILURE() << "VP address " << lin << " is in use";
        return static_cast<uint8_t*>(b);
      }
    }
  }
  static std::string RefString(const uint8_t* slot) {
    const uint32_t lin = StrSegLin(Ld32(slot));
    return std::string(reinterpret_cast<const char*>(VpMem + lin), Ld32(slot + 4));
  }
  std::vector<void*> blocks_;
};

// Appends little-endian slots to a raw area.
struct Area {
  std::vector<uint8_t> b;
  Area& U16(uint16_t v) { return Raw(&v, 2); }
  Area& U32(uint32_t v) { return Raw(&v, 4); }
  Area& F64(double v) { return Raw(&v, 8); }
  Area& Raw(const void* p, size_t n) {
    const uint8_t* s = static_cast<const uint8_t*>(p);
    b.insert(b.end(), s, s + n);
    return *this;
  }
};

std::string Fmt(const char* format, const Area& a, int32_t* result = nullptr) {
  std::vector<uint8_t> out(StrFormatBound(format, a.b.data()) + 8, 0xEE);
  const int32_t n = StrFormat(out.data(), format, a.b.data());
  if (result) *result = n;
  EXPECT_GE(n, 1);
  EXPECT_LE(static_cast<uint64_t>(n), StrFormatBound(format, a.b.data()));
  EXPECT_EQ(out[n - 1], 0) << "terminator";
  return std::string(reinterpret_cast<char*>(out.data()), n - 1);
}

TEST_F(Format, DirectivesTakeTheirSlotsInOrder) {
  char* word = VpText("word");
  char* name = VpText("ABCDxyz");
  const uint32_t wref = StrSegRef(PtrToLin(word)), nref = StrSegRef(PtrToLin(name));
  struct Case {
    const char* format;
    Area area;
    const char* text;
  };
  const Case cases[] = {
      {"Text (%nd1x%nd1x%nd1)", Area().U16(80).U32(1).U32(1).U16(25).U32(1).U32(1).U16(4).U32(1).U32(1),
       "Text (80x25x4)"},
      {"FL =%nh4  , IP =%nh4", Area().U32(0x1234ABCD).U32(8).U32(8).U32(1).U32(8).U32(8),
       "FL =1234ABCD  , IP =00000001"},
      {"OpCd=%nh1 %nh1\n", Area().U16(0x0A).U32(2).U32(2).U16(0x1FF).U32(2).U32(2), "OpCd=0A FF\n"},
      {"%nd2|%nd1", Area().U16(0x1FF).U32(1).U32(1).U16(0x1FF).U32(1).U32(1), "511|255"},
      {"QEL : Invalid argument : %s0", Area().U32(wref), "QEL : Invalid argument : word"},
      {"[%nd4] %s", Area().U32(12).U32(1).U32(1).U32(nref).U32(4), "[12] ABCD"},
      {"%s%,0", Area().U32(nref).U32(2), "AB0"},
      {"%s0", Area().U32(nref), "ABCDxyz"},
      {"<%c>", Area().U16('Z' | 0x4100), "<Z>"},
      {"%nd%,4", Area().U32(7).U32(1).U32(1), "74"},
      {"%n4d", Area().U32(5).U32(1).U32(1), "5d"},
      {"%n>d4|", Area().U32(42).U32(1).U32(5), "   42|"},
      {"%n>d4|", Area().U32(12345).U32(1).U32(0), "12345|"},
      {"%n>-@h1|", Area().U16(0xFF).U32(1).U32(6), "  -0x1|"},
      {"%n<+b1|", Area().U16(5).U32(4).U32(6), "+0101 |"},
      {"%n-x2", Area().U16(0x8000).U32(1).U32(1), "-8000"},
      {"100%% %q%", Area(), "100% q"},
      {"", Area(), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Fmt(c.format, c.area), c.text) << c.format;
}

TEST_F(Format, ResultCountsTheTerminator) {
  int32_t n = 0;
  EXPECT_EQ(Fmt("", Area(), &n), "");
  EXPECT_EQ(n, 1);
  EXPECT_EQ(Fmt("ab%", Area(), &n), "ab");
  EXPECT_EQ(n, 3);
}

TEST_F(Format, CountedTextCopiesZeroBytesAndNullNamesNothing) {
  char* t = VpText(std::string("a\0b", 3));
  const uint32_t ref = StrSegRef(PtrToLin(t));
  EXPECT_EQ(Fmt("[%s]", Area().U32(ref).U32(3)), std::string("[a\0b]", 5));
  EXPECT_EQ(Fmt("[%s|%s0]", Area().U32(0).U32(50).U32(0)), "[|]");
}

// Any paragraph and offset that sum to the same linear address name the same byte, up to the
// top of the segmented reach.
TEST_F(Format, SegmentedReferencesNameLinearAddresses) {
  char* t = VpText("low");
  const uint32_t l = PtrToLin(t);
  EXPECT_EQ(Fmt("%s0", Area().U32(((l >> 4) - 1) << 16 | ((l & 15) + 16))), "low");
  const uint32_t lin = 0x10FF00;
  std::memcpy(VpAt(lin, 5), "high\0", 5);
  EXPECT_EQ(Fmt("%s0", Area().U32(0xFFFF0000u | (lin - 0xFFFF0))), "high");
  EXPECT_EQ(Fmt("%s0", Area().U32(StrSegRef(lin))), "high");

  for (uint32_t a : {0x10u, 0x12345u, 0xFFFFFu, 0x100000u, 0x10FFEFu})
    EXPECT_EQ(StrSegLin(StrSegRef(a)), a) << std::hex << a;
}

TEST_F(Format, RealDirectiveHandsModifiersToRealOut) {
  struct Case {
    const char* format;
    uint32_t flags;
  };
  const Case cases[] = {
      {"%r", 0},
      {"%r.E>+!; ", kRealAuto | kRealExp | kRealRight | kRealSign | kRealZeros | kRealGroup | kRealBlankGroup},
      {"%rE<;", kRealExp | kRealGroup},
      {"%r>", kRealRight},
  };
  for (const auto& c : cases) {
    uint8_t want[512];
    const int32_t n = RealOut(-1234.5, want, 2, 12, c.flags);
    ASSERT_GE(n, 0);
    EXPECT_EQ(Fmt(c.format, Area().F64(-1234.5).U32(2).U32(12)),
              std::string(reinterpret_cast<char*>(want), n))
        << c.format;
  }
}

TEST_F(Format, BoundCoversEveryDirective) {
  char* t = VpText("some text");
  const uint32_t ref = StrSegRef(PtrToLin(t));
  Area a;
  a.U32(ref).U32(ref).U32(9).U16('c').U32(0xFFFFFFFF).U32(40).U32(3).U16(0x80).U32(1).U32(0);
  const char* f = "x%s0%s%c%nb4%n>-@d1y";
  EXPECT_GE(StrFormatBound(f, a.b.data()), Fmt(f, a).size() + 1);
}

TEST_F(Format, ArgsBuilderMatchesTheArea) {
  FmtArgs args;
  args.Char('!').Text0("zero").Text("counted!", 7).Num16(0xFFFE, 1, 1).Num32(0xDEADBEEF, 8, 8);
  EXPECT_EQ(FmtStr("%c %s0 %s %n-d2 %nh4", args), "! zero counted -2 DEADBEEF");
  EXPECT_GE(args.Bound(20), 27u);
}

// With no heap left below the segmented reach, a long text is cut to what remains of the
// scratch area behind the texts already placed there, which stay intact.
TEST_F(Format, ArgsBuilderCutsTextsBeyondReachWithoutHarm) {
  std::vector<void*> held;
  for (;;) {
    void* b = MemGet(0, 4096);
    ASSERT_NE(b, nullptr);
    held.push_back(b);
    if (PtrToLin(b) >= kSegReach) break;
  }
  {
    FmtArgs args;
    args.Text0("first");
    const std::string big(0x20000, 'x');
    args.Text(big.data(), static_cast<uint32_t>(big.size())).Text0("last");
    const std::string s = FmtStr("%s0|%s|%s0", args);
    EXPECT_EQ(s.substr(0, 6), "first|");
    EXPECT_LT(s.size(), big.size());
    EXPECT_GT(s.size(), 6u + 0xE000);
    EXPECT_EQ(s.back(), '|');  // the scratch is used up: the last text is the empty null text
  }
  for (void* b : held) MemFree(b);
}

class Scan : public Format {
 protected:
  std::vector<uint8_t> area_ = std::vector<uint8_t>(64, 0xEE);
};

TEST_F(Scan, FieldsAndTheIndexWhereMatchingStops) {
  struct Case {
    const char* text;
    const char* format;
    int32_t result;
    std::vector<uint32_t> words;  // 4-byte slots expected, in order
  };
  const Case cases[] = {
      {"x=12;", "x=%n;", -1, {12}},
      {"x=12;", "x=%n;%s!", 5, {12}},
      {"x=-0x10;rest", "x=%n;", -1, {0xFFFFFFF0u}},
      {"x=12", "x=%n", -1, {0}},  // an empty delimiter at the end matches at once
      {"1,2,3", "%n,%n,%n", -1, {1, 2, 0}},
      {"abc", "abd", 2, {}},
      {"ab", "abc", 2, {}},
      {"12", "%n;", 1, {}},
      {"12;", "%n%n;", 2, {}},
      {"5%", "5%%", -1, {}},
      {"5!", "5%%", 2, {}},
      {"q", "%q", 1, {}},
      {"q", "q%", 1, {}},  // the text is used up first
      {"", "", -1, {}},
      {"", "x", 0, {}},
      {"tail", "", -1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.format);
    std::vector<uint8_t> area(64, 0xEE);
    EXPECT_EQ(StrScan(VpText(c.text), c.format, area.data()), c.result);
    for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(Ld32(&area[4 * i]), c.words[i]) << i;
    EXPECT_EQ(area[4 * c.words.size()], 0xEE) << "slot written past the fields";
  }
}

TEST_F(Scan, TextsAndGroupsAreStoredAsReferences) {
  const char* text = VpText("name=joe;{a{b}c}rest");
  ASSERT_EQ(StrScan(text, "name=%s;%u{}rest", area_.data()), -1);
  EXPECT_EQ(RefString(&area_[0]), "joe");
  EXPECT_EQ(StrSegLin(Ld32(&area_[0])), PtrToLin(text) + 5);
  EXPECT_EQ(RefString(&area_[8]), "a{b}c");
  EXPECT_EQ(area_[16], 0xEE);
}

TEST_F(Scan, GroupFailures) {
  struct Case {
    const char* text;
    const char* format;
    int32_t result;
  };
  const Case cases[] = {
      {"{a{b}", "%u{}", 1},  // does not close
      {"x{a}", "%u{}", 1},   // does not start here
      {"{a}", "%u{", 1},     // fewer than two bracket characters
      {"{a}", "%u", 1},
      {"{}x", "%u{}x", -1},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> area(16, 0xEE);
    EXPECT_EQ(StrScan(VpText(c.text), c.format, area.data()), c.result) << c.text << " / " << c.format;
  }
}

TEST_F(Scan, CharSlotSuppliesTheExpectedCharacter) {
  St16(area_.data(), 'A');
  EXPECT_EQ(StrScan(VpText("AB"), "%cB", area_.data()), -1);
  EXPECT_EQ(StrScan(VpText("XB"), "%cB", area_.data()), 1);
  EXPECT_EQ(Ld16(area_.data()), 'A');
}

TEST_F(Scan, RealFieldsGoThroughRealIn) {
  ASSERT_EQ(StrScan(VpText("v=2.5;"), "v=%r;", area_.data()), -1);
  double got;
  std::memcpy(&got, area_.data(), 8);
  const double want = RealIn(reinterpret_cast<const uint8_t*>("2.5"), 3);
  EXPECT_EQ(std::memcmp(&got, &want, 8), 0);
}

// A text that no segmented reference can name is not captured: the scan stops at the
// directive instead of storing a reference to some other byte.
TEST_F(Scan, TextsBeyondTheReachStopAtTheirDirective) {
  const char* high = reinterpret_cast<const char*>(VpAt(0x200000, 9));
  std::memcpy(const_cast<char*>(high), "k=abc;7;", 9);
  EXPECT_EQ(StrScan(high, "k=%s;", area_.data()), 3);
  EXPECT_EQ(area_[0], 0xEE);
  EXPECT_EQ(StrScan(high, "k=abc;%n;", area_.data()), -1);  // numbers need no reference
  EXPECT_EQ(Ld32(area_.data()), 7u);
  const char host[] = "{x}";
  EXPECT_EQ(StrScan(host, "%u{}", area_.data()), 1);
}

}  // namespace
