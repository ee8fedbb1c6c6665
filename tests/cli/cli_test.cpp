// Runs the qel executable on the case tables in cases/*.cases and checks standard output, the
// exit status and the files it leaves, byte for byte.
//
// Case file syntax, one directive a line ("#" starts a comment line):
//   === name              starts a case
//   args W W ...          command-line words; a word may be a "quoted" string with escapes
//   stdin "..."           standard input (repeated lines are joined)
//   file NAME "..."       an input file in the case's directory (repeated lines are joined)
//   dir NAME              an input directory
//   rc N                  expected exit status (0-255)
//   stdout "..."          expected standard output, exactly (repeated lines are joined)
//   has "..."             standard output contains this text
//   stderr "..."          expected standard error, exactly (repeated lines are joined)
//   errhas "..."          standard error contains this text
//   env NAME "..."        an environment variable for the run
//   fsize N               no file can grow beyond N bytes (a write past that fails, as on a
//                         full disk; standard output and error are files too)
//   expect NAME "..."     expected content of a file after the run (repeated lines are joined)
//   absent NAME           the file must not exist after the run
// After every run no temporary output (".<name>.qel-XXXXXX") may be left anywhere in the folder,
// other than files the case gave.
// Runs on the simulated screen (without -b) go through the headless front end:
//   keys "..."            the key script (QEL_KEYS; repeated lines are joined); screen dumps go
//                         to the folder .shots (QEL_SHOTS)
//   rows N                rows of the text dumps (default 25)
//   shot N "..."          the text dump N (1 for 0001.txt) exactly, given up to its last line
//                         that is not empty: the empty lines up to the rows are added
//   shots N               how many dumps the run made
// Strings take \n \r \t \0 \\ \" \xHH, and \B for the banner line with its two line feeds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host_tools.h"

namespace fs = std::filesystem;

namespace {

const char kBannerText[] = "QEL - Text macro evaluator and virtual processor\n\n";

struct Case {
  std::string name, where;
  std::vector<std::string> args;
  std::string stdinText;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> dirs;
  int rc = 0;
  std::optional<std::string> out;
  std::vector<std::string> has;
  std::optional<std::string> err;
  std::vector<std::string> errHas;
  std::vector<std::pair<std::string, std::string>> env;
  long fsize = -1;
  std::vector<std::pair<std::string, std::string>> expect;
  std::vector<std::string> absent;
  std::optional<std::string> keys;
  int rows = 25;
  std::vector<std::pair<std::string, std::string>> shots;
  int shotCount = -1;
};

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted string at s[i] (which must be '"'); advances i past the closing quote.
std::string Quoted(const std::string& s, size_t& i) {
  std::string r;
  ++i;
  while (i < s.size() && s[i] != '"') {
    char c = s[i++];
    if (c != '\\' || i >= s.size()) {
      r += c;
      continue;
    }
    c = s[i++];
    switch (c) {
      case 'n': r += '\n'; break;
      case 'r': r += '\r'; break;
      case 't': r += '\t'; break;
      case '0': r += '\0'; break;
      case 'B': r += kBannerText; break;
      case 'x': {
        int v = 0;
        for (int k = 0; k < 2 && i < s.size() && Hex(s[i]) >= 0; ++k) v = v * 16 + Hex(s[i++]);
        r += static_cast<char>(v);
        break;
      }
      default: r += c;
    }
  }
  ++i;
  return r;
}

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> w;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ') { ++i; continue; }
    if (s[i] == '"') { w.push_back(Quoted(s, i)); continue; }
    size_t j = s.find(' ', i);
    if (j == std::string::npos) j = s.size();
    w.push_back(s.substr(i, j - i));
    i = j;
  }
  return w;
}

void Join(std::vector<std::pair<std::string, std::string>>& v, const std::string& name,
          const std::string& text) {
  for (auto& [n, t] : v)
    if (n == name) { t += text; return; }
  v.emplace_back(name, text);
}

std::vector<Case> LoadCases() {
  std::vector<Case> cases;
  std::vector<fs::path> paths;
  for (auto& e : fs::directory_iterator(QEL_CASES_DIR))
    if (e.path().extension() == ".cases") paths.push_back(e.path());
  std::sort(paths.begin(), paths.end());
  for (auto& p : paths) {
    std::ifstream in(p);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
      ++lineNo;
      if (line.empty() || line[0] == '#') continue;
      if (line.rfind("=== ", 0) == 0) {
        Case c;
        c.name = p.stem().string() + "_" + line.substr(4);
        for (char& ch : c.name)
          if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        c.where = p.filename().string() + ":" + std::to_string(lineNo);
        cases.push_back(c);
        continue;
      }
      if (cases.empty()) continue;
      Case& c = cases.back();
      const size_t sp = line.find(' ');
      const std::string key = line.substr(0, sp);
      const std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
      std::vector<std::string> w = Words(rest);
      if (key == "args") c.args.insert(c.args.end(), w.begin(), w.end());
      else if (key == "stdin" && !w.empty()) c.stdinText += w[0];
      else if (key == "file" && w.size() >= 1) Join(c.files, w[0], w.size() > 1 ? w[1] : "");
      else if (key == "dir" && !w.empty()) c.dirs.push_back(w[0]);
      else if (key == "rc" && !w.empty()) c.rc = std::stoi(w[0]);
      else if (key == "stdout") c.out = c.out.value_or("") + (w.empty() ? "" : w[0]);
      else if (key == "has" && !w.empty()) c.has.push_back(w[0]);
      else if (key == "stderr") c.err = c.err.value_or("") + (w.empty() ? "" : w[0]);
      else if (key == "errhas" && !w.empty()) c.errHas.push_back(w[0]);
      else if (key == "env" && !w.empty()) c.env.emplace_back(w[0], w.size() > 1 ? w[1] : "");
      else if (key == "fsize" && !w.empty()) c.fsize = std::stol(w[0]);
      else if (key == "expect" && w.size() >= 1) Join(c.expect, w[0], w.size() > 1 ? w[1] : "");
      else if (key == "absent" && !w.empty()) c.absent.push_back(w[0]);
      else if (key == "keys") c.keys = c.keys.value_or("") + (w.empty() ? "" : w[0]);
      else if (key == "rows" && !w.empty()) c.rows = std::stoi(w[0]);
      else if (key == "shot" && !w.empty()) Join(c.shots, w[0], w.size() > 1 ? w[1] : "");
      else if (key == "shots" && !w.empty()) c.shotCount = std::stoi(w[0]);
      else ADD_FAILURE() << p << ":" << lineNo << ": unknown directive " << key;
    }
  }
  return cases;
}

const std::vector<Case>& AllCases() {
  static const std::vector<Case> cases = LoadCases();
  return cases;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << text;
}

std::string Show(const std::string& s) {
  std::string r;
  for (unsigned char c : s) {
    if (c == '\n') r += "\\n\n";
    else if (c == '\r') r += "\\r";
    else if (c < 32 || c >= 127) {
      char b[8];
      snprintf(b, sizeof b, "\\x%02X", c);
      r += b;
    } else r += static_cast<char>(c);
  }
  return r;
}

class Cli : public ::testing::TestWithParam<size_t> {};

TEST_P(Cli, Runs) {
  const Case& c = AllCases()[GetParam()];
  SCOPED_TRACE(c.where);
  char tmpl[] = "/tmp/qelcli.XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  for (auto& d : c.dirs) fs::create_directories(dir / d);
  for (auto& [name, text] : c.files) WriteFile(dir / name, text);
  WriteFile(dir / ".stdin", c.stdinText);
  if (c.keys) WriteFile(dir / ".keys", *c.keys);

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (c.keys) {
      setenv("QEL_SCREEN", "headless", 1);
      setenv("QEL_KEYS", ".keys", 1);
      setenv("QEL_SHOTS", ".shots", 1);
    }
    for (auto& [name, value] : c.env) setenv(name.c_str(), value.c_str(), 1);
    const int in = open(".stdin", O_RDONLY);
    const int out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    std::string prog = QEL_BIN;
    argv.push_back(prog.data());
    std::vector<std::string> args = c.args;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (c.fsize >= 0) {
      signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the program
      const rlimit limit{static_cast<rlim_t>(c.fsize), static_cast<rlim_t>(c.fsize)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(prog.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (!WaitChild(pid, &status, std::chrono::seconds(60))) FAIL() << "timed out";
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  const std::string out = ReadFile(dir / ".stdout");
  EXPECT_EQ(WEXITSTATUS(status), c.rc) << "stdout:\n" << Show(out);
  if (c.out) {
    EXPECT_EQ(Show(out), Show(*c.out));
  }
  for (auto& h : c.has) EXPECT_NE(out.find(h), std::string::npos) << "missing: " << Show(h) << "\nin:\n" << Show(out);
  const std::string err = ReadFile(dir / ".stderr");
  if (c.err) {
    EXPECT_EQ(Show(err), Show(*c.err)) << "standard error";
  }
  for (auto& h : c.errHas)
    EXPECT_NE(err.find(h), std::string::npos) << "missing on standard error: " << Show(h) << "\nin:\n" << Show(err);
  for (auto& [name, text] : c.expect) {
    EXPECT_TRUE(fs::exists(dir / name)) << name << " was not written";
    EXPECT_EQ(Show(ReadFile(dir / name)), Show(text)) << "file " << name;
  }
  for (auto& name : c.absent) EXPECT_FALSE(fs::exists(dir / name)) << name << " exists";
  for (auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = fs::relative(e.path(), dir).string();
    const bool given = std::any_of(c.files.begin(), c.files.end(),
                                   [&](const auto& f) { return f.first == rel; });
    if (!given) {
      EXPECT_EQ(e.path().filename().string().find(".qel-"), std::string::npos) << "temporary left: " << rel;
    }
  }
  for (auto& [n, text] : c.shots) {
    char file[16];
    snprintf(file, sizeof file, "%04d.txt", std::stoi(n));
    std::string want = text;
    for (int lines = static_cast<int>(std::count(want.begin(), want.end(), '\n')); lines < c.rows;
         ++lines)
      want += '\n';
    EXPECT_EQ(Show(ReadFile(dir / ".shots" / file)), Show(want)) << "screen dump " << file;
  }
  if (c.shotCount >= 0) {
    int count = 0;
    if (fs::exists(dir / ".shots"))
      for (auto& e : fs::directory_iterator(dir / ".shots")) count += e.path().extension() == ".txt";
    EXPECT_EQ(count, c.shotCount) << "screen dumps";
  }
  fs::remove_all(dir);
}

std::string CaseName(const ::testing::TestParamInfo<size_t>& info) {
  return AllCases()[info.param].name;
}

std::vector<size_t> Indices() {
  std::vector<size_t> v(AllCases().size());
  for (size_t i = 0; i < v.size(); ++i) v[i] = i;
  return v;
}

INSTANTIATE_TEST_SUITE_P(Cases, Cli, ::testing::ValuesIn(Indices()), CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Cli);

}  // namespace
