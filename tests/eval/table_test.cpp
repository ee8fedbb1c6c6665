// CmdTable: its length and fixed places, and the order in which the scanner offers commands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "eval/cmdtable.h"
#include "eval/eval.h"
#include "eval/state.h"
#include "eval/store.h"
#include "runtime/mem.h"

namespace {

TEST(Table, FixedPlaces) {
  EXPECT_EQ(CmdTable[kCmdCount].fn, nullptr);
  for (uint32_t i = 0; i < kCmdCount; ++i) EXPECT_NE(CmdTable[i].fn, nullptr) << i + 1;
  struct {
    uint32_t entry;
    CmdFn fn;
    uint8_t at;
    const char* names;
  } rows[] = {
      {1, CmdCond, kAtAny, ""},      {2, ValCmdAdd, 1, ": :~"},      {5, ValCmdSet, 1, "="},
      {9, ValCmdPar, 0, "# % +"},    {20, ValCmdInline, 0, ". ? .% ?%"}, {27, ValCmdExpand, 0, "*?"},
      {29, AritElemRead, 0, "*"},    {33, AritAdd, 1, "+"},          {60, AritLeS, 1, "X<="},
      {64, CmdNumOut, 0, "#>"},      {74, CmdExit, 0, "\\!"},        {75, FpuNeg, 0, ".-"},
      {112, FpuPi, 0, ".Pi"},        {113, ValDefault, kAtAny, ""},
  };
  for (auto& r : rows) {
    const CmdRow& row = CmdTable[r.entry - 1];
    EXPECT_EQ(row.fn, r.fn) << r.entry;
    EXPECT_EQ(row.at, r.at) << r.entry;
    EXPECT_STREQ(row.names, r.names) << r.entry;
  }
}

class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    MemInit();
    EvalInit(65000);
  }
  void TearDown() override { EvalDone(); }

  static std::string Eval(const std::string& text) {
    BreakCmd(nullptr, 0, nullptr, 0, text.data(), static_cast<uint32_t>(text.size()));
    // Step while a "$" is left, so that the level is not ended and its text is still there.
    while (Ev().ScanPos < Ev().TextEnd &&
           std::memchr(EvBuf() + Ev().ScanPos, '$', Ev().TextEnd - Ev().ScanPos))
      EvalStep();
    return std::string(reinterpret_cast<char*>(EvBuf()), Ev().TextEnd);
  }
  static std::string Value(const char* name) {
    uint8_t* r = ValFind(name, static_cast<uint8_t>(std::strlen(name)));
    return r ? std::string(reinterpret_cast<char*>(RecData(r)), RecLen(r)) : "<none>";
  }
};

TEST_F(Dispatch, DefinitionsWinOverCommandNames) {
  // Parameter 1 decides, so a command name in parameter 0 is only the value's name.
  Eval("{{#}{=}{hash}}${{+}{:}{plus}}${{*?}{=}{q}}$");
  EXPECT_EQ(Value("#"), "hash");
  EXPECT_EQ(Value("+"), "plus");
  EXPECT_EQ(Value("*?"), "q");
  EXPECT_EQ(Ev().CommandsRun, 3u);
}

TEST_F(Dispatch, BangOnAnOperandLeavesTheCommandToExpansion) {
  ValSet(1, "x", 1, "X{^1}", 5);
  // "+" declines; x expands, its first argument being the first other parameter, the number 2.
  EXPECT_EQ(Eval("[{{2}{+}!{x}}$]"), std::string("[X\x02\0\0\0]", 7));
  EXPECT_EQ(Eval("[{{x}!{=}{y}}$]"), "[{{x}!{=}{y}}$]");
  EXPECT_EQ(Value("x"), "y");
}

}  // namespace
