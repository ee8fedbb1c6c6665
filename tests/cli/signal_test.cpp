// Runs qel and stops it with SIGINT, SIGTERM or SIGHUP while it works: what it wrote to the
// console must arrive (on a terminal line by line while it runs), the status must be 128 + the
// signal, and every output file must be as it was before or complete.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host_tools.h"

namespace fs = std::filesystem;

namespace {

const char kBanner[] = "QEL - Text macro evaluator and virtual processor\n\n";

// A text that says it has started, then loops for ever; "ready" appears once the loop is near.
const char kLoopText[] = "{{.}{}{{v}{=}{1}}$}${{%>}{ready}}${{<<}{started\n}}${{??}{1}{x}}$";

// hello.asm (prints "Hello, VP!") followed by a jump back to itself for ever.
const char kLoopAsm[] =
    "#4   00\r\n#1   00\r\n#1   21\r\n#1   50\r\n#4   56\r\n#1   20\r\n#1   2C\r\n#1   6F\r\n"
    "#4   6C\r\n#1   6C\r\n#1   65\r\n#1   48\r\n$>   02\r\n+    04\r\n#4   0A\r\n:    AE\r\n"
    "#4   0A\r\n:    AC\r\n#4   01\r\n$>   01\r\n-    02\r\n?@   00\r\n\\    00\r\n";

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Spit(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

class Stop : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qelsig.XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
    fs::remove_all(dir_);
  }

  // Starts qel in the test's folder; its standard output goes to a terminal or to a pipe.
  void Start(std::vector<std::string> args, bool terminal) {
    int child = -1;
    if (terminal) {
      fd_ = posix_openpt(O_RDWR | O_NOCTTY);
      ASSERT_GE(fd_, 0);
      ASSERT_EQ(grantpt(fd_), 0);
      ASSERT_EQ(unlockpt(fd_), 0);
      child = open(ptsname(fd_), O_RDWR | O_NOCTTY);
      ASSERT_GE(child, 0);
      termios t{};
      tcgetattr(child, &t);
      cfmakeraw(&t);  // the bytes as written, without "\n" becoming "\r\n"
      tcsetattr(child, TCSANOW, &t);
    } else {
      int p[2];
      ASSERT_EQ(pipe(p), 0);
      fd_ = p[0];
      child = p[1];
    }
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(127);
      const int in = open("/dev/null", O_RDONLY);
      dup2(in, 0);
      dup2(child, 1);
      // A test runner started in the background passes on ignored signals; qel keeps those.
      for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
      std::vector<char*> argv;
      std::string prog = QEL_BIN;
      argv.push_back(prog.data());
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(prog.c_str(), argv.data());
      _exit(127);
    }
    close(child);
  }

  // Reads standard output until it holds `needle`; false after the timeout.
  bool ReadUntil(const std::string& needle, int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (out_.find(needle) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return out_.find(needle) != std::string::npos;
      out_.append(buf, static_cast<size_t>(n));
    }
    return true;
  }

  bool WaitFor(const fs::path& p, int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!fs::exists(p)) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // Sends the signal, reads what is left of the output and returns the wait status.
  int Signal(int sig) {
    kill(pid_, sig);
    int status = 0;
    if (!WaitChild(pid_, &status, std::chrono::seconds(20))) ADD_FAILURE() << "qel did not end after signal " << sig;
    pid_ = -1;
    char buf[4096];
    for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;) out_.append(buf, static_cast<size_t>(n));
    return status;
  }

  std::vector<std::string> Names() {
    std::vector<std::string> v;
    for (auto& e : fs::directory_iterator(dir_)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
  }

  fs::path dir_;
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string out_;
};

// On a terminal each line shows as it ends, long before the program does; the output file of
// the interrupted text keeps its old content.
TEST_F(Stop, TextOnATerminalShowsItsLinesAndLeavesItsOutput) {
  Spit(dir_ / "loop.txt", kLoopText);
  Spit(dir_ / "out.txt", "old");
  Start({"-b", "loop.txt", "out.txt"}, true);
  ASSERT_TRUE(ReadUntil("started\n")) << out_;
  const int status = Signal(SIGINT);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  EXPECT_EQ(out_, std::string(kBanner) + "started\n");
  EXPECT_EQ(Slurp(dir_ / "out.txt"), "old");
  EXPECT_EQ(Names(), (std::vector<std::string>{"loop.txt", "out.txt", "ready"}));
}

// Into a pipe the text stays buffered while the program runs; the signal writes it out.
TEST_F(Stop, TextIntoAPipeIsWrittenOutOnTheSignal) {
  Spit(dir_ / "loop.txt", kLoopText);
  Start({"-b", "loop.txt", "."}, false);
  ASSERT_TRUE(WaitFor(dir_ / "ready"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const int status = Signal(SIGTERM);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_EQ(out_, std::string(kBanner) + "started\n");
}

TEST_F(Stop, RunningVpProgramKeepsWhatItPrinted) {
  Spit(dir_ / "loop.asm", kLoopAsm);
  ASSERT_EQ(std::system(("cd " + dir_.string() + " && " QEL_BIN " -b -asm loop.asm loop.bin >/dev/null").c_str()), 0);
  for (bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "terminal" : "pipe");
    out_.clear();
    if (fd_ >= 0) close(fd_);
    Start({"-b", "-run", "loop.bin"}, terminal);
    if (terminal) ASSERT_TRUE(ReadUntil("Hello, VP!\n")) << out_;
    else std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int status = Signal(SIGHUP);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);
    EXPECT_EQ(out_, std::string(kBanner) + "Hello, VP!\n");
  }
}

// Stopped at any moment, a conversion leaves its output as it was or complete, and no
// temporary file behind.
TEST_F(Stop, ConversionsLeaveTheirOutputOldOrComplete) {
  std::mt19937 rng(5);
  std::string data(8 << 20, '\0');
  for (char& c : data) c = static_cast<char>(rng());
  Spit(dir_ / "in.bin", data);
  std::string text;
  for (int i = 0; i < 800000; ++i) text += i % 2 ? "#4   05\r\n" : "+    00\r\n";
  Spit(dir_ / "in.asm", text);
  ASSERT_EQ(std::system(("cd " + dir_.string() + " && " QEL_BIN " -b -str in.bin full.lst >/dev/null && " QEL_BIN
                         " -b -asm in.asm full.prg >/dev/null").c_str()),
            0);
  const std::string listing = Slurp(dir_ / "full.lst"), program = Slurp(dir_ / "full.prg");
  struct Job {
    std::vector<std::string> args;
    const char* out;
    const std::string& complete;
  };
  // The evaluator copies the assembler text, which holds no command, as it is.
  const Job jobs[] = {{{"-b", "-str", "in.bin", "out.lst"}, "out.lst", listing},
                      {{"-b", "-bin:x1", "full.lst", "out.bin"}, "out.bin", data},
                      {{"-b", "-asm", "in.asm", "out.prg"}, "out.prg", program},
                      {{"-b", "-dis", "full.prg", "out.asm"}, "out.asm", text},
                      {{"-b", "-m16000000", "in.asm", "out.txt"}, "out.txt", text}};
  for (const Job& j : jobs) {
    for (int delay : {0, 2, 5, 10, 20, 40, 80}) {
      SCOPED_TRACE(std::string(j.out) + " after " + std::to_string(delay) + " ms");
      Spit(dir_ / j.out, "old");
      out_.clear();
      if (fd_ >= 0) close(fd_);
      Start(j.args, false);
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      const int status = Signal(SIGTERM);
      const std::string got = Slurp(dir_ / j.out);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        EXPECT_TRUE(got == j.complete) << "finished, but the output is not complete";
      } else {
        // Killed before its handlers were in place, or stopped by them: before the output was
        // put in place or after.
        if (WIFEXITED(status)) {
          EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
        }
        EXPECT_TRUE(got == "old" || got == j.complete)
            << "stopped, and the output is " << got.size() << " bytes";
      }
      EXPECT_EQ(Names(),
                (std::vector<std::string>{"full.lst", "full.prg", "in.asm", "in.bin", j.out}));
    }
    fs::remove(dir_ / j.out);
  }
}

// A run killed outright (SIGKILL, a power cut) leaves its temporary behind, beside an output
// that is as it was; the next run that writes the same output removes it.
TEST_F(Stop, KilledRunsTemporaryIsRemovedByTheNextRun) {
  std::mt19937 rng(7);
  std::string data(16 << 20, '\0');
  for (char& c : data) c = static_cast<char>(rng());
  Spit(dir_ / "in.bin", data);
  Spit(dir_ / "out.lst", "old");
  auto temporaries = [&] {
    int n = 0;
    for (auto& e : fs::directory_iterator(dir_)) n += e.path().filename().string().rfind(".out.lst.qel-", 0) == 0;
    return n;
  };
  Start({"-b", "-str", "in.bin", "out.lst"}, false);
  // Looked for without a pause: the temporary lives only while the listing is made.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (temporaries() == 0 && std::chrono::steady_clock::now() < end) {
  }
  const int status = Signal(SIGKILL);
  if (!WIFSIGNALED(status)) GTEST_SKIP() << "the run ended before it could be killed";
  ASSERT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_EQ(Slurp(dir_ / "out.lst"), "old");
  ASSERT_EQ(temporaries(), 1);
  ASSERT_EQ(std::system(("cd " + dir_.string() + " && " QEL_BIN " -b -str in.bin out.lst >/dev/null").c_str()), 0);
  EXPECT_EQ(temporaries(), 0);
  EXPECT_GT(fs::file_size(dir_ / "out.lst"), data.size());
}

}  // namespace
