// The terminal front end on the terminals people have, driven through tmux with everything the
// program sends piped out of the pane: the colour form each kind of terminal gets, the refusal
// of one that cannot place the cursor, the view of a screen larger than the terminal, and mouse
// reporting only once the program uses the mouse.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "host_tools.h"

namespace fs = std::filesystem;

namespace {

class TerminalKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("tmux")) GTEST_SKIP() << "tmux is not installed";
    dir_ = fs::temp_directory_path() / ("qel_kinds_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    // A server of its own for each run, so that one ending never meets the next starting.
    sock_ = "qel_kinds_" + std::to_string(getpid()) + "_" + std::to_string(runs_++);
  }
  void TearDown() override {
    if (!sock_.empty()) Tmux("kill-server 2>/dev/null");
    fs::remove_all(dir_);
  }
  std::string Tmux(const std::string& args) { return Shell("tmux -L " + sock_ + " " + args); }
  // Runs the command in a pane of w x h with only the colour settings given, once the pane's
  // output is piped into "sent"; its standard error goes to "err" and its status to "rc".
  void Start(const std::string& env, const std::string& cmd, int w = 100, int h = 30) {
    const fs::path go = dir_ / "go";
    std::ofstream(dir_ / "run.sh") << "while [ ! -e " << go << " ]; do sleep 0.02; done\n"
                                   << "env -u COLORTERM -u QEL_COLORS QEL_SCREEN=terminal " << env << " " << cmd
                                   << " 2>" << (dir_ / "err") << "\necho $? > " << (dir_ / "rc") << "\nsleep 30\n";
    Tmux("new-session -d -x " + std::to_string(w) + " -y " + std::to_string(h) + " 'sh " + (dir_ / "run.sh").string() + "'");
    Tmux("pipe-pane -o 'cat > " + (dir_ / "sent").string() + "'");
    ASSERT_TRUE(Until([&] { return fs::exists(dir_ / "sent"); }));
    std::ofstream(go).put('\n');
  }
  void Probe(const std::string& env, const char* what) {
    Start(env, std::string(QEL_PC_PROBE) + " " + (dir_ / "codes").string() + " " + what + " " + (dir_ / "ready").string());
    ASSERT_TRUE(Until([&] { return !Slurp(dir_ / "ready").empty(); })) << Slurp(dir_ / "err");
  }
  std::string Sent() { return Slurp(dir_ / "sent"); }
  std::string Pane() { return Tmux("capture-pane -p"); }
  bool Shows(const std::string& text) { return Until([&] { return Pane().find(text) != std::string::npos; }); }
  int Status() {
    if (!Until([&] { return !Slurp(dir_ / "rc").empty(); })) return -1;
    return std::stoi(Slurp(dir_ / "rc"));
  }
  fs::path dir_;
  std::string sock_;
  int runs_ = 0;
};

// The colour forms of the SGR escapes in what was sent: "24", "256", "16", or "other" for a
// parameter that is none of these (resets aside).
std::set<std::string> ColourForms(const std::string& sent) {
  std::set<std::string> forms;
  for (size_t at = sent.find("\x1b["); at != std::string::npos; at = sent.find("\x1b[", at + 2)) {
    const size_t end = sent.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || sent[end] != 'm') continue;
    std::stringstream params(sent.substr(at + 2, end - at - 2));
    for (std::string p; std::getline(params, p, ';');) {
      const int n = p.empty() ? 0 : std::stoi(p);
      if (n == 0) continue;
      if (n == 38 || n == 48) {
        std::string kind;
        std::getline(params, kind, ';');
        forms.insert(kind == "2" ? "24" : kind == "5" ? "256" : "other");
        for (int skip = kind == "2" ? 3 : 1; skip > 0 && std::getline(params, p, ';'); skip--) {
        }
      } else {
        forms.insert((n >= 30 && n <= 37) || (n >= 40 && n <= 47) || (n >= 90 && n <= 97) || (n >= 100 && n <= 107) ? "16" : "other");
      }
    }
  }
  return forms;
}

// The probe's yellow on blue in the one form each environment calls for.
TEST_F(TerminalKinds, ColoursInTheFormTheTerminalTakes) {
  struct Case {
    const char* env;
    const char* form;
    const char* yellow;
  } cases[] = {
      {"TERM=xterm-256color COLORTERM=truecolor", "24", "\x1b[38;2;252;252;84m"},
      {"TERM=xterm-256color COLORTERM=24bit", "24", "\x1b[38;2;252;252;84m"},
      {"TERM=xterm-256color", "256", "\x1b[38;5;227m"},
      {"TERM=linux", "16", "\x1b[93m"},
      {"TERM=vt100", "16", "\x1b[93m"},
      {"TERM=xterm-256color COLORTERM=truecolor QEL_COLORS=16", "16", "\x1b[93m"},
      {"TERM=vt100 QEL_COLORS=256", "256", "\x1b[38;5;227m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    TearDown();
    SetUp();
    Probe(c.env, "text");
    ASSERT_TRUE(Until([&] { return Sent().find(c.yellow) != std::string::npos; })) << Sent();
    Tmux("send-keys Escape");
    EXPECT_EQ(Status(), 0);
    EXPECT_EQ(ColourForms(Sent()), std::set<std::string>{c.form}) << Sent();
  }
}

// Refused before the terminal is touched: nothing is sent, the message names the ways out.
TEST_F(TerminalKinds, ATerminalThatCannotPlaceTheCursorIsRefused) {
  for (const char* term : {"dumb", "no-such-terminal"}) {
    SCOPED_TRACE(term);
    TearDown();
    SetUp();
    Start(std::string("TERM=") + term, std::string(QEL_BIN) + " -eval . .");
    EXPECT_EQ(Status(), 252);
    EXPECT_EQ(Slurp(dir_ / "err"), std::string("qel: the terminal '") + term +
                                       "' cannot place the cursor; run with -b, or choose QEL_SCREEN=headless\n");
    EXPECT_EQ(Sent().find('\x1b'), std::string::npos) << Sent();
  }
}

// At 80 x 24 a screen full of lines keeps the line being typed and the exit prompt in view; at
// 60 x 20 a line past 60 columns shows its end, where the cursor is.
TEST_F(TerminalKinds, TheViewFollowsTheCursorOnASmallerTerminal) {
  Start("TERM=xterm-256color", std::string(QEL_BIN) + " -eval . .", 80, 24);
  ASSERT_TRUE(Shows("virtual processor")) << Pane();
  for (int i = 1; i <= 30; i++) Tmux("send-keys 'line " + std::to_string(i) + "' Enter");
  Tmux("send-keys 'typed last'");
  ASSERT_TRUE(Shows("typed last")) << Pane();
  EXPECT_EQ(Tmux("display -p '#{cursor_x},#{cursor_y}'"), "10,23\n") << Pane();
  // Made larger, the terminal is fitted again: the whole screen, centred.
  Tmux("resize-window -x 100 -y 30");
  ASSERT_TRUE(Until([&] { return Tmux("display -p '#{cursor_x},#{cursor_y}'") == "20,26\n"; })) << Pane();
  EXPECT_EQ(Pane().rfind("\n\n", 0), 0u) << Pane();
  EXPECT_NE(Pane().find("\n          line 30\n"), std::string::npos) << Pane();
  Tmux("send-keys Escape");
  ASSERT_TRUE(Shows("Press any key to exit...")) << Pane();
  Tmux("send-keys Space");
  EXPECT_EQ(Status(), 0);

  TearDown();
  SetUp();
  Start("TERM=xterm-256color", std::string(QEL_BIN) + " -eval . .", 60, 20);
  ASSERT_TRUE(Shows("virtual processor")) << Pane();
  const std::string line = "the start of a line that goes on past sixty columns to its end";
  Tmux("send-keys '" + line + "'");
  ASSERT_TRUE(Shows(line.substr(line.size() - 59) + "\n")) << Pane();
  EXPECT_EQ(Tmux("display -p '#{cursor_x}'"), "59\n");
  Tmux("send-keys Escape");
  ASSERT_TRUE(Shows("Press any key to exit...")) << Pane();
  EXPECT_TRUE(Shows("\nthe start of a line")) << "back at the left edge with the cursor";
  Tmux("send-keys Space");
  EXPECT_EQ(Status(), 0);
}

// The reset that every console start makes leaves the terminal's selection alone; the first
// look at the mouse asks for its reports.
TEST_F(TerminalKinds, MouseReportingOnlyOnceTheProgramUsesTheMouse) {
  const std::string on = "\x1b[?1003h\x1b[?1006h";
  Start("TERM=xterm-256color", std::string(QEL_BIN) + " -eval . .");
  ASSERT_TRUE(Shows("virtual processor")) << Pane();
  EXPECT_EQ(Tmux("display -p '#{mouse_any_flag}#{mouse_sgr_flag}'"), "00\n");
  Tmux("send-keys Escape");
  ASSERT_TRUE(Shows("Press any key to exit..."));
  Tmux("send-keys Space");
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(Sent().find(on), std::string::npos);

  TearDown();
  SetUp();
  Probe("TERM=xterm-256color", "late");
  ASSERT_TRUE(Shows("Hello, probe"));
  EXPECT_EQ(Tmux("display -p '#{mouse_any_flag}#{mouse_sgr_flag}'"), "00\n");
  EXPECT_EQ(Sent().find(on), std::string::npos);
  Tmux("send-keys a");
  ASSERT_TRUE(Until([&] { return Tmux("display -p '#{mouse_any_flag}#{mouse_sgr_flag}'") == "11\n"; }));
  const std::string sent = Sent();
  EXPECT_EQ(sent.find(on), sent.rfind(on)) << "asked for once";
  Tmux("send-keys Escape");
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(Tmux("display -p '#{mouse_any_flag}#{mouse_sgr_flag}'"), "00\n");
}

}  // namespace
