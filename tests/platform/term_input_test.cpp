// Terminal bytes to set-1 codes: characters, control bytes, Alt as a leading Esc, CSI and SS3
// sequences with modifiers, and sequences cut between two reads; mouse reports and bracketed
// pastes among the keys.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/pc_term_input.h"

namespace {

using Codes = std::vector<uint8_t>;

using Events = std::vector<PcTermEvent>;

Codes Flat(const Events& events) {
  Codes all;
  for (const auto& e : events) all.insert(all.end(), e.codes.begin(), e.codes.end());
  return all;
}

std::vector<PcKeyCodes> Keys(const Events& events) {
  std::vector<PcKeyCodes> keys;
  for (const auto& e : events)
    if (e.kind == PcTermEvent::kKey) keys.push_back(e.codes);
  return keys;
}

Codes Decode(std::string_view bytes) {
  PcTermInput in;
  Events events;
  in.Feed(bytes, events);
  in.Flush(events);
  return Flat(events);
}

// Each event as a short text: a key's codes in hex, "m col,row,buttons", "p text".
std::string Show(const Events& events) {
  std::string out;
  for (const auto& e : events) {
    char buf[32];
    if (!out.empty()) out += ' ';
    if (e.kind == PcTermEvent::kMouse) {
      std::snprintf(buf, sizeof buf, "m%d,%d,%d", e.col, e.row, e.buttons);
      out += buf;
    } else if (e.kind == PcTermEvent::kPaste) {
      out += "p" + e.text;
    } else {
      for (uint8_t c : e.codes) std::snprintf(buf, sizeof buf, "%02X", c), out += buf;
    }
  }
  return out;
}

}  // namespace

TEST(TermInput, KeysAndTheirModifiers) {
  const std::pair<const char*, Codes> kCases[] = {
      {"a", {0x1E, 0x9E}},
      {"A", {0x2A, 0x1E, 0x9E, 0xAA}},
      {"\r", {0x1C, 0x9C}},
      {"\x7f", {0x0E, 0x8E}},
      {"\t", {0x0F, 0x8F}},
      {"\x03", {0x1D, 0x2E, 0xAE, 0x9D}},          // Ctrl+C is a key, not a signal
      {"\x1c", {0x1D, 0x2B, 0xAB, 0x9D}},          // Ctrl+\ too
      {"\x1f", {0x1D, 0x0C, 0x8C, 0x9D}},          // Ctrl+_
      {"\x1b", {0x01, 0x81}},                      // a lone Esc
      {"\x1bx", {0x38, 0x2D, 0xAD, 0xB8}},         // Alt+x
      {"\x1b[A", {0x48, 0xC8}},
      {"\x1bOP", {0x3B, 0xBB}},                    // F1 from SS3
      {"\x1b[1;5C", {0x1D, 0x4D, 0xCD, 0x9D}},     // Ctrl+Right
      {"\x1b[1;2D", {0x2A, 0x4B, 0xCB, 0xAA}},     // Shift+Left
      {"\x1b[3~", {0x53, 0xD3}},
      {"\x1b[24;3~", {0x38, 0x58, 0xD8, 0xB8}},    // Alt+F12
      {"\x1b[Z", {0x2A, 0x0F, 0x8F, 0xAA}},        // Shift+Tab
      {"\x1b[99~", {}},                            // unknown: nothing
      {"\xC3\xA9", {0x3A, 0x27, 0xA7, 0xBA}},      // e acute: the Caps Lock layer held and ;
      {"\xC3\x96", {0x3A, 0x2A, 0x0B, 0x8B, 0xAA, 0xBA}},  // O umlaut: and Shift
      {"\xC3\x9F", {}},                            // sharp s: no key gives it
      {"\xE2\x82\xAC", {}},                        // the euro sign: not in code page 437
      {"\x1b[", {0x01, 0x81, 0x1A, 0x9A}},        // cut short and nothing came: Esc, then [
  };
  for (const auto& [bytes, want] : kCases) EXPECT_EQ(Decode(bytes), want) << testing::PrintToString(bytes);
}

TEST(TermInput, SequenceCutBetweenReadsWaitsForItsRest) {
  PcTermInput in;
  Events events;
  in.Feed("x\x1b[1;", events);
  EXPECT_EQ(Keys(events), (std::vector<PcKeyCodes>{{0x2D, 0xAD}}));
  EXPECT_TRUE(in.Pending());
  EXPECT_FALSE(in.LoneEsc());
  in.Feed("5Ab", events);
  EXPECT_EQ(Keys(events), (std::vector<PcKeyCodes>{{0x2D, 0xAD}, {0x1D, 0x48, 0xC8, 0x9D}, {0x30, 0xB0}}))
      << "one entry a key";
  EXPECT_FALSE(in.Pending());
  in.Feed("\x1b", events);
  EXPECT_TRUE(in.LoneEsc());
}

// SGR reports: button 0 left, 1 middle, 2 right; +32 a motion (3: no button), "m" a release;
// the wheel and malformed reports give nothing, and keys around them stay keys.
TEST(TermInput, MouseReports) {
  const std::pair<const char*, const char*> kCases[] = {
      {"\x1b[<35;10;5M", "m10,5,0"},
      {"\x1b[<0;3;4M\x1b[<32;4;4M\x1b[<0;4;4m", "m3,4,1 m4,4,1 m4,4,0"},
      {"\x1b[<2;1;1M\x1b[<1;1;1M\x1b[<2;1;1m", "m1,1,2 m1,1,6 m1,1,4"},
      {"\x1b[<34;7;8M\x1b[<35;9;8M", "m7,8,2 m9,8,0"},
      {"a\x1b[<64;5;5Mb", "1E9E 30B0"},           // the wheel moves nothing
      {"\x1b[<0;5Mc", "2EAE"},                      // two fields: dropped
      {"\x1b[<0;5;5Xc", "2EAE"},                    // not M or m: dropped
      {"\x1b[<0;200000;99999999M", "m200000,999999,1"},  // huge cells stay bounded
  };
  for (const auto& [bytes, want] : kCases) {
    PcTermInput in;
    Events events;
    in.Feed(bytes, events);
    in.Flush(events);
    EXPECT_EQ(Show(events), want) << testing::PrintToString(bytes);
  }
}

TEST(TermInput, MouseReportCutBetweenReads) {
  PcTermInput in;
  Events events;
  in.Feed("\x1b[<0;1", events);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(in.Pending());
  in.Feed("2;3M", events);
  EXPECT_EQ(Show(events), "m12,3,1");
}

// A bracketed paste is one event with its bytes as they came (escapes, line ends and UTF-8
// untouched), however the reads cut it, the end mark included; keys before and after it stay
// keys, and a paste whose end never came gives what came.
TEST(TermInput, BracketedPaste) {
  const std::string bytes = "a\x1b[200~x\x1b[Ay\r\n\xC3\xB6\x1b[201~b";
  for (size_t cut = 0; cut <= bytes.size(); cut++) {
    PcTermInput in;
    Events events;
    in.Feed(bytes.substr(0, cut), events);
    in.Feed(bytes.substr(cut), events);
    EXPECT_FALSE(in.Pending()) << cut;
    EXPECT_EQ(Show(events), "1E9E px\x1b[Ay\r\n\xC3\xB6 30B0") << cut;
  }
  PcTermInput in;
  Events events;
  in.Feed("\x1b[200~abc\x1b[20", events);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(in.Pending()) << "a slow paste is not flushed as keys";
  in.Flush(events);
  EXPECT_EQ(Show(events), "pabc\x1b[20");
  in.Feed("d", events);
  EXPECT_EQ(Show(events), "pabc\x1b[20 20A0") << "the paste has ended";
}
