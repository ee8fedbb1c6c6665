// Nested levels opened and closed by commands, stepping an interrupted level, store files saved
// and loaded (also foreign ones), the system information record and the exit command.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "eval/commands/levels.h"
#include "framed_exit.h"
#include "platform/pc_title.h"
#include "text_fixture.h"

namespace {

class Levels : public EvalText {
 protected:
  void TearDown() override {
    for (const std::string& p : made_) std::remove(p.c_str());
    EvalText::TearDown();
  }
  std::string Temp(const std::string& name) {
    made_.push_back(testing::TempDir() + "qel_levels_" + std::to_string(getpid()) + "_" + name);
    return made_.back();
  }
  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Define(const std::string& name, const std::string& data) {
    ValAdd(1, name.data(), static_cast<uint8_t>(name.size()), data.data(),
           static_cast<uint32_t>(data.size()), 0);
  }
  // Outer levels parked in the store.
  static int Parked() {
    int n = 0;
    for (uint8_t* r = ValIter(1); r; r = ValIter(3))
      if (!(RecFlags(r) & kValDeleted) && RecNameLen(r) == 10 &&
          std::memcmp(RecName(r), "<Eval/Dsc>", 10) == 0)
        ++n;
    return n;
  }
  // Runs the text and every level it opens until it is the current level again.
  static std::string RunLevels(const std::string& text) {
    Eval(text);
    for (uint32_t i = 0; i < 100000 && Parked() > 0; ++i) EvalStep();
    EXPECT_EQ(Parked(), 0);
    return Text();
  }
  static std::string Store() { return std::string(reinterpret_cast<char*>(EvLow()), Ev().StoreBytes); }
  // One record as the store lays it out.
  static std::string Rec(const std::string& name, const std::string& data, uint32_t cap = 0,
                         uint8_t flags = 0) {
    if (cap < data.size()) cap = static_cast<uint32_t>(data.size());
    std::string r(kValHead, '\0');
    r[0] = static_cast<char>(flags);
    r[1] = static_cast<char>(name.size());
    St16(&r[2], ValHash(name.data(), static_cast<uint8_t>(name.size())));
    St32(&r[4], cap);
    St32(&r[8], static_cast<uint32_t>(data.size()));
    r += name + data + std::string(cap - data.size(), '\0');
    r += U32(static_cast<uint32_t>(r.size() + 4));
    return r;
  }

 private:
  std::vector<std::string> made_;
};

TEST_F(Levels, OpenRunsTheTextAndKeepsItOnRequest) {
  Define("t", "in {{.}{<{^1}>}{a}}$");
  const std::string outer = "A{{\\+}{}{}{*t}{?}}$B";
  // The loop stops where the new level has no "$" left: the level is still open.
  EXPECT_EQ(Eval(outer), "in <a>");
  EXPECT_EQ(Parked(), 1);
  EXPECT_EQ(Ev().InputNameLen, 0u);
  EXPECT_EQ(Ev().Flags & kFlKeepRet, kFlKeepRet);
  EXPECT_EQ(EvalStep(), 0);  // no input: its end returns to the outer level
  EXPECT_EQ(Text(), outer);
  EXPECT_EQ(Ev().ScanPos, outer.find('$') + 1);  // behind the command's "$"
  EXPECT_EQ(Value("<Eval/Ret>"), "in <a>");
  EXPECT_EQ(Parked(), 0);

  // "!" asks for a console level before the new level's first command.
  Eval("{{\\+}{}{}{x{y}$}{!}}$");
  EXPECT_EQ(Ev().Flags & (kFlBreak | kFlKeepRet), kFlBreak);
  EXPECT_EQ(Parked(), 1);
}

TEST_F(Levels, FormsThatAreNotLevelCommands) {
  // Each falls through to the expansion of an undefined name, which leaves nothing.
  for (const std::string cmd :
       {"{{\\+}{}{}}$", "{{\\+}{}{}{t}{!}{?}{!}}$", "{{\\+}{}{}{t}{x}}$", "{{\\+}{}{}{t}{!!}}$",
        "{{\\+}{}{}{t}{}}$", "{{\\-}{?}}$", "{{\\-}{!}{!}}$", "{{\\!}{x}}$", "{{%<}}$",
        "{{%<}{a}{b}}$", "{%>}$", "{%%}$", "{{%%}{a}{b}}$"}) {
    EXPECT_EQ(Eval("[" + cmd + "]"), "[]") << cmd;
    EXPECT_EQ(Parked(), 0) << cmd;
  }
  // At the outermost level "\-" has nothing to close and stays in the text.
  EXPECT_EQ(Eval("x{\\-}$y{{\\-}{!}}$z"), "x{\\-}$y{{\\-}{!}}$z");
  EXPECT_EQ(Ev().Flags & kFlBreak, 0u);
}

TEST_F(Levels, FileLevelWritesItsOutputAndCloseEndsItEarly) {
  const std::string in = Temp("sub.txt"), out = Temp("sub.out");
  // The level closes in its first piece of 256 bytes: the rest of the file is never read.
  WriteFile(in, "a{{.}{<{^1}>}{b}}$c{\\-}$" + std::string(600, 'z'));
  Define("in", in);
  Define("out", out);
  const std::string outer = "O{{\\+}{*in}{*out}{}}$P";
  EXPECT_EQ(RunLevels(outer), outer);
  EXPECT_EQ(Parked(), 0);
  EXPECT_EQ(ReadFile(out), "a<b>c{\\-}$" + std::string(256 - 24, 'z'));
}

TEST_F(Levels, StepRunsTheInterruptedCommandAndBreaksAgain) {
  const std::string outer = "p{{.}{<{^1}>}{a}}$q{{.}{<{^1}>}{b}}$r";
  std::memcpy(EvBuf(), outer.data(), outer.size());
  Ev().TextEnd = static_cast<uint32_t>(outer.size());
  Ev().ScanPos = static_cast<uint32_t>(outer.find('$'));  // where the break key stopped it
  BreakCmd(nullptr, 0, nullptr, 0, "{{\\-}{!}}$", 10);
  EXPECT_EQ(EvalStep(), 0);
  EXPECT_EQ(Parked(), 0);
  EXPECT_EQ(Text(), "p<a>q{{.}{<{^1}>}{b}}$r");
  EXPECT_EQ(Ev().ScanPos, 4u);
  EXPECT_EQ(Ev().Flags & kFlBreak, kFlBreak);
  // The next command is not run: a console level opens in front of it.
  EXPECT_EQ(EvalStep(), 0);
  EXPECT_EQ(Parked(), 1);
  EXPECT_EQ(Ev().InputNameLen, 1u);
  EXPECT_EQ(Ev().InputName[0], '.');
}

// Every level waits on a "{{\-}{!}}$" of its own, so one step from the innermost closes them
// all, each running the next one's command: a chain as long as memory allows, not the stack.
TEST_F(Levels, StepThroughManyLevelsIsNotRecursion) {
  constexpr uint32_t kLevels = 100000;
  EvalDone();
  EvalInit(kLevels * 700);
  const std::string step = "{{\\-}{!}}$";
  std::memcpy(EvBuf(), step.data(), step.size());
  Ev().TextEnd = 10;
  for (uint32_t i = 0; i < kLevels; ++i) {
    Ev().ScanPos = 9;
    BreakCmd(nullptr, 0, nullptr, 0, step.data(), 10);
  }
  Ev().ScanPos = 0;
  EXPECT_EQ(EvalStep(), 0);
  EXPECT_EQ(Ev().StoreBytes, 0u);
  EXPECT_EQ(Text(), step);
  EXPECT_EQ(Ev().ScanPos, 10u);  // the outermost one had nothing to close and stayed
  EXPECT_EQ(Ev().Flags & kFlBreak, kFlBreak);
}

// The screen's title shows the level open on the console, where Esc returns, counted as levels
// are pushed; a level that reads a file or only its text shows none, and closing one shows the
// level below again.
TEST_F(Levels, TheTitleShowsTheBreakLevelOnTheConsole) {
  auto level = [] {
    const std::string t = PcTitle();
    const size_t at = t.find("break level ");
    return at == std::string::npos ? std::string("none") : t.substr(at);
  };
  const std::string file = Temp("in");
  WriteFile(file, "x");
  EXPECT_EQ(level(), "none");
  BreakCmd(".", 1, nullptr, 0, nullptr, 0);
  EXPECT_EQ(level(), "break level 1 \u2014 Esc returns");
  BreakCmd(".", -1, nullptr, 0, nullptr, 0);
  EXPECT_EQ(level(), "break level 2 \u2014 Esc returns");
  BreakCmd(file.c_str(), -1, nullptr, 0, nullptr, 0);
  EXPECT_EQ(level(), "none");
  BreakCmd(nullptr, 0, nullptr, 0, "t", 1);
  EXPECT_EQ(level(), "none");
  EXPECT_EQ(EvalReturn(), 0);
  EXPECT_EQ(level(), "none");
  EXPECT_EQ(EvalReturn(), 0);
  EXPECT_EQ(level(), "break level 2 \u2014 Esc returns");
  EXPECT_EQ(EvalReturn(), 0);
  EXPECT_EQ(level(), "break level 1 \u2014 Esc returns");
  EXPECT_EQ(EvalReturn(), 0);
  EXPECT_EQ(level(), "none");
  EXPECT_EQ(EvalReturn(), 1);
  EXPECT_EQ(level(), "none");
  // A break level left open by the end of the run is not shown by the next one.
  BreakCmd(".", 1, nullptr, 0, nullptr, 0);
  EvalDone();
  EvalInit(65000);
  EXPECT_EQ(level(), "none");
}

TEST_F(Levels, LevelsBeyondMemoryStop) {
  Define("r", "{{\\+}{}{}{*r}}$");
  EXPECT_FRAMED_EXIT(Eval("{{\\+}{}{}{*r}}$"), 251, "ValAdd : Not enough memory");
}

TEST_F(Levels, ExitWritesOnlyTheCurrentLevel) {
  const std::string in = Temp("exit.txt"), out = Temp("exit.out"), outer = Temp("outer.out");
  WriteFile(in, "x{{.}{<{^1}>}{y}}$ {\\!}$ never {{.}{<{^1}>}{z}}$");
  Define("in", in);
  Define("out", out);
  std::memcpy(Ev().OutputName, outer.data(), outer.size());
  Ev().OutputNameLen = static_cast<uint32_t>(outer.size());
  EXPECT_EXIT(RunLevels("{{\\+}{*in}{*out}{}}$"), testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFile(out), "x<y> {\\!}$ never {{.}{<{^1}>}{z}}$");
  EXPECT_FALSE(std::ifstream(outer).good());
}

TEST_F(Levels, SavedStoreLoadsAgainInAnotherRun) {
  const std::string file = Temp("s.dat");
  Define("x", "old");
  Define("a", "AA");
  Define("x", "new");  // hides the first x
  ValAddTemp(1, "tmp", 3, "T", 1, 0);
  Define("<name\xFF>", std::string("\0\1", 2));
  Define("gone", "G");
  ValRemove("gone", 4);  // deleted below a live record: only compaction drops it
  Define("last", "L");
  Define("f", file);
  Eval("{{%>}{*f}}$");
  const std::string saved = Store();
  EXPECT_EQ(ReadFile(file), saved);
  EXPECT_EQ(Value("tmp"), "<none>");
  EXPECT_EQ(saved.find("gone"), std::string::npos);

  EvalDone();
  EvalInit(65000);
  Define("pre", "P");  // already there: the file's records come in front of it
  Define("f", file);
  Eval("{{%<}{*f}}$");
  EXPECT_EQ(Store().substr(0, saved.size()), saved);
  for (const auto& [n, v] : std::vector<std::pair<std::string, std::string>>{
           {"x", "new"}, {"a", "AA"}, {"<name\xFF>", std::string("\0\1", 2)}, {"last", "L"},
           {"pre", "P"}})
    EXPECT_EQ(Value(n), v) << n;
  ValRemove("x", 1);
  EXPECT_EQ(Value("x"), "old");
  // Loaded records are ordinary ones: compaction walks them as any other.
  ValRemove("a", 1);
  ValPack(0, nullptr);
  EXPECT_EQ(Value("last"), "L");
  EXPECT_EQ(Value("pre"), "P");
}

TEST_F(Levels, SaveRanges) {
  const std::string file = Temp("r.dat");
  Define("f", file);  // oldest
  Define("a", "1");
  Define("b", "2");
  Define("c", "3");  // newest
  const std::string f = Rec("f", file), a = Rec("a", "1"), b = Rec("b", "2"), c = Rec("c", "3");
  const struct {
    const char* bounds;
    std::string want;
  } cases[] = {
      {"", c + b + a + f},
      {"{>b}{<a}", b + a},
      {"{<a}{>b}", b + a},
      {"{>b}", b + a + f},
      {"{<b}", c + b},
      {"{>c}{<c}", c},
      {"{<zz}{>zz}", c + b + a + f},  // names that are not there bound nothing
      {"{>a}{>c}{<c}{<b}", c + b},    // the last of each kind counts
      {"{>a}{<b}", ""},               // the newest bound is older than the oldest
      {"{x}{<}{>}", c + b + a + f},   // other parameters, and empty names that are not found
  };
  for (const auto& k : cases) {
    Eval(std::string("{{%>}{*f}") + k.bounds + "}$");
    EXPECT_EQ(ReadFile(file), k.want) << k.bounds;
  }
}

TEST_F(Levels, ImagesThatAreNotWholeRecords) {
  const std::string good = Rec("v", "hi", 4) + Rec("w", "", 0, kValDeleted | kValTemp);
  EXPECT_TRUE(StoreImageValid(reinterpret_cast<const uint8_t*>(good.data()), 0));
  EXPECT_TRUE(StoreImageValid(reinterpret_cast<const uint8_t*>(good.data()),
                              static_cast<uint32_t>(good.size())));
  auto bent = [&](size_t at, uint8_t to) {
    std::string s = good;
    s[at] = static_cast<char>(to);
    return s;
  };
  const struct {
    const char* what;
    std::string image;
  } bad[] = {
      {"cut short", good.substr(0, good.size() - 1)},
      {"trailing bytes", good + "x"},
      {"less than a header", std::string(15, '\0')},
      {"trailer differs from header", bent(kValHead + 1 + 4, 0x14)},
      {"capacity past the end", bent(5, 0x01)},
      {"name past the end", bent(1, 0xFF)},
      {"length above capacity", bent(8, 5)},
      {"hash of another name", bent(2, 'w')},
      {"zero total", std::string(16, '\0').replace(1, 1, 1, '\x01')},
  };
  for (const auto& k : bad)
    EXPECT_FALSE(StoreImageValid(reinterpret_cast<const uint8_t*>(k.image.data()),
                                 static_cast<uint32_t>(k.image.size())))
        << k.what;
}

TEST_F(Levels, LoadFailures) {
  const std::string file = Temp("bad.dat");
  Define("f", file);
  WriteFile(file, Rec("v", "hi") + "junk");
  const std::string before = Store();
  EXPECT_FRAMED_EXIT(Eval("{{%<}{*f}}$"), 255, "CmdLoad : Invalid store file");
  EXPECT_EQ(Store(), before);
  WriteFile(file, std::string(65000, '\0'));
  EXPECT_FRAMED_EXIT(Eval("{{%<}{*f}}$"), 251, "CmdLoad : Not enough memory");
  std::remove(file.c_str());
  EXPECT_FRAMED_EXIT(Eval("{{%<}{*f}}$"), 250, "FileOpen : Open file for Reading");
  WriteFile(file, "");
  Eval("{{%<}{*f}}$");
  EXPECT_EQ(Store(), before);
}

TEST_F(Levels, LoadTakesTheFreeSpaceToTheLastByte) {
  const std::string file = Temp("fit.dat");
  Define("f", file);
  const std::string cmd = "{{%<}{*f}}$";
  // The free space while the command runs: its text and its parameters take their share.
  const int64_t params = 2 + static_cast<int64_t>(file.size());
  const size_t room = static_cast<size_t>(EvFree() - static_cast<int64_t>(cmd.size()) - params);
  WriteFile(file, Rec("big", std::string(room - 18, 'b')));
  EXPECT_FRAMED_EXIT(Eval(cmd), 251, "CmdLoad : Not enough memory");
  WriteFile(file, Rec("big", std::string(room - 19, 'b')));
  Eval(cmd);
  EXPECT_EQ(Value("big").size(), room - 19);
  EXPECT_EQ(EvFree(), params);
}

TEST_F(Levels, EnvironmentRecord) {
  ValAdd(1, "e", 1, "x", 1, 20);
  EXPECT_EQ(Eval("a{{%%}{e}}$b"), "a{{%%}{e}}$b");
  const std::string want = U32(0xC001) + U32(0x4001) + U32(1) + U32(kEvalStateAddr);
  EXPECT_EQ(Value("e"), want);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(VpMem + kSysInfoAddr), 16), want);
  uint8_t info[16] = {};
  CmdEnvFill(info);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(info), 16), want);

  EXPECT_FRAMED_EXIT(Eval("{{%%}{nope}}$"), 248, "CmdEnv : Cannot query environment item");
  ValAdd(1, "s", 1, nullptr, 0, 15);
  EXPECT_FRAMED_EXIT(Eval("{{%%}{s}}$"), 248, "CmdEnv : Invalid environment item");
}

}  // namespace
