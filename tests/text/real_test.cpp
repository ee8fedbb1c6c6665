// Tests of the real-number writer and reader and of the mathematics layer.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "text/real.h"
#include "text/realmath.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDenormMin = std::numeric_limits<double>::denorm_min();

// The point and separator are program-wide; every test starts from the start-up values.
class RealText : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    RealPoint = '.';
    RealSeparator = ',';
  }
};

// Writes into a buffer sized by the length RealOut reports, with guard bytes behind it, and
// checks that the report, the text and the bound agree and that nothing lands past the text.
std::string Out(double x, uint32_t n, uint32_t w, uint32_t flags) {
  const int32_t len = RealOut(x, nullptr, n, w, flags);
  EXPECT_GE(len, 1);
  EXPECT_LE(static_cast<uint32_t>(len), RealOutBound(n, w));
  constexpr size_t kGuard = 16;
  std::vector<uint8_t> buf(static_cast<size_t>(len) + kGuard, 0xA5);
  EXPECT_EQ(RealOut(x, buf.data(), n, w, flags), len);
  for (size_t i = 0; i < kGuard; ++i) EXPECT_EQ(buf[static_cast<size_t>(len) + i], 0xA5);
  return std::string(buf.begin(), buf.begin() + len);
}

double In(const std::string& s) {
  return RealIn(reinterpret_cast<const uint8_t*>(s.data()), static_cast<uint32_t>(s.size()));
}

struct OutCase {
  double x;
  uint32_t n, w, flags;
  const char* text;
};

const OutCase kOutCases[] = {
    // The documented examples.
    {0.5, 3, 0, 0, "0.5"},
    {0.5, 3, 0, kRealZeros, "0.500"},
    {1234567.0, 2, 0, kRealGroup, "1,234,567"},
    {1234567.0, 2, 0, kRealGroup | kRealBlankGroup, "1 234 567"},
    {-2.5, 1, 0, 0, "-2.5"},
    {2.5, 1, 0, kRealSign, "+2.5"},
    {100.0, 2, 0, kRealZeros, "100"},
    {12.25, 5, 5, kRealAuto | kRealExp, "12.25"},
    {123456.0, 5, 5, kRealAuto | kRealExp, "1.23456E+5"},
    {3.5, 1, 6, kRealRight, "   3.5"},
    {12345.0, 2, 0, kRealExp, "1.23E+4"},
    {1.0, 2, 0, kRealExp, "1"},
    // Digits come from the shortest exact text, not from a power-of-ten split.
    {4.0, 16, 0, 0, "4"},
    {1234567.0, 2, 0, kRealZeros, "1234567"},
    {0.1, 20, 0, 0, "0.1"},
    {0.3, 20, 0, 0, "0.3"},
    {0.1 + 0.2, 20, 0, 0, "0.3"},  // 17 shortest digits, cut to 16, zeros dropped
    {1.0 / 3, 20, 0, 0, "0.3333333333333333"},
    {2.0 / 3, 20, 0, 0, "0.6666666666666666"},  // cut, never rounded up
    {123.456, 2, 0, 0, "123.45"},
    {9.99, 1, 0, 0, "9.9"},
    {1.0000000000000002, 20, 0, 0, "1"},
    // Fixed form below 1: leading zeros count against n.
    {0.001, 2, 0, 0, "0.00"},
    {0.001, 5, 0, 0, "0.001"},
    {0.001, 5, 0, kRealZeros, "0.00100"},
    {0.25, 0, 0, 0, "0."},
    // Fixed form with a fraction; n = 0 still writes the point.
    {12.5, 0, 0, 0, "12."},
    {12.5, 3, 0, kRealZeros, "12.500"},
    {1234.5, 1, 0, kRealGroup, "1,234.5"},
    {123.5, 1, 0, kRealGroup, "123.5"},
    // Whole numbers: no point, zeros to the units, grouping from the left.
    {1e20, 2, 0, kRealZeros, "100000000000000000000"},
    {1e6, 0, 0, kRealGroup, "1,000,000"},
    {12345.0, 0, 0, kRealGroup, "12,345"},
    {123.0, 0, 0, kRealGroup, "123"},
    {0.0, 3, 0, kRealZeros, "0"},
    {0.0, 3, 0, kRealSign, "+0"},
    {-0.0, 3, 0, 0, "-0"},
    // Exponent form.
    {12345.0, 2, 0, kRealExp | kRealZeros, "1.23E+4"},
    {1.0, 3, 0, kRealExp | kRealZeros, "1.000"},
    {0.0, 2, 0, kRealExp | kRealZeros, "0.00"},
    {0.0, 2, 0, kRealExp, "0"},
    {0.02, 3, 0, kRealExp, "2E-2"},
    {-0.0125, 1, 0, kRealExp, "-1.2E-2"},
    {5.0, 0, 0, kRealExp | kRealZeros, "5"},
    {1e100, 4, 0, kRealExp | kRealSign, "+1E+100"},
    {1.7976931348623157e308, 20, 0, kRealExp, "1.797693134862315E+308"},
    {kDenormMin, 3, 0, kRealExp, "5E-324"},
    {kDenormMin, 3, 0, kRealExp | kRealZeros, "5.000E-324"},
    {2.2250738585072014e-308, 3, 0, kRealExp, "2.225E-308"},
    // Automatic choice: the fixed form is measured as written, separators included.
    {123456.0, 2, 7, kRealAuto | kRealExp | kRealGroup, "123,456"},
    {1234567.0, 2, 8, kRealAuto | kRealExp | kRealGroup, "1.23E+6 "},
    {0.001, 3, 5, kRealAuto | kRealExp, "0.001"},
    {0.0001, 3, 5, kRealAuto | kRealExp, "0.000"},
    {0.0001, 3, 4, kRealAuto | kRealExp, "1E-4"},
    {0.5, 3, 4, kRealAuto | kRealExp | kRealZeros, "5.000E-1"},
    {0.5, 3, 5, kRealAuto | kRealExp | kRealZeros, "0.500"},
    {12.25, 5, 10, kRealAuto | kRealExp | kRealNoPad, "12.25"},
    {123456.0, 5, 5, kRealAuto | kRealExp | kRealNoPad | kRealRight, "1.23456E+5"},
    // Flag 1 alone is the fixed form; flag 16 without the automatic choice changes nothing.
    {123456.0, 5, 3, kRealAuto, "123456"},
    {2.5, 1, 5, kRealNoPad, "2.5  "},
    // Field and alignment.
    {3.5, 1, 6, 0, "3.5   "},
    {-3.5, 1, 6, kRealRight, "  -3.5"},
    {123456.0, 0, 3, kRealRight, "123456"},
    {1.5, 1, 1, kRealRight, "1.5"},
    // Values without digits.
    {kInf, 2, 0, 0, "INF"},
    {-kInf, 2, 0, kRealExp, "-INF"},
    {kInf, 2, 0, kRealSign | kRealGroup | kRealZeros, "+INF"},
    {kNaN, 2, 0, kRealSign, "NAN"},
    {-kNaN, 2, 6, kRealRight, "   NAN"},
    {kInf, 2, 2, kRealAuto | kRealExp, "INF"},
    {kInf, 2, 8, kRealAuto | kRealExp | kRealNoPad, "INF"},
};

TEST_F(RealText, OutTable) {
  for (const OutCase& c : kOutCases)
    EXPECT_EQ(Out(c.x, c.n, c.w, c.flags), c.text)
        << c.x << " n=" << c.n << " w=" << c.w << " flags=" << c.flags;
}

TEST_F(RealText, OutUsesCurrentPointAndSeparator) {
  RealSeparator = '\'';
  EXPECT_EQ(Out(1234567.0, 2, 0, kRealGroup), "1'234'567");
  EXPECT_EQ(Out(1234567.0, 2, 0, kRealGroup | kRealBlankGroup), "1 234 567");
  RealPoint = ',';
  RealSeparator = '.';
  EXPECT_EQ(Out(1234.5, 2, 0, kRealGroup | kRealZeros), "1.234,50");
  EXPECT_EQ(Out(0.25, 2, 0, 0), "0,25");
  EXPECT_EQ(Out(12345.0, 2, 0, kRealExp), "1,23E+4");
}

TEST_F(RealText, OutWholeNumbersAreExact) {
  // Every integer up to 2^53 (all held exactly, at most 16 digits) comes out as
  // itself, in plain and grouped form.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 2000; ++i) {
    const int64_t v = static_cast<int64_t>(rng() % 9007199254740993ull) * ((i & 1) ? -1 : 1);
    std::string plain = std::to_string(v);
    EXPECT_EQ(Out(static_cast<double>(v), 2, 0, kRealZeros), plain);
  }
  EXPECT_EQ(Out(1e15, 0, 0, kRealGroup), "1,000,000,000,000,000");
  EXPECT_EQ(Out(9007199254740993.0, 0, 0, 0), "9007199254740992");
}

TEST_F(RealText, OutHugeCountsAreSizedNotOverrun) {
  // The length comes without writing, so a caller can reserve it first; huge fraction counts
  // without kept zeros write only the digits there are.
  EXPECT_EQ(RealOut(0.5, nullptr, 0xFFFFFFFFu, 0, 0), 3);
  EXPECT_EQ(Out(1e-300, 0xFFFFFFFFu, 0, 0).size(), 2u + 299 + 1);
  EXPECT_EQ(RealOut(1.5, nullptr, 0, 0xFFFFFFFFu, kRealRight), int32_t{0x7FFFFFFF});
  const int32_t big = RealOut(1.5, nullptr, 0xFFFFFFFFu, 0xFFFFFFFFu, kRealZeros | kRealExp);
  EXPECT_GT(big, 0);
  EXPECT_LE(static_cast<uint32_t>(big), RealOutBound(0xFFFFFFFFu, 0xFFFFFFFFu));

  // A kept-zero fraction and a wide field are written in full and end where reported.
  const std::string s = Out(-1.25, 100000, 0, kRealZeros);
  EXPECT_EQ(s.size(), 100003u);
  EXPECT_EQ(s.substr(0, 5), "-1.25");
  EXPECT_EQ(s.find_first_not_of('0', 5), std::string::npos);
  const std::string r = Out(7.0, 0, 50000, kRealRight);
  EXPECT_EQ(r.size(), 50000u);
  EXPECT_EQ(r.back(), '7');
  EXPECT_EQ(r.find_first_not_of(' '), 49999u);
}

TEST_F(RealText, OutNeverPassesItsBound) {
  std::mt19937_64 rng(11);
  const double fixedValues[] = {1.7976931348623157e308, -1.7976931348623157e308, kDenormMin,
                                -kDenormMin, 123456789012345.6, -0.0, kInf, kNaN};
  for (int i = 0; i < 20000; ++i) {
    double x;
    if (i < 8) {
      x = fixedValues[i];
    } else {
      const uint64_t bits = rng();
      std::memcpy(&x, &bits, 8);
    }
    const uint32_t n = static_cast<uint32_t>(rng() % 40), w = static_cast<uint32_t>(rng() % 40);
    const uint32_t flags = static_cast<uint32_t>(rng() & 0xFF);
    const int32_t len = RealOut(x, nullptr, n, w, flags);
    ASSERT_LE(static_cast<uint32_t>(len), RealOutBound(n, w)) << x;
    std::vector<uint8_t> buf(RealOutBound(n, w) + 8, 0xA5);
    ASSERT_EQ(RealOut(x, buf.data(), n, w, flags), len);
    for (size_t j = static_cast<size_t>(len); j < buf.size(); ++j) ASSERT_EQ(buf[j], 0xA5);
  }
}

// The mantissa without the zeros at its end (and without a point left bare), then the exponent.
std::string DropZeros(const std::string& s) {
  const size_t e = std::min(s.find('E'), s.size());
  size_t end = e;
  if (s.find('.') < e) {
    while (s[end - 1] == '0') --end;
    if (s[end - 1] == '.') --end;
  }
  return s.substr(0, end) + s.substr(e);
}

TEST_F(RealText, OutReadsBackAsWritten) {
  // A text read back and written again means the same number: 15 digits always survive a
  // double (subnormals hold fewer). The texts may differ in zeros that the cut to n exposed.
  std::mt19937_64 rng(5);
  for (int i = 0; i < 5000; ++i) {
    double x;
    const uint64_t bits = rng();
    std::memcpy(&x, &bits, 8);
    if (!std::isfinite(x) || std::fabs(x) < std::numeric_limits<double>::min()) continue;
    const std::string e = Out(x, 14, 0, kRealExp);
    const double y = In(e);
    EXPECT_EQ(In(Out(y, 14, 0, kRealExp)), y) << e;
    EXPECT_EQ(DropZeros(Out(y, 14, 0, kRealExp)), DropZeros(e));
  }
  EXPECT_EQ(In(Out(-0.0, 2, 0, 0)), 0.0);
  EXPECT_TRUE(std::signbit(In(Out(-0.0, 2, 0, 0))));
  EXPECT_EQ(In(Out(kDenormMin, 20, 0, kRealExp)), kDenormMin);
}

struct InCase {
  const char* text;
  double value;
};

const InCase kInCases[] = {
    // The documented examples.
    {"1,234.5E-2", 12.345},
    {" -0.25", -0.25},
    {"12x", 10 * 12 + 72},
    // Plain numbers read as the nearest double.
    {"0.3", 0.3},
    {"0.1", 0.1},
    {"123.456", 123.456},
    {"1E23", 1e23},
    {"8.98846567431158E307", 8.98846567431158e307},
    {"   +1 000 000.5", 1000000.5},
    {"1,234,567", 1234567.0},
    {"- 7", -7.0},
    {".5", 0.5},
    {"5.", 5.0},
    {"1E", 1.0},
    {"2.5E+", 2.5},
    {"25E-1", 2.5},
    {"0.000000000000000000000000000001E30", 1.0},
    {"9007199254740993", 9007199254740992.0},     // halfway, to even
    {"9007199254740993.0000000000001", 9007199254740994.0},
    {"4.9406564584124654E-324", kDenormMin},
    {"2.4703282292062328E-324", kDenormMin},      // just above half the smallest: rounds up
    {"2.4703282292062327E-324", 0.0},
    {"2.2250738585072011E-308", 2.2250738585072011e-308},
    {"1E400", kInf},
    {"-1E400", -kInf},
    {"1E-400", 0.0},
    {"1E99999999999999999999999", kInf},
    {"1E-99999999999999999999999", 0.0},
    {"0E99999999999", 0.0},
    {"000000000000000000000000000012.5", 12.5},
    // Not plain numbers: every odd character is a digit of value (code - 48).
    {"1e5", (10 * 1 + 53) * 10 + 5},
    {"+-5", 10 * -3 + 5},
    {"1.2.5", 125 * std::pow(10.0, -2.0)},
    {"\t5", 10 * (9 - 48) + 5},
    {"1E5 ", std::pow(10.0, 34.0)},  // the exponent reader takes the blank as 32 - 48
    {"1E+x", std::pow(10.0, 72.0)},
    {"", 0.0},
    {"   ", 0.0},
    {"E5", 0.0},
};

TEST_F(RealText, InTable) {
  for (const InCase& c : kInCases) {
    const double v = In(c.text);
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
  }
}

TEST_F(RealText, InLenientArithmeticIsKept) {
  // The lenient reading is built in doubles, exactly as before: not the nearest double.
  EXPECT_EQ(In("0.3x"), (3.0 * 10 + 72) * std::pow(10.0, -2));
  EXPECT_EQ(In("-1,234.5x"), -((12345.0 * 10 + 72) * std::pow(10.0, -2)));
  EXPECT_TRUE(std::isnan(In("E999")));  // 0 * 10^999
  EXPECT_TRUE(std::signbit(In("-")));
  EXPECT_TRUE(std::signbit(In("-0")));
  // The exponent digits wrap in 32 bits: 4294967295 * 10 + 72 is 62.
  EXPECT_EQ(In("1E4294967295x"), std::pow(10.0, 62.0));
}

TEST_F(RealText, InFollowsPointAndSeparator) {
  RealPoint = ',';
  RealSeparator = '.';
  EXPECT_EQ(In("1.234,5E-2"), 12.345);
  EXPECT_EQ(In("0,3"), 0.3);
  // The old point is now a separator, and the old separator the point.
  EXPECT_EQ(In("1,5"), 1.5);
  RealSeparator = '\'';
  EXPECT_EQ(In("1.5"), (10 * 1 + (46 - 48)) * 10 + 5);
}

TEST_F(RealText, InLongTexts) {
  // Far more digits than a double can tell apart, with one far past the kept ones deciding
  // the rounding of an exact halfway value.
  std::string half = "9007199254740993" + std::string(5000, '0');
  std::string above = half + "1";
  std::string frac = "9007199254740993." + std::string(5000, '0');
  EXPECT_EQ(In(half + "E-5000"), 9007199254740992.0);
  EXPECT_EQ(In(above + "E-5001"), 9007199254740994.0);
  EXPECT_EQ(In(frac + "1"), 9007199254740994.0);
  EXPECT_EQ(In("0." + std::string(100000, '0') + "1E100001"), 1.0);
  EXPECT_EQ(In(std::string(20000, '9')), kInf);
  EXPECT_EQ(In("17976931348623157" + std::string(292, '0')), 1.7976931348623157e308);
  EXPECT_EQ(In("17976931348623159" + std::string(292, '0')), kInf);
  const uint8_t none = 0;
  EXPECT_EQ(RealIn(&none, 0), 0.0);
  EXPECT_EQ(RealIn(nullptr, 0), 0.0);
}

TEST(RealMath, DecimalSplit) {
  struct {
    double v, m;
    int32_t e;
  } cases[] = {{5.0, 5.0, 0}, {0.02, 2.0, -2}, {-5.0, -50.0, -1}, {0.0, 0.0, 0},
               {1e300, 1.0, 300}, {123.0, 1.23, 2}};
  for (const auto& c : cases) {
    int32_t e = 99;
    const double m = RealSplit10(c.v, &e);
    EXPECT_EQ(e, c.e) << c.v;
    EXPECT_NEAR(m, c.m, 1e-10 * std::fabs(c.m)) << c.v;
  }
  // The split is not exact; that is why the writer takes its digits elsewhere.
  int32_t e = 0;
  const double m = RealSplit10(100.0, &e);
  EXPECT_EQ(e, 1);
  EXPECT_LT(m, 10.0);
  EXPECT_GT(m, 9.99);
  EXPECT_TRUE(std::isinf(RealSplit10(kInf, &e)));
  EXPECT_EQ(e, 0);
  EXPECT_TRUE(std::isnan(RealSplit10(kNaN, &e)));
}

TEST(RealMath, BinarySplitAndScale) {
  int32_t e = 99;
  EXPECT_EQ(RealSplit2(8.0, &e), 0.5);
  EXPECT_EQ(e, 4);
  EXPECT_EQ(RealSplit2(0.0, &e), 0.0);
  EXPECT_EQ(e, 0);
  EXPECT_TRUE(std::isinf(RealSplit2(-kInf, &e)));
  EXPECT_EQ(e, 0);
  EXPECT_EQ(RealScale(1.5, 3), 12.0);
  EXPECT_EQ(RealScale(1.5, -1), 0.75);
}

TEST(RealMath, Remainder) {
  struct {
    double a, b, r;
  } cases[] = {{7.0, 0.0, 0.0},   {-7.0, 2.0, -1.0}, {7.0, -2.0, 1.0},  {7.5, 2.0, 1.5},
               {5.0, kInf, 5.0},  {kInf, kInf, kInf}, {0.0, 3.0, 0.0},  {kInf, 3.0, 0.0},
               {kNaN, 3.0, 0.0},  {1e300, 3.0, std::fmod(1e300, 3.0)}, {0.3, 0.1, std::fmod(0.3, 0.1)}};
  for (const auto& c : cases) EXPECT_EQ(RealRem(c.a, c.b), c.r) << c.a << " % " << c.b;
  EXPECT_TRUE(std::isnan(RealRem(kNaN, kNaN)));   // b not a number: a
  // Exact, unlike a - b * trunc(a / b) in doubles, which gives 0 here.
  EXPECT_EQ(RealRem(1e17, 3.0), 1.0);
}

TEST(RealMath, Rounding) {
  struct {
    double v;
    uint32_t method;
    double r;
  } cases[] = {{2.5, 0, 3.0},  {-2.5, 0, -2.0}, {2.1, 1, 3.0},   {-2.1, 1, -2.0},
               {2.9, 2, 2.0},  {-2.1, 2, -3.0}, {-2.7, 3, -2.0}, {2.7, 3, 2.0},
               {2.7, 4, 2.7},  {2.7, 9, 2.7},   {-2.7, 0xFFFFFFFFu, -2.7}};
  for (const auto& c : cases) EXPECT_EQ(RealRound(c.v, c.method), c.r) << c.v << " " << c.method;
  double whole = 0;
  EXPECT_EQ(RealParts(-3.75, &whole), -0.75);
  EXPECT_EQ(whole, -3.0);
}

TEST(RealMath, LibraryCalls) {
  EXPECT_EQ(RealSqrt(16.0), 4.0);
  EXPECT_EQ(RealAbs(-0.5), 0.5);
  EXPECT_EQ(RealPow(2.0, 10.0), 1024.0);
  EXPECT_NEAR(RealRoot(27.0, 3.0), 3.0, 1e-15);
  EXPECT_NEAR(RealLog(8.0, 2.0), 3.0, 1e-15);
  EXPECT_EQ(RealExp10(3.0), 1000.0);
  EXPECT_NEAR(RealExpE(1.0), 2.718281828459045, 1e-15);
  EXPECT_EQ(RealLog10(1000.0), 3.0);
  EXPECT_EQ(RealLn(1.0), 0.0);
  EXPECT_NEAR(RealSin(kRealPi / 2), 1.0, 1e-15);
  EXPECT_NEAR(RealCos(kRealPi), -1.0, 1e-15);
  EXPECT_NEAR(RealTan(kRealPi / 4), 1.0, 1e-15);
  EXPECT_NEAR(RealAsin(1.0), kRealPi / 2, 1e-15);
  EXPECT_NEAR(RealAcos(-1.0), kRealPi, 1e-15);
  EXPECT_NEAR(RealAtan(1.0), kRealPi / 4, 1e-15);
  uint64_t bits;
  std::memcpy(&bits, &kRealPi, 8);
  EXPECT_EQ(bits, 0x400921FB54442D18ull);
  EXPECT_TRUE(std::isnan(RealSqrt(-1.0)));
}

}  // namespace
