// Terminal bytes to set-1 codes: characters, control bytes, Alt as a leading Esc, CSI and SS3
// sequences with modifiers, and sequences cut between two reads.
#include <gtest/gtest.h>

#include "platform/pc_term_input.h"

namespace {

using Codes = std::vector<uint8_t>;

Codes Flat(const std::vector<PcKeyCodes>& keys) {
  Codes all;
  for (const auto& k : keys) all.insert(all.end(), k.begin(), k.end());
  return all;
}

Codes Decode(std::string_view bytes) {
  PcTermInput in;
  std::vector<PcKeyCodes> keys;
  in.Feed(bytes, keys);
  in.Flush(keys);
  return Flat(keys);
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
      {"\xC3\xA9", {}},                            // no XT key gives it
      {"\x1b[", {0x01, 0x81, 0x1A, 0x9A}},        // cut short and nothing came: Esc, then [
  };
  for (const auto& [bytes, want] : kCases) EXPECT_EQ(Decode(bytes), want) << testing::PrintToString(bytes);
}

TEST(TermInput, SequenceCutBetweenReadsWaitsForItsRest) {
  PcTermInput in;
  std::vector<PcKeyCodes> keys;
  in.Feed("x\x1b[1;", keys);
  EXPECT_EQ(keys, (std::vector<PcKeyCodes>{{0x2D, 0xAD}}));
  EXPECT_TRUE(in.Pending());
  EXPECT_FALSE(in.LoneEsc());
  in.Feed("5Ab", keys);
  EXPECT_EQ(keys, (std::vector<PcKeyCodes>{{0x2D, 0xAD}, {0x1D, 0x48, 0xC8, 0x9D}, {0x30, 0xB0}}))
      << "one entry a key";
  EXPECT_FALSE(in.Pending());
  in.Feed("\x1b", keys);
  EXPECT_TRUE(in.LoneEsc());
}
