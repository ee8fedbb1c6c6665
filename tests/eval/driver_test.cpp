// Evaluation driver: text replacement with sources anywhere in the buffer, input pieces, nested
// levels parked in the store and restored, and the scan of texts full of stray "$".
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "eval/eval.h"
#include "eval/state.h"
#include "eval/store.h"
#include "framed_exit.h"
#include "runtime/mem.h"

namespace {

class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    MemInit();
    EvalInit(65000);
  }
  void TearDown() override { EvalDone(); }

  static void SetText(const std::string& t) {
    std::memcpy(EvBuf(), t.data(), t.size());
    Ev().TextEnd = static_cast<uint32_t>(t.size());
  }
  static std::string Text() {
    return std::string(reinterpret_cast<char*>(EvBuf()), Ev().TextEnd);
  }
  static std::string Temp(const std::string& name) {
    return testing::TempDir() + "qel_driver_" + std::to_string(getpid()) + "_" + name;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(Driver, ReplacementMovesTheParameterArea) {
  SetText("0123456789");
  std::memcpy(EvBuf() + 10, "PQR", 3);  // a parameter area of three bytes behind the text
  Ev().ParamBytes = 3;
  vBufAlt(2, 3, EvBuf() + 11, 2);  // "QR" from the parameter area itself
  EXPECT_EQ(Text(), "01QR56789");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(EvBuf() + Ev().TextEnd), 3), "PQR");
  vBufAlt(0, 0, EvBuf() + 3, 4);  // a source that the move runs over
  EXPECT_EQ(Text(), "R567" "01QR56789");
  vBufAlt(1, 100, nullptr, 0);  // an old length past the text is cut at its end
  EXPECT_EQ(Text(), "R");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(EvBuf() + 1), 3), "PQR");
}

TEST_F(Driver, ReplacementCompactsAndFollowsASourceInTheStore) {
  SetText("ab");
  uint8_t* gap = ValAdd(1, "gap", 3, nullptr, 30000, 0);
  uint8_t* src = ValAdd(1, "src", 3, nullptr, 20000, 0);
  for (uint32_t i = 0; i < 20000; ++i) RecData(src)[i] = static_cast<uint8_t>('A' + i % 26);
  ValDel(gap);  // not the lowest record: only compaction gives its room back
  const std::string want(reinterpret_cast<char*>(RecData(src)), 20000);
  ASSERT_LT(EvFree(), 20000);
  vBufAlt(1, 0, RecData(src), 20000);
  EXPECT_EQ(Text(), "a" + want + "b");
  EXPECT_EQ(Ev().StoreBytes, RecTotal(ValFind("src", 3)));
  const std::string more(30000, 'm');
  EXPECT_FRAMED_EXIT(vBufAlt(0, 0, more.data(), 30000), 251, "vBufAlt : Not enough memory");
}

TEST_F(Driver, NestedLevelParksAndRestoresTheOuterOne) {
  SetText("outer text {x}$ rest");
  Ev().ScanPos = 14;
  Ev().Flags = kFlBreak | kFlSkip;
  Ev().CondCounter = -3;
  const std::string out = Temp("inner.txt");
  BreakCmd(nullptr, 0, out.c_str(), -1, "inner {{.}{[{^1}]}{I}}$", 23);
  EXPECT_EQ(Text(), "inner {{.}{[{^1}]}{I}}$");
  EXPECT_EQ(Ev().Flags, 0u);
  EXPECT_EQ(Ev().CondCounter, 0);
  EXPECT_EQ(Ev().InputNameLen, 0u);
  ASSERT_NE(ValFind("<Eval/Dsc>", 10), nullptr);
  EXPECT_EQ(RecLen(ValFind("<Eval/Dsc>", 10)), 592u);
  Ev().Flags = kFlKeepRet;
  // The nested level has no input: the loop evaluates its text, then resumes the outer level.
  while (Ev().TextEnd != 20) ASSERT_EQ(EvalStep(), 0);
  EXPECT_EQ(ReadFile(out), "inner [I]");
  EXPECT_EQ(Text(), "outer text {x}$ rest");
  EXPECT_EQ(Ev().ScanPos, 14u);
  EXPECT_EQ(Ev().Flags, kFlSkip);  // the break request is not restored
  EXPECT_EQ(Ev().CondCounter, -3);
  EXPECT_EQ(ValFind("<Eval/Dsc>", 10), nullptr);
  EXPECT_EQ(ValFind("<Eval/Buf>", 10), nullptr);
  uint8_t* ret = ValFind("<Eval/Ret>", 10);
  ASSERT_NE(ret, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(RecData(ret)), RecLen(ret)), "inner [I]");
  EXPECT_EQ(EvalReturn(), 1);  // the outermost level has nothing to return to
  std::remove(out.c_str());
}

TEST_F(Driver, ReturnWhenTheNestedLevelFilledTheStore) {
  const std::string outer(20000, 'o');
  SetText(outer);
  BreakCmd(nullptr, 0, nullptr, 0, nullptr, 0);
  // The parked copy takes 20000 bytes of store; a value of 30000 leaves less than 20000 free.
  ValAdd(1, "big", 3, nullptr, 30000, 0);
  ASSERT_LT(65000 - Ev().StoreBytes, 20000u);
  EXPECT_EQ(EvalReturn(), 0);
  EXPECT_EQ(Text(), outer);
  EXPECT_NE(ValFind("big", 3), nullptr);
  EXPECT_EQ(Ev().StoreBytes, RecTotal(ValFind("big", 3)));
}

TEST_F(Driver, BreakChecks) {
  const std::string name(256, 'n');
  EXPECT_FRAMED_EXIT(BreakCmd(name.c_str(), 256, nullptr, 0, nullptr, 0), 250,
                     "BreakCmd : Too long file path : Input file");
  EXPECT_FRAMED_EXIT(BreakCmd(nullptr, 0, name.c_str(), -1, nullptr, 0), 250,
                     "BreakCmd : Too long file path : Output file");
  ValAdd(1, "fill", 4, nullptr, 60000, 0);
  const std::string text(5000, 't');
  EXPECT_FRAMED_EXIT(BreakCmd(nullptr, 0, nullptr, 0, text.data(), 5000), 251,
                     "BreakCmd : Not enough memory");
}

TEST_F(Driver, InputComesInPiecesOf256Bytes) {
  const std::string in = Temp("in.txt");
  {
    std::ofstream f(in, std::ios::binary);
    f << std::string(600, 'x');
  }
  BreakCmd(in.c_str(), -1, nullptr, 0, nullptr, 0);
  EXPECT_EQ(InpRead(), 0);
  EXPECT_EQ(Ev().TextEnd, 256u);
  EXPECT_EQ(InpRead(), 0);
  EXPECT_EQ(InpRead(), 0);
  EXPECT_EQ(Ev().TextEnd, 600u);
  EXPECT_EQ(Ev().PiecesRead, 3u);
  EXPECT_EQ(InpRead(), 0);  // the end of the nested input returns to the outer level
  EXPECT_EQ(Ev().TextEnd, 0u);
  std::remove(in.c_str());
}

TEST_F(Driver, StrayDollarsAreScannedOnce) {
  // Each "$" here fails to match backwards over the whole text; without the remembered failure
  // this takes minutes instead of milliseconds.
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "}$";
  text += "{x}$ and {}}$";
  EvalDone();
  EvalInit(1 << 20);
  BreakCmd(nullptr, 0, nullptr, 0, text.data(), static_cast<uint32_t>(text.size()));
  while (Ev().TextEnd > 0 && Ev().ScanPos < Ev().TextEnd) EvalStep();
  EXPECT_EQ(Text().substr(400000), " and {}}$");  // {}} needs two opening braces: text
}

}  // namespace
