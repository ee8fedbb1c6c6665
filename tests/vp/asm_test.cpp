// The mnemonic table and the two conversions: lines, words, failures with their numbers, digits
// read without validation, and the round trip over every instruction word that has a name.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vp/asm.h"

namespace {

// Converts text to instruction words and back through Assemble and Disassemble, which supply the
// output buffers and return result, count and bytes together. A line is 9 bytes: a 4-byte padded
// mnemonic, a separator, two hex digits and a two-byte line end. A word is 2 bytes, operation then
// argument. The round trip at the end joins both directions over the named operations.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

struct Asm {
  uint32_t result;
  int32_t n;
  std::vector<uint8_t> out;
};

Asm Assemble(const std::string& text) {
  // Each 9-byte line needs 2 bytes of output. The 8 spare bytes, the 0xEE filling and the odd
  // starting count let a test see what the call left unwritten.
  Asm a{0, 12345, std::vector<uint8_t>(text.size() / 9 * 2 + 8, 0xEE)};
  a.result = VpAsm(reinterpret_cast<const uint8_t*>(text.data()), a.out.data(),
                   static_cast<uint32_t>(text.size()), &a.n);
  return a;
}

Asm Disassemble(const std::vector<uint8_t>& code) {
  Asm a{0, 12345, std::vector<uint8_t>(code.size() / 2 * 9 + 8, 0xEE)};
  a.result = VpDis(code.data(), a.out.data(), static_cast<uint32_t>(code.size()), &a.n);
  return a;
}

TEST(Mnemonics, TableHoldsEveryNamePaddedAndZerosElsewhere) {
  const char* const names[] = {
      "\\",  ":",   "$>",   "$<",   "#4",   "X4",   "#1",   ".8",   ".1",   "#@",   "X@",
      "=",   "<>",  "?@",   "~",    "+",    "-",    "*",    "X*",   "/",    "X/",   "%",
      "X%",  "<<",  "X<<",  ">>",   "X>>",  "!",    "&",    "|",    "^",    "?:",   "?0",
      "==",  "!=",  ">",    "X>",   ">=",   "X>=",  "<",    "X<",   "<=",   "X<=",  ".~",
      ".+",  ".-",  ".*",   "./",   ".%",   ".?:",  ".?0",  ".==",  ".!=",  ".>",   ".>=",
      ".<",  ".<=", "#>.",  "X>.",  ".>X",  ".X2",  ".X10", ".SCA", ".ROU", ".PAR", ".ABS",
      ".SQT", ".EXP", ".NRT", ".LOG", ".E10", ".EE", ".LG", ".LN", ".SIN", ".COS", ".TAN",
      ".ASI", ".ACO", ".ATA", ".PI"};
  std::vector<std::string> want(256, std::string(4, '\0'));
  for (size_t i = 0; i < 43; ++i) want[i] = (std::string(names[i]) + "   ").substr(0, 4);
  // Operations 43 to 63 have no name, so the name at index 43, ".~", belongs to operation 43 + 21
  // = 64.
  for (size_t i = 43; i < std::size(names); ++i) want[i + 21] = (std::string(names[i]) + "   ").substr(0, 4);
  for (uint32_t op = 0; op < 256; ++op) {
    EXPECT_EQ(std::string(VpMnemonics[op].begin(), VpMnemonics[op].end()), want[op]) << op;
    if (want[op][0]) {
      EXPECT_EQ(VpMnemonicFind(reinterpret_cast<const uint8_t*>(want[op].data())),
                static_cast<int32_t>(op));
    }
  }
  const uint8_t zero[4] = {0, 0, 0, 0};
  // Nameless entries hold four zero bytes themselves, so a bare comparison would wrongly match
  // operation 43.
  EXPECT_EQ(VpMnemonicFind(zero), -1);
}

TEST(Asm, LinesBecomeWords) {
  const Asm a = Assemble("#4   05\r\n\\    00\r\n");
  EXPECT_EQ(a.result, 0u);
  EXPECT_EQ(a.n, 2);
  EXPECT_EQ(std::vector<uint8_t>(a.out.begin(), a.out.begin() + 5),
            (std::vector<uint8_t>{0x04, 0x05, 0x00, 0x00, 0xEE}));
}

TEST(Asm, SeparatorAndLineEndAreNotLookedAt) {
  const Asm a = Assemble(".X10X7fAB");
  EXPECT_EQ(a.n, 1);
  EXPECT_EQ(a.out[0], 82);
  EXPECT_EQ(a.out[1], 0x7F);
}

TEST(Asm, DigitsAreReadWithoutValidation) {
  struct Digits {
    const char* two;
    uint8_t arg;
  } cases[] = {{"aF", 0xAF}, {"Aa", 0xAA}, {"  ", 0xF0}, {"1G", 0x10}, {"G1", 0x01}, {"zz", 0x33}};
  // The expected values fit a first digit shifted up four bits, OR-ed with the second and cut to a
  // byte. With G counting as 16, "1G" gives 0x10 | 0x10 = 0x10, while in "G1" the 16 becomes 0x100
  // and drops out, leaving 0x01.
  for (const Digits& d : cases) {
    const Asm a = Assemble(std::string("+    ") + d.two + "\r\n");
    EXPECT_EQ(a.result, 0u) << d.two;
    EXPECT_EQ(a.out[1], d.arg) << d.two;
  }
}

TEST(Asm, FailuresNameTheLine) {
  struct Bad {
    std::string text;
    int32_t n;
  } cases[] = {
      {"#4   05\n", -1},
      {"#4   05\r\n\\    00\r", -1},
      {"#4   05\r\n#4   06\r\n.sin 00\r\n", 3},
      {"+   00\r\n+    00\r\n", -1},
      {std::string("\0\0\0\0 00\r\n", 9), 1},
      {"#4   05\r\nX4    00\r\n", -1},
      {"#4   05\r\nX5   00\r\n", 2},
      {std::string("+    00\r\n+  \0 00\r\n", 18), 2},
  };
  // A text that is not a whole number of 9-byte lines gives -1, even if a single line is at fault;
  // otherwise the count is the 1-based number of the first line with an unknown mnemonic.
  // Lower-case ".sin" is unknown.
  for (const Bad& b : cases) {
    const Asm a = Assemble(b.text);
    EXPECT_EQ(a.result, 1u) << b.text;
    EXPECT_EQ(a.n, b.n) << b.text;
  }
  EXPECT_EQ(VpAsm(nullptr, nullptr, 4, nullptr), 1u) << "the count may be left out";
}

TEST(Asm, InPlaceOverTheText) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += i % 2 ? "X>>  1F\r\n" : "?@   00\r\n";
  std::vector<uint8_t> buf = Bytes(text);
  int32_t n = 0;
  ASSERT_EQ(VpAsm(buf.data(), buf.data(), static_cast<uint32_t>(buf.size()), &n), 0u);
  EXPECT_EQ(n, 100);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(buf[2 * i], i % 2 ? 26 : 13);
    EXPECT_EQ(buf[2 * i + 1], i % 2 ? 0x1F : 0);
  }
}

TEST(Dis, WordsBecomeLines) {
  const Asm a = Disassemble({0x04, 0x05, 0x00, 0x00, 0x52, 0xAB});
  EXPECT_EQ(a.result, 0u);
  EXPECT_EQ(a.n, 3);
  EXPECT_EQ(std::string(a.out.begin(), a.out.begin() + 28), "#4   05\r\n\\    00\r\n.X10 AB\r\n\xEE");
}

TEST(Dis, OddLengthAndNamelessOperations) {
  EXPECT_EQ(Disassemble({0x04, 0x05, 0x00}).n, -1);
  EXPECT_EQ(Disassemble({0x04, 0x05, 0x00}).result, 1u);
  const std::vector<uint8_t> code = {0x0F, 0x01, 0x0F, 0x01, 0x0F, 0x01, 0x0F, 0x01, 0x0F, 0x01,
                                     0x0F, 0x01, 0x2B, 0x00, 0x0F, 0x01};
  const Asm a = Disassemble(code);
  EXPECT_EQ(a.result, 1u);
  // Operation 0x2B is 43, the first without a name, and it stands in the seventh word. Its line
  // would start at byte 6 * 9 = 54.
  EXPECT_EQ(a.n, 7);
  // The failing word's four zero bytes are written, nothing after them.
  EXPECT_EQ(std::vector<uint8_t>(a.out.begin() + 54, a.out.begin() + 59),
            (std::vector<uint8_t>{0, 0, 0, 0, 0xEE}));
  EXPECT_EQ(Disassemble({0x66, 0x00}).n, 1);
  EXPECT_EQ(Disassemble({0xFF, 0x00}).n, 1);
  EXPECT_EQ(VpDis(nullptr, nullptr, 0, nullptr), 0u);
}

TEST(RoundTrip, EveryNamedWordSurvivesBothWays) {
  std::vector<uint8_t> code;
  for (uint32_t op = 0; op < 256; ++op) {
    if (VpMnemonics[op][0] == 0) continue;
    for (uint32_t arg = 0; arg < 256; ++arg) {
      code.push_back(static_cast<uint8_t>(op));
      code.push_back(static_cast<uint8_t>(arg));
    }
  }
  const Asm text = Disassemble(code);
  ASSERT_EQ(text.result, 0u);
  ASSERT_EQ(text.n, static_cast<int32_t>(code.size() / 2));
  // The spare bytes must be cut off, or the length would not be a multiple of 9 and assembling
  // would fail.
  const std::string lines(text.out.begin(), text.out.begin() + 9 * text.n);
  const Asm back = Assemble(lines);
  ASSERT_EQ(back.result, 0u);
  EXPECT_EQ(std::vector<uint8_t>(back.out.begin(), back.out.begin() + code.size()), code);
}

}  // namespace
