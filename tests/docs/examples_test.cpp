// The documentation's examples, run as they are written: the example texts of the language
// reference through qel, and the shell sessions of the README and the VP reference line by line
// in a scratch directory that sees the examples and the built program where they say.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "markdown.h"

namespace {

using namespace docs;

TEST(LanguageReference, TableExamplesGiveTheirOutput) {
  const std::string text = ReadAll(kRoot / "docs/language.md");
  std::set<std::string> blocks;
  for (const auto& f : Fences(text))
    if (f.info == "qel") blocks.insert(f.body.substr(0, f.body.size() - 1));
  size_t run = 0;
  for (const auto& t : Tables(text)) {
    const int ex = t.Column("example"), out = t.Column("output");
    if (ex < 0 || out < 0) continue;
    for (const auto& row : t.rows) {
      ASSERT_GT(row.size(), static_cast<size_t>(std::max(ex, out))) << row[0];
      const auto example = CodeSpans(row[ex]);
      ASSERT_EQ(example.size(), 1u) << "one example text in: " << row[ex];
      const auto want = CodeSpans(row[out]);
      if (want.empty()) {
        // A multi-line output is shown in a block of its own below the table.
        EXPECT_TRUE(blocks.count(example[0])) << "no block example for " << example[0];
        continue;
      }
      const Outcome r = Evaluate(example[0]);
      EXPECT_EQ(r.out, want[0]) << example[0];
      EXPECT_EQ(r.status, 0) << example[0];
      ++run;
    }
  }
  EXPECT_GT(run, 113u) << "the command table and its neighbours were not found";
}

TEST(LanguageReference, BlockExamplesGiveTheirOutput) {
  const auto fences = Fences(ReadAll(kRoot / "docs/language.md"));
  size_t run = 0;
  for (size_t i = 0; i < fences.size(); ++i) {
    if (fences[i].info != "qel") continue;
    ASSERT_LT(i + 1, fences.size()) << "an example block without its output";
    const Fence& want = fences[i + 1];
    ASSERT_EQ(want.info.rfind("output", 0), 0u) << fences[i].body;
    int status = 0;
    std::smatch m;
    if (std::regex_search(want.info, m, std::regex("status=(\\d+)"))) status = std::stoi(m[1]);
    const Outcome r = Evaluate(fences[i].body);
    EXPECT_EQ(r.out, want.body) << fences[i].body;
    EXPECT_EQ(r.status, status) << fences[i].body;
    ++run;
  }
  EXPECT_GE(run, 2u);
}

// Runs every "$ " line of the blocks in one scratch directory, in order, and compares its
// standard output with the lines shown below it (up to the next "$ " line). The text form's
// lines end in CR LF; the documents show them as a terminal does.
void RunSessions(const std::vector<std::vector<std::string>>& blocks) {
  Scratch s;
  fs::create_directories(s.dir / "build");
  fs::create_symlink(kQel, s.dir / "build" / "qel");
  fs::create_directory_symlink(kRoot / "examples", s.dir / "examples");
  for (const auto& b : blocks) {
    for (size_t i = 0; i < b.size(); ++i) {
      if (b[i].rfind("$ ", 0) != 0) continue;
      std::string want;
      size_t j = i + 1;
      for (; j < b.size() && b[j].rfind("$ ", 0) != 0; ++j) want += b[j] + "\n";
      Outcome r = Shell(s.dir, b[i].substr(2));
      std::erase(r.out, '\r');
      EXPECT_EQ(r.out, want) << b[i];
      i = j - 1;
    }
  }
}

std::vector<std::vector<std::string>> Sessions(const std::string& text) {
  std::vector<std::vector<std::string>> sessions;
  for (const auto& b : IndentedBlocks(text))
    for (const auto& l : b)
      if (l.rfind("$ ", 0) == 0) {
        sessions.push_back(b);
        break;
      }
  return sessions;
}

TEST(Readme, ExamplesRunAsWritten) {
  const auto sessions = Sessions(ReadAll(kRoot / "README.md"));
  ASSERT_GE(sessions.size(), 7u) << "the README's example sessions were not found";
  RunSessions(sessions);
}

// The texts and programs that the README runs are files of examples/, so that they can be
// tried without copying them out of the README.
TEST(Readme, ExamplesLiveInTheExamplesFolder) {
  const std::regex file("[^ ']+\\.(txt|asm)");
  size_t seen = 0;
  for (const auto& b : Sessions(ReadAll(kRoot / "README.md")))
    for (const auto& l : b) {
      if (l.rfind("$ ", 0) != 0) continue;
      for (std::sregex_iterator it(l.begin(), l.end(), file), end; it != end; ++it) {
        const std::string name = it->str();
        EXPECT_EQ(name.rfind("examples/", 0), 0u) << name << " in: " << l;
        EXPECT_TRUE(fs::exists(kRoot / name)) << name;
        ++seen;
      }
    }
  EXPECT_GE(seen, 6u);
}

// Blocks that show commands without running them: each command shown (the text before the
// blanks that start its explanation) comes from a file of examples/.
TEST(Readme, SnippetsComeFromTheExamples) {
  std::string all;
  for (const auto& e : fs::directory_iterator(kRoot / "examples")) all += ReadAll(e.path());
  size_t seen = 0;
  for (const auto& b : IndentedBlocks(ReadAll(kRoot / "README.md"))) {
    bool session = false;
    for (const auto& l : b) session |= l.rfind("$ ", 0) == 0;
    if (session) continue;
    for (const auto& l : b) {
      if (l.find("}$") == std::string::npos) continue;
      const std::string code = l.substr(0, l.find("  "));
      EXPECT_NE(all.find(code), std::string::npos) << code;
      ++seen;
    }
  }
  EXPECT_GE(seen, 2u);
}

TEST(VpReference, ExamplesRunAsWritten) {
  const auto sessions = Sessions(ReadAll(kRoot / "docs/vp.md"));
  ASSERT_GE(sessions.size(), 2u);
  RunSessions(sessions);
}

}  // namespace
