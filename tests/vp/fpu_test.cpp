// Every floating-point operation with its immediate and popped forms, run by the threaded loop,
// by single steps and through VpOpTable, which must agree; IEEE results for every fault, and
// no operation stops the task or touches the condition bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "text/realmath.h"
#include "vp/vp.h"
#include "vp_fixture.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A stack item: a 4-byte word, an 8-byte double, or (expected only) any NaN.
struct Item {
  enum Kind { kWord, kDouble, kAnyNaN } kind;
  uint64_t bits;
};
Item W(uint32_t v) { return {Item::kWord, v}; }
Item D(double v) {
  uint64_t b;
  std::memcpy(&b, &v, 8);
  return {Item::kDouble, b};
}
const Item kIsNaN{Item::kAnyNaN, 0};
Item NaNBits(uint64_t bits) { return {Item::kDouble, bits}; }

// The stack's 4-byte words for items given bottom first: an 8-byte item keeps its low half at
// the lower address.
std::vector<uint32_t> Words(const std::vector<Item>& items) {
  std::vector<uint32_t> w;
  for (const Item& i : items) {
    if (i.kind == Item::kWord) {
      w.push_back(static_cast<uint32_t>(i.bits));
    } else {
      w.push_back(static_cast<uint32_t>(i.bits >> 32));
      w.push_back(static_cast<uint32_t>(i.bits));
    }
  }
  return w;
}

std::string Describe(const std::vector<uint32_t>& top) {
  std::string s;
  char b[16];
  for (uint32_t v : top) {
    std::snprintf(b, sizeof b, "%08X ", v);
    s += b;
  }
  return s;
}

// Matches the stack (its words top first) against the expected items, top first.
bool Matches(const std::vector<uint32_t>& top, const std::vector<Item>& expect) {
  size_t at = 0;
  for (const Item& i : expect) {
    if (i.kind == Item::kWord) {
      if (at >= top.size() || top[at] != static_cast<uint32_t>(i.bits)) return false;
      ++at;
      continue;
    }
    if (at + 1 >= top.size()) return false;
    const uint64_t bits = uint64_t{top[at + 1]} << 32 | top[at];
    at += 2;
    if (i.kind == Item::kDouble && bits != i.bits) return false;
    if (i.kind == Item::kAnyNaN) {
      double v;
      std::memcpy(&v, &bits, 8);
      if (!std::isnan(v)) return false;
    }
  }
  return at == top.size();
}

struct FpCase {
  std::string name;
  std::vector<Item> stack;   // bottom first
  std::vector<uint16_t> code;
  std::vector<Item> expect;  // the whole stack afterwards, top first
};

std::ostream& operator<<(std::ostream& os, const FpCase& c) { return os << c.name; }

// Expected values of the library functions come from the math layer itself at run time, so that
// a constant folded by the compiler cannot differ from the library in the last bit.
std::vector<FpCase> Cases() {
  const double pi = kRealPi;
  int32_t e10 = 0;
  const double m5 = RealSplit10(5.0, &e10);
  const int32_t e5 = e10;
  const double m002 = RealSplit10(0.02, &e10);
  const int32_t e002 = e10;
  EXPECT_EQ(e5, 0);
  EXPECT_NEAR(m5, 5.0, 1e-14);
  EXPECT_EQ(e002, -2);
  EXPECT_NEAR(m002, 2.0, 1e-14);
  // The split of a negative value multiplies by 10 once more: about -50 under -1.
  const double mNeg = RealSplit10(-5.0, &e10);
  EXPECT_EQ(e10, -1);
  EXPECT_NEAR(mNeg, -50.0, 1e-12);
  return {
      // sign inversion; a non-zero argument is the operand itself and pops nothing
      {"neg", {D(2.5)}, {I(".~", 0)}, {D(-2.5)}},
      {"neg of zero is minus zero", {D(0.0)}, {I(".~", 0)}, {D(-0.0)}},
      {"neg imm pushes", {W(7)}, {I(".~", 5)}, {D(-5.0), W(7)}},
      {"neg imm FF", {}, {I(".~", 0xFF)}, {D(1.0)}},
      // arithmetic: b from the argument as a signed byte, or popped
      {"add", {D(1.5), D(2.25)}, {I(".+", 0)}, {D(3.75)}},
      {"add imm", {D(1.0)}, {I(".+", 5)}, {D(6.0)}},
      {"sub pop", {D(1.0), D(3.0)}, {I(".-", 0)}, {D(-2.0)}},
      {"sub imm 1", {D(1.0)}, {I(".-", 1)}, {D(0.0)}},
      {"sub imm FF is minus one", {D(1.0)}, {I(".-", 0xFF)}, {D(2.0)}},
      {"sub imm 7F", {D(0.0)}, {I(".-", 0x7F)}, {D(-127.0)}},
      {"sub imm 80", {D(0.0)}, {I(".-", 0x80)}, {D(128.0)}},
      {"mul", {D(1.5), D(4.0)}, {I(".*", 0)}, {D(6.0)}},
      {"mul imm negative", {D(3.0)}, {I(".*", 0xFE)}, {D(-6.0)}},
      {"mul overflow", {D(1e308), D(10.0)}, {I(".*", 0)}, {D(kInf)}},
      {"div", {D(1.0), D(4.0)}, {I("./", 0)}, {D(0.25)}},
      {"div imm", {D(7.0)}, {I("./", 2)}, {D(3.5)}},
      {"div by zero", {D(1.0), D(0.0)}, {I("./", 0)}, {D(kInf)}},
      {"div by minus zero", {D(1.0), D(-0.0)}, {I("./", 0)}, {D(-kInf)}},
      {"zero by zero", {D(0.0), D(0.0)}, {I("./", 0)}, {kIsNaN}},
      {"rem by zero", {D(7.0), D(0.0)}, {I(".%", 0)}, {D(0.0)}},
      {"rem sign of a", {D(-7.0), D(2.0)}, {I(".%", 0)}, {D(-1.0)}},
      {"rem imm", {D(10.0)}, {I(".%", 3)}, {D(1.0)}},
      {"rem by infinity", {D(2.5), D(kInf)}, {I(".%", 0)}, {D(2.5)}},
      {"rem by NaN", {D(2.5), D(kNaN)}, {I(".%", 0)}, {D(2.5)}},
      {"rem of infinity", {D(kInf), D(2.0)}, {I(".%", 0)}, {D(0.0)}},
      {"rem is exact", {D(1e17), D(3.0)}, {I(".%", 0)}, {D(std::fmod(1e17, 3.0))}},
      // one NaN for all results, whatever payloads the operands carry
      {"NaN sum", {NaNBits(0x7FF8000000000001), NaNBits(0xFFF0000000000002)}, {I(".+", 0)},
       {D(kNaN)}},
      {"NaN product", {D(2.0), NaNBits(0xFFF8000000000123)}, {I(".*", 0)}, {D(kNaN)}},
      {"NaN negated", {NaNBits(0xFFF8000000000000)}, {I(".~", 0)}, {D(kNaN)}},
      {"NaN of a function", {D(-1.0)}, {I(".SQT", 0)}, {D(kNaN)}},
      // truth values
      {"true", {D(0.5)}, {I(".?:", 0)}, {W(1)}},
      {"true of minus zero", {D(-0.0)}, {I(".?:", 0)}, {W(0)}},
      {"true of NaN", {D(kNaN)}, {I(".?:", 0)}, {W(1)}},
      {"true imm pushes", {W(9)}, {I(".?:", 3)}, {W(1), W(9)}},
      {"zero of minus zero", {D(-0.0)}, {I(".?0", 0)}, {W(1)}},
      {"zero of NaN", {D(kNaN)}, {I(".?0", 0)}, {W(0)}},
      {"zero of tiny", {D(5e-324)}, {I(".?0", 0)}, {W(0)}},
      // comparisons
      {"eq of zeros", {D(0.0), D(-0.0)}, {I(".==", 0)}, {W(1)}},
      {"eq imm", {D(2.0)}, {I(".==", 2)}, {W(1)}},
      {"eq NaN", {D(kNaN), D(kNaN)}, {I(".==", 0)}, {W(0)}},
      {"ne NaN", {D(kNaN), D(kNaN)}, {I(".!=", 0)}, {W(1)}},
      {"ne imm", {D(3.0)}, {I(".!=", 3)}, {W(0)}},
      {"gt", {D(1.0), D(-1.0)}, {I(".>", 0)}, {W(1)}},
      {"gt imm minus one", {D(-1.0)}, {I(".>", 0xFF)}, {W(0)}},
      {"ge equal", {D(2.0), D(2.0)}, {I(".>=", 0)}, {W(1)}},
      {"ge NaN", {D(kNaN)}, {I(".>=", 1)}, {W(0)}},
      {"lt", {D(1.0), D(2.0)}, {I(".<", 0)}, {W(1)}},
      {"lt imm", {D(2.0)}, {I(".<", 1)}, {W(0)}},
      {"le NaN", {D(kNaN), D(1.0)}, {I(".<=", 0)}, {W(0)}},
      {"le minus infinity", {D(-kInf), D(-1e308)}, {I(".<=", 0)}, {W(1)}},
      // integers in: the argument zero-extended
      {"unsigned in", {W(0xFFFFFFFF)}, {I("#>.", 0)}, {D(4294967295.0)}},
      {"unsigned in imm", {W(3)}, {I("#>.", 0xFF)}, {D(255.0), W(3)}},
      {"signed in", {W(0xFFFFFFFF)}, {I("X>.", 0)}, {D(-1.0)}},
      {"signed in imm FF", {}, {I("X>.", 0xFF)}, {D(255.0)}},
      {"signed in imm then add imm", {}, {I("X>.", 5), I(".+", 5)}, {D(10.0)}},
      // integer out: the low 32 bits of the truncated value
      {"to int", {D(-2.9)}, {I(".>X", 0)}, {W(0xFFFFFFFE)}},
      {"to int low bits", {D(4294967296.5)}, {I(".>X", 0)}, {W(0)}},
      {"to int imm", {}, {I(".>X", 0xFE)}, {W(0xFFFFFFFE)}},
      {"to int beyond 2^63", {D(1e19)}, {I(".>X", 0)}, {W(0x89E80000)}},
      {"to int below -2^63", {D(-1e19)}, {I(".>X", 0)}, {W(0x76180000)}},
      {"to int of 2^63 - 1024", {D(9223372036854774784.0)}, {I(".>X", 0)}, {W(0xFFFFFC00)}},
      {"to int of infinity", {D(-kInf)}, {I(".>X", 0)}, {W(0)}},
      {"to int of NaN", {D(kNaN)}, {I(".>X", 0)}, {W(0)}},
      // splits: mantissa, then the exponent sign-extended on top
      {"binary split", {D(8.0)}, {I(".X2", 0)}, {W(4), D(0.5)}},
      {"binary split of zero", {D(0.0)}, {I(".X2", 0)}, {W(0), D(0.0)}},
      {"binary split negative exponent", {D(0.25)}, {I(".X2", 0)}, {W(0xFFFFFFFF), D(0.5)}},
      {"binary split imm", {}, {I(".X2", 0xFA)}, {W(3), D(-0.75)}},
      {"binary split of infinity", {D(kInf)}, {I(".X2", 0)}, {W(0), D(kInf)}},
      {"decimal split", {D(5.0)}, {I(".X10", 0)}, {W(static_cast<uint32_t>(e5)), D(m5)}},
      {"decimal split small", {D(0.02)}, {I(".X10", 0)},
       {W(static_cast<uint32_t>(e002)), D(m002)}},
      {"decimal split negative", {D(-5.0)}, {I(".X10", 0)}, {W(0xFFFFFFFF), D(mNeg)}},
      {"decimal split of zero", {D(-0.0)}, {I(".X10", 0)}, {W(0), D(0.0)}},
      // scale: the count is the argument or a popped 16-bit number; the value is popped
      {"scale imm", {D(1.5)}, {I(".SCA", 3)}, {D(12.0)}},
      {"scale pop", {D(1.5), W(0xFFFFFFFF)}, {I(".SCA", 0)}, {D(0.75)}},
      {"scale pop low 16 bits", {D(1.5), W(0x0001FFFF)}, {I(".SCA", 0)}, {D(0.75)}},
      {"scale imm is unsigned", {D(1.0)}, {I(".SCA", 0xFF)}, {D(std::ldexp(1.0, 255))}},
      {"scale to infinity", {D(1.0), W(0x7FFF)}, {I(".SCA", 0)}, {D(kInf)}},
      // rounding: the argument is the method
      {"round half up", {D(2.5)}, {I(".ROU", 0)}, {D(3.0)}},
      {"round half up negative", {D(-2.5)}, {I(".ROU", 0)}, {D(-2.0)}},
      {"round ceiling", {D(1.2)}, {I(".ROU", 1)}, {D(2.0)}},
      {"round floor", {D(-1.2)}, {I(".ROU", 2)}, {D(-2.0)}},
      {"round toward zero", {D(-2.7)}, {I(".ROU", 3)}, {D(-2.0)}},
      {"round other method", {D(-2.7)}, {I(".ROU", 9)}, {D(-2.7)}},
      {"round FF", {D(0.5)}, {I(".ROU", 0xFF)}, {D(0.5)}},
      // parts: the fraction, then the integer part as 4 bytes on top
      {"parts", {D(-3.75)}, {I(".PAR", 0)}, {W(0xFFFFFFFD), D(-0.75)}},
      {"parts imm", {}, {I(".PAR", 5)}, {W(5), D(0.0)}},
      {"parts of infinity", {D(kInf)}, {I(".PAR", 0)}, {W(0), D(0.0)}},
      // functions
      {"abs", {D(-2.0)}, {I(".ABS", 0)}, {D(2.0)}},
      {"abs imm", {}, {I(".ABS", 0x80)}, {D(128.0)}},
      {"sqrt imm pushes", {W(1)}, {I(".SQT", 0x10)}, {D(4.0), W(1)}},
      {"sqrt", {D(2.25)}, {I(".SQT", 0)}, {D(1.5)}},
      {"sqrt of negative", {D(-1.0)}, {I(".SQT", 0)}, {kIsNaN}},
      {"power", {D(2.0), D(10.0)}, {I(".EXP", 0)}, {D(1024.0)}},
      {"power imm", {D(2.0)}, {I(".EXP", 3)}, {D(8.0)}},
      {"power overflow", {D(10.0), D(400.0)}, {I(".EXP", 0)}, {D(kInf)}},
      {"root", {D(27.0), D(3.0)}, {I(".NRT", 0)}, {D(RealRoot(27.0, 3.0))}},
      {"root imm", {D(16.0)}, {I(".NRT", 2)}, {D(4.0)}},
      {"log to base", {D(8.0), D(2.0)}, {I(".LOG", 0)}, {D(RealLog(8.0, 2.0))}},
      {"log to base 1", {D(8.0)}, {I(".LOG", 1)}, {D(kInf)}},
      {"ten to the power", {}, {I(".E10", 2)}, {D(100.0)}},
      {"ten to minus one", {D(-1.0)}, {I(".E10", 0)}, {D(RealExp10(-1.0))}},
      {"e to the power", {D(1.0)}, {I(".EE", 0)}, {D(RealExpE(1.0))}},
      {"e to a large power", {D(1000.0)}, {I(".EE", 0)}, {D(kInf)}},
      {"lg", {D(1000.0)}, {I(".LG", 0)}, {D(RealLog10(1000.0))}},
      {"lg of zero", {D(0.0)}, {I(".LG", 0)}, {D(-kInf)}},
      {"ln", {D(2.0)}, {I(".LN", 0)}, {D(RealLn(2.0))}},
      {"ln of negative", {}, {I(".LN", 0xFF)}, {kIsNaN}},
      {"sin", {D(pi / 6)}, {I(".SIN", 0)}, {D(RealSin(pi / 6))}},
      {"cos imm", {}, {I(".COS", 1)}, {D(RealCos(1.0))}},
      {"tan", {D(pi / 4)}, {I(".TAN", 0)}, {D(RealTan(pi / 4))}},
      {"tan of infinity", {D(kInf)}, {I(".TAN", 0)}, {kIsNaN}},
      {"asin", {D(0.5)}, {I(".ASI", 0)}, {D(RealAsin(0.5))}},
      {"asin of 2", {}, {I(".ASI", 2)}, {kIsNaN}},
      {"acos", {D(-1.0)}, {I(".ACO", 0)}, {D(RealAcos(-1.0))}},
      {"atan", {D(kInf)}, {I(".ATA", 0)}, {D(RealAtan(kInf))}},
      {"pi", {W(3)}, {I(".PI", 0)}, {D(pi), W(3)}},
      {"pi ignores its argument", {}, {I(".PI", 0x5A)}, {D(pi)}},
      // the documented way to build a constant, then operations on it
      {"pi by bytes",
       {},
       {I(".8", 0x40), I(".1", 0x09), I(".1", 0x21), I(".1", 0xFB), I(".1", 0x54), I(".1", 0x44),
        I(".1", 0x2D), I(".1", 0x18), I(".PI", 0), I(".==", 0)},
       {W(1)}},
      {"a short computation", {},
       {I("X>.", 2), I(".SQT", 0), I(".*", 0x0A), I(".>X", 0), I("X>.", 0), I(".ROU", 0)},
       {D(14.0)}},
  };
}

class FpOps : public VpMachine, public ::testing::WithParamInterface<FpCase> {
 protected:
  // The condition bits start set and must stay as they are: no operation here touches them.
  static constexpr uint32_t kCondBefore = FlZero | FlCarry;
  void Prepare() {
    SetUp();
    VpRegSet(kVpFL, kCondBefore);
    std::vector<uint16_t> code = GetParam().code;
    code.push_back(End());
    Code(code);
    Stack(Words(GetParam().stack));
  }
};

TEST_P(FpOps, AllThreeDispatchersAgree) {
  const FpCase& c = GetParam();
  const uint32_t endIp = kCode + 2 * static_cast<uint32_t>(c.code.size());

  Prepare();
  EXPECT_EQ(VpRun(0, 0), 1u);
  const VpState run = VpStateGet();
  const std::vector<uint32_t> items = Items();
  EXPECT_TRUE(Matches(items, c.expect)) << Describe(items);
  EXPECT_EQ(run.IP, endIp) << "an operation stopped the task";
  EXPECT_EQ(run.FL, kCondBefore | FlHalted | FlEnded);

  Prepare();
  uint32_t halted = 0;
  for (int i = 0; i < 100 && !halted; ++i) halted = VpRun(1, 0);
  EXPECT_EQ(halted, 1u);
  const VpState step = VpStateGet();
  EXPECT_EQ(std::memcmp(&step, &run, sizeof run), 0) << "single steps differ from the run";
  EXPECT_EQ(Items(), items);

  Prepare();
  for (int i = 0; i < 100; ++i) {
    const uint16_t w = VpLd16(VpReg(kVpIP));
    if (VpOpTable[w & 0xFF](static_cast<uint8_t>(w >> 8))) break;
  }
  EXPECT_EQ(VpReg(kVpIP), run.IP);
  EXPECT_EQ(Items(), items);
  EXPECT_EQ(Cond(), kCondBefore);
}

INSTANTIATE_TEST_SUITE_P(Table, FpOps, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FpCase>& p) {
                           std::string n = p.param.name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

using FpMachine = VpMachine;

// Whatever the operands (NaN, infinities, denormals, huge values) and the argument, every
// floating-point operation goes on to the next instruction and leaves FL alone.
TEST_F(FpMachine, NoOperationStopsOrTouchesTheFlags) {
  const double odd[] = {kNaN, -kInf, kInf, -0.0, 5e-324, 1.7976931348623157e308, -1e19, 0.5};
  for (uint32_t op = 64; op <= 101; ++op) {
    for (uint32_t arg : {0x00u, 0x01u, 0x7Fu, 0x80u, 0xFFu}) {
      for (double x : odd) {
        SetUp();
        std::vector<Item> stack;
        for (double y : odd) stack.push_back(D(y));
        stack.push_back(D(x));
        Stack(Words(stack));
        VpRegSet(kVpFL, FlSign | FlOverflow);
        Code({static_cast<uint16_t>(op | arg << 8), End()});
        EXPECT_EQ(VpRun(0, 0), 1u);
        EXPECT_EQ(VpReg(kVpIP), kCode + 2) << op << " " << arg;
        EXPECT_EQ(VpReg(kVpFL), FlSign | FlOverflow | FlHalted | FlEnded) << op << " " << arg;
      }
    }
  }
}

// An 8-byte item whose halves straddle the top of the space keeps its high half at address 0,
// the wrapped SP + 4, as the integer 8-byte items do.
TEST_F(FpMachine, DoublesOnAStackThatWraps) {
  VpRegSet(kVpSP, 4);
  Code({I("X>.", 3), I(".+", 1), I("$>", 2), End()});
  EXPECT_EQ(VpRun(0, 0), 1u);
  const double four = 4.0;
  uint64_t bits;
  std::memcpy(&bits, &four, 8);
  EXPECT_EQ(VpLd32(0xFFFFFFFC), static_cast<uint32_t>(bits));
  EXPECT_EQ(VpLd32(0), static_cast<uint32_t>(bits >> 32));
  EXPECT_EQ(VpLd32(0xFFFFFFF8), 0xFFFFFFF8u);  // "$>" 02 pushes its own item's address
  VpSt32(0, 0);
  VpSt64(0xFFFFFFF8, 0);
}

// The disassembler and assembler know every floating-point mnemonic.
TEST_F(FpMachine, MnemonicsRoundTrip) {
  for (uint32_t op = 64; op <= 101; ++op) {
    ASSERT_NE(VpMnemonics[op][0], 0) << op;
    EXPECT_EQ(VpMnemonicFind(VpMnemonics[op].data()), static_cast<int32_t>(op));
  }
}

}  // namespace
