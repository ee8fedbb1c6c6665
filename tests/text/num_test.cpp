// Integer text: digit characters, digit writers in both directions, NumOut's sign, prefix and
// alignment, and the lenient readers behind NumIn.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "text/num.h"

namespace {

const uint8_t* U(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

// A buffer with sentinels around a field, so that writes outside it show.
struct Field {
  static constexpr int kPad = 40;
  uint8_t buf[200];
  uint32_t width;
  explicit Field(uint32_t w) : width(w) { std::memset(buf, '#', sizeof buf); }
  uint8_t* Start() { return buf + kPad; }
  uint8_t* Last() { return buf + kPad + width - 1; }
  // The bytes written, asserted to lie from the field's start onward.
  std::string Written() const {
    int first = -1, last = -1;
    for (int i = 0; i < static_cast<int>(sizeof buf); ++i)
      if (buf[i] != '#') {
        if (first < 0) first = i;
        last = i;
      }
    if (first < 0) return "";
    EXPECT_GE(first, kPad) << "written before the field";
    return std::string(reinterpret_cast<const char*>(buf + first), last - first + 1);
  }
};

TEST(NumDigits, CharactersAndValuesAreUncheckedArithmetic) {
  for (uint32_t d = 0; d < 16; ++d) EXPECT_EQ(NumDigit(d), "0123456789ABCDEF"[d]);
  struct { uint8_t c, v; } cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'a', 10}, {'F', 15},
                                       {'f', 15}, {'G', 16}, {' ', 0xF0}, {'z', 35}};
  for (auto& c : cases) EXPECT_EQ(NumDigitVal(c.c), c.v) << c.c;
}

TEST(NumDigits, MaximumCountsByBaseAndWidth) {
  const uint32_t want[3][3] = {{8, 16, 32}, {3, 5, 10}, {2, 4, 8}};
  const uint32_t bases[3] = {2, 10, 16}, widths[3] = {1, 2, 4};
  for (int b = 0; b < 3; ++b)
    for (int w = 0; w < 3; ++w) EXPECT_EQ(NumMaxDigits(bases[b], widths[w]), want[b][w]);
  EXPECT_EQ(NumMaxDigits(8, 1), 0u);
  EXPECT_EQ(NumMaxDigits(16, 3), 0u);
}

struct DigitCase {
  uint32_t base, value, width, minDigits;
  const char* left;   // left-to-right form
  const char* right;  // right-to-left form
};

TEST(NumDigits, WritersInBothDirections) {
  const DigitCase cases[] = {
      {10, 0, 1, 0, "", "0"},
      {10, 7, 1, 5, "00007", "00007"},
      {10, 7, 4, 0, "7", "7"},
      {10, 4294967295u, 4, 1, "4294967295", "4294967295"},
      {10, 65536 + 12, 2, 3, "012", "012"},
      {16, 0x1234, 1, 0, "34", "34"},
      {16, 0xAB, 1, 2, "AB", "AB"},
      {16, 0x0F, 4, 8, "0000000F", "0000000F"},
      {16, 0, 2, 0, "", "0"},
      {2, 5, 1, 0, "101", "101"},
      {2, 5, 2, 16, "0000000000000101", "0000000000000101"},
      {2, 0x80000000u, 4, 0, "10000000000000000000000000000000",
       "10000000000000000000000000000000"},
      {2, 1, 1, 10, "0000000001", "0000000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.base << " " << c.value << " w" << c.width << " m" << c.minDigits);
    auto out = c.base == 2 ? NumBinOut : c.base == 10 ? NumDecOut : NumHexOut;
    Field l(40), r(static_cast<uint32_t>(std::strlen(c.right)));
    EXPECT_EQ(out(c.value, c.width, l.Start(), c.minDigits, 0), static_cast<int32_t>(std::strlen(c.left)));
    EXPECT_EQ(l.Written(), c.left);
    EXPECT_EQ(out(c.value, c.width, r.Last(), c.minDigits, kNumRight), static_cast<int32_t>(r.width));
    EXPECT_EQ(r.Written(), c.right);
  }
}

TEST(NumDigits, InvalidWidthWritesNothing) {
  Field f(10);
  EXPECT_EQ(NumDecOut(5, 3, f.Start(), 1, 0), -1);
  EXPECT_EQ(NumHexOut(5, 0, f.Last(), 1, kNumRight), -1);
  EXPECT_EQ(f.Written(), "");
}

struct OutCase {
  uint32_t base, value, width, minDigits, field, flags;
  const char* text;
};

TEST(NumOut, SignPrefixAlignmentAndPadding) {
  const uint32_t S = kNumSigned, P = kNumSign, X = kNumPrefix, R = kNumRight;
  const OutCase cases[] = {
      {16, 0xFF, 1, 1, 0, S, "-1"},
      {16, 0xFF, 1, 1, 0, S | X, "-0x1"},
      {16, 0xFF, 1, 1, 0, 0, "FF"},
      {10, 0x80, 1, 1, 0, S, "-128"},
      {10, 0x80000000u, 4, 1, 0, S, "-2147483648"},
      {10, 0x7F, 1, 1, 0, S, "127"},
      {10, 0x1FF, 1, 1, 0, S, "-1"},  // only the low byte counts
      {10, 0, 4, 1, 0, P, "+0"},
      {10, 5, 4, 1, 0, P | S, "+5"},
      {2, 5, 1, 1, 0, X, "0b101"},
      {10, 5, 1, 1, 0, X, "0d5"},
      {10, 42, 4, 1, 6, 0, "42    "},
      {10, 42, 4, 1, 6, R, "    42"},
      {16, 0xFF, 1, 1, 6, R | S | X, "  -0x1"},
      {16, 0xFF, 1, 1, 6, S | X, "-0x1  "},
      {10, 0, 4, 0, 3, 0, "   "},     // empty digit field left-aligned
      {10, 0, 4, 0, 3, R, "  0"},
      {10, 7, 1, 5, 0, 0, "00007"},
      {10, 7, 1, 5, 7, R, "  00007"},
      {10, 12345, 4, 1, 2, 0, "12345"},  // narrow field: text in full
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const uint32_t len = static_cast<uint32_t>(std::strlen(c.text));
    Field f(c.field ? c.field : 1);
    uint8_t* at = (c.flags & kNumRight) ? f.Last() : f.Start();
    EXPECT_EQ(NumOut(c.base, c.value, c.width, at, c.minDigits, c.field, c.flags),
              static_cast<int32_t>(len));
    EXPECT_EQ(f.Written(), c.text);
  }
}

// Right-aligned with a field narrower than the text: the text is laid from the field's start
// and runs past its end, never before it.
TEST(NumOut, RightAlignedNarrowFieldStaysInsideAndWidens) {
  Field f(2);
  EXPECT_EQ(NumOut(10, 0x80, 1, f.Last(), 1, 2, kNumRight | kNumSigned), 4);
  EXPECT_EQ(f.Written(), "-128");
  EXPECT_EQ(f.buf[Field::kPad - 1], '#');

  Field z(1);  // a field of width 0 starts one place after the position given
  EXPECT_EQ(NumOut(10, 9, 4, z.Start() - 1, 1, 0, kNumRight), 1);
  EXPECT_EQ(z.Written(), "9");
  EXPECT_EQ(z.Start()[0], '9');
}

TEST(NumOut, InvalidBaseOrWidthWritesNothing) {
  for (uint32_t flags : {0u, kNumRight | kNumSign}) {
    Field f(8);
    uint8_t* at = (flags & kNumRight) ? f.Last() : f.Start();
    EXPECT_EQ(NumOut(8, 5, 1, at, 1, 8, flags), -1);
    EXPECT_EQ(NumOut(10, 5, 3, at, 1, 8, flags), -1);
    EXPECT_EQ(f.Written(), "");
  }
}

struct InCase {
  const char* text;
  uint32_t base, value;
};

TEST(NumIn, SignsPrefixesAndUncheckedDigits) {
  const InCase cases[] = {
      {"0x1F", 10, 31},
      {"-0b101", 10, 0xFFFFFFFBu},
      {"0d12", 16, 12},
      {"0b1", 16, 1},
      {"0B1", 16, 0xB1},  // prefixes are lower case only
      {"0h10", 2, 16},
      {"12a", 10, 169},
      {"  42", 10, 42},
      {"+7", 10, 7},
      {"-", 10, 0},
      {"", 10, 0},
      {"0", 10, 0},
      {"0x", 10, 0},
      {"12", 8, 0},       // no default base to read it in
      {"0x10", 8, 16},    // but a prefix needs none
      {"4294967296", 10, 0},
      {"FFFFFFFF", 16, 0xFFFFFFFFu},
      {"1G", 16, 16},     // digit values are ORed in, so G (16) spills into the next digit
      {"1x1", 2, 5},      // every character but 1 counts as 0
      {"- 5", 10, static_cast<uint32_t>(-(int32_t{' ' - '0'} * 10 + 5))},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NumIn(U(c.text), static_cast<uint32_t>(std::strlen(c.text)), c.base), c.value) << c.text;
  EXPECT_EQ(NumIn(U("  "), 2, 10), 0u);
  EXPECT_EQ(NumIn(U("123"), 2, 10), 12u);  // exactly the given length
  EXPECT_EQ(NumIn(nullptr, 5, 10), 0u);
}

// Whether NumIn's reading wrapped: the digits after sign and prefix, read without the wrap,
// leave 0 .. 2^32 - 1 (a non-digit character may also take the value below 0).
TEST(NumIn, FitsTellsWhereTheReadingWraps) {
  const struct {
    const char* text;
    uint32_t base;
    bool fits;
  } cases[] = {
      {"4294967295", 10, true},   {"4294967296", 10, false}, {"-4294967295", 10, true},
      {"-4294967296", 10, false}, {"0xFFFFFFFF", 10, true},  {"0x100000000", 10, false},
      {"FFFFFFFF", 16, true},     {"1FFFFFFFF", 16, false},  {"0d4294967296", 16, false},
      {"99999999999999999999999", 10, false},
      {"00000000000000000000001", 10, true},  // length alone is no overflow
      {"12a", 10, true},                      // 169, as NumIn reads it
      {"/", 10, false},                       // 0 - 1
      {"1G", 16, true},                       {"", 10, true},
      {"12", 8, true},                        // read as 0 in a base NumIn does not know
  };
  for (const auto& c : cases)
    EXPECT_EQ(NumInFits(U(c.text), static_cast<uint32_t>(std::strlen(c.text)), c.base), c.fits) << c.text;
  const std::string ones32(32, '1'), ones33(33, '1');
  EXPECT_TRUE(NumInFits(U(ones32.c_str()), 32, 2));
  EXPECT_FALSE(NumInFits(U(ones33.c_str()), 33, 2));
  EXPECT_FALSE(NumInFits(U(("0b" + ones33).c_str()), 35, 10));
  EXPECT_TRUE(NumInFits(U("4294967296"), 9, 10));  // exactly the given length
}

// Whatever NumOut writes, NumIn reads back as the same W-byte value in the same base.
TEST(NumIn, ReadsBackEveryNumOutForm) {
  std::mt19937 rng(7);
  for (uint32_t base : {2u, 10u, 16u})
    for (uint32_t width : {1u, 2u, 4u})
      for (uint32_t flags = 0; flags < 16; ++flags)
        for (int k = 0; k < 200; ++k) {
          const uint32_t v = k < 4 ? (k == 0 ? 0u : k == 1 ? ~0u : k == 2 ? 1u << (8 * width - 1) : 1u) : rng();
          uint8_t buf[64];
          const int32_t n = NumOut(base, v, width, buf, rng() % 3, 0, flags & ~kNumRight);
          ASSERT_GE(n, 0);  // 0 with no digits at all: the value 0 with no minimum
          const uint32_t mask = width == 4 ? ~0u : (1u << (8 * width)) - 1;
          ASSERT_EQ(NumIn(buf, static_cast<uint32_t>(n), base) & mask, v & mask)
              << std::string(reinterpret_cast<char*>(buf), n);
        }
}

}  // namespace
