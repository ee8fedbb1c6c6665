// Key scripts: what each kind of item turns into, and the faults the reader reports.
#include <gtest/gtest.h>

#include "platform/pc_keys.h"

namespace {

using Codes = std::vector<uint8_t>;

struct Case {
  const char* script;
  std::vector<Codes> items;
  std::vector<bool> onLook;  // empty: none
};

const Case kCases[] = {
    {"a", {{0x1E, 0x9E}}, {}},
    {"A", {{0x2A, 0x1E, 0x9E, 0xAA}}, {}},
    {"1!", {{0x02, 0x82}, {0x2A, 0x02, 0x82, 0xAA}}, {}},
    {" \n", {{0x39, 0xB9}, {0x1C, 0x9C}}, {}},
    {"a\r\nb", {{0x1E, 0x9E}, {0x1C, 0x9C}, {0x30, 0xB0}}, {}},
    {"<<", {{0x2A, 0x33, 0xB3, 0xAA}}, {}},
    {">", {{0x2A, 0x34, 0xB4, 0xAA}}, {}},
    {"~", {{0x2A, 0x29, 0xA9, 0xAA}}, {}},
    {"+*", {{0x4E, 0xCE}, {0x37, 0xB7}}, {}},  // the keypad gives these unshifted
    {"<Esc><F1><F12><Up>", {{0x01, 0x81}, {0x3B, 0xBB}, {0x58, 0xD8}, {0x48, 0xC8}}, {}},
    {"<+LSh>x<-LSh>", {{0x2A}, {0x2D, 0xAD}, {0xAA}}, {}},
    {"<!Esc>q", {{0x01, 0x81}, {0x10, 0x90}}, {true, false}},
    {"<!+LCtl>", {{0x1D}}, {true}},
    // Beyond ASCII, what a paste types: the Caps Lock layer held (and Shift) around the key.
    {"\xC3\xB6\xC3\x96", {{0x3A, 0x0B, 0x8B, 0xBA}, {0x3A, 0x2A, 0x0B, 0x8B, 0xAA, 0xBA}}, {}},  // ö Ö
    {"\xC3\xA9x", {{0x3A, 0x27, 0xA7, 0xBA}, {0x2D, 0xAD}}, {}},                                  // é, then x
    {"\xC3\xBC\n", {{0x3A, 0x0C, 0x8C, 0xBA}, {0x1C, 0x9C}}, {}},                                // ü, Enter
    // Keys the keyboard lacks are typed by name: Tab, Rap before capitals, Ent after a short name.
    {"<NEnt>", {{0x0F, 0x8F, 0x28, 0xA8, 0x31, 0xB1, 0x28, 0xA8, 0x12, 0x92, 0x31, 0xB1, 0x14, 0x94}}, {}},
    {"<Brk>", {{0x0F, 0x8F, 0x28, 0xA8, 0x30, 0xB0, 0x13, 0x93, 0x25, 0xA5, 0x1C, 0x9C}}, {}},
    {"<+N1>", {{0x0F, 0x8F, 0x35, 0xB5, 0x28, 0xA8, 0x31, 0xB1, 0x02, 0x82, 0x1C, 0x9C}}, {}},
    {"<-N9>", {{0x0F, 0x8F, 0x2B, 0xAB, 0x28, 0xA8, 0x31, 0xB1, 0x0A, 0x8A, 0x1C, 0x9C}}, {}},
    {"", {}, {}},
};

}  // namespace

TEST(KeyScript, ItemsAndTheirCodes) {
  for (const Case& c : kCases) {
    std::vector<PcKeyItem> items;
    std::string error;
    ASSERT_TRUE(PcParseKeys(c.script, items, &error)) << c.script << ": " << error;
    ASSERT_EQ(items.size(), c.items.size()) << c.script;
    for (size_t i = 0; i < items.size(); i++) {
      EXPECT_EQ(items[i].codes, c.items[i]) << c.script << " item " << i;
      EXPECT_EQ(items[i].onLook, !c.onLook.empty() && c.onLook[i]) << c.script << " item " << i;
    }
  }
}

TEST(KeyScript, EveryPrintableCharacterHasAKey) {
  for (int ch = 32; ch < 127; ch++) {
    if (ch == '<') continue;
    std::vector<PcKeyItem> items;
    const std::string s(1, char(ch));
    ASSERT_TRUE(PcParseKeys(s, items, nullptr)) << s;
    ASSERT_EQ(items.size(), 1u);
    const Codes& k = items[0].codes;
    ASSERT_TRUE(k.size() == 2 || k.size() == 4) << s;
    for (uint8_t b : k) EXPECT_NE(b & 0x7F, 0) << s;
  }
}

TEST(KeyScript, FaultsNameTheirPlace) {
  const std::pair<const char*, const char*> kBad[] = {
      {"ab<Foo>", "line 1, column 3: unknown key name"},
      {"x\n<Esc", "line 2, column 1: \"<\" without \">\""},
      {"<Esc\n>", "line 1, column 1: \"<\" without \">\""},
      {"<>", "line 1, column 1: unknown key name"},
      {"<Nul>", "line 1, column 1: unknown key name"},
      {"<esc>", "line 1, column 1: unknown key name"},
      {"\t", "line 1, column 1: not a printable character"},
      {"a\rb", "line 1, column 2: not a printable character"},
      {"\x7F", "line 1, column 1: not a printable character"},
      {"\xC3\x9F", "line 1, column 1: no key gives this character"},        // sharp s (cp437 E1h)
      {"ab\xE2\x82\xAC", "line 1, column 3: no key gives this character"},  // euro: not in cp437
      {"\xE2\x98\xBA", "line 1, column 1: no key gives this character"},    // a glyph of 01h
      {"\xC3", "line 1, column 1: not a UTF-8 character"},
      {"\xC3x", "line 1, column 1: not a UTF-8 character"},
      {"\xA9", "line 1, column 1: not a UTF-8 character"},
      {"\xC0\xA1", "line 1, column 1: not a UTF-8 character"},
  };
  for (const auto& [script, why] : kBad) {
    std::vector<PcKeyItem> items;
    std::string error;
    EXPECT_FALSE(PcParseKeys(script, items, &error)) << script;
    EXPECT_EQ(error.rfind(why, 0), 0u) << script << ": " << error;
  }
}

// Pasted text: UTF-8 into code page 437 (line ends made one LF, what the code page lacks and
// broken UTF-8 dropped), then each character into the keys that give it, or skipped.
TEST(Paste, Utf8IntoCodePage437) {
  const std::pair<const char*, const char*> kCases[] = {
      {"abc", "abc"},
      {"a\r\nb\rc\n", "a\nb\nc\n"},
      {"\xC3\xB6\xC3\xA9\xC3\x9F\xE2\x96\x91\xC2\xA0", "\x94\x82\xE1\xB0\xFF"},  // ö é ß ░ nbsp
      {"\xE2\x82\xAC x \xF0\x9F\x98\x80", " x "},    // no euro sign, no emoji
      {"\xFF\xC3" "a\xE2\x82" "b\xC3", "ab"},           // broken UTF-8
      {"\xC0\xA1\xE0\x80\xA1", ""},                   // overlong forms are no characters
      {"\t\x01\x7F", ""},                             // control characters are not glyphs ...
      {"\xE2\x98\xBA\xE2\x8C\x82", "\x01\x7F"},          // ... but the glyphs are
  };
  for (const auto& [utf8, cp437] : kCases) EXPECT_EQ(PcCp437FromUtf8(utf8), cp437) << testing::PrintToString(utf8);
}

TEST(Paste, CharactersIntoKeys) {
  struct C {
    uint8_t ch;
    bool capsOn;
    Codes codes;  // empty: skipped
  };
  const C kCases[] = {
      {'a', false, {0x1E, 0x9E}},
      {'A', false, {0x2A, 0x1E, 0x9E, 0xAA}},
      {'a', true, {0x2A, 0x1E, 0x9E, 0xAA}},  // Caps Lock on: Shift gives the small letter
      {'A', true, {0x1E, 0x9E}},
      {'!', true, {0x2A, 0x02, 0x82, 0xAA}},  // not a letter: Caps Lock changes nothing
      {'\n', false, {0x1C, 0x9C}},
      {' ', false, {0x39, 0xB9}},
      {'+', false, {0x4E, 0xCE}},
      {148, false, {0x3A, 0x0B, 0x8B, 0xBA}},              // ö: Caps Lock held and 0
      {153, false, {0x3A, 0x2A, 0x0B, 0x8B, 0xAA, 0xBA}},  // Ö: and Shift
      {148, true, {0x3A, 0x0B, 0x8B, 0xBA}},               // Caps Lock on does not turn it
      {167, false, {0x3A, 0x2A, 0x0D, 0x8D, 0xAA, 0xBA}},
      {130, false, {0x3A, 0x27, 0xA7, 0xBA}},
      {0x7F, false, {}},
      {0xE1, false, {}},  // ß: no key of the tables gives it
      {0, false, {}},
  };
  for (const C& c : kCases) {
    Codes codes;
    EXPECT_EQ(PcCharCodes(c.ch, c.capsOn, codes), !c.codes.empty()) << int(c.ch);
    EXPECT_EQ(codes, c.codes) << int(c.ch) << (c.capsOn ? " with Caps Lock on" : "");
  }
}

// Typed in the window, where the user's own Shift, AltGr or Ctrl has gone to the program: what
// is held is let go around the character and pressed again, but a Shift the character needs
// stays down and stands for the one that would be added.
TEST(Paste, CharactersAroundHeldModifiers) {
  constexpr uint16_t kAltGr = 0x38 | kPcHeldExtended;
  struct C {
    uint8_t ch;
    bool capsOn;
    std::vector<uint16_t> held;
    Codes codes;
  };
  const C kCases[] = {
      {'B', false, {0x2A}, {0x30, 0xB0}},
      {'"', false, {0x36}, {0x28, 0xA8}},                   // the right Shift serves as well
      {'b', false, {0x2A}, {0xAA, 0x30, 0xB0, 0x2A}},
      {'a', true, {0x2A}, {0x1E, 0x9E}},                    // Caps Lock on: the Shift held gives a
      {'@', false, {kAltGr}, {0xE0, 0xB8, 0x2A, 0x03, 0x83, 0xAA, 0xE0, 0x38}},
      {148, false, {0x2A}, {0xAA, 0x3A, 0x0B, 0x8B, 0xBA, 0x2A}},  // ö: Caps Lock layer, no Shift
      {'A', false, {0x2A, 0x1D}, {0x9D, 0x1E, 0x9E, 0x1D}},
      {0xE1, false, {0x2A}, {}},                            // no key: nothing, not even the letting go
  };
  for (const C& c : kCases) {
    Codes codes;
    EXPECT_EQ(PcCharCodes(c.ch, c.capsOn, codes, c.held), !c.codes.empty()) << int(c.ch);
    EXPECT_EQ(codes, c.codes) << int(c.ch);
  }
  for (uint8_t scan : {0x2A, 0x36, 0x38, 0x1D, 0x56, 0x5B, 0x5C, 0x5D}) EXPECT_TRUE(PcModifierScan(scan)) << int(scan);
  for (uint8_t scan : {0x00, 0x1E, 0x3A, 0x45, 0x52}) EXPECT_FALSE(PcModifierScan(scan)) << int(scan);
}

// One character a call, the skipped ones passed over; text added later goes after; a stop
// empties the queue.
TEST(Paste, TheQueue) {
  PcPasteStop();
  PcPasteAdd("a\xC3\x9F\t");
  PcPasteAdd("\xC3\xB6");
  Codes codes;
  ASSERT_TRUE(PcPasteNext(false, codes));
  EXPECT_EQ(codes, (Codes{0x1E, 0x9E}));
  codes.clear();
  ASSERT_TRUE(PcPasteNext(false, codes));
  EXPECT_EQ(codes, (Codes{0x3A, 0x0B, 0x8B, 0xBA}));
  EXPECT_FALSE(PcPasteNext(false, codes));
  EXPECT_FALSE(PcPasteActive());
  PcPasteAdd("xyz");
  EXPECT_TRUE(PcPasteActive());
  PcPasteStop();
  EXPECT_FALSE(PcPasteNext(false, codes));
  PcPasteAdd("\xE2\x82\xAC");
  EXPECT_FALSE(PcPasteNext(false, codes)) << "nothing a key gives";
}
