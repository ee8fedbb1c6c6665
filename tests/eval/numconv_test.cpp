// Integer conversions: text to number, number to text with every letter, digit counts and field
// widths, and results sized from the text they hold.
#include <string>

#include "framed_exit.h"
#include "text_fixture.h"

namespace {

using NumConv = EvalText;

TEST_F(NumConv, TextToNumber) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"{{#<}{ 42}}$", 42},
      {"{{#<}{\"-0x10\"}}$", 0xFFFFFFF0u},
      {"{{#<}{\"12ab\"}}$", 1740},  // not validated: 1, 2, then a and b as digits 49 and 50
      {"{{#<}{\"0b101\"}}$", 5},
      {"{{#<}{ -0h1F}}$", 0xFFFFFFE1u},
      {"{{#<}{}}$", 0},
  };
  for (auto& [command, value] : cases) EXPECT_EQ(ResultOf(command), U32(value)) << command;
  // A number written in the text is a number parameter already: its four bytes are read.
  EXPECT_EQ(ResultOf("{{#<}{-0x10}}$"), ResultOf("{{#<}{\"\xF0\xFF\xFF\xFF\"}}$"));
}

TEST_F(NumConv, NumberToText) {
  const std::pair<const char*, const char*> cases[] = {
      {"{{#>}{-5}}$", "4294967291"},
      {"{{#>}{-5}{-}}$", "-5"},
      {"{{#>}{5}{+}}$", "+5"},
      {"{{#>}{-5}{+}}$", "-5"},
      {"{{#>}{255}{x@}}$", "0xFF"},
      {"{{#>}{255}{h}}$", "FF"},
      {"{{#>}{5}{b}}$", "101"},
      {"{{#>}{5}{@b}}$", "0b101"},
      {"{{#>}{12}{@hd}}$", "0d12"},   // later letters win
      {"{{#>}{12}{?Q d}}$", "12"},    // other characters are ignored
      {"{{#>}{7}{}{3}}$", "007"},
      {"{{#>}{7}{}{1}{5}}$", "7    "},
      {"{{#>}{0}{}{0}}$", " "},       // no digit at all: the field of 1 is a blank
      {"{{#>}{0}{}{0}{0}}$", ""},
      {"{{#>}{0}{>}{0}{0}}$", "0"},   // right-aligned there is one digit
      {"{{#>}{7}{>}{1}{5}}$", "    7"},
      {"{{#>}{-5}{>-@}{3}{8}}$", "  -0d005"},
      {"{{#>}{0x1234}{>x}{1}{2}}$", "1234"},  // wider than the field: written in full
      {"{{#>}{-1}{-@b}}$", "-0b1"},
  };
  for (auto& [command, text] : cases) EXPECT_EQ(ResultOf(command), text) << command;
}

TEST_F(NumConv, ResultHoldsTheWholeText) {
  // A sign, a prefix and 32 binary digits: 35 bytes, more than a fixed reserve of 12.
  ValSet(1, "older", 5, "intact", 6);
  const std::string t = "{{#>}{0x80000000}{-@b}}$";
  EXPECT_EQ(ResultOf(t), "-0b1" + std::string(31, '0'));
  uint8_t* r = PosResultFind(static_cast<uint32_t>(t.size() - 1));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(RecCap(r), 35u);
  EXPECT_EQ(Ld32(r + RecTotal(r) - 4), RecTotal(r));  // its trailer is not overwritten
  EXPECT_EQ(Value("older"), "intact");
  EXPECT_EQ(ResultOf("{{#>}{5}{>+}{40}{42}}$"), " +" + std::string(39, '0') + "5");
  EXPECT_EQ(ResultOf("{{#>}{5}{}{1}{40000}}$"), "5" + std::string(39999, ' '));
  // Texts that no buffer holds end with the store's own message.
  EXPECT_FRAMED_EXIT(Eval("{{#>}{5}{}{1}{0xFFFFFFFF}}$"), 251, "ValAdd : Not enough memory");
  EXPECT_FRAMED_EXIT(Eval("{{#>}{5}{+@}{0xFFFFFFFF}}$"), 251, "ValAdd : Not enough memory");
  EXPECT_FRAMED_EXIT(Eval("{{#>}{5}{}{70000}}$"), 251, "ValAdd : Not enough memory");
}

TEST_F(NumConv, ConsoleInputIntoAMissingValue) {
  EXPECT_EQ(ResultOf("{{>>}{nothing}}$"), U32(0));
  EXPECT_EQ(Value("nothing"), "<none>");
}

TEST_F(NumConv, WrongFormsFallThrough) {
  for (const char* t : {"[{#>}$]", "[{{#>}{1}{}{1}{1}{1}}$]", "[{#<}$]", "[{{#<}{1}{2}}$]",
                        "[{<<}$]", "[{{<<}{a}{b}}$]", "[{{>>}{a}{b}}$]"})
    EXPECT_EQ(Eval(t), "[]") << t;
}

}  // namespace
