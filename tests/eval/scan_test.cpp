// Command scanner: recognition of a command in front of "$", every parameter kind, the marks,
// the doubled "$", and the limits on groups and memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framed_exit.h"
#include "eval/eval.h"
#include "eval/state.h"
#include "eval/store.h"
#include "runtime/mem.h"

namespace {

// Each test writes a command text into the evaluator's buffer, points ScanPos at a "$" and calls
// CmdScan, then reads what the scan left in the state behind Ev(): the parameters, the index of
// the marked one, the flags and the command length. Run and Params do this for whole texts; a test
// that needs another start position sets the fields itself. Every test begins with a newly
// initialised evaluator, but Run resets no stored values, positional results or flags between
// scans.
class Scan : public ::testing::Test {
 protected:
  void SetUp() override {
    MemInit();
    EvalInit(65000);
  }
  void TearDown() override { EvalDone(); }

  // Puts text into the buffer and scans the command whose "$" is the last one.
  static bool Run(const std::string& text) {
    EvalState& e = Ev();
    std::memcpy(EvBuf(), text.data(), text.size());
    e.TextEnd = static_cast<uint32_t>(text.size());
    // The text must hold a "$": without one, rfind gives npos and ScanPos would lie far past
    // TextEnd.
    e.ScanPos = static_cast<uint32_t>(text.rfind('$'));
    return CmdScan();
  }
  static std::vector<std::string> Params() {
    std::vector<std::string> v;
    // The length comes from ParLen, so parameters with zero bytes inside are copied whole.
    for (uint32_t i = 0; i < Ev().ParamCount; ++i)
      v.emplace_back(reinterpret_cast<char*>(ParPtr(i)), ParLen(i));
    return v;
  }
  static std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
  }
};

TEST_F(Scan, ParameterKinds) {
  double d = 2.5;
  const std::string real(reinterpret_cast<char*>(&d), 8);
  // Quoted characters fill a 4-byte number in order, so 'AB' gives 41 42 00 00; in 'ABCDE' the
  // fifth character lands on the first byte again and replaces A. A sign counts only with digits
  // behind it: -7 becomes F9 FF FF FF, low byte first, while -x stays text.
  struct {
    std::string text;
    std::vector<std::string> params;
  } cases[] = {
      {"{x}$", {"x"}},
      {"{{x}}$", {"x"}},
      {"{{x}{y}}$", {"x", "y"}},
      {"{ {x} junk {y} }$", {"x", "y"}},
      {"{}$", {""}},
      {"{{}{}}$", {"", ""}},
      {"{{'AB'}}$", {Bytes({0x41, 0x42, 0, 0})}},
      {"{{`AB`}}$", {Bytes({0x42, 0x41, 0, 0})}},
      {"{{'ABCDE'}}$", {Bytes({0x45, 0x42, 0x43, 0x44})}},
      {"{{'}}$", {Bytes({0, 0, 0, 0})}},
      {"{{''}}$", {Bytes({0, 0, 0, 0})}},
      {"{{-7}}$", {Bytes({0xF9, 0xFF, 0xFF, 0xFF})}},
      {"{{+7}}$", {Bytes({7, 0, 0, 0})}},
      {"{{-x}}$", {"-x"}},
      {"{{-}}$", {"-"}},
      {"{{0x1F}}$", {Bytes({0x1F, 0, 0, 0})}},
      {"{{~2.5}}$", {real}},
      {"{{~}}$", {"~"}},
      {"{{\"a b\"}}$", {"a b"}},
      {"{{\"\"}}$", {""}},
      {"{{\"{x}\"}}$", {"{x}"}},
      {"{{*undefined}}$", {""}},
      {"{{**}}$", {"**"}},  // command names, not the values "*" and "?"
      {"{{*?}}$", {"*?"}},
      {"{{*}}$", {"*"}},
      {"{{f}{{g}$}}$", {"f", "{g}$"}},
      {"{{a}{b{c}d}}$", {"a", "b{c}d"}},
      {"{a{b}c}$", {"b"}},
  };
  for (auto& c : cases) {
    ASSERT_TRUE(Run(c.text)) << c.text;
    EXPECT_EQ(Params(), c.params) << c.text;
    EXPECT_EQ(Ev().ModIndex, -1) << c.text;
  }
}

TEST_F(Scan, ValueAndPositionalParameters) {
  ValSet(1, "v", 1, "data of v", 9);
  ValSet(1, "*", 1, "star", 4);
  ASSERT_TRUE(Run("{{*v}}$"));
  EXPECT_EQ(Params(), std::vector<std::string>{"data of v"});
  ASSERT_TRUE(Run("{*v}$"));  // no inner group: the whole content names the value
  EXPECT_EQ(Params(), std::vector<std::string>{"data of v"});
  // The text behind the first star is the name, so the value called "*" is found.
  ASSERT_TRUE(Run("{**}$"));
  EXPECT_EQ(Params(), std::vector<std::string>{"star"});
  // {g}$ stands at offset 4..7: its "$" at 7 is where its result was stored.
  SetPosResult(1, 7, "result", 6);
  ASSERT_TRUE(Run("{{f}{g}$}$"));
  EXPECT_EQ(Params(), (std::vector<std::string>{"f", "result"}));
  ASSERT_TRUE(Run("{{f}{h}$}$"));
  // An empty result still counts as a result: the parameter becomes empty, whereas {g}$ with
  // nothing stored for its place stays text in ParameterKinds.
  SetPosResult(1, 7, "", 0);
  ASSERT_TRUE(Run("{{f}{h}$}$"));
  EXPECT_EQ(Params(), (std::vector<std::string>{"f", ""}));
}

TEST_F(Scan, Marks) {
  // mod is the index of the group behind the mark. cmdLen counts the mark and the outer braces but
  // not the "$": .{x} is 4, a{x} is 3.
  struct {
    std::string text;
    int32_t mod;
    uint32_t flags;
    uint32_t cmdLen;
  } cases[] = {
      {".{x}$", 0, kFlDot, 4},
      {"!{x}$", 0, kFlBang, 4},
      {"?{x}$", 0, 0, 4},
      {"a{x}$", -1, 0, 3},
      {"{!{name}{x}}$", 0, kFlBang, 12},
      {"{{a}!{b}}$", 1, kFlBang, 9},
      {"{{a}.{b}?{c}}$", 2, 0, 13},    // the last mark counts
      {"{{a}?{b}!{c}}$", 2, kFlBang, 13},
      {"!{{a}{b}}$", -1, 0, 8},        // outside a command with groups: not looked at
  };
  for (auto& c : cases) {
    ASSERT_TRUE(Run(c.text)) << c.text;
    EXPECT_EQ(Ev().ModIndex, c.mod) << c.text;
    // "?" sets the index but no flag, and as the last mark it also leaves no flag from a "."
    // before it.
    EXPECT_EQ(Ev().Flags & kFlMarks, c.flags) << c.text;
    EXPECT_EQ(Ev().CmdLen, c.cmdLen) << c.text;
  }
}

// A "$" ends a command only when the "}" right before it has a matching "{"; in {a}}$ the last
// brace has none.
TEST_F(Scan, DollarThatIsText) {
  for (const char* t : {"$", "a}$", "x{a$", "}}$", "{a}}$"}) {
    EXPECT_FALSE(Run(t)) << t;
    EXPECT_EQ(Ev().ScanPos, std::strlen(t)) << t;  // one past the "$"
  }
}

TEST_F(Scan, DoubledDollarIsRemovedOnce) {
  const std::string text = "{x}$$";
  std::memcpy(EvBuf(), text.data(), text.size());
  Ev().TextEnd = 5;
  // Run would start at the last "$"; this scan has to start at the first, with the second behind
  // it at offset 4.
  Ev().ScanPos = 3;
  EXPECT_FALSE(CmdScan());
  EXPECT_EQ(Ev().TextEnd, 4u);
  EXPECT_EQ(Ev().Flags & kFlDoubled, kFlDoubled);
  EXPECT_EQ(Ev().ScanPos, 3u);
  // kFlDoubled is still set from the scan before, so the check below also shows that a new scan
  // clears it.
  Ev().Flags |= kFlSkip;
  std::memcpy(EvBuf(), "{x}$$", 5);  // with bit 4 set the second "$" is not looked at
  Ev().TextEnd = 5;
  EXPECT_TRUE(CmdScan());
  EXPECT_EQ(Ev().Flags & kFlDoubled, 0u);
  Ev().Flags = kFlSkip;
  EXPECT_FALSE(CmdScan());
  EXPECT_EQ(Ev().Flags & kFlSkipStep, kFlSkipStep);  // in skip mode it runs once all the same
}

TEST_F(Scan, GroupLimit) {
  std::string ok = "{";
  for (int i = 0; i < 127; ++i) ok += "{p}";
  // The prefix lacks its closing brace so that it serves both texts: 127 groups pass, the 128th
  // ends the process.
  ASSERT_TRUE(Run(ok + "}$"));
  EXPECT_EQ(Ev().ParamCount, 127u);
  EXPECT_FRAMED_EXIT(Run(ok + "{p}}$"), 251, "ExecCmd : Too many parameters");
}

TEST_F(Scan, ParameterThatDoesNotFit) {
  EXPECT_FRAMED_EXIT(Run("{{\"}}$"), 251, "vParSet : Not enough memory");
  std::vector<uint8_t> big(30000, 'v');
  ValSet(1, "big", 3, big.data(), 30000);
  ASSERT_TRUE(Run("{{*big}}$"));
  EXPECT_EQ(ParLen(0), 30000u);
  // One parameter of 30000 bytes fits beside the stored value; a second would bring the total to
  // 90000 of 65000 bytes.
  EXPECT_FRAMED_EXIT(Run("{{*big}{*big}}$"), 251, "vParSet : Not enough memory");
}

}  // namespace
