// QEL's option grammar: order of the tests, suffixes, defaults, file names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cmdline.h"
#include "runtime/mem.h"

namespace {

// The return value of one CmdLineParse call together with the options it filled in. The name
// fields in c are pointers with lengths into words that Parse keeps, and the next Parse call
// replaces those words. Check the names of one result before parsing again, as FileNames does with
// p and then dot.
struct Parsed {
  int32_t help;
  CmdLine c;
};

// Builds a C-style argument list from words and parses it. The three cur values stand for display
// settings already in force, which a display option may keep or change.
Parsed Parse(std::vector<std::string> words, uint16_t curFlags = 0, uint8_t curRes = 0,
             uint8_t curColor = 0) {
  MemInit();
  static std::vector<std::string> keep;  // the parsed names point into these
  keep = words;
  // Must come before the loop that takes pointers: inserting at the front moves the strings, and a
  // pointer taken earlier could then point at the wrong text.
  keep.insert(keep.begin(), "qel");
  std::vector<char*> argv;
  for (auto& w : keep) argv.push_back(w.data());
  argv.push_back(nullptr);
  Parsed p{};
  // The count includes the program name but not the closing null pointer: Parse({"a", "b"}) passes
  // 3 with four entries in argv.
  p.help = CmdLineParse(static_cast<int32_t>(keep.size()), argv.data(), curFlags, curRes, curColor, p.c);
  return p;
}

TEST(CmdLine, Defaults) {
  const Parsed p = Parse({});
  EXPECT_EQ(p.help, 0);
  EXPECT_EQ(p.c.mode, 0);
  EXPECT_EQ(p.c.memorySize, 65000u);
  EXPECT_EQ(p.c.file1, nullptr);
  EXPECT_FALSE(p.c.signalsOn);
}

TEST(CmdLine, HelpStopsAtOnce) {
  for (const char* h : {"-h", "-help", "-?"}) EXPECT_EQ(Parse({h, "x.txt"}).help, 1) << h;
  EXPECT_EQ(Parse({"a", "-h"}).help, 1);
}

TEST(CmdLine, ModesTheLastWins) {
  EXPECT_EQ(Parse({"-run", "-asm"}).c.mode, 2);
  EXPECT_EQ(Parse({"-dis"}).c.mode, 3);    // a mode, not a display option
  EXPECT_EQ(Parse({"-font"}).c.mode, 6);   // a mode, not a font name
  EXPECT_EQ(Parse({"-eval"}).c.mode, 0);
  EXPECT_EQ(Parse({"-strx"}).c.mode, 4);
  // Mode 0 is also the default, so -eval alone can't show that it sets anything. Here it has to
  // replace the mode that -bin chose.
  EXPECT_EQ(Parse({"-bin", "-eval"}).c.mode, 0);
  // One letter more than -font and the word is -f with the name "onts", so the mode stays 0. By
  // contrast, -strx above still counts as -str.
  const Parsed f = Parse({"-fonts"});
  EXPECT_EQ(f.c.mode, 0);
  EXPECT_EQ(std::string(f.c.fontName, f.c.fontLen), "onts");
  EXPECT_TRUE(Parse({"-e"}).c.signalsOn);
  EXPECT_EQ(Parse({"-f"}).c.fontLen, 0u);
}

TEST(CmdLine, FileNames) {
  const Parsed p = Parse({"a", "b"});
  EXPECT_EQ(std::string(p.c.file1, p.c.len1), "a");
  EXPECT_EQ(std::string(p.c.file2, p.c.len2), "b");
  const Parsed dot = Parse({".", "out"});
  EXPECT_EQ(std::string(dot.c.file1, dot.c.len1), ".");
}

TEST(CmdLine, MemorySize) {
  // K multiplies by 1024 and M by 1024 * 1024, after a decimal or 0x number: 0x10K is 16 * 1024 =
  // 16384. Zero or no digits give the default 65000. 4095M and 4194303K are the largest whole
  // sizes that fit in 32 bits, and -1 is taken as 0xFFFFFFFF.
  const struct { const char* arg; uint32_t size; } cases[] = {
      {"-m64K", 65536}, {"-m2M", 2u << 20}, {"-m1000", 1000}, {"-m", 65000}, {"-m0", 65000},
      {"-m0x10K", 16384}, {"-m4096M", 65000}, {"-mK", 65000}, {"-m-1", 0xFFFFFFFFu},
      {"-m4095M", 0xFFF00000u}, {"-m4194303K", 0xFFFFFC00u}, {"-m4294967295", 0xFFFFFFFFu},
  };
  for (const auto& t : cases) EXPECT_EQ(Parse({t.arg}).c.memorySize, t.size) << t.arg;
}

// A size beyond 32 bits, as written or after K or M, is an invalid argument and leaves the size
// given before it. Each draws the warning and its pause of a second, so each is a test.
class MemoryBeyond32Bits : public ::testing::TestWithParam<const char*> {};

TEST_P(MemoryBeyond32Bits, KeepsTheSizeBefore) {
  // 64K is 65536, not the default 65000, so the check tells keeping the earlier size from falling
  // back to the default.
  EXPECT_EQ(Parse({"-m64K", GetParam()}).c.memorySize, 65536u);
}

// 4096M, 4194304K, 4294967296 and 0x100000000 are all 2^32, the first size that doesn't fit. 4097M
// cut to 32 bits would look like a valid 1M. -1 fits by itself, but K carries it past the limit.
INSTANTIATE_TEST_SUITE_P(Sizes, MemoryBeyond32Bits,
                         ::testing::Values("-m4096M", "-m4097M", "-m4194304K", "-m4294967296",
                                           "-m0x100000000", "-m99999999999999999999", "-m-1K"));

TEST(CmdLine, HelpAndVersionAsGnuToolsHaveThem) {
  EXPECT_EQ(Parse({"--help"}).help, kAskHelp);
  EXPECT_EQ(Parse({"--version"}).help, kAskVersion);
  // The first request decides, in the order of the arguments.
  EXPECT_EQ(Parse({"a", "--version", "-h"}).help, kAskVersion);
  EXPECT_EQ(Parse({"-?", "--help"}).help, kAskUsage);
  EXPECT_EQ(Parse({"-m64K", "--help", "--version"}).help, kAskHelp);
}

TEST(CmdLine, StrSuffix) {
  // The signs count only in a fixed order: in "@>" the > comes too late and leaves just 8, and in
  // "+-" the second sign adds nothing. Without a # count, or with #0, columns is 16 divided by
  // width, so d4 gives 4 and x2 gives 8.
  const struct {
    const char* arg;
    uint8_t base, width;
    uint16_t flags;
    uint32_t columns;
  } cases[] = {
      {"-str", 16, 1, 0, 16},       {"-str:>-@d4", 10, 4, 1 | 2 | 8, 4}, {"-str:#0", 16, 1, 0, 16},
      {"-str:2#5", 16, 2, 0, 5},    {"-str:<+b", 2, 1, 4, 16},           {"-str:x2", 16, 2, 0, 8},
      {"-str:+-", 16, 1, 4, 16},    {"-str:@>", 16, 1, 8, 16},           {"-strq", 16, 1, 0, 16},
      {"-str:h4#3", 16, 4, 0, 3},   {"-str:", 16, 1, 0, 16},
  };
  for (const auto& t : cases) {
    const CmdLine c = Parse({t.arg}).c;
    EXPECT_EQ(c.base, t.base) << t.arg;
    EXPECT_EQ(c.width, t.width) << t.arg;
    EXPECT_EQ(c.strFlags, t.flags) << t.arg;
    EXPECT_EQ(c.columns, t.columns) << t.arg;
  }
}

TEST(CmdLine, BinSuffix) {
  // Base and width are independent: "x" changes only the base and keeps width 2, "4" changes only
  // the width and keeps base 10. Letters without the colon, as in -binz, change neither.
  const struct { const char* arg; uint8_t base, width; } cases[] = {
      {"-bin", 10, 2}, {"-bin:x", 16, 2}, {"-bin:x1", 16, 1}, {"-bin:4", 10, 4}, {"-bin:", 10, 2},
      {"-bin:b", 2, 2}, {"-binz", 10, 2},
  };
  for (const auto& t : cases) {
    const CmdLine c = Parse({t.arg}).c;
    EXPECT_EQ(c.base, t.base) << t.arg;
    EXPECT_EQ(c.width, t.width) << t.arg;
  }
  // base and width are shared: the last of -str and -bin wins
  const CmdLine c = Parse({"-str:d4", "-bin:x1"}).c;
  EXPECT_EQ(c.mode, 5);
  EXPECT_EQ(c.base, 16);
  EXPECT_EQ(c.width, 1);
}

TEST(CmdLine, DisplayOption) {
  // A known width decides before the height: 800:768 gives res 1, although 1024 gives 2. An
  // unknown size or colour keeps the current value, but wherever flag 1 is set in the result, res
  // ends at 0, as from 3 in the fourth row and from 1 with -dh-.
  const struct {
    const char* arg;
    uint16_t curFlags;
    uint8_t curRes, curColor;
    uint16_t flags;
    uint8_t res, color;
  } cases[] = {
      {"-d:1024", 0, 0, 0, 0, 2, 0},          {"-d::600", 0, 0, 0, 0, 1, 0},
      {"-d:800:768", 0, 3, 0, 0, 1, 0},       {"-d:1000:1000:9", 1, 3, 2, 1, 0, 2},
      {"-d:1000:1000:9", 0, 3, 2, 0, 3, 2},   {"-dtg", 1, 0, 0, 0, 0, 0},
      {"-dt", 0, 0, 0, 1, 0, 0},              {"-dr+", 0, 0, 0, 6, 0, 0},
      {"-dh-", 7, 1, 1, 1, 0, 1},             {"-d:::24", 0, 2, 0, 0, 2, 4},
      {"-d:640:480:15", 0, 2, 0, 0, 0, 2},
  };
  for (const auto& t : cases) {
    const CmdLine c = Parse({t.arg}, t.curFlags, t.curRes, t.curColor).c;
    EXPECT_EQ(c.dispFlags, t.flags) << t.arg;
    EXPECT_EQ(c.dispRes, t.res) << t.arg;
    EXPECT_EQ(c.dispColor, t.color) << t.arg;
  }
}

}  // namespace
