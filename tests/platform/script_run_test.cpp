// Runs of the program on the headless screen that must end however their inputs are made: a
// long key script read in one pass (with bells that take no time), scripts refused by their size
// or their kind, and a FIFO given as the font file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/pc_keys.h"
#include "tests/host_tools.h"

namespace fs = std::filesystem;

namespace {

class ScriptRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qel_run_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "shots");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // qel on the headless screen in the folder, with the key script at keys and the dumps in
  // shots (none without); the exit status, or -1 when it had to be killed after limit.
  int Run(const std::vector<std::string>& args, const std::string& keys,
          std::chrono::seconds limit = std::chrono::seconds(60), bool shots = true) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(100);
      setenv("QEL_SCREEN", "headless", 1);
      setenv("QEL_KEYS", keys.c_str(), 1);
      if (shots) setenv("QEL_SHOTS", "shots", 1);
      else unsetenv("QEL_SHOTS");
      std::vector<char*> argv{const_cast<char*>(QEL_BIN)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      if (!freopen("/dev/null", "w", stdout)) _exit(102);
      execv(QEL_BIN, argv.data());
      _exit(101);
    }
    int status = 0;
    if (!WaitChild(pid, &status, limit)) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  }
  std::string LastShot() const {
    std::string last;
    for (const auto& e : fs::directory_iterator(dir_ / "shots"))
      if (e.path().extension() == ".txt" && e.path().string() > last) last = e.path().string();
    return last.empty() ? "" : Slurp(last);
  }

  fs::path dir_;
};

// 4 MB: a first line of 1000 characters, the last 745 of which find the line full and ring the
// bell, Esc to end the input, a blank for the exit prompt, and then Esc items to the end, which
// the reader checks in its one pass before the run starts. Read so, with a silent bell, the run
// takes well under a second (a few in the sanitizer build); the bound is ten times that.
// Without QEL_SHOTS: a dump at every wait would be the run's cost.
TEST_F(ScriptRun, FourMegabyteScriptRunsThroughInOnePass) {
  std::string script(1000, 'a');
  script += "\n<Esc> ";
  while (script.size() < (4u << 20)) script += "<Esc>";
  std::ofstream(dir_ / "keys", std::ios::binary) << script;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(Run({"-eval", ".", "out.txt"}, "keys", std::chrono::seconds(60), false), 0)
      << "-1: killed after a minute";
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(s, 15.0);
}

// Refused at the first wait, with the place where the script stops being taken.
TEST_F(ScriptRun, ScriptsThatCannotBeTakenEndTheRunAtTheFirstWait) {
  std::string big(kPcKeyScriptMax + 1, 'a');
  big[10] = '\n';
  std::ofstream(dir_ / "big", std::ios::binary) << big;
  fs::create_directory(dir_ / "folder");
  const std::string tooLong = "QEL_KEYS : line 2, column " + std::to_string(kPcKeyScriptMax - 10) +
                              ": a key script holds at most " +
                              std::to_string(kPcKeyScriptMax) + " bytes";
  const struct {
    const char* keys;
    std::string why;
  } kCases[] = {
      {"big", tooLong},
      {"/dev/zero", "QEL_KEYS : line 1, column " + std::to_string(kPcKeyScriptMax + 1) + ":"},
      {"folder", "QEL_KEYS : Key script folder"},
  };
  for (const auto& c : kCases) {
    fs::remove_all(dir_ / "shots");
    EXPECT_EQ(Run({"-eval", ".", "."}, c.keys), 255) << c.keys;
    EXPECT_NE(LastShot().find(c.why), std::string::npos) << c.keys << ":\n" << LastShot();
  }
}

// A FIFO opened for reading would wait for a writer for ever: it is no font file.
TEST_F(ScriptRun, FifoAsTheFontFileIsAFontFileFault) {
  ASSERT_EQ(mkfifo((dir_ / "font.fnt").c_str(), 0600), 0);
  std::ofstream(dir_ / "keys") << " ";
  EXPECT_EQ(Run({"-ffont.fnt", "-eval", ".", "."}, "keys", std::chrono::seconds(20)), 250);
  EXPECT_NE(LastShot().find("DispFontSet : Font file"), std::string::npos) << LastShot();
}

}  // namespace
