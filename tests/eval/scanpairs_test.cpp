// The scanner's remembered brace pairs: deep nesting, edits that must make it forget, and random
// texts evaluated with and without what it remembers.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text_fixture.h"

namespace {

class ScanPairs : public EvalText {
 protected:
  // Runs the loop's steps on text; with forget set the scanner starts afresh at every step.
  static std::string Steps(const std::string& text, bool forget, uint32_t maxSteps) {
    EvalDone();
    EvalInit(65000);
    std::memset(EvBuf(), 0, Ev().Size);
    Load(text);
    for (uint32_t k = 0; k < maxSteps && Ev().ScanPos < Ev().TextEnd &&
                         std::memchr(EvBuf() + Ev().ScanPos, '$', Ev().TextEnd - Ev().ScanPos);
         ++k) {
      if (forget) CmdScanForget();
      EvalStep();
    }
    // The text first, so that a difference shows; then the whole buffer and the extents.
    const std::string whole(reinterpret_cast<char*>(EvBuf()), Ev().Size);
    return Text() + "|" + std::to_string(std::hash<std::string>()(whole)) + "|" +
           std::to_string(Ev().StoreBytes) + "|" + std::to_string(Ev().ScanPos);
  }
};

// {{#}...$} around {{#}{abc}}: each level measures the 4-byte result of the level inside it.
std::string Nested(uint32_t depth) {
  std::string s = "{{#}{abc}}";
  for (uint32_t k = 0; k < depth; ++k) s = "{{#}" + s + "$}";
  return s + "$";
}

TEST_F(ScanPairs, DeepNestingGivesEachLevelItsResult) {
  EvalDone();
  EvalInit(1 << 20);  // room for a result per level
  for (uint32_t depth : {0u, 1u, 2u, 3000u}) {
    const std::string text = Nested(depth);
    EXPECT_EQ(Eval(text, 10 * depth + 10), text);
    EXPECT_EQ(Result(static_cast<uint32_t>(text.size() - 1)), U32(depth ? 4 : 3)) << depth;
  }
}

TEST_F(ScanPairs, EditsInsideAnOuterCommandAreSeen) {
  struct {
    const char* text;
    const char* out;
  } cases[] = {
      {"{{.}{{^1}}{{#>}{{2}{+}{3}}$}$}$", "5"},
      // A loop scans its body again over the pairs that the first pass found.
      {"{{.}{}{{i}{=}{0}}$}${{.}{}{{??}{{%} {{i}{=}{{1}{+}{*i}}$}$"
       "{{+=}{list}{ }{{#>}{*i}}$}$ {{5}{>}{*i}}$ }$ {} }$}$Counted:{{.}{{^1}}{*list}}$",
       "Counted: 1 2 3 4 5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Eval(c.text), c.out) << c.text;
    EXPECT_EQ(Steps(c.text, false, 100000), Steps(c.text, true, 100000)) << c.text;
  }
}

TEST_F(ScanPairs, RandomTextsEvaluateAsWithoutThePairs) {
  const char* const pieces[] = {"{", "}", "$", "{#}", "{{#}", "{{.}{{^1}}", "{{.}{}",
                                "{{x}{=}{", "{*x}", "{{+}{a}", "{{#>}", "{2}", "{{*}{x}}$",
                                "{{?=}{a}{a}}$", "}$", "{a}", " ", "{{%}", "{{:}{0}}$"};
  std::mt19937 g(7);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const uint32_t n = 5 + g() % 60;
    for (uint32_t k = 0; k < n; ++k) text += pieces[g() % (sizeof pieces / sizeof pieces[0])];
    ASSERT_EQ(Steps(text, false, 2000), Steps(text, true, 2000)) << text;
  }
}

}  // namespace
