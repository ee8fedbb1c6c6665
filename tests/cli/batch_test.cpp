// Runs of qel and zuva as scripts and terminals start them: without -b and without QEL_SCREEN,
// standard input and output decide between the terminal screen and a batch run; --help and
// --version answer at once whatever standard input is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/host_tools.h"

namespace fs = std::filesystem;

namespace {

const char kBanner[] = "QEL - Text macro evaluator and virtual processor\n\n";

struct Ran {
  int rc = -1;
  std::string out, err;
};

// Where the child's standard input comes from.
enum class Input { kNull, kOpenPipe, kText };

// Runs prog in dir with the given arguments, QEL_SCREEN removed from the environment (or set to
// screen), standard output and error to pipes. An open pipe on standard input is never written
// nor closed until the child ends: a read from it would wait for ever, so the run times out.
Ran RunProgram(const std::string& prog, const std::vector<std::string>& args, const fs::path& dir,
               Input input, const std::string& text = "", const char* screen = nullptr) {
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (screen) setenv("QEL_SCREEN", screen, 1);
    else unsetenv("QEL_SCREEN");
    if (input == Input::kNull) {
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
    } else {
      dup2(in[0], 0);
    }
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    std::vector<char*> argv{const_cast<char*>(prog.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(prog.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (input == Input::kText) {
    if (write(in[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) ADD_FAILURE();
    close(in[1]);
  }
  Ran r;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&r.out, &r.err};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int open = 2;
  while (open && std::chrono::steady_clock::now() < deadline) {
    if (poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  const bool ended = WaitChild(pid, &status, std::chrono::seconds(open ? 0 : 20));
  if (input == Input::kOpenPipe) close(in[1]);
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  EXPECT_TRUE(ended && !open) << prog << " did not end: it waits for input";
  r.rc = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

class Scripted : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qelbatch.XXXXXX";
    dir_ = mkdtemp(tmpl);
    std::ofstream(dir_ / "in.txt") << "x = {{.}{{^1}}{{#>}{{2}{+}{3}}$}$}$\n";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// cron and CI: no terminal anywhere, no -b. The run is a batch run: the output file is written,
// standard output has the banner only (no display and keyboard lines) and nothing waits at the
// end for a key that would never come.
TEST_F(Scripted, NoTerminalIsABatchRun) {
  for (Input input : {Input::kNull, Input::kOpenPipe}) {
    const Ran r = RunProgram(QEL_BIN, {"in.txt", "out.txt"}, dir_, input);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Slurp(dir_ / "out.txt"), "x = 5\n");
  }
  // An empty QEL_SCREEN chooses nothing.
  const Ran empty = RunProgram(QEL_BIN, {"in.txt", "out.txt"}, dir_, Input::kNull, "", "");
  EXPECT_EQ(empty.rc, 0);
  EXPECT_EQ(empty.out, kBanner);
}

// In a pipe the console is the standard streams, and console input ends with the input.
TEST_F(Scripted, PipeInPipeOut) {
  const Ran r = RunProgram(QEL_BIN, {".", "."}, dir_, Input::kText, "a{{.}{{^1}}{{#>}{{6}{*}{7}}$}$}$b\n");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, std::string(kBanner) + "a42b\n");
}

// A framed error outside a terminal is on standard output as in batch mode, and the exit code
// is the error's.
TEST_F(Scripted, ErrorsOfABatchRunWithoutB) {
  const Ran r = RunProgram(QEL_BIN, {"-asm", "in.txt"}, dir_, Input::kOpenPipe);
  EXPECT_EQ(r.rc, 254);
  EXPECT_NE(r.out.find("\nDoAsm : Missing file name(s)\n"), std::string::npos) << r.out;
}

// --help is the usage text as -b -h prints it, with exit code 0 and no reading of standard
// input (an open pipe that nobody writes would hold -h); even a named screen is not started.
TEST_F(Scripted, HelpAndVersionAnswerAtOnce) {
  const Ran usage = RunProgram(QEL_BIN, {"-b", "-h"}, dir_, Input::kNull);
  EXPECT_EQ(usage.rc, 1);
  for (const char* screen : {static_cast<const char*>(nullptr), "headless"}) {
    const Ran help = RunProgram(QEL_BIN, {"--help"}, dir_, Input::kOpenPipe, "", screen);
    EXPECT_EQ(help.rc, 0);
    EXPECT_EQ(help.out, usage.out);
    EXPECT_EQ(help.err, "");
  }
  const Ran later = RunProgram(QEL_BIN, {"-m64K", "--help", "-x"}, dir_, Input::kOpenPipe);
  EXPECT_EQ(later.rc, 0);
  EXPECT_EQ(later.out, usage.out) << "arguments after --help are not looked at";
  const Ran version = RunProgram(QEL_BIN, {"--version", "in.txt"}, dir_, Input::kOpenPipe);
  EXPECT_EQ(version.rc, 0);
  EXPECT_EQ(version.out, "qel " QEL_VERSION "\n");

  const Ran zuvaUsage = RunProgram(ZUVA_BIN, {"-b"}, dir_, Input::kNull);
  EXPECT_EQ(zuvaUsage.rc, 1);
  const Ran zuvaHelp = RunProgram(ZUVA_BIN, {"--help"}, dir_, Input::kOpenPipe, "", "headless");
  EXPECT_EQ(zuvaHelp.rc, 0);
  EXPECT_EQ(zuvaHelp.out, zuvaUsage.out);
  const Ran zuvaVersion = RunProgram(ZUVA_BIN, {"0", "0", "1", "--version"}, dir_, Input::kOpenPipe);
  EXPECT_EQ(zuvaVersion.rc, 0);
  EXPECT_EQ(zuvaVersion.out, "zuva " QEL_VERSION "\n");
}

// Standard input and output on a terminal: the terminal front end takes the screen (its start
// sequence and the display information line appear), and the exit prompt waits for a key.
// With standard output elsewhere the same terminal on standard input makes a batch run.
TEST_F(Scripted, TerminalOnBothStreamsGetsTheScreen) {
  for (bool outToFile : {false, true}) {
    SCOPED_TRACE(outToFile ? "standard output to a file" : "both on the terminal");
    int master = -1;
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(127);
      unsetenv("QEL_SCREEN");
      setenv("TERM", "xterm-256color", 1);
      if (outToFile) {
        const int f = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(f, 1);
      }
      execl(QEL_BIN, QEL_BIN, "in.txt", "out.txt", static_cast<char*>(nullptr));
      _exit(127);
    }
    std::string seen;
    bool prompted = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    bool ended = false;
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) seen.append(buf, static_cast<size_t>(n));
      }
      if (!prompted && seen.find("exit...") != std::string::npos) {
        prompted = true;
        if (write(master, " ", 1) != 1) ADD_FAILURE();
      }
    }
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    close(master);
    ASSERT_TRUE(ended) << "still running; the terminal showed:\n" << seen;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Slurp(dir_ / "out.txt"), "x = 5\n");
    if (outToFile) {
      EXPECT_FALSE(prompted);
      EXPECT_EQ(Slurp(dir_ / "stdout.txt"), kBanner);
    } else {
      EXPECT_TRUE(prompted);
      EXPECT_NE(seen.find("\x1b[?1049h"), std::string::npos) << "no terminal screen";
      EXPECT_NE(seen.find("!Disp: "), std::string::npos) << "no display line";
    }
  }
}

}  // namespace
