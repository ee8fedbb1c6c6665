// ZUVA on the front ends a person uses: the terminal driven through tmux (keys sent, pane read)
// in text and graphics modes, and the window under a virtual X server with a screenshot.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "host_tools.h"

namespace fs = std::filesystem;

namespace {

class ZuvaTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("tmux")) GTEST_SKIP() << "tmux is not installed";
    dir_ = fs::temp_directory_path() / ("zuva_term_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    sock_ = "zuva_" + std::to_string(getpid()) + "_" + std::to_string(runs_++);
  }
  void TearDown() override {
    if (!sock_.empty()) Tmux("kill-server 2>/dev/null");
    fs::remove_all(dir_);
  }
  std::string Tmux(const std::string& args) { return Shell("tmux -L " + sock_ + " " + args); }
  void Start(const char* args, int w = 100, int h = 40) {
    std::ofstream(dir_ / "run.sh") << "QEL_SCREEN=terminal QEL_COLORS=24 " << ZUVA_BIN << " " << args << "\necho $? > "
                                   << (dir_ / "rc") << "\nsleep 30\n";
    Tmux("new-session -d -x " + std::to_string(w) + " -y " + std::to_string(h) + " 'sh " + (dir_ / "run.sh").string() + "'");
  }
  std::string Pane(bool escapes = false) { return Tmux(std::string("capture-pane -p") + (escapes ? " -e" : "")); }
  bool Shows(const std::string& text, bool escapes = false) {
    return Until([&] { return Pane(escapes).find(text) != std::string::npos; });
  }
  int Status() {
    if (!Until([&] { return !Slurp(dir_ / "rc").empty(); })) return -1;
    return std::stoi(Slurp(dir_ / "rc"));
  }
  fs::path dir_;
  std::string sock_;
  int runs_ = 0;  // a server of its own for each run
};

TEST_F(ZuvaTerminal, TextModeScreensOneKeyAtATime) {
  Start("0 0 1");
  ASSERT_TRUE(Shows("!Disp: Text (80x25x4)")) << Pane();
  ASSERT_TRUE(Shows("Press SPACE to continue...")) << Pane();
  EXPECT_TRUE(Shows("48;2;0;144;0", true)) << "the bar of attribute colour 2";
  Tmux("send-keys Space");
  ASSERT_TRUE(Shows("-./0123456789:;")) << Pane();
  EXPECT_NE(Pane().find("\u263A\u263B\u2665"), std::string::npos) << "codes 1 to 3 as their glyphs";
  Tmux("send-keys Space");
  ASSERT_TRUE(Until([&] { return Pane().find("0123456789") == std::string::npos; })) << Pane();
  Tmux("send-keys Space");
  Tmux("send-keys q");
  ASSERT_TRUE(Shows("Press any key to exit...")) << Pane();
  Tmux("send-keys q");
  EXPECT_EQ(Status(), 0);
}

// On terminals smaller than the 80 x 25 screen the prompt on its last row, where the cursor
// waits, is in view (the pane's last row), each screen after a key as well.
TEST_F(ZuvaTerminal, ThePromptOnTheLastRowOfASmallerTerminal) {
  for (const auto& [w, h] : {std::pair{80, 24}, std::pair{60, 20}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    TearDown();
    SetUp();
    Start("0 0 1", w, h);
    const auto cursorLine = [&] {
      const std::string pane = Pane();
      size_t at = 0;
      for (int row = std::stoi(Tmux("display -p '#{cursor_y}'")); row > 0 && at != std::string::npos; row--)
        at = pane.find('\n', at) + 1;
      return pane.substr(at, pane.find('\n', at) - at);
    };
    ASSERT_TRUE(Until([&] { return cursorLine() == "Press SPACE to continue..."; })) << Pane();
    EXPECT_EQ(Tmux("display -p '#{cursor_x},#{cursor_y}'"), "26," + std::to_string(h - 1) + "\n");
    Tmux("send-keys Space");
    ASSERT_TRUE(Shows("\u00DF\u0393\u03C0\u03A3")) << Pane();  // the last row of the character set
    EXPECT_EQ(cursorLine(), "Press SPACE to continue...");
    Tmux("send-keys Space");
    ASSERT_TRUE(Until([&] { return Pane().find("\u00DF\u0393\u03C0\u03A3") == std::string::npos; })) << Pane();
    Tmux("send-keys Space");
    Tmux("send-keys q");
    ASSERT_TRUE(Until([&] { return cursorLine().find("Press any key to exit...") == 0; })) << Pane();
    Tmux("send-keys q");
    EXPECT_EQ(Status(), 0);
  }
}

TEST_F(ZuvaTerminal, GraphicsModeAsHalfBlocks) {
  Start("1 4 0");
  // The square of attribute colour 4 (palette entry 32, dark red) in upper-half blocks.
  ASSERT_TRUE(Shows("2;144;0;0", true)) << Pane(true).substr(0, 2000);
  EXPECT_NE(Pane().find("\u2580"), std::string::npos);
  Tmux("send-keys x");
  // The exit prompt drops keys that came before it, and in graphics its text is pixels: a key
  // goes at intervals until the program has ended.
  ASSERT_TRUE(Until([&] {
    Tmux("send-keys q");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return !Slurp(dir_ / "rc").empty();
  }));
  EXPECT_EQ(Status(), 0);
}

TEST(ZuvaWindow, DirectColourModeInAWindow) {
  if (!QEL_WINDOW_BUILT) GTEST_SKIP() << "built without the window front end";
  if (!Have("xvfb-run") || !Have("xwd") || !Have("xwininfo")) GTEST_SKIP() << "xvfb-run, xwd or xwininfo is missing";
  const fs::path dir = fs::temp_directory_path() / ("zuva_win_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string shot = (dir / "shot.xwd").string();
  // The screenshot is taken once the window is mapped and has had time to draw the first screen.
  const std::string script = "QEL_SCREEN=window " + std::string(ZUVA_BIN) + " 1 4 0 2>" + (dir / "err").string() +
                             " & p=$!; for i in $(seq 100); do xwininfo -root -children | grep -qE \"[1-9][0-9]* child\" && break; " +
                             "sleep 0.1; done; " +
                             "sleep 1; xwd -root -silent > " + shot + "; kill $p; wait $p";
  const std::string log = Shell("timeout 60 xvfb-run -a -s '-screen 0 1024x768x24' sh -c '" + script + "' 2>&1");
  const std::string xwd = Slurp(shot);
  // Attribute colour 4 (144, 0, 0) fills one 50 x 50 square of screen 1 and one colour bar of
  // five cells, at a scale of 1.
  EXPECT_EQ(CountXwd(xwd, 0x900000), 50 * 50 + 5 * 8 * 16) << log << Slurp(dir / "err");
  fs::remove_all(dir);
}

}  // namespace
