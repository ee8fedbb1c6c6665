// The screen alive while the program runs without looking at the keyboard, and the ways out
// that always work: a busy VP program and the probe's busy run at a terminal (tmux) and in a
// window (Xvfb), with a second Ctrl+C, an external stop and continue, a hang-up and the close
// button.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host_tools.h"

namespace fs = std::filesystem;

namespace {

// Prints "Hello, VP!" and then loops for ever without a look at the keyboard.
constexpr char kBusyAsm[] =
    "#4   00\r\n#1   00\r\n#1   21\r\n#1   50\r\n#4   56\r\n#1   20\r\n#1   2C\r\n#1   6F\r\n#4   6C\r\n"
    "#1   6C\r\n#1   65\r\n#1   48\r\n$>   02\r\n+    04\r\n#4   0A\r\n:    AE\r\n#4   0A\r\n:    AC\r\n"
    "#4   01\r\n$>   01\r\n-    02\r\n?@   00\r\n";

// What the probe records for the keys a to t and Esc typed while it is busy: the mark of its
// first look, then each key's make and break code in order.
const std::string kTwentyAndEsc = [] {
  std::string s = "--\n";
  char line[8];
  for (int code : {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19,
                   0x10, 0x13, 0x1F, 0x14, 0x01})
    for (int bit : {0, 0x80}) std::snprintf(line, sizeof line, "%02X\n", code | bit), s += line;
  return s;
}();

class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qel_alive_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "busy.asm", std::ios::binary) << kBusyAsm;
    Shell(std::string(QEL_BIN) + " -b -asm " + (dir_ / "busy.asm").string() + " " + (dir_ / "busy.bin").string() +
          " >/dev/null 2>&1");
    ASSERT_TRUE(fs::exists(dir_ / "busy.bin"));
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Busy() const { return std::string(QEL_BIN) + " -run " + (dir_ / "busy.bin").string(); }
  fs::path dir_;
};

class BusyTerminal : public Scratch {
 protected:
  void SetUp() override {
    if (!Have("tmux")) GTEST_SKIP() << "tmux is not installed";
    Scratch::SetUp();
    sock_ = "qel_alive_" + std::to_string(getpid());
  }
  void TearDown() override {
    if (!sock_.empty()) Tmux("kill-server 2>/dev/null");
    Scratch::TearDown();
  }
  std::string Tmux(const std::string& args) { return Shell("tmux -L " + sock_ + " " + args); }
  std::string Pane() { return Tmux("capture-pane -p"); }
  // The command in a 100 x 30 pane, its process id in pid; after it the terminal's settings
  // and then its status are recorded.
  void Start(const std::string& command) {
    std::ofstream(dir_ / "run.sh") << "trap '' HUP\necho $$ > " << (dir_ / "pid") << "\nexec env QEL_SCREEN=terminal "
                                   << command << " 2>" << (dir_ / "err") << "\n";
    std::ofstream(dir_ / "outer.sh") << "sh " << (dir_ / "run.sh") << "\nst=$?\nstty -a > " << (dir_ / "stty")
                                     << "\necho $st > " << (dir_ / "rc") << "\nsleep 30\n";
    started_ = std::chrono::steady_clock::now();
    Tmux("new-session -d -x 100 -y 30 'sh " + (dir_ / "outer.sh").string() + "'");
    ASSERT_TRUE(Until([&] { return !Slurp(dir_ / "pid").empty(); }));
    pid_ = std::stoi(Slurp(dir_ / "pid"));
  }
  int Status() {
    if (!Until([&] { return !Slurp(dir_ / "rc").empty(); })) return -1;
    return std::stoi(Slurp(dir_ / "rc"));
  }
  bool Running() { return Slurp(dir_ / "rc").empty() && kill(pid_, 0) == 0; }
  // The terminal as the shell had it: line editing and echo.
  void ExpectRestored() {
    const std::string stty = Slurp(dir_ / "stty");
    EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
    EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
    EXPECT_EQ(Tmux("display -p '#{alternate_on}#{mouse_any_flag}'"), "00\n");
  }
  std::string sock_;
  int pid_ = 0;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace

// The first line is on the screen while the loop runs; one Ctrl+C is the program's key, and so
// is one that comes more than a second after it; two within a second end the run with 130.
TEST_F(BusyTerminal, ShowsItsFirstLineAndEndsAtTheSecondCtrlC) {
  Start(Busy());
  for (int i = 0; i < 300 && Pane().find("Hello, VP!") == std::string::npos; i++) usleep(5000);
  const double shown = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  ASSERT_NE(Pane().find("Hello, VP!"), std::string::npos) << Pane();
  EXPECT_LT(shown, 0.5) << "seconds from the start to the first line on the screen";
  Tmux("send-keys C-c");
  usleep(1200 * 1000);
  EXPECT_TRUE(Running()) << "a single Ctrl+C is a key";
  Tmux("send-keys C-c");
  usleep(300 * 1000);
  EXPECT_TRUE(Running()) << "the Ctrl+C before was more than a second ago";
  Tmux("send-keys C-c");
  EXPECT_EQ(Status(), 130);
  ExpectRestored();
  EXPECT_EQ(Pane().find("Hello, VP!"), std::string::npos) << "the program's screen is gone";
}

// Stopped from outside, the program gives the terminal back as it was; continued, it takes it
// again and draws its screen anew. A hang-up then ends it as in batch mode.
TEST_F(BusyTerminal, StopAndContinueGiveTheTerminalBackAndTakeItAgain) {
  Start(Busy());
  ASSERT_TRUE(Until([&] { return Pane().find("Hello, VP!") != std::string::npos; })) << Pane();
  const std::string tty = Tmux("display -p '#{pane_tty}'").substr(0, Tmux("display -p '#{pane_tty}'").size() - 1);
  auto canonical = [&] { return Shell("stty -F " + tty + " -a").find(" icanon") != std::string::npos; };
  EXPECT_FALSE(canonical());
  kill(pid_, SIGTSTP);
  ASSERT_TRUE(Until([&] { return Slurp("/proc/" + std::to_string(pid_) + "/stat").find(") T ") != std::string::npos; }))
      << "stopped";
  EXPECT_TRUE(canonical());
  EXPECT_EQ(Tmux("display -p '#{alternate_on}'"), "0\n");
  EXPECT_EQ(Pane().find("Hello, VP!"), std::string::npos);
  kill(pid_, SIGCONT);
  EXPECT_TRUE(Until([&] { return !canonical() && Pane().find("Hello, VP!") != std::string::npos; })) << Pane();
  EXPECT_EQ(Tmux("display -p '#{alternate_on}'"), "1\n");
  kill(pid_, SIGHUP);
  EXPECT_EQ(Status(), 129);
  EXPECT_NE(Slurp(dir_ / "err").find("the terminal hung up"), std::string::npos) << Slurp(dir_ / "err");
  ExpectRestored();
}

// While the probe runs without looking, its counter changes on the screen more than 20 times a
// second, and 21 keys typed then (42 events, beyond the 16 entries of the key queue) wait on
// the host's side: none reaches the keyboard before the program looks, none is lost.
TEST_F(BusyTerminal, KeysTypedWhileBusyWaitForTheProgram) {
  Start(std::string(QEL_PC_PROBE) + " " + (dir_ / "codes").string() + " busy");
  ASSERT_TRUE(Until([&] { return Pane().find("Hello, probe") != std::string::npos; })) << Pane();
  Tmux("send-keys abcdefghijklmnopqrst Escape");
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(Slurp(dir_ / "codes"), kTwentyAndEsc);
  const std::string err = Slurp(dir_ / "err");
  ASSERT_EQ(err.rfind("-- ", 0), 0u) << err;
  EXPECT_GE(std::stoi(err.substr(3)), 50) << "frames in 2.5 s of a busy run";
}

namespace {

// A command in a window of a virtual X server, with the shell commands of a test once the
// window is there ($w the window, $p the process); the status into rc.
class BusyWindow : public Scratch {
 protected:
  void SetUp() override {
    if (!QEL_WINDOW_BUILT) GTEST_SKIP() << "built without the window front end";
    if (!Have("xvfb-run") || !Have("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    Scratch::SetUp();
  }
  std::string Run(const std::string& command, const std::string& then) {
    const std::string script = "QEL_SCREEN=window " + command + " 2>" + (dir_ / "err").string() + " & p=$!; " +
                               "w=$(xdotool search --sync --name QEL | head -1); sleep 0.5; " + then +
                               "; wait $p; echo $? > " + (dir_ / "rc").string();
    std::ofstream(dir_ / "win.sh") << script << "\n";
    return Shell("timeout 60 xvfb-run -a -s '-screen 0 1024x768x24' sh " + (dir_ / "win.sh").string() + " 2>&1");
  }
};

}  // namespace

// The close button ends a busy loop at once; the run ends as a hang-up does.
TEST_F(BusyWindow, CloseButtonEndsABusyLoop) {
  if (!*QEL_X_CLOSE) GTEST_SKIP() << "built without Xlib";
  const std::string log = Run(Busy(), std::string("a=$(date +%s%N); ") + QEL_X_CLOSE + " $w; wait $p; echo $? > " +
                                          (dir_ / "closed").string() + "; echo $((($(date +%s%N) - a) / 1000000)) > " +
                                          (dir_ / "ms").string());
  ASSERT_EQ(Slurp(dir_ / "closed"), "129\n") << log << Slurp(dir_ / "err");
  EXPECT_LT(std::stoi(Slurp(dir_ / "ms")), 2000) << "milliseconds from the close to the end";
  EXPECT_NE(Slurp(dir_ / "err").find("the window was closed"), std::string::npos) << Slurp(dir_ / "err");
}

TEST_F(BusyWindow, SecondCtrlCEndsABusyLoop) {
  Run(Busy(), "xdotool windowfocus --sync $w; xdotool key --window $w ctrl+c; sleep 0.3; "
              "kill -0 $p && echo running > " + (dir_ / "first").string() + "; xdotool key --window $w ctrl+c");
  EXPECT_EQ(Slurp(dir_ / "first"), "running\n") << "a single Ctrl+C is a key";
  EXPECT_EQ(Slurp(dir_ / "rc"), "130\n") << Slurp(dir_ / "err");
}

// Keys pressed while the probe is busy reach it in order once it looks, none before.
TEST_F(BusyWindow, KeysPressedWhileBusyWaitForTheProgram) {
  Run(std::string(QEL_PC_PROBE) + " " + (dir_ / "codes").string() + " busy",
      "xdotool windowfocus --sync $w; xdotool key --window $w a b c d e f g h i j k l m n o p q r s t Escape");
  EXPECT_EQ(Slurp(dir_ / "codes"), kTwentyAndEsc);
  const std::string err = Slurp(dir_ / "err");
  ASSERT_EQ(err.rfind("-- ", 0), 0u) << err;
  EXPECT_GE(std::stoi(err.substr(3)), 50) << "frames in 2.5 s of a busy run";
}
