// The terminal's capabilities from compiled terminfo entries (both number forms, entries cut
// short or garbled, the places looked in) and the colour form and palette colours chosen from
// them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc_term_colour.h"
#include "platform/pc_terminfo.h"

namespace fs = std::filesystem;

namespace {

// Appends the low 16 bits of v, low byte first. Negative values come out in two's complement: -1
// gives FF FF, the mark of an absent number or string, and -2 gives FE FF, a cancelled one.
void Put16(std::string& out, int v) { out += char(v & 255), out += char(v >> 8 & 255); }

// A compiled entry: its names, bools, numbers (16 or 32 bits each) and strings (nullopt absent).
std::string Entry(bool wide, const std::string& names, int bools, const std::vector<int32_t>& nums,
                  const std::vector<std::optional<std::string>>& strs) {
  // Only present strings take room in the table, each with its closing NUL. Offsets count from the
  // table's start, so a lone cup after ten absent strings has offset 0.
  std::string table;
  std::vector<int> offsets;
  for (const auto& s : strs) {
    offsets.push_back(s ? int(table.size()) : -1);
    if (s) table += *s + '\0';
  }
  std::string e;
  // The magic number tells the reader how wide the numbers are. With the five counts after it, the
  // header is 12 bytes: names size at byte 2, bools at 4, numbers at 6, strings at 8, table size
  // at 10. The garbling test patches these positions.
  Put16(e, wide ? 01036 : 0432);
  Put16(e, int(names.size()) + 1), Put16(e, bools), Put16(e, int(nums.size())), Put16(e, int(strs.size()));
  Put16(e, int(table.size()));
  e += names + '\0';
  e += std::string(size_t(bools), '\1');
  // Numbers must start at an even offset. The header is even, so names and bools decide: "t|test"
  // with its NUL and 2 bools is 9 bytes and gets a pad byte, "tt|test" makes 10 and gets none.
  if (e.size() & 1) e += '\0';
  for (int32_t n : nums) {
    Put16(e, n & 0xFFFF);
    // The high half follows the low one. The shift keeps the sign, so -1 becomes four FF bytes.
    if (wide) Put16(e, n >> 16 & 0xFFFF);
  }
  for (int o : offsets) Put16(e, o);
  return e + table;
}

// Numbers with colors (the 14th) set, strings with cup (the 11th) set or not.
std::vector<int32_t> Colors(int32_t n) {
  // One number more than needed, so that colors is not the last one and a reader that is off by
  // one gets -1.
  std::vector<int32_t> v(15, -1);
  v[13] = n;
  return v;
}
std::vector<std::optional<std::string>> Cup(std::optional<std::string> cup) {
  std::vector<std::optional<std::string>> v(12);
  v[10] = cup;
  return v;
}

// A missing capability is not a failed parse: every entry here must be accepted, with cup false or
// colors -1 where the value is absent, cancelled or beyond the entry's count.
TEST(TermCaps, ReadsColoursAndCursorAddressingInBothNumberForms) {
  struct Case {
    const char* what;
    std::string entry;
    bool cup;
    int colors;
  } cases[] = {
      {"16-bit numbers, odd names and bools", Entry(false, "t|test", 2, Colors(256), Cup("\x1b[%i%p1%d;%p2%dH")), true, 256},
      {"even padding", Entry(false, "tt|test", 2, Colors(8), Cup("\x1b[H")), true, 8},
      {"32-bit numbers", Entry(true, "direct", 1, Colors(1 << 24), Cup("\x1b[H")), true, 1 << 24},
      {"no colours", Entry(false, "vt", 3, Colors(-1), Cup("\x1b[H")), true, -1},
      {"colours cancelled", Entry(false, "vt", 3, Colors(-2), Cup("\x1b[H")), true, -1},
      {"numbers end before colors", Entry(false, "vt", 0, std::vector<int32_t>(5, 1), Cup("\x1b[H")), true, -1},
      {"no cup", Entry(false, "dumb", 1, Colors(-1), Cup(std::nullopt)), false, -1},
      {"strings end before cup", Entry(false, "dumb", 1, Colors(-1), {"\a"}), false, -1},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so no value can carry over from the one before.
    PcTermCaps caps;
    ASSERT_TRUE(PcTermCapsParse(c.entry, caps)) << c.what;
    EXPECT_TRUE(caps.found) << c.what;
    EXPECT_EQ(caps.cup, c.cup) << c.what;
    EXPECT_EQ(caps.colors, c.colors) << c.what;
  }
}

// Any part of an entry, or an entry whose counts lie, is no entry: nothing is read past its end.
TEST(TermCaps, EntriesCutShortOrGarbledAreRefused) {
  const std::string whole = Entry(false, "t|test", 2, Colors(256), Cup("\x1b[H"));
  PcTermCaps caps;
  // Starts at the empty string and ends one byte short, where only the table's last NUL is gone.
  for (size_t n = 0; n < whole.size(); n++) EXPECT_FALSE(PcTermCapsParse(whole.substr(0, n), caps)) << n;
  std::string lying = whole;
  lying[10] = char(0xFF), lying[11] = 0x7F;  // a string table far longer than the file
  EXPECT_FALSE(PcTermCapsParse(lying, caps));
  std::string negative = whole;
  // The count of numbers becomes FFFF, which is -1 when read as signed and 65535 when not; neither
  // fits the entry.
  negative[6] = char(0xFF), negative[7] = char(0xFF);
  EXPECT_FALSE(PcTermCapsParse(negative, caps));
  std::string badCup = Entry(false, "t", 0, Colors(8), Cup("x"));
  badCup[badCup.size() - 6] = 0x40;  // cup's offset (the 11th of 12, before the 2-byte table) past the table
  // A bad offset costs only that string, while a bad count refuses the whole entry.
  ASSERT_TRUE(PcTermCapsParse(badCup, caps));
  EXPECT_FALSE(caps.cup);
  // The magic number is right here, but the text after it gives a names size of 0x6E20, far past
  // the end.
  EXPECT_FALSE(PcTermCapsParse("\x1a\x01 not an entry", caps));
}

// Points TERMINFO at a private directory for each test and puts the old value back. The variable
// belongs to the whole process, so later tests would otherwise search a deleted directory.
class TermCapsFind : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qel_terminfo_" + std::to_string(getpid()));
    fs::create_directories(dir_ / "q");
    fs::create_directories(dir_ / "7a");
    std::ofstream(dir_ / "q" / "qterm", std::ios::binary) << Entry(false, "qterm", 0, Colors(256), Cup("\x1b[H"));
    // The code of 'z' is 7A. This entry exists only under the hex directory, so finding it proves
    // that the second layout is tried.
    std::ofstream(dir_ / "7a" / "zterm", std::ios::binary) << Entry(false, "zterm", 0, Colors(8), Cup("\x1b[H"));
    if (const char* t = std::getenv("TERMINFO")) saved_ = t;
    setenv("TERMINFO", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_)
      setenv("TERMINFO", saved_->c_str(), 1);
    else
      unsetenv("TERMINFO");
    fs::remove_all(dir_);
  }
  fs::path dir_;
  // Empty when TERMINFO was not set, in which case TearDown removes the variable instead of
  // setting it.
  std::optional<std::string> saved_;
};

TEST_F(TermCapsFind, LooksInTerminfoUnderTheFirstLetterOrItsHexCode) {
  EXPECT_EQ(PcTermCapsFind("qterm").colors, 256);
  EXPECT_EQ(PcTermCapsFind("zterm").colors, 8);
  // Names that are empty, unknown, only a dot or hold a slash give no entry.
  for (const char* name : {"", "unknown-term", "../q/qterm", "q/qterm", "."}) EXPECT_FALSE(PcTermCapsFind(name).found) << name;
}

// The entries every Debian system has (ncurses-base).
TEST(TermCaps, TheSystemsEntries) {
  // The guard checks one entry only; the other three are then expected to be installed with it.
  if (!PcTermCapsFind("xterm-256color").found) GTEST_SKIP() << "no terminfo entries on this system";
  struct Case {
    const char* term;
    bool cup;
    int colors;
  } cases[] = {{"xterm-256color", true, 256}, {"linux", true, 8}, {"vt100", true, -1}, {"dumb", false, -1}};
  for (const Case& c : cases) {
    const PcTermCaps caps = PcTermCapsFind(c.term);
    EXPECT_TRUE(caps.found) << c.term;
    EXPECT_EQ(caps.cup, c.cup) << c.term;
    EXPECT_EQ(caps.colors, c.colors) << c.term;
  }
}

// The order of precedence is the qel setting, then colorTerm, then the count of colours. Unknown
// words such as "lots" and "yes" are passed over. A count of 256 or more gives k256, even 1 << 24,
// since k24 has to be asked for by name; 88 falls back to k16.
TEST(TermColours, TheFormFromTheEnvironment) {
  struct Case {
    const char *qel, *colorTerm;
    int colors;
    PcColours form;
  } cases[] = {
      {nullptr, "truecolor", 8, PcColours::k24},  {nullptr, "24bit", -1, PcColours::k24},
      {nullptr, nullptr, 256, PcColours::k256},   {nullptr, "yes", 256, PcColours::k256},
      {nullptr, nullptr, 1 << 24, PcColours::k256}, {nullptr, nullptr, 88, PcColours::k16},
      {nullptr, nullptr, 8, PcColours::k16},      {nullptr, nullptr, -1, PcColours::k16},
      {"16", "truecolor", 256, PcColours::k16},   {"256", nullptr, -1, PcColours::k256},
      {"24", nullptr, 8, PcColours::k24},         {"lots", nullptr, 256, PcColours::k256},
      {"", "truecolor", -1, PcColours::k24},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PcColoursChoose(c.qel, c.colorTerm, c.colors), c.form)
        << (c.qel ? c.qel : "-") << " " << (c.colorTerm ? c.colorTerm : "-") << " " << c.colors;
}

// The attribute colours as the DAC shows them (6-bit levels times four) fall on their ANSI
// colours: brown on yellow, light grey on white, dark grey on bright black.
TEST(TermColours, AttributeColoursOnTheSixteen) {
  // The levels are 42, 21 and 63 times four: 168 (A8), 84 (54) and 252 (FC).
  const uint32_t vga[16] = {0x000000, 0x0000A8, 0x00A800, 0x00A8A8, 0xA80000, 0xA800A8, 0xA85400, 0xA8A8A8,
                            0x545454, 0x5454FC, 0x54FC54, 0x54FCFC, 0xFC5454, 0xFC54FC, 0xFCFC54, 0xFCFCFC};
  // Attributes have blue in bit 0 and red in bit 2, ANSI the reverse, so these two bits swap and
  // the bright bit stays: 1 becomes 4, 6 becomes 3, 9 becomes 12.
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int i = 0; i < 16; i++) EXPECT_EQ(PcAnsi16(vga[i]), ansi[i]) << "attribute colour " << i;
}

TEST(TermColours, PaletteColoursOfTheTwoHundredAndFiftySix) {
  const int level[6] = {0, 95, 135, 175, 215, 255};
  for (int r = 0; r < 6; r++)
    for (int g = 0; g < 6; g++)
      for (int b = 0; b < 6; b++) {
        const uint32_t rgb = uint32_t(level[r]) << 16 | uint32_t(level[g]) << 8 | uint32_t(level[b]);
        // Black must give 16 and white 231, the cube's own entries, not their doubles among the
        // first sixteen, whose colours terminals let users change.
        const int want = 16 + 36 * r + 6 * g + b;
        EXPECT_EQ(PcAnsi256(rgb), want) << std::hex << rgb;
      }
  for (int k = 0; k < 24; k++) {
    // The ramp runs 8, 18 up to 238. No cube level ends in 8, so each grey has just one exact
    // match.
    const uint32_t v = uint32_t(8 + 10 * k);
    EXPECT_EQ(PcAnsi256(v << 16 | v << 8 | v), 232 + k) << k;
  }
  // The nearest levels to 252, 252, 84 are 255, 255, 95, so the index is 16 + 36 * 5 + 6 * 5 + 1 =
  // 227.
  EXPECT_EQ(PcAnsi256(0xFCFC54), 227) << "yellow";
  EXPECT_EQ(PcAnsi256(0x0000A8), 19) << "blue";
  // Level 84 is 4 away from the ramp's 88 (232 + 8) but 11 from the cube's 95.
  EXPECT_EQ(PcAnsi256(0x545454), 240) << "dark grey on the ramp";
  // Level 144 is nearer to 135 than to 175, giving 16 + 6 * 2 = 28.
  EXPECT_EQ(PcAnsi256(0x009000), 28) << "green between cube steps";
}

// In the sixteen-colour form, colours 0 to 7 count from 30 or 40 and bright ones from 90 or 100:
// yellow is 11, so its foreground is 90 + 3 = 93.
TEST(TermColours, EscapesInEachForm) {
  struct Case {
    PcColours form;
    bool fg;
    uint32_t rgb;
    const char* escape;
  } cases[] = {
      {PcColours::k24, true, 0xFCFC54, "\x1b[38;2;252;252;84m"}, {PcColours::k24, false, 0x0000A8, "\x1b[48;2;0;0;168m"},
      {PcColours::k256, true, 0xFCFC54, "\x1b[38;5;227m"},       {PcColours::k256, false, 0x0000A8, "\x1b[48;5;19m"},
      {PcColours::k16, true, 0xFCFC54, "\x1b[93m"},              {PcColours::k16, false, 0x0000A8, "\x1b[44m"},
      {PcColours::k16, true, 0xA8A8A8, "\x1b[37m"},              {PcColours::k16, false, 0x545454, "\x1b[100m"},
  };
  for (const Case& c : cases) {
    // Text already there must survive, since the escape is appended.
    std::string out = "x";
    PcColourEscape(out, c.form, c.fg, c.rgb);
    EXPECT_EQ(out, std::string("x") + c.escape) << int(c.form) << " " << std::hex << c.rgb;
  }
}

}  // namespace
