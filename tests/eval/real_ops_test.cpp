// Floating-point operators and the real conversions: each handler once, the same bits as the
// VP's operations on awkward operands, results through memory, zero divisors, the forms that are
// not theirs, and ".<" and ".>" with every letter and results sized from their text.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "framed_exit.h"
#include "runtime/mem.h"
#include "text/real.h"
#include "text/realmath.h"
#include "text_fixture.h"
#include "vp/asm.h"
#include "vp/fpu.h"
#include "vp/vp.h"

namespace {

using namespace std::string_literals;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string D(double v) { return std::string(reinterpret_cast<const char*>(&v), 8); }
uint64_t Bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, 8);
  return b;
}
uint64_t Bits(const std::string& s) {
  uint64_t b = 0;
  std::memcpy(&b, s.data(), s.size() < 8 ? s.size() : 8);
  return b;
}

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

class RealOps : public EvalText {
 protected:
  void TearDown() override {
    RealPoint = '.';
    RealSeparator = ',';
    EvalText::TearDown();
  }
  // A value holding the eight bytes of x, for operands that no text spells (NaN, infinities).
  static void Operand(const char* name, double x) {
    ValSet(1, name, static_cast<uint8_t>(std::strlen(name)), &x, 8);
  }
};

TEST_F(RealOps, EveryHandler) {
  const std::pair<const char*, std::string> cases[] = {
      {"{{.-}{~2.5}}$", D(-2.5)},
      {"{{.-}{~0}}$", D(-0.0)},
      {"{{~1.5}{.+}{~2.25}}$", D(3.75)},
      {"{{~1}{.-}{~3}}$", D(-2.0)},
      {"{{~1.5}{.*}{~-4}}$", D(-6.0)},
      {"{{~1}{./}{~4}}$", D(0.25)},
      {"{{~-7}{.%}{~2}}$", D(-1.0)},
      {"{{~7.5}{.%}{~2}}$", D(1.5)},
      {"{{.?:}{~0.5}}$", U32(1)},
      {"{{.?:}{~-0}}$", U32(0)},
      {"{{.?0}{~-0}}$", U32(1)},
      {"{{.?0}{~1E-300}}$", U32(0)},
      {"{{~0}{.==}{~-0}}$", U32(1)},
      {"{{~1}{.!=}{~1}}$", U32(0)},
      {"{{~1}{.>}{~-1}}$", U32(1)},
      {"{{~2}{.>=}{~2}}$", U32(1)},
      {"{{~2}{.<}{~2}}$", U32(0)},
      {"{{~2}{.<=}{~2}}$", U32(1)},
      {"{{#>.}{-1}}$", D(4294967295.0)},
      {"{{X>.}{-1}}$", D(-1.0)},
      {"{{.>X}{~-2.9}}$", U32(0xFFFFFFFEu)},
      {"{{.>X}{~4294967296.5}}$", U32(0)},
      {"{{.>X}{~1E19}}$", U32(0x89E80000u)},  // the low 32 bits beyond 2^63 too
      {"{{.Scale}{~1.5}{3}}$", D(12.0)},
      {"{{.Scale}{~1.5}{0x1FFFF}}$", D(0.75)},  // the first two bytes: -1
      {"{{.Round}{~2.5}{0}}$", D(3.0)},
      {"{{.Round}{~-2.5}{0}}$", D(-2.0)},
      {"{{.Round}{~1.2}{1}}$", D(2.0)},
      {"{{.Round}{~-1.2}{2}}$", D(-2.0)},
      {"{{.Round}{~-2.7}{3}}$", D(-2.0)},
      {"{{.Round}{~-2.7}{7}}$", D(-2.7)},
      {"{{.Round}{~2.5}{0x100}}$", D(3.0)},  // the first byte: method 0
      {"{{.Part}{~-3.75}}$", D(-3.0)},
      {"{{.Abs}{~-2}}$", D(2.0)},
      {"{{.Sqrt}{~2.25}}$", D(1.5)},
      {"{{~2}{.Exp}{~10}}$", D(1024.0)},
      {"{{~16}{.Nrt}{~2}}$", D(4.0)},
      {"{{~8}{.Log}{~2}}$", D(RealLog(8, 2))},
      {"{{.Exp10}{~2}}$", D(100.0)},
      {"{{.ExpE}{~1}}$", D(RealExpE(1))},
      {"{{.Lg}{~1000}}$", D(RealLog10(1000))},
      {"{{.Ln}{~2}}$", D(RealLn(2))},
      {"{{.Sin}{~0.5}}$", D(RealSin(0.5))},
      {"{{.Cos}{~0.5}}$", D(RealCos(0.5))},
      {"{{.Tan}{~0.5}}$", D(RealTan(0.5))},
      {"{{.ASin}{~0.5}}$", D(RealAsin(0.5))},
      {"{{.ACos}{~0.5}}$", D(RealAcos(0.5))},
      {"{{.ATan}{~0.5}}$", D(RealAtan(0.5))},
      {"{.Pi}$", D(3.141592653589793)},
      // Operands shorter than 8 bytes are padded with zeros; longer ones give their first 8.
      {"{{\"\"}{.+}{~1}}$", D(1.0)},
      {"{{.-}{}}$", D(-0.0)},
      // A "!" on the operator's name does not matter.
      {"{{~1}!{.+}{~1}}$", D(2.0)},
      {"{!{.Abs}{~-1}}$", D(1.0)},
  };
  for (auto& [command, result] : cases) EXPECT_EQ(ResultOf(command), result) << command;
  EXPECT_EQ(Bits(ResultOf("{.Pi}$")), 0x400921FB54442D18u);
  EXPECT_EQ(ResultOf("{{~2}{.*}{\"\0\0\0\0\0\0\0\x40xyz\"}}$"s), D(4.0));
}

// Overflow, domain errors and NaN give IEEE results and the program goes on.
TEST_F(RealOps, FaultsGiveIeeeResults) {
  Operand("nan", kNaN);
  Operand("inf", kInf);
  EXPECT_EQ(ResultOf("{{~1E308}{.*}{~10}}$"), D(kInf));
  EXPECT_EQ(ResultOf("{{~10}{.Exp}{~400}}$"), D(kInf));
  EXPECT_EQ(ResultOf("{{.Ln}{~0}}$"), D(-kInf));
  for (const char* c : {"{{.Sqrt}{~-1}}$", "{{.ASin}{~2}}$", "{{.Ln}{~-1}}$", "{{*nan}{./}{~2}}$",
                        "{{*inf}{.-}{*inf}}$", "{{.Tan}{*inf}}$", "{{*inf}{./}{*inf}}$"}) {
    double v;
    const std::string r = ResultOf(c);
    ASSERT_EQ(r.size(), 8u) << c;
    std::memcpy(&v, r.data(), 8);
    EXPECT_TRUE(std::isnan(v)) << c;
  }
  EXPECT_EQ(ResultOf("{{*nan}{.==}{*nan}}$"), U32(0));
  EXPECT_EQ(ResultOf("{{*nan}{.!=}{*nan}}$"), U32(1));
  EXPECT_EQ(ResultOf("{{.?:}{*nan}}$"), U32(1));
  EXPECT_EQ(ResultOf("{{.>X}{*nan}}$"), U32(0));
  EXPECT_EQ(ResultOf("{{.>X}{*inf}}$"), U32(0));
  EXPECT_EQ(ResultOf("{{~2}{.%}{*inf}}$"), D(2.0));
  EXPECT_EQ(ResultOf("{{*inf}{.%}{~2}}$"), D(0.0));
  EXPECT_EQ(ResultOf("{{~2}{./}{*nan}}$").size(), 8u);  // NaN is no zero divisor
}

// The exponents of the splits and the fraction of ".Part" go to memory at p.
TEST_F(RealOps, ResultsThroughMemory) {
  uint8_t* block = static_cast<uint8_t*>(MemGet(1, 32));
  std::memset(block, 0xEE, 32);
  const std::string p = "{" + std::to_string(PtrToLin(block)) + "}";
  EXPECT_EQ(ResultOf("{{.Extr2}{~0.25}" + p + "}$"), D(0.5));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 5), "\xFF\xFF\0\0\xEE"s);
  EXPECT_EQ(ResultOf("{{.Extr2}{~8}" + p + "}$"), D(0.5));
  EXPECT_EQ(Ld32(block), 4u);
  EXPECT_EQ(ResultOf("{{.Extr2}{~0}" + p + "}$"), D(0.0));
  EXPECT_EQ(Ld32(block), 0u);

  int32_t e = 0;
  const double m = RealSplit10(0.02, &e);
  EXPECT_EQ(ResultOf("{{.Extr10}{~0.02}" + p + "}$"), D(m));
  EXPECT_EQ(Ld32(block), 65536u - 2);  // -2 as 16 bits, the upper half cleared
  EXPECT_NEAR(m, 2.0, 1e-14);
  EXPECT_EQ(ResultOf("{{.Extr10}{~1E300}" + p + "}$"), D(RealSplit10(1e300, &e)));
  EXPECT_EQ(Ld32(block), 300u);

  EXPECT_EQ(ResultOf("{{.Part}{~-3.75}" + p + "}$"), D(-3.0));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 9), D(-0.75) + "\xEE");
  EXPECT_EQ(ResultOf("{{.Part}{~2}" + p + "}$"), D(2.0));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 8), D(0.0));
  // At the top of the space the 8 bytes lie in the guard behind it; nothing wraps to 0.
  EXPECT_EQ(ResultOf("{{.Part}{~1.5}{0xFFFFFFFC}}$"), D(1.0));
  EXPECT_EQ(VpLd64(0xFFFFFFFC), Bits(0.5));
  VpSt64(0xFFFFFFFC, 0);
  MemFree(block);
}

TEST_F(RealOps, ZeroDivisorsEndTheProgram) {
  const std::pair<const char*, const char*> cases[] = {
      {"{{~1}{./}{~0}}$", "FpuDiv : Divide by zero"},
      {"{{~1}{./}{~-0}}$", "FpuDiv : Divide by zero"},
      {"{{~1}{./}{\"\"}}$", "FpuDiv : Divide by zero"},
      {"{{~-7}{.%}{~0}}$", "FpuMod : Divide by zero"},
      {"{{~7}{.%}{~-0}}$", "FpuMod : Divide by zero"},
  };
  for (auto& [command, message] : cases) EXPECT_FRAMED_EXIT(Eval(command), 249, message);
}

TEST_F(RealOps, OtherFormsAreNotTheirs) {
  ValSet(1, "\x66\x66\x66\x66\x66\x66\x0A\x40", 8, "val{^1}", 7);  // the name 3.3 spells
  const std::pair<std::string, std::string> cases[] = {
      {"[{{~1}{.+}{~2}{~3}}$]", "[]"},
      {"[{{.-}{~1}{~2}{~3}}$]", "[]"},
      {"[{{.Abs}{~1}{~2}}$]", "[]"},
      {"[{{~1}{.abs}{~2}}$]", "[]"},      // names are case sensitive
      {"[{{.Pi}{~1}}$]", "[]"},
      {"[{{.Part}}$]", "[]"},
      {"[{{.Part}{~1}{2}{3}}$]", "[]"},
      {"[{{.Round}{~1}}$]", "[]"},
      {"[{{.Extr2}{~1}}$]", "[]"},
      {"[{{~1}{.Extr2}{~1}}$]", "[]"},    // a function is not infix
      {"[{{~1}{.Sin}}$]", "[]"},          // nor a prefix operator written after its operand
      // A "!" on an operand leaves the command to the expansion of the marked parameter.
      {"[{!{~3.3}{.+}{~1}}$]", "[val.+]"},
  };
  for (auto& [in, out] : cases) EXPECT_EQ(Eval(in), out) << in;
}

// The evaluator's operators and the VP's operations compute the same bits, for ordinary
// operands and for the ones where IEEE rules decide.
class RealAgree : public RealOps {
 protected:
  static constexpr uint32_t kCode = 0x40000000, kStackTop = 0x40100000;

  // Runs op 00 (or op arg) on the items, bottom first, and returns the stack above kStackTop-n.
  static std::string Vp(const char* mnemonic, uint8_t arg, const std::vector<std::string>& items) {
    uint8_t name[4] = {' ', ' ', ' ', ' '};
    std::memcpy(name, mnemonic, std::strlen(mnemonic));
    const int32_t op = VpMnemonicFind(name);
    EXPECT_GE(op, 0) << mnemonic;
    VpSt16(kCode, static_cast<uint16_t>(op | arg << 8));
    VpSt16(kCode + 2, 0);
    uint32_t sp = kStackTop;
    for (const std::string& i : items) {
      sp -= static_cast<uint32_t>(i.size());
      std::memcpy(VpMem + sp, i.data(), i.size());
    }
    VpFlagsDrop();
    VpStateSet(VpState{0, kCode, sp, 0, 0, 1000, 0, 0});
    VpRun(0, 0);
    const uint32_t top = VpReg(kVpSP);
    return std::string(reinterpret_cast<char*>(VpMem + top), kStackTop - top);
  }
};

TEST_F(RealAgree, OperatorsComputeWhatTheVpComputes) {
  const double values[] = {0.0, -0.0, 1.5, -2.5, 3.0, 0.5, 7.0, 1e300, -1e-300, 5e-324,
                           4294967296.5, -1e19, kInf, -kInf, kNaN};
  const std::pair<const char*, const char*> prefix[] = {
      {".-", ".~"},     {".Abs", ".ABS"}, {".Sqrt", ".SQT"}, {".Exp10", ".E10"},
      {".ExpE", ".EE"}, {".Lg", ".LG"},   {".Ln", ".LN"},    {".Sin", ".SIN"},
      {".Cos", ".COS"}, {".Tan", ".TAN"}, {".ASin", ".ASI"}, {".ACos", ".ACO"},
      {".ATan", ".ATA"}, {".?:", ".?:"},  {".?0", ".?0"},    {".>X", ".>X"},
  };
  const std::pair<const char*, const char*> infix[] = {
      {".+", ".+"},  {".-", ".-"},  {".*", ".*"},  {"./", "./"},       {".%", ".%"},
      {".==", ".=="}, {".!=", ".!="}, {".>", ".>"}, {".>=", ".>="},     {".<", ".<"},
      {".<=", ".<="}, {".Exp", ".EXP"}, {".Nrt", ".NRT"}, {".Log", ".LOG"},
  };
  for (double a : values) {
    Operand("a", a);
    for (auto& [name, mnemonic] : prefix) {
      const std::string command = std::string("{{") + name + "}{*a}}$";
      EXPECT_EQ(ResultOf(command), Vp(mnemonic, 0, {D(a)})) << command << " a = " << a;
    }
    for (uint32_t k = 0; k < 5; ++k) {
      const std::string command = "{{.Round}{*a}{" + std::to_string(k) + "}}$";
      EXPECT_EQ(ResultOf(command), Vp(".ROU", static_cast<uint8_t>(k), {D(a)})) << command;
    }
    for (uint32_t n : {1u, 0xFFFFu, 0x8000u, 0x7FFFu}) {
      const std::string command = "{{.Scale}{*a}{" + std::to_string(n) + "}}$";
      EXPECT_EQ(ResultOf(command), Vp(".SCA", 0, {D(a), U32(n)})) << command;
    }
    for (double b : values) {
      Operand("b", b);
      for (auto& [name, mnemonic] : infix) {
        if (b == 0 && (name[1] == '/' || name[1] == '%')) continue;
        const std::string command = std::string("{{*a}{") + name + "}{*b}}$";
        EXPECT_EQ(ResultOf(command), Vp(mnemonic, 0, {D(a), D(b)}))
            << command << " a = " << a << " b = " << b;
      }
    }
  }
  for (uint32_t u : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    const std::string n = "{" + std::to_string(u) + "}";
    EXPECT_EQ(ResultOf("{{#>.}" + n + "}$"), Vp("#>.", 0, {U32(u)})) << u;
    EXPECT_EQ(ResultOf("{{X>.}" + n + "}$"), Vp("X>.", 0, {U32(u)})) << u;
  }
  EXPECT_EQ(ResultOf("{.Pi}$"), Vp(".PI", 0, {}));
}

// ".Part" and ".Extr2"/".Extr10" deliver the same numbers as ".PAR", ".X2" and ".X10", in
// other places: the VP pushes the integer part as 4 bytes and the exponent sign-extended.
TEST_F(RealAgree, SplitsAgreeWithTheVp) {
  uint8_t* block = static_cast<uint8_t*>(MemGet(1, 16));
  const std::string p = "{" + std::to_string(PtrToLin(block)) + "}";
  for (double a : {-3.75, 0.02, 1e-300, 8.0, 0.0, -5.0, 1e19}) {
    Operand("a", a);
    const std::string vpPar = Vp(".PAR", 0, {D(a)});  // integer part on top, then the fraction
    const std::string whole = ResultOf("{{.Part}{*a}" + p + "}$");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 8), vpPar.substr(4, 8)) << a;
    double w;
    std::memcpy(&w, whole.data(), 8);
    EXPECT_EQ(U32(VpFpuToInt(w)), vpPar.substr(0, 4)) << a;

    for (auto [name, mnemonic] : {std::pair{".Extr2", ".X2"}, std::pair{".Extr10", ".X10"}}) {
      const std::string vp = Vp(mnemonic, 0, {D(a)});  // exponent on top, then the mantissa
      EXPECT_EQ(ResultOf(std::string("{{") + name + "}{*a}" + p + "}$"), vp.substr(4, 8)) << a;
      const uint32_t e = Ld32(reinterpret_cast<const uint8_t*>(vp.data()));
      EXPECT_EQ(Ld32(block), e & 0xFFFF) << name << " " << a;
    }
  }
  MemFree(block);
}

TEST_F(RealOps, TextToReal) {
  const std::pair<const char*, double> cases[] = {
      {"{{.<}{\"1,234.5E-2\"}}$", 12.345},
      {"{{.<}{ -0.25}}$", -0.25},
      {"{{.<}{\"12x\"}}$", 192.0},  // not validated: x counts as the digit 72
      {"{{.<}{\"0.3\"}}$", 0.3},    // the nearest double, not 3 * 10^-1 in doubles
      {"{{.<}{\"1E\"}}$", 1.0},
      {"{{.<}{\"2e3\"}}$", 2 * 10 * 10 + ('e' - 48) * 10 + 3},  // "e" is no exponent mark
      {"{{.<}{}}$", 0.0},
  };
  for (auto& [command, value] : cases) EXPECT_EQ(ResultOf(command), D(value)) << command;
  // A number written in the text is a 4-byte number parameter: its bytes are read as text.
  EXPECT_EQ(ResultOf("{{.<}{5}}$"), D(RealIn(reinterpret_cast<const uint8_t*>("\x05\0\0\0"), 4)));
  RealPoint = ',';
  RealSeparator = '.';
  EXPECT_EQ(ResultOf("{{.<}{\"1.234,5\"}}$"), D(1234.5));
}

TEST_F(RealOps, RealToText) {
  const std::pair<const char*, const char*> cases[] = {
      // The defaults: automatic form, 16 fraction digits, a field of 32 that only decides it.
      {"{{.>}{~12.25}}$", "12.25"},
      {"{{.>}{.Pi}$}$", "3.141592653589793"},
      {"{{.>}{~1E20}}$", "100000000000000000000"},
      {"{{.>}{~1E40}}$", "1E+40"},
      {"{{.>}{~-0.001}}$", "-0.001"},
      {"{{.>}{~0.1}{}{20}{0}}$", "1E-1"},  // a field of 0 takes the exponent form
      // Every letter.
      {"{{.>}{~0.5}{!}{3}}$", "0.500"},
      {"{{.>}{~2.5}{+}{1}}$", "+2.5"},
      {"{{.>}{~123456}{.}{2}{3}}$", "123456"},     // "." alone: the fixed form
      {"{{.>}{~12345}{E}{2}{0}}$", "1.23E+4"},     // "E" alone: the exponent form, padded
      {"{{.>}{~2.5}{E}{1}{5}}$", "2.5  "},
      {"{{.>}{~123456}{.E}{5}{5}}$", "1.23456E+5"},
      {"{{.>}{~12.25}{.E}{5}{5}}$", "12.25"},
      {"{{.>}{~1234567}{;}{2}}$", "1,234,567"},
      {"{{.>}{~1234567}{; }{2}}$", "1 234 567"},
      {"{{.>}{~3.5}{.>}{1}{6}}$", "   3.5"},
      {"{{.>}{~3.5}{.}{1}{6}}$", "3.5   "},
      {"{{.>}{~3.5}{>}{1}{6}}$", "3.5"},           // the automatic choice pads nothing
      {"{{.>}{~100}{!}{2}}$", "100"},              // whole numbers get no point
      {"{{.>}{~-2.5}{?Qz}{1}}$", "-2.5"},          // other characters are ignored
      {"{{.>}{~0}{+!E}{2}{0}}$", "+0.00"},
  };
  for (auto& [command, text] : cases) EXPECT_EQ(ResultOf(command), text) << command;
  RealSeparator = '\'';
  EXPECT_EQ(ResultOf("{{.>}{~1234567}{;}{2}}$"), "1'234'567");
}

// The result holds the whole text, however much longer it is than the fraction digits and the
// field ask for, and the store around it stays intact.
TEST_F(RealOps, RealTextIsSizedFromItself) {
  ValSet(1, "older", 5, "intact", 6);
  const std::pair<std::string, std::string> cases[] = {
      {"{{.>}{~1E300}{.}}$", "1" + std::string(300, '0')},
      {"{{.>}{~0.5}{.!}{100}{0}}$", "0.5" + std::string(99, '0')},
      {"{{.>}{~1E30}{.;}}$", "1" + Repeat(",000", 10)},
      {"{{.>}{~-1.5}{.>+}{1}{40}}$", std::string(36, ' ') + "-1.5"},
  };
  std::string lead;
  for (auto& [c, text] : cases) {
    // Each command at a "$" of its own, so that every result is a record made for it.
    lead += ' ';
    const std::string command = lead + c;
    EXPECT_EQ(ResultOf(command), text) << command;
    uint8_t* r = PosResultFind(static_cast<uint32_t>(command.size() - 1));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(RecCap(r), text.size()) << command;
    EXPECT_EQ(Ld32(r + RecTotal(r) - 4), RecTotal(r));  // its trailer is not overwritten
  }
  EXPECT_EQ(Value("older"), "intact");
  // Texts that no buffer holds end with the store's own message.
  EXPECT_FRAMED_EXIT(Eval("{{.>}{~0.5}{.!}{0x7FFFFFFF}}$"), 251, "ValAdd : Not enough memory");
  EXPECT_FRAMED_EXIT(Eval("{{.>}{~0.5}{E}{1}{0xFFFFFFFF}}$"), 251, "ValAdd : Not enough memory");
  EXPECT_FRAMED_EXIT(Eval("{{.>}{~0.5}{.!}{70000}}$"), 251, "ValAdd : Not enough memory");
}

TEST_F(RealOps, ConversionFormsThatAreNotTheirs) {
  for (const char* t : {"[{.<}$]", "[{{.<}{1}{2}}$]", "[{.>}$]", "[{{.>}{1}{}{1}{1}{1}}$]"})
    EXPECT_EQ(Eval(t), "[]") << t;
}

}  // namespace
