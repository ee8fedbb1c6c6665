// Reading the user documentation as the tests need it: files of the source tree, the code spans
// and cells of markdown tables, indented and fenced blocks, and running the built qel on them.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace docs {

namespace fs = std::filesystem;

inline const fs::path kRoot = QEL_SOURCE_DIR;
inline const fs::path kQel = QEL_BIN;
inline const std::string kBanner = "QEL - Text macro evaluator and virtual processor\n\n";

inline std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void WriteAll(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The part of a markdown text from the heading that starts with `heading` to the next heading of
// the same or a higher level; empty when there is no such heading.
inline std::string Section(const std::string& text, const std::string& heading) {
  const size_t at = text.find("\n" + heading);
  if (at == std::string::npos) return "";
  const size_t level = heading.find(' ');
  size_t end = at + 1;
  for (;;) {
    end = text.find("\n#", end + 1);
    if (end == std::string::npos) return text.substr(at + 1);
    const size_t hashes = text.find_first_not_of('#', end + 1) - end - 1;
    if (hashes <= level) return text.substr(at + 1, end - at - 1);
  }
}

// The code spans of a piece of markdown, as CommonMark reads them: a run of n backticks up to
// the next run of exactly n, with one blank taken off each end when both ends have one.
inline std::vector<std::string> CodeSpans(const std::string& s) {
  std::vector<std::string> spans;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '`') {
      ++i;
      continue;
    }
    size_t j = s.find_first_not_of('`', i);
    if (j == std::string::npos) break;
    const size_t n = j - i;
    size_t k = j;
    for (;;) {
      k = s.find(std::string(n, '`'), k);
      if (k == std::string::npos || k + n >= s.size() || s[k + n] != '`') break;
      k = s.find_first_not_of('`', k);
    }
    if (k == std::string::npos) break;
    std::string c = s.substr(j, k - j);
    if (c.size() >= 2 && c.front() == ' ' && c.back() == ' ' &&
        c.find_first_not_of(' ') != std::string::npos)
      c = c.substr(1, c.size() - 2);
    spans.push_back(c);
    i = k + n;
  }
  return spans;
}

// The cells of a table row, "\|" read as a bar inside them.
inline std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::string cur;
  for (size_t i = 0; i < row.size(); ++i) {
    if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
      cur += '|';
      ++i;
    } else if (row[i] == '|') {
      cells.push_back(cur);
      cur.clear();
    } else {
      cur += row[i];
    }
  }
  if (!cells.empty()) cells.erase(cells.begin());  // before the first bar
  for (auto& c : cells) {
    const size_t a = c.find_first_not_of(' '), b = c.find_last_not_of(' ');
    c = a == std::string::npos ? "" : c.substr(a, b - a + 1);
  }
  return cells;
}

// The tables of a markdown text: the header cells, then the cells of each row.
struct Table {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  int Column(const std::string& name) const {
    for (size_t i = 0; i < header.size(); ++i)
      if (header[i] == name) return static_cast<int>(i);
    return -1;
  }
};

inline std::vector<Table> Tables(const std::string& text) {
  std::vector<Table> tables;
  bool in = false;
  for (const auto& line : Lines(text)) {
    if (line.rfind("|", 0) != 0) {
      in = false;
      continue;
    }
    if (!in) {
      tables.push_back({Cells(line), {}});
      in = true;
    } else if (line.find_first_not_of("|-: ") != std::string::npos) {
      tables.back().rows.push_back(Cells(line));
    }
  }
  return tables;
}

// Fenced blocks: the info string and the content, every line with its line feed.
struct Fence {
  std::string info, body;
};

inline std::vector<Fence> Fences(const std::string& text) {
  std::vector<Fence> fences;
  bool in = false;
  for (const auto& line : Lines(text)) {
    if (line.rfind("```", 0) == 0) {
      if (in) in = false;
      else fences.push_back({line.substr(3), ""}), in = true;
    } else if (in) {
      fences.back().body += line + "\n";
    }
  }
  return fences;
}

// The indented blocks, without their indent; inner empty lines are kept.
inline std::vector<std::vector<std::string>> IndentedBlocks(const std::string& text) {
  std::vector<std::vector<std::string>> blocks;
  std::vector<std::string> cur;
  bool fenced = false;
  auto close = [&] {
    while (!cur.empty() && cur.back().empty()) cur.pop_back();
    if (!cur.empty()) blocks.push_back(cur);
    cur.clear();
  };
  for (const auto& line : Lines(text)) {
    if (line.rfind("```", 0) == 0) fenced = !fenced;
    if (!fenced && line.rfind("    ", 0) == 0) cur.push_back(line.substr(4));
    else if (!fenced && line.empty() && !cur.empty()) cur.push_back("");
    else close();
  }
  close();
  return blocks;
}

// A scratch directory that is removed with its content.
struct Scratch {
  fs::path dir;
  Scratch() {
    char tmpl[] = "/tmp/qeldocs.XXXXXX";
    dir = mkdtemp(tmpl);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Outcome {
  std::string out;
  int status = -1;
};

// Runs a shell command in dir; standard error is dropped, as the documentation shows only what
// reaches standard output.
inline Outcome Shell(const fs::path& dir, const std::string& command) {
  Outcome r;
  const std::string full = "cd " + Quote(dir.string()) + " && { " + command + "\n} 2>/dev/null";
  FILE* p = popen(full.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Evaluates a text as the language reference says its examples run: qel -b example.txt . in an
// empty directory, with one typed line on standard input; gives what follows the banner.
inline Outcome Evaluate(const std::string& text) {
  Scratch s;
  WriteAll(s.dir / "example.txt", text);
  WriteAll(s.dir / "typed.txt", "typed line\n");
  Outcome r = Shell(s.dir, "timeout 20 " + Quote(kQel.string()) + " -b example.txt . <typed.txt");
  if (r.out.rfind(kBanner, 0) == 0) r.out.erase(0, kBanner.size());
  else r.out = "(no banner) " + r.out;
  return r;
}

}  // namespace docs
