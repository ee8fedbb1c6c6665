// The terminal front end driven through tmux (keys sent, pane read), and the window front end
// under a virtual X server with a screenshot; both run the probe program on the simulated PC.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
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
  // The probe in a 100 x 30 pane, in 24-bit colour; after it ends the shell records the
  // terminal's settings and then its status (so that the settings are there once the status
  // is), then runs the commands given.
  void Start(const char* what, const std::string& after = "") {
    std::ofstream(dir_ / "run.sh") << "trap '' HUP\nQEL_SCREEN=terminal QEL_COLORS=24 " << QEL_PC_PROBE << " " << (dir_ / "codes")
                                   << " " << what << " " << (dir_ / "ready") << "\nst=$?\nstty -a > " << (dir_ / "stty")
                                   << "\necho $st > " << (dir_ / "rc") << "\n" << after << "\nsleep 30\n";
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
  // The 80 x 25 screen centred in the pane: its cell (3, 1) is the pane's (13, 3).
  EXPECT_EQ(Tmux("display -p '#{cursor_x},#{cursor_y}'"), "13,3\n");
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
// 16-entry key queue, is evaluated, and the exit prompt takes a key. The screen is centred, ten
// columns in.
TEST_F(TerminalTest, QelEvaluatesATypedLine) {
  std::ofstream(dir_ / "run.sh") << "QEL_SCREEN=terminal " << QEL_BIN << " -eval . .\necho $? > " << (dir_ / "rc")
                                 << "\nsleep 30\n";
  Tmux("new-session -d -x 100 -y 30 'sh " + (dir_ / "run.sh").string() + "'");
  ASSERT_TRUE(Until([&] { return Pane().find("virtual processor") != std::string::npos; })) << Pane();
  Tmux("send-keys 'x = {{.}{{^1}}{{#>}{{2}{+}{3}}$}$}$ and the rest of the line' Enter");
  ASSERT_TRUE(Until([&] { return Pane().find("and the rest of the line") != std::string::npos; })) << Pane();
  Tmux("send-keys Escape");
  ASSERT_TRUE(Until([&] { return Pane().find("Press any key") != std::string::npos; })) << Pane();
  const std::string margin(10, ' ');
  EXPECT_NE(Pane().find("\n" + margin + "x = {{.}{{^1}}{{#>}{{2}{+}{3}}$}$}$ and the rest of the line\n"), std::string::npos);
  EXPECT_NE(Pane().find("\n" + margin + "x = 5 and the rest of the line\n"), std::string::npos) << Pane();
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

// Mouse reports (written into the pane as the terminal would send them) move the mouse by cells
// of 8 x 16 pixels in text mode, one mickey a pixel; a bracketed paste types its text through
// code page 437 (the Caps Lock layer included, what no key gives skipped), one key a wait; the
// mouse reporting and bracketed paste are off again afterwards.
TEST_F(TerminalTest, MouseReportsAndBracketedPaste) {
  Start("text", "echo >" + (dir_ / "after_ready").string() + "; cat -v > " + (dir_ / "after").string());
  EXPECT_EQ(Tmux("display -p '#{mouse_any_flag}#{mouse_sgr_flag}'"), "11\n") << "reporting every motion, SGR form";
  Tmux("send-keys -l \"$(printf '\\033[<35;10;5M\\033[<0;12;5M')\"");  // moved in, then left pressed two cells on
  Tmux("send-keys a");
  Tmux("send-keys -l \"$(printf '\\033[<32;12;7M\\033[<0;12;7m\\033[<34;9;7M')\"");  // dragged two rows down, let go, right held and back
  Tmux("send-keys b");
  Tmux("set-buffer \"$(printf 'x\\342\\202\\254Y\\nz\\303\\266')\"");  // a euro sign, which no key gives
  Tmux("paste-buffer -p");
  ASSERT_TRUE(Until([&] { return Slurp(dir_ / "codes").find("\nBA\n") != std::string::npos; })) << Slurp(dir_ / "codes");
  Tmux("send-keys Escape");
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(Slurp(dir_ / "codes"),
            "1E\n9E\nM 16 0 1\n"
            "30\nB0\nM -24 32 2\n"
            "2D\nAD\n2A\n15\n95\nAA\n1C\n9C\n2C\nAC\n3A\n0B\n8B\nBA\n01\n81\n");
  ASSERT_TRUE(Until([&] { return fs::exists(dir_ / "after_ready"); }));
  EXPECT_EQ(Tmux("display -p '#{mouse_any_flag}#{mouse_sgr_flag}'"), "00\n");
  Tmux("set-buffer \"$(printf 'q\\nx')\"");
  Tmux("paste-buffer -p");
  ASSERT_TRUE(Until([&] { return !Slurp(dir_ / "after").empty(); }));
  EXPECT_EQ(Slurp(dir_ / "after"), "q\n") << "no paste brackets after the end";
  Tmux("send-keys C-d");
}

TEST_F(TerminalTest, MouseReportingOffAfterASignal) {
  Start("text");
  EXPECT_EQ(Tmux("display -p '#{mouse_any_flag}'"), "1\n");
  kill(std::stoi(Slurp(dir_ / "ready")), SIGTERM);
  EXPECT_EQ(Status(), 128 + SIGTERM);
  EXPECT_EQ(Tmux("display -p '#{mouse_any_flag}#{mouse_sgr_flag}'"), "00\n");
}

// A hung-up terminal ends the run as a hang-up does in batch mode.
TEST_F(TerminalTest, HangUpEndsWithTheHangUpStatus) {
  Start("text");
  const int pid = std::stoi(Slurp(dir_ / "ready"));
  kill(pid, SIGHUP);
  EXPECT_EQ(Status(), 128 + SIGHUP);
}

namespace {

// The probe in a window of a virtual X server: started, waited for until it has drawn, then
// the shell commands of a test (with $p its process), and its exit status into rc.
class WindowFrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QEL_WINDOW_BUILT) GTEST_SKIP() << "built without the window front end";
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
  if (!Have("xwd") || !Have("xdotool")) GTEST_SKIP() << "xwd or xdotool is not installed";
  if (!*QEL_X_CLOSE) GTEST_SKIP() << "built without Xlib";
  const std::string log = Probe("graphics", "sleep 0.5; xwd -root -silent > " + (dir_ / "shot.xwd").string() + "; " +
                                                QEL_X_CLOSE + " $(xdotool search --name QEL | head -1)");
  EXPECT_EQ(CountXwd(Slurp(dir_ / "shot.xwd"), 0xFC5454), 320 * 240) << log << "the red quarter of mode 12h, at a scale of 1";
  EXPECT_EQ(Slurp(dir_ / "rc"), "129\n") << "closing the window ends the program as a hang-up does";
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

// The host pointer's motion in pixels of the screen shown is the motion in mickeys (the window
// is at a scale of 1 here); left and right reach the driver. The key q ends the first wait,
// whatever motion brought the pointer in.
TEST_F(WindowFrontEnd, MouseMotionAndButtons) {
  if (!Have("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  // The mouse is read when the program takes a key, so each change waits until the program
  // has taken the key before it ("taken"): a slow run then logs it at the same key as a fast one.
  const std::string codes = (dir_ / "codes").string();
  Probe("text", "taken() { n=0; until grep -qx $1 " + codes + " || [ $n -ge 500 ]; do sleep 0.02; n=$((n+1)); done; sleep 0.05; }; "
                "w=$(xdotool search --sync --name QEL | head -1); xdotool windowfocus --sync $w; "
                "xdotool mousemove --window $w 100 100; sleep 0.2; xdotool key --window $w q; taken 90; "
                "xdotool mousemove_relative 10 20; sleep 0.2; xdotool mousedown 1; sleep 0.2; xdotool key --window $w a; taken 9E; "
                "xdotool mouseup 1; xdotool mousedown 3; sleep 0.2; xdotool mousemove_relative -- -5 -7; sleep 0.2; "
                "xdotool key --window $w b; taken B0; xdotool mouseup 3; sleep 0.2; xdotool key --window $w Escape");
  const std::string logged = Slurp(dir_ / "codes");
  const size_t after = logged.find("90\n");
  ASSERT_NE(after, std::string::npos) << logged;
  EXPECT_EQ(logged.substr(after + 3), "1E\nM 10 20 1\n9E\n30\nM -5 -7 2\nB0\n01\nM 0 0 0\n81\n");
  EXPECT_EQ(Slurp(dir_ / "rc"), "0\n");
}

// Shift+Insert types the clipboard through code page 437 (a euro sign, which no key gives,
// skipped; o umlaut through the Caps Lock layer) once Shift is let go, with the Insert key
// itself kept from the program; Ctrl+Shift+C puts the text layer on the clipboard as the text
// dumps have it.
TEST_F(WindowFrontEnd, ClipboardPasteAndCopy) {
  if (!Have("xdotool") || !Have("xclip")) GTEST_SKIP() << "xdotool or xclip is not installed";
  const std::string copied = (dir_ / "copied").string();
  Probe("text", "w=$(xdotool search --sync --name QEL | head -1); xdotool windowfocus --sync $w; "
                "printf \"x\\342\\202\\254Y\\nz\\303\\266\" | xclip -selection clipboard >/dev/null 2>&1; sleep 0.2; "
                "xdotool key --window $w shift+Insert; sleep 0.5; "
                "xdotool key --window $w ctrl+shift+c; sleep 0.3; xclip -o -selection clipboard > " + copied + "; "
                "xdotool key --window $w Escape");
  EXPECT_EQ(Slurp(dir_ / "codes"),
            "2A\nAA\n"                                                    // Shift alone
            "2D\nAD\n2A\n15\n95\nAA\n1C\n9C\n2C\nAC\n3A\n0B\n8B\nBA\n"  // x Y Enter z, then Caps Lock held and 0
            "1D\n2A\nAA\n9D\n01\n81\n");                                 // Ctrl+Shift without the C; Esc
  EXPECT_EQ(Slurp(dir_ / "rc"), "0\n");
  EXPECT_EQ(Slurp(dir_ / "copied"), "Hello, probe \u00E9\u263A\n" + std::string(24, '\n'));
}

// The middle button pastes too, and a key pressed during a paste ends it: the program waits
// between keys here, so the rest of a long text is still queued when the key comes.
TEST_F(WindowFrontEnd, MiddleButtonPastesAndAKeyStopsIt) {
  if (!Have("xdotool") || !Have("xclip")) GTEST_SKIP() << "xdotool or xclip is not installed";
  Probe("slow", "w=$(xdotool search --sync --name QEL | head -1); xdotool windowfocus --sync $w; "
                "printf \"%0500d\" 0 | xclip -selection clipboard >/dev/null 2>&1; sleep 0.2; "
                "xdotool mousemove --window $w 50 50 click 2; sleep 0.3; xdotool key --window $w Escape");
  const std::string codes = Slurp(dir_ / "codes");
  EXPECT_EQ(codes.rfind("0B\n8B\n", 0), 0u) << codes;
  const size_t zeros = std::count(codes.begin(), codes.end(), 'B') / 2;
  EXPECT_GT(zeros, 2u) << codes;
  EXPECT_LT(zeros, 500u) << "the paste went on after Esc";
  EXPECT_EQ(codes.substr(codes.size() - 6), "01\n81\n");
  EXPECT_EQ(Slurp(dir_ / "rc"), "0\n");
}
