// The terminal front end driven through tmux (keys sent, pane read), and the window front end
// under a virtual X server with a screenshot; both run the probe program on the simulated PC.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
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
  // is), then runs the commands given; env sets the probe's environment.
  void Start(const char* what, const std::string& after = "", const std::string& env = "QEL_SCREEN=terminal") {
    std::ofstream(dir_ / "run.sh") << "trap '' HUP\n" << env << " QEL_COLORS=24 " << QEL_PC_PROBE << " " << (dir_ / "codes")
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

// The window asked for where there is no desktop: said at once, and the terminal the run has
// takes its place.
TEST_F(TerminalTest, WindowWithoutADisplayTakesTheTerminal) {
  if (!QEL_WINDOW_BUILT) GTEST_SKIP() << "built without the window front end";
  Start("text", "", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER QEL_SCREEN=window");
  ASSERT_TRUE(Until([&] { return Pane().find("Hello, probe \u00E9\u263A") != std::string::npos; })) << Pane();
  Tmux("send-keys Escape");
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(Slurp(dir_ / "codes"), "01\n81\n");
  EXPECT_NE(Pane().find("QEL : no window (no display: DISPLAY and WAYLAND_DISPLAY are not set); using the terminal"),
            std::string::npos)
      << Pane();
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
  // On a virtual screen of the size given, with the shell commands and variables of env in
  // front of the probe (a keyboard layout, the environment), under a window manager (openbox,
  // for full screen) where one is named.
  std::string Probe(const char* what, const std::string& then, const std::string& screen = "1024x768",
                    const std::string& env = "", const std::string& manager = "") {
    const std::string ready = (dir_ / "ready").string();
    // xdotool reads the window's title (not all ASCII) through the locale.
    const std::string script = (manager.empty() ? "" : manager + " >/dev/null 2>&1 & sleep 0.5; ") +
                               "export LC_ALL=C.UTF-8; " + env +
                               " QEL_SCREEN=window " + std::string(QEL_PC_PROBE) + " " + (dir_ / "codes").string() +
                               " " + what + " " + ready + " 2>" + (dir_ / "err").string() + " & p=$!; " +
                               "for i in $(seq 100); do [ -s " + ready + " ] && break; sleep 0.1; done; " + then +
                               "; wait $p; echo $? > " + (dir_ / "rc").string();
    const std::string log = Shell("timeout 60 xvfb-run -a -s '-screen 0 " + screen + "x24' sh -c '" + script + "' 2>&1");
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
                                                QEL_X_CLOSE + " $(xdotool search --class pc_probe | head -1)");
  EXPECT_EQ(CountXwd(Slurp(dir_ / "shot.xwd"), 0xFC5454), 320 * 240) << log << "the red quarter of mode 12h, at a scale of 1";
  EXPECT_EQ(Slurp(dir_ / "rc"), "129\n") << "closing the window ends the program as a hang-up does";
}

// Keys without a character reach vector 9 as the keyboard sends them, in the order pressed and
// released, extended keys with their E0h prefix; a character key types its character whole,
// with the Shift held for it doing the Shift's work.
TEST_F(WindowFrontEnd, KeyPressesAndReleasesAsSet1Codes) {
  if (!Have("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  Probe("text", "w=$(xdotool search --sync --class pc_probe | head -1); xdotool windowfocus --sync $w; "
              "xdotool key --window $w a shift+b shift+Up KP_Enter Escape");
  EXPECT_EQ(Slurp(dir_ / "codes"),
            "1E\n9E\n2A\n30\nB0\nAA\n2A\nE0\n48\nAA\nE0\nC8\nE0\n1C\nE0\n9C\n01\n81\n");
  EXPECT_EQ(Slurp(dir_ / "rc"), "0\n");
}

// The host pointer's motion in pixels of the screen shown is the motion in mickeys (the window
// is at a scale of 1 here); left and right reach the driver. F1's release ends the second wait,
// whatever motion brought the pointer in; keys of their own place (F2, F3) go pressed and
// released apart, so that a motion between them shows.
TEST_F(WindowFrontEnd, MouseMotionAndButtons) {
  if (!Have("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  // The mouse is read when the program takes a key, so each change waits until the program
  // has taken the key before it ("taken"): a slow run then logs it at the same key as a fast one.
  const std::string codes = (dir_ / "codes").string();
  Probe("text", "taken() { n=0; until grep -qx $1 " + codes + " || [ $n -ge 500 ]; do sleep 0.02; n=$((n+1)); done; sleep 0.05; }; "
                "w=$(xdotool search --sync --class pc_probe | head -1); xdotool windowfocus --sync $w; "
                "xdotool mousemove --window $w 100 100; sleep 0.2; xdotool key --window $w F1; taken BB; "
                "xdotool mousemove_relative 10 20; sleep 0.2; xdotool mousedown 1; sleep 0.2; xdotool key --window $w F2; taken BC; "
                "xdotool mouseup 1; xdotool mousedown 3; sleep 0.2; xdotool mousemove_relative -- -5 -7; sleep 0.2; "
                "xdotool key --window $w F3; taken BD; xdotool mouseup 3; sleep 0.2; xdotool key --window $w Escape");
  const std::string logged = Slurp(dir_ / "codes");
  const size_t after = logged.find("BB\n");
  ASSERT_NE(after, std::string::npos) << logged;
  EXPECT_EQ(logged.substr(after + 3), "3C\nM 10 20 1\nBC\n3D\nM -5 -7 2\nBD\n01\nM 0 0 0\n81\n");
  EXPECT_EQ(Slurp(dir_ / "rc"), "0\n");
}

// Shift+Insert types the clipboard through code page 437 (a euro sign, which no key gives,
// skipped; o umlaut through the Caps Lock layer) once Shift is let go, with the Insert key
// itself kept from the program; Ctrl+Shift+C puts the text layer on the clipboard as the text
// dumps have it.
TEST_F(WindowFrontEnd, ClipboardPasteAndCopy) {
  if (!Have("xdotool") || !Have("xclip")) GTEST_SKIP() << "xdotool or xclip is not installed";
  const std::string copied = (dir_ / "copied").string();
  Probe("text", "w=$(xdotool search --sync --class pc_probe | head -1); xdotool windowfocus --sync $w; "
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
  Probe("slow", "w=$(xdotool search --sync --class pc_probe | head -1); xdotool windowfocus --sync $w; "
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

namespace {

// The window's place and size (x y w h) and its picture as a file, once it has drawn.
std::string Look(const fs::path& dir, const std::string& name) {
  return "w=$(xdotool search --sync --class pc_probe | head -1); sleep 0.3; "
         "xwininfo -id $w | grep -E \"Absolute|Width|Height\" | tr -s \" \" | cut -d: -f2 | tr -d \"\\n\" > " +
         (dir / (name + ".geo")).string() + "; xwd -id $w -silent > " + (dir / (name + ".xwd")).string() + "; ";
}

std::string Geometry(const fs::path& dir, const std::string& name) { return Slurp(dir / (name + ".geo")); }

// Pixels that are neither the colour given nor black: a picture of one colour on black drawn
// with nothing else beside it (no stale or stretched remains in the bars).
long Others(const std::string& xwd, uint32_t rgb) {
  long n = 0;
  EachXwd(xwd, [&](int, int, uint32_t v) { n += v != rgb && v != 0; });
  return n;
}

constexpr uint32_t kRed = 0xFC5454;    // the probe's quarter of mode 12h
constexpr uint32_t kBlue = 0x0000A8;   // the background of the probe's text line, 15 cells

struct OpenCase {
  const char* name;
  const char* screen;
  const char* what;
  const char* env;
  const char* geometry;  // x y w h of the window
  uint32_t colour;
  XwdBox box;            // where that colour is in the window
};

// Centred in the desktop at the largest whole scale, below 1 with its shape kept where even 1
// does not fit, and a 640 x 400 screen 480 high with QEL_ASPECT=4:3.
const OpenCase kOpenCases[] = {
    {"twice", "1600x1000", "text", "", " 160 100 1280 800", kBlue, {0, 0, 240, 32, 0}},
    {"below_one", "600x400", "graphics", "", " 33 0 533 400", kRed, {0, 0, 267, 200, 0}},
    {"four_by_three", "1024x768", "text", "QEL_ASPECT=4:3", " 192 144 640 480", kBlue, {0, 0, 120, 19, 0}},
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class WindowOpens : public WindowFrontEnd, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(WindowOpens, CentredAtTheLargestScaleThatFits) {
  if (!Have("xdotool") || !Have("xwd") || !Have("xwininfo")) GTEST_SKIP() << "xdotool, xwd or xwininfo is missing";
  const OpenCase& c = GetParam();
  const std::string log = Probe(c.what, Look(dir_, "open") + "kill $p", c.screen, c.env);
  EXPECT_EQ(Geometry(dir_, "open"), c.geometry) << log;
  XwdBox box = BoxXwd(Slurp(dir_ / "open.xwd"), c.colour);
  EXPECT_NEAR(box.w, c.box.w, 1) << log;
  EXPECT_NEAR(box.h, c.box.h, 1) << log;
  EXPECT_EQ(box.x, c.box.x) << box.y << " " << box.w << " " << box.h << " " << box.count;
  EXPECT_EQ(box.y, c.box.y);
}

INSTANTIATE_TEST_SUITE_P(Desktops, WindowOpens, ::testing::ValuesIn(kOpenCases),
                         [](const ::testing::TestParamInfo<OpenCase>& p) { return std::string(p.param.name); });

// Resized by hand and put full screen (Alt+Enter, under a window manager that does full
// screen), the picture keeps its shape, centred between black bars; the Enter of Alt+Enter
// never reaches the program, and the window comes back at the size it had.
TEST_F(WindowFrontEnd, ResizedAndFullScreenThePictureKeepsItsShape) {
  if (!Have("xdotool") || !Have("xwd") || !Have("xwininfo") || !Have("openbox"))
    GTEST_SKIP() << "xdotool, xwd, xwininfo or openbox is missing";
  const std::string log = Probe("graphics",
                                "w=$(xdotool search --sync --class pc_probe | head -1); xdotool windowfocus --sync $w; "
                                "xdotool windowsize --sync $w 1000 480; " + Look(dir_, "wide") +
                                "xdotool windowsize --sync $w 800 700; " + Look(dir_, "tall") +
                                "xdotool key --window $w alt+Return; sleep 0.5; " + Look(dir_, "full") +
                                "xdotool key --window $w alt+Return; sleep 0.5; " + Look(dir_, "back") +
                                "xdotool key --window $w Escape",
                                "1280x768", "", "openbox");
  struct Shot {
    const char* name;
    XwdBox box;
  };
  for (const Shot& s : {Shot{"wide", {180, 0, 320, 240, 320 * 240}}, Shot{"tall", {0, 50, 400, 300, 400 * 300}},
                        Shot{"full", {128, 0, 512, 384, 512 * 384}}}) {
    const std::string xwd = Slurp(dir_ / (std::string(s.name) + ".xwd"));
    EXPECT_EQ(BoxXwd(xwd, kRed), s.box) << s.name << " " << Geometry(dir_, s.name) << log;
    EXPECT_EQ(Others(xwd, kRed), 0) << s.name;
  }
  EXPECT_EQ(Geometry(dir_, "full"), " 0 0 1280 768");
  EXPECT_EQ(Geometry(dir_, "back"), Geometry(dir_, "tall"));
  EXPECT_EQ(Slurp(dir_ / "codes"), "38\nB8\n38\nB8\n01\n81\n") << "Alt alone, twice";
  EXPECT_EQ(Slurp(dir_ / "rc"), "0\n");
}

// The middle button types the selection (PRIMARY), Shift+Insert the clipboard beside it.
TEST_F(WindowFrontEnd, MiddleButtonPastesTheSelection) {
  if (!Have("xdotool") || !Have("xclip")) GTEST_SKIP() << "xdotool or xclip is not installed";
  Probe("text", "w=$(xdotool search --sync --class pc_probe | head -1); xdotool windowfocus --sync $w; "
                "printf ab | xclip -selection primary >/dev/null 2>&1; printf z | xclip -selection clipboard >/dev/null 2>&1; "
                "sleep 0.2; xdotool mousemove --window $w 50 50 click 2; sleep 0.3; "
                "xdotool key --window $w shift+Insert; sleep 0.3; xdotool key --window $w Escape");
  std::string keys;  // without the motion into the window
  std::istringstream codes(Slurp(dir_ / "codes"));
  for (std::string line; std::getline(codes, line);)
    if (line.rfind("M ", 0) != 0) keys += line + "\n";
  EXPECT_EQ(keys, "1E\n9E\n30\nB0\n2A\nAA\n2C\nAC\n01\n81\n");
  EXPECT_EQ(Slurp(dir_ / "rc"), "0\n");
}

struct NoDisplayCase {
  const char* name;
  const char* env;
  const char* reason;
};

const NoDisplayCase kNoDisplayCases[] = {
    {"no_display_variables", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "(no display: DISPLAY and WAYLAND_DISPLAY are not set)"},
    {"sdl_off_screen", "env SDL_VIDEODRIVER=offscreen", "(no display: SDL has only its offscreen video driver)"},
    {"sdl_dummy", "env SDL_VIDEODRIVER=dummy", "(no display: SDL has only its dummy video driver)"},
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

class WindowWithoutDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

// Without a desktop and without a terminal the run says so at once and ends with the status of
// a screen that cannot be set up, instead of waiting for keys in a window nobody sees.
TEST_P(WindowWithoutDisplay, SaysSoAtOnceAndEnds) {
  if (!QEL_WINDOW_BUILT) GTEST_SKIP() << "built without the window front end";
  const NoDisplayCase& c = GetParam();
  const fs::path err = fs::temp_directory_path() / ("qel_nodisplay_" + std::to_string(getpid()) + c.name);
  const auto start = std::chrono::steady_clock::now();
  const std::string rc = Shell(std::string(c.env) + " QEL_SCREEN=window timeout 10 " + QEL_BIN + " -h </dev/null >/dev/null 2>" +
                               err.string() + "; echo $?");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(2));
  EXPECT_EQ(rc, "252\n");
  EXPECT_EQ(Slurp(err), std::string("QEL : no window ") + c.reason +
                            " and no terminal to use instead; set DISPLAY or QEL_SCREEN\n");
  fs::remove(err);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowWithoutDisplay, ::testing::ValuesIn(kNoDisplayCases),
                         [](const ::testing::TestParamInfo<NoDisplayCase>& p) { return std::string(p.param.name); });

}  // namespace

// Typed text reaches the program as the keys that give each character on its own keyboard:
// a letter, a quote with the Shift held for it doing the Shift's work, and characters of the
// Caps Lock layer that the host's keymap lacks (which the tool types through a key SDL does not
// know, so that the text comes without a key of its own).
TEST_F(WindowFrontEnd, TypedCharactersComeAsTheKeysThatGiveThem) {
  if (!Have("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  Probe("text", "w=$(xdotool search --sync --class pc_probe | head -1); xdotool windowfocus --sync $w; "
                "xdotool type --window $w z\\\"\303\266\303\251; sleep 0.2; xdotool key --window $w Escape");
  EXPECT_EQ(Slurp(dir_ / "codes"), "2C\nAC\n2A\n28\nA8\nAA\n3A\n0B\n8B\nBA\n3A\n27\nA7\nBA\n01\n81\n");
  EXPECT_EQ(Slurp(dir_ / "rc"), "0\n");
}

// On the host's German and French layouts the keys type what they show: each character by the
// keys that give it on the program's keyboard (z and y, a and q where the layout has them, o
// umlaut and e acute through the Caps Lock layer). A character that no key gives is not typed
// and the title says so. Some virtual X servers keep their keymap whatever setxkbmap asks:
// there the layouts cannot be tried.
TEST_F(WindowFrontEnd, GermanAndFrenchLayoutsTypeWhatTheKeysShow) {
  if (!Have("xdotool") || !Have("setxkbmap")) GTEST_SKIP() << "xdotool or setxkbmap is not installed";
  const std::string name = (dir_ / "name").string(), layout = (dir_ / "layout").string();
  auto typed = [&](const char* map, const std::string& keys) {
    const std::string log = Probe("text", "w=$(xdotool search --sync --class pc_probe | head -1); xdotool windowfocus --sync $w; " +
                                              keys + "; sleep 0.3; xdotool getwindowname $w > " + name +
                                              "; xdotool key --window $w Escape",
                                  "1024x768", std::string("setxkbmap ") + map + "; setxkbmap -query | grep layout > " + layout + ";");
    EXPECT_EQ(Slurp(dir_ / "rc"), "0\n") << log;
    return Slurp(dir_ / "codes");
  };
  const std::string de = typed("de", "xdotool type --window $w zy\303\266\303\274\303\237; xdotool key --window $w shift+2");
  if (Slurp(dir_ / "layout").find(" de") == std::string::npos)
    GTEST_SKIP() << "this X server keeps its keymap: " << Slurp(dir_ / "layout");
  EXPECT_EQ(de, "2C\nAC\n15\n95\n3A\n0B\n8B\nBA\n3A\n0C\n8C\nBA\n"  // z y, o and u umlaut
                "2A\n28\nA8\nAA\n"                                     // Shift+2: the quote
                "01\n81\n");
  EXPECT_NE(Slurp(dir_ / "name").find("\u201C\u00DF\u201D: no key of this keyboard gives it"), std::string::npos)
      << Slurp(dir_ / "name");
  EXPECT_EQ(typed("fr", "xdotool type --window $w aq\303\251\\&\303\250"),
            "1E\n9E\n10\n90\n3A\n27\nA7\nBA\n2A\n08\n88\nAA\n01\n81\n");
  EXPECT_NE(Slurp(dir_ / "name").find("\u201C\u00E8\u201D: no key of this keyboard gives it"), std::string::npos)
      << Slurp(dir_ / "name");
}

// Ctrl+F5 writes the next dump into QEL_SHOTS and names it in the window's title; the program
// sees only the Ctrl around it.
TEST_F(WindowFrontEnd, CtrlF5WritesAScreenDump) {
  if (!Have("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  const fs::path shots = dir_ / "shots";
  Probe("text", "w=$(xdotool search --sync --class pc_probe | head -1); xdotool windowfocus --sync $w; "
                "xdotool getwindowname $w > " + (dir_ / "before").string() + "; xdotool key --window $w ctrl+F5; "
                "sleep 0.3; xdotool getwindowname $w > " + (dir_ / "name").string() + "; xdotool key --window $w Escape",
        "1024x768", "export QEL_SHOTS=" + shots.string() + ";");
  EXPECT_EQ(Slurp(dir_ / "codes"), "1D\n9D\n01\n81\n");
  EXPECT_EQ(Slurp(dir_ / "before"), "QEL \u2014 text 80\u00D725\n");
  EXPECT_EQ(Slurp(dir_ / "name"), "QEL \u2014 text 80\u00D725 \u2014 screen dump " + (shots / "0001").string() + ".png and .txt\n");
  EXPECT_EQ(Slurp(shots / "0001.txt").substr(0, 13), "Hello, probe ");
  EXPECT_TRUE(fs::exists(shots / "0001.png"));
}

// QEL at the terminal: the title (OSC 2) names the program, the job and the mode, and the break
// level while one is open on the console; Ctrl+F5 writes a dump and names it there; the
// terminal's own title comes back at the end.
TEST_F(TerminalTest, TitleShowsTheBreakLevelAndCtrlF5Dumps) {
  const fs::path shots = dir_ / "shots";
  std::ofstream(dir_ / "run.sh") << "printf '\\033]2;before\\007'\nQEL_SHOTS=" << shots.string()
                                 << " QEL_SCREEN=terminal " << QEL_BIN << " -eval . .\necho $? > " << (dir_ / "rc")
                                 << "\nsleep 30\n";
  Tmux("new-session -d -x 100 -y 30 'sh " + (dir_ / "run.sh").string() + "'");
  auto title = [&] { return Tmux("display -p '#{pane_title}'"); };
  ASSERT_TRUE(Until([&] { return Pane().find("virtual processor") != std::string::npos; })) << Pane();
  ASSERT_TRUE(Until([&] { return title() == "QEL -eval \u2014 text 80\u00D725\n"; })) << title();
  Tmux("send-keys -l '{{\\+}{.}{}{}}$'");
  Tmux("send-keys Enter");
  ASSERT_TRUE(Until([&] { return title() == "QEL -eval \u2014 text 80\u00D725 \u2014 break level 1 \u2014 Esc returns\n"; }))
      << title();
  Tmux("send-keys C-F5");
  ASSERT_TRUE(Until([&] { return fs::exists(shots / "0001.txt"); }));
  EXPECT_TRUE(fs::exists(shots / "0001.png"));
  EXPECT_NE(Slurp(shots / "0001.txt").find("virtual processor"), std::string::npos);
  ASSERT_TRUE(Until([&] { return title().find("screen dump " + (shots / "0001").string() + ".png and .txt") != std::string::npos; }))
      << title();
  Tmux("send-keys Escape");
  ASSERT_TRUE(Until([&] { return title().find("break level") == std::string::npos; })) << title();
  Tmux("send-keys Escape");
  ASSERT_TRUE(Until([&] { return Pane().find("Press any key") != std::string::npos; })) << Pane();
  Tmux("send-keys Space");
  EXPECT_EQ(Status(), 0);
  EXPECT_TRUE(Until([&] { return title() == "before\n"; })) << title();
}
