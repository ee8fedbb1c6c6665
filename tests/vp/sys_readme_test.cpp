// The README's VP examples, run exactly as they are shown: every "$ " line of their blocks is
// run by the shell in a scratch directory that sees the examples and the built program where
// the README says they are, and its standard output must be the lines shown below it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// This file is tests/vp/ in the source tree; the test program is tests/ in the build tree,
// beside which the build tree's qel lies one level up.
const fs::path kRoot = fs::path(__FILE__).parent_path().parent_path().parent_path();

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The indented blocks of the README that show one of these files.
std::vector<std::vector<std::string>> Blocks(const std::string& text,
                                             const std::vector<std::string>& files) {
  std::vector<std::vector<std::string>> blocks, shown;
  std::vector<std::string> cur;
  std::istringstream in(text);
  std::string line;
  auto close = [&] {
    while (!cur.empty() && cur.back().empty()) cur.pop_back();
    if (!cur.empty()) blocks.push_back(cur);
    cur.clear();
  };
  while (std::getline(in, line)) {
    if (line.rfind("    ", 0) == 0) cur.push_back(line.substr(4));
    else if (line.empty() && !cur.empty()) cur.push_back("");
    else close();
  }
  close();
  for (auto& b : blocks) {
    bool wanted = false;
    for (const auto& l : b)
      for (const auto& f : files)
        if (l.rfind("$ ", 0) == 0 && l.find(f) != std::string::npos) wanted = true;
    if (wanted) shown.push_back(b);
  }
  return shown;
}

std::string Shell(const std::string& command) {
  FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

TEST(Readme, VpExamplesRunAsShown) {
  const fs::path qel = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "qel";
  if (!fs::exists(qel)) GTEST_SKIP() << "qel is not built beside the tests";
  const auto blocks = Blocks(ReadAll(kRoot / "README.md"), {"examples/hello.asm", "examples/task.txt"});
  ASSERT_EQ(blocks.size(), 2u) << "the README shows the VP program and the task text";

  char tmpl[] = "/tmp/qelreadme.XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  fs::create_directories(dir / "build");
  fs::create_symlink(qel, dir / "build" / "qel");
  fs::create_directory_symlink(kRoot / "examples", dir / "examples");
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  for (const auto& b : blocks) {
    for (size_t i = 0; i < b.size(); ++i) {
      if (b[i].rfind("$ ", 0) != 0) continue;
      std::string want;
      size_t j = i + 1;
      for (; j < b.size() && b[j].rfind("$ ", 0) != 0; ++j) want += b[j] + "\n";
      std::string got = Shell(b[i].substr(2));
      // The text form's lines end in CR LF; the README shows them as a terminal does.
      std::erase(got, '\r');
      EXPECT_EQ(got, want) << b[i];
      i = j - 1;
    }
  }
  fs::current_path(here);
  fs::remove_all(dir);
}

}  // namespace
