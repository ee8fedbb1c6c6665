// The terminal front end driven through tmux (keys sent, pane read), and the window front end
// under a virtual X server with a screenshot; both run the probe program on the simulated PC.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host_tools.h"

namespace fs = std::filesystem;

namespace {

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("tmux")) GTEST_SKIP() << "tmux is not installed";
    dir_ = fs::temp_directory_path() / ("qel_term_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    sock_ = "qel_pc_" + std::to_string(getpid());
  }
  void TearDown() override {
    if (!sock_.empty()) Tmux("kill-server 2>/dev/null");
    fs::remove_all(dir_);
  }
  std::string Tmux(const std::string& args) { return Shell("tmux -L " + sock_ + " " + args); }
  // The probe in a 100 x 30 pane; after it ends the shell records its status and the
  // terminal's settings.
  void Start(const char* what) {
    std::ofstream(dir_ / "run.sh") << "trap '' HUP\nQEL_SCREEN=terminal " << QEL_PC_PROBE << " " << (dir_ / "codes")
                                   << " " << what << " " << (dir_ / "ready") << "\necho $? > " << (dir_ / "rc")
                                   << "\nstty -a > " << (dir_ / "stty") << "\nsleep 30\n";
    Tmux("new-session -d -x 100 -y 30 'sh " + (dir_ / "run.sh").string() + "'");
    ASSERT_TRUE(Until([&] { return !Slurp(dir_ / "ready").empty(); })) << "the probe did not start";
  }
  std::string Pane(bool escapes = false) { return Tmux(std::string("capture-pane -p") + (escapes ? " -e" : "")); }
  int Status() {
    if (!Until([&] { return fs::exists(dir_ / "rc") && !Slurp(dir_ / "rc").empty(); })) return -1;
    return std::stoi(Slurp(dir_ / "rc"));
  }
  fs::path dir_;
  std::string sock_;
};

}  // namespace

TEST_F(TerminalTest, TextScreenKeysAndRestore) {
  Start("text");
  ASSERT_TRUE(Until([&] { return Pane().find("Hello, probe \u00E9\u263A") != std::string::npos; })) << Pane();
  EXPECT_NE(Pane(true).find("38;2;252;252;84"), std::string::npos) << "yellow from the DAC";
  EXPECT_NE(Pane(true).find("48;2;0;0;168"), std::string::npos) << "on blue";
  EXPECT_EQ(Tmux("display -p '#{cursor_x},#{cursor_y}'"), "3,1\n");
  // A resized terminal is drawn again at its new size.
  Tmux("resize-window -x 60 -y 20");
  ASSERT_TRUE(Until([&] { return Pane().find("Hello, probe") != std::string::npos; }));
  Tmux("send-keys aB Up C-x");
  Tmux("send-keys Escape");
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(Slurp(dir_ / "codes"),
            "1E\n9E\n2A\n30\nB0\nAA\n48\nC8\n1D\n2D\nAD\n9D\n01\n81\n");
  const std::string stty = Slurp(dir_ / "stty");
  EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
  EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
  EXPECT_EQ(Pane().find("Hello"), std::string::npos) << "the program's screen is gone";
}

// QEL itself at the terminal: a line typed in one burst arrives whole through the program's
// 16-entry key queue, is evaluated, and the exit prompt takes a key.
TEST_F(TerminalTest, QelEvaluatesATypedLine) {
  std::ofstream(dir_ / "run.sh") << "QEL_SCREEN=terminal " << QEL_BIN << " -eval . .\necho $? > " << (dir_ / "rc")
                                 << "\nsleep 30\n";
  Tmux("new-session -d -x 100 -y 30 'sh " + (dir_ / "run.sh").string() + "'");
  ASSERT_TRUE(Until([&] { return Pane().find("virtual processor") != std::string::npos; })) << Pane();
  Tmux("send-keys 'x = {{.}{{^1}}{{#>}{{2}{+}{3}}$}$}$ and the rest of the line' Enter");
  ASSERT_TRUE(Until([&] { return Pane().find("and the rest of the line") != std::string::npos; })) << Pane();
  Tmux("send-keys Escape");
  ASSERT_TRUE(Until([&] { return Pane().find("Press any key") != std::string::npos; })) << Pane();
  EXPECT_NE(Pane().find("x = {{.}{{^1}}{{#>}{{2}{+}{3}}$}$}$ and the rest of the line\n"), std::string::npos);
  EXPECT_NE(Pane().find("\nx = 5 and the rest of the line\n"), std::string::npos) << Pane();
  Tmux("send-keys Space");
  EXPECT_EQ(Status(), 0);
}

TEST_F(TerminalTest, GraphicsAsHalfBlocksAndRestoreAfterASignal) {
  Start("graphics");
  ASSERT_TRUE(Until([&] { return Pane(true).find("38;2;252;84;84") != std::string::npos; })) << Pane(true);
  EXPECT_NE(Pane().find("\u2580"), std::string::npos);
  const int pid = std::stoi(Slurp(dir_ / "ready"));
  kill(pid, SIGTERM);
  EXPECT_EQ(Status(), 128 + SIGTERM);
  const std::string stty = Slurp(dir_ / "stty");
  EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
  EXPECT_EQ(Pane(true).find("252;84;84"), std::string::npos);
}

TEST_F(TerminalTest, HangUpEndsThroughTheExitPath) {
  Start("text");
  const int pid = std::stoi(Slurp(dir_ / "ready"));
  kill(pid, SIGHUP);
  EXPECT_EQ(Status(), 255);
}

namespace {

// The probe in a window of a virtual X server: started, waited for until it has drawn, then
// the shell commands of a test (with $p its process), and its exit status into rc.
class WindowFrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    dir_ = fs::temp_directory_path() / ("qel_win_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Probe(const char* what, const std::string& then) {
    const std::string ready = (dir_ / "ready").string();
    const std::string script = "QEL_SCREEN=window " + std::string(QEL_PC_PROBE) + " " + (dir_ / "codes").string() +
                               " " + what + " " + ready + " 2>" + (dir_ / "err").string() + " & p=$!; " +
                               "for i in $(seq 100); do [ -s " + ready + " ] && break; sleep 0.1; done; " + then +
                               "; wait $p; echo $? > " + (dir_ / "rc").string();
    const std::string log = Shell("timeout 60 xvfb-run -a -s '-screen 0 1024x768x24' sh -c '" + script + "' 2>&1");
    EXPECT_EQ(Slurp(dir_ / "err").find("no window"), std::string::npos) << Slurp(dir_ / "err");
    return log;
  }
  fs::path dir_;
};

}  // namespace

TEST_F(WindowFrontEnd, PlanarModeInAWindowAndClosingIt) {
  if (!Have("xwd")) GTEST_SKIP() << "xwd is not installed";
  const std::string log = Probe("graphics", "sleep 0.5; xwd -root -silent > " + (dir_ / "shot.xwd").string() + "; kill $p");
  EXPECT_EQ(CountXwd(Slurp(dir_ / "shot.xwd"), 0xFC5454), 320 * 240) << log << "the red quarter of mode 12h, at a scale of 1";
  EXPECT_EQ(Slurp(dir_ / "rc"), "255\n") << "closing the window ends the program through the exit path";
}

// Real presses and releases reach vector 9 as the keyboard sends them: the release of b before
// that of Shift, extended keys with their E0h prefix.
TEST_F(WindowFrontEnd, KeyPressesAndReleasesAsSet1Codes) {
  if (!Have("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  Probe("text", "w=$(xdotool search --sync --name QEL | head -1); xdotool windowfocus --sync $w; "
              "xdotool key --window $w a shift+b Up KP_Enter Escape");
  EXPECT_EQ(Slurp(dir_ / "codes"), "1E\n9E\n2A\n30\nAA\nB0\nE0\n48\nE0\nC8\nE0\n1C\nE0\n9C\n01\n81\n");
  EXPECT_EQ(Slurp(dir_ / "rc"), "0\n");
}
