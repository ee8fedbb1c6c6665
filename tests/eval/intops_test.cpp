// Integer operators: each one on operands where signed and unsigned forms differ, element reads
// and writes through VP addresses, division by zero, and the forms that are not theirs.
#include <string>
#include <utility>

#include "framed_exit.h"
#include "text_fixture.h"

namespace {

using IntOps = EvalText;

TEST_F(IntOps, EveryOperator) {
  struct {
    const char* command;
    uint32_t result;
  } cases[] = {
      {"{{-}{5}}$", 0xFFFFFFFBu},
      {"{{-}{-0x80000000}}$", 0x80000000u},
      {"{{7}{+}{-9}}$", 0xFFFFFFFEu},
      {"{{0xFFFFFFFF}{+}{2}}$", 1},
      {"{{7}{-}{2}}$", 5},
      {"{{2}{-}{7}}$", 0xFFFFFFFBu},
      {"{{0x10000}{*}{0x10001}}$", 0x10000},  // the low 32 bits
      {"{{-3}{X*}{5}}$", 0xFFFFFFF1u},
      {"{{-7}{/}{2}}$", 0x7FFFFFFCu},
      {"{{-7}{X/}{2}}$", 0xFFFFFFFDu},
      {"{{7}{X/}{-2}}$", 0xFFFFFFFDu},
      {"{{-7}{%}{2}}$", 1},
      {"{{-7}{X%}{2}}$", 0xFFFFFFFFu},
      {"{{7}{X%}{-2}}$", 1},
      {"{{-0x80000000}{X/}{-1}}$", 0x80000000u},  // does not fit: wraps, as in the VP
      {"{{-0x80000000}{X%}{-1}}$", 0},
      {"{{1}{<<}{33}}$", 2},
      {"{{3}{X<<}{31}}$", 0x80000000u},
      {"{{-8}{>>}{1}}$", 0x7FFFFFFCu},
      {"{{-8}{X>>}{1}}$", 0xFFFFFFFCu},
      {"{{-8}{X>>}{0xFFFFFFFF}}$", 0xFFFFFFFFu},  // a count of 31
      {"{{8}{X>>}{3}}$", 1},
      {"{{-8}{>>}{32}}$", 0xFFFFFFF8u},           // a count of 0
      {"{{!}{0xF0}}$", 0xFFFFFF0Fu},
      {"{{0xC}{&}{0xA}}$", 8},
      {"{{0xC}{|}{0xA}}$", 0xE},
      {"{{0xC}{^}{0xA}}$", 6},
      {"{{?:}{-5}}$", 1},
      {"{{?:}{0}}$", 0},
      {"{{?0}{0}}$", 1},
      {"{{?0}{0x100}}$", 0},
      {"{{5}{==}{5}}$", 1},
      {"{{5}{==}{6}}$", 0},
      {"{{5}{!=}{6}}$", 1},
      {"{{-1}{>}{0}}$", 1},
      {"{{-1}{X>}{0}}$", 0},
      {"{{0}{>=}{-1}}$", 0},
      {"{{0}{X>=}{-1}}$", 1},
      {"{{5}{>=}{5}}$", 1},
      {"{{-1}{<}{0}}$", 0},
      {"{{-1}{X<}{0}}$", 1},
      {"{{-1}{<=}{0}}$", 0},
      {"{{-1}{X<=}{-1}}$", 1},
      // An operand shorter than four bytes is padded with zeros; a longer one gives its first four.
      {"{{\"a\"}{+}{1}}$", 'a' + 1},
      {"{{\"abcdefg\"}{-}{0}}$", 0x64636261u},
      {"{{}{+}{}}$", 0},
      // A "!" on the operator's name does not matter.
      {"{{2}!{+}{3}}$", 5},
      {"{!{-}{5}}$", 0xFFFFFFFBu},
  };
  for (auto& c : cases) EXPECT_EQ(ResultOf(c.command), U32(c.result)) << c.command;
}

TEST_F(IntOps, ElementsThroughVpAddresses) {
  uint8_t* block = static_cast<uint8_t*>(MemGet(1, 64));
  const uint32_t p = PtrToLin(block);
  for (uint32_t i = 0; i < 16; ++i) block[i] = static_cast<uint8_t>(0xF0 + i);
  const std::string at = "{" + std::to_string(p) + "}";
  struct {
    std::string args;
    std::string result;
  } reads[] = {
      {"{*}" + at + "{2}{1}", U32(0xF2)},
      {"{X*}" + at + "{2}{1}", U32(0xFFFFFFF2u)},
      {"{*}" + at + "{1}{2}", U32(0xF3F2)},
      {"{X*}" + at + "{1}{2}", U32(0xFFFFF3F2u)},
      {"{*}" + at + "{2}{4}", U32(0xFBFAF9F8u)},     // p + 8
      {"{X*}" + at + "{0}{4}", U32(0xF3F2F1F0u)},
      {"{*}" + at + "{1}{8}", std::string("\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF", 8)},
      {"{*}{" + std::to_string(p + 1) + "}{-1}{1}", U32(0xF0)},  // the index is not checked
      {"{*}" + at + "{3}{0x10001}", U32(0xF3)},      // the size is the first two bytes
  };
  for (auto& c : reads) EXPECT_EQ(ResultOf("{" + c.args + "}$"), c.result) << c.args;
  EXPECT_EQ(ResultOf("{{*}" + at + "{0}{1}{=}{0x1FF}}$"), U32(0xFF));
  EXPECT_EQ(block[0], 0xFF);
  EXPECT_EQ(block[1], 0xF1);
  EXPECT_EQ(ResultOf("{{*}" + at + "{1}{2}{=}{-2}}$"), U32(0xFFFE));
  EXPECT_EQ(block[2], 0xFE);
  EXPECT_EQ(block[3], 0xFF);
  EXPECT_EQ(block[4], 0xF4);
  EXPECT_EQ(ResultOf("{{*}" + at + "{1}{4}{=}{0x11223344}}$"), U32(0x11223344));
  EXPECT_EQ(VpLd32(p + 4), 0x11223344u);
  EXPECT_EQ(ResultOf("{{*}" + at + "{1}{8}{=}{\"ABCDEFGHIJ\"}}$"), "ABCDEFGH");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block + 8), 8), "ABCDEFGH");
  EXPECT_EQ(ResultOf("{{*}" + at + "{2}{8}{=}{\"xy\"}}$"), std::string("xy\0\0\0\0\0\0", 8));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block + 16), 8), std::string("xy\0\0\0\0\0\0", 8));
  // The top of the space: the 8 bytes lie in the guard behind it, nothing wraps to address 0.
  EXPECT_EQ(ResultOf("{{*}{0xFFFFFFFC}{0}{8}{=}{\"12345678\"}}$"), "12345678");
  EXPECT_EQ(ResultOf("{{X*}{0xFFFFFFFC}{0}{8}}$"), "12345678");
  MemFree(block);
}

TEST_F(IntOps, DivisionByZero) {
  const std::pair<const char*, const char*> cases[] = {
      {"{{5}{/}{0}}$", "AritDiv : Divide by zero"},
      {"{{5}{X/}{0}}$", "AritDivS : Divide by zero"},
      {"{{5}{%}{0}}$", "AritMod : Divide by zero"},
      {"{{0}{X%}{\"\"}}$", "AritModS : Divide by zero"},
  };
  for (auto& [command, message] : cases) EXPECT_FRAMED_EXIT(Eval(command), 249, message);
}

TEST_F(IntOps, OtherFormsAreNotTheirs) {
  using namespace std::string_literals;
  ValSet(1, "op", 2, "<{^1}|{^2}>", 11);
  ValSet(1, "\x05\0\0\0", 4, "five{^1}", 8);  // the name that the number 5 spells
  const std::pair<std::string, std::string> cases[] = {
      // Wrong counts, and names that only start like an operator, reach the expansion of
      // parameter 0 (undefined here: the command goes).
      {"[{{1}{+}{2}{3}}$]", "[]"},
      {"[{{?:}{1}{2}}$]", "[]"},      // a prefix operator with two operands
      {"[{{-}{1}{2}}$]", "[]"},
      {"[{{1}{++}{2}}$]", "[]"},
      {"[{{1}{x<}{2}}$]", "[]"},      // names are case sensitive
      {"[{{op}{1}{2}}$]", "[<\x01\0\0\0|\x02\0\0\0>]"s},
      // Element forms with a size that is none, or without "=": not element commands.
      {"[{{*}{0x20000}{0}{3}}$]", "[]"},
      {"[{{*}{0x20000}{0}{4}{:}{1}}$]", "[]"},
      {"[{{*}{0x20000}{0}{3}{=}{1}}$]", "[]"},
      // A "!" on an operand leaves the command to the expansion of the marked parameter.
      {"[{!{5}{+}{1}}$]", "[five+]"},
  };
  for (auto& [in, out] : cases) EXPECT_EQ(Eval(in), out) << in;
}

}  // namespace
