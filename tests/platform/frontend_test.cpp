// The terminal front end driven through tmux (keys sent, pane read), and the window front end
// under a virtual X server with a screenshot; both run the probe program on the simulated PC.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Shell(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits until the predicate holds, for at most ten seconds.
template <class F>
bool Until(F ok) {
  for (int i = 0; i < 200; i++) {
    if (ok()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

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

// Counts the pixels of one colour in an XWD screenshot of 24-bit depth (3 or 4 bytes a pixel).
long CountXwd(const std::string& xwd, uint32_t rgb) {
  auto field = [&](int i) {
    const auto* p = reinterpret_cast<const uint8_t*>(xwd.data()) + 4 * i;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  };
  if (xwd.size() < 100) return -1;
  const uint32_t header = field(0), width = field(4), height = field(5), order = field(7), bpp = field(11),
                 line = field(12), ncolors = field(19);
  const size_t start = header + size_t(ncolors) * 12;
  const uint32_t bytes = bpp / 8;
  if ((bytes != 3 && bytes != 4) || xwd.size() < start + size_t(line) * height) return -1;
  long n = 0;
  for (uint32_t y = 0; y < height; y++)
    for (uint32_t x = 0; x < width; x++) {
      const auto* p = reinterpret_cast<const uint8_t*>(xwd.data()) + start + size_t(y) * line + bytes * x;
      const uint32_t v = order == 0 ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
                                    : uint32_t(p[bytes - 1]) | uint32_t(p[bytes - 2]) << 8 | uint32_t(p[bytes - 3]) << 16;
      n += v == rgb;
    }
  return n;
}

}  // namespace

TEST(WindowFrontEnd, PlanarModeInAWindowAndClosingIt) {
  if (!Have("xvfb-run") || !Have("xwd")) GTEST_SKIP() << "xvfb-run or xwd is not installed";
  const fs::path dir = fs::temp_directory_path() / ("qel_win_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string script =
      "QEL_SCREEN=window " + std::string(QEL_PC_PROBE) + " " + (dir / "codes").string() + " graphics " +
      (dir / "ready").string() + " 2>" + (dir / "err").string() + " & p=$!; " +
      "for i in $(seq 100); do [ -s " + (dir / "ready").string() + " ] && break; sleep 0.1; done; sleep 0.5; " +
      "xwd -root -silent > " + (dir / "shot.xwd").string() + "; kill $p; wait $p; echo $? > " +
      (dir / "rc").string();
  const std::string log = Shell("timeout 60 xvfb-run -a -s '-screen 0 1024x768x24' sh -c '" + script + "' 2>&1");
  EXPECT_EQ(Slurp(dir / "err").find("no window"), std::string::npos) << Slurp(dir / "err");
  const std::string xwd = Slurp(dir / "shot.xwd");
  EXPECT_EQ(CountXwd(xwd, 0xFC5454), 320 * 240) << log << "the red quarter of mode 12h, at a scale of 1";
  EXPECT_EQ(Slurp(dir / "rc"), "255\n") << "closing the window ends the program through the exit path";
  fs::remove_all(dir);
}
