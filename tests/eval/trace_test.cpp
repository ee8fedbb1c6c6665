// The trace's own bookkeeping: the line and column that it counts on from its last line against
// a fresh count, over texts whose commands edit in front of the scan and move it back; and the
// size limit of a trace file.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "eval/trace.h"
#include "eval/where.h"
#include "text_fixture.h"

namespace {

class Trace : public EvalText {
 protected:
  void SetUp() override {
    EvalText::SetUp();
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
  }
  void TearDown() override {
    TraceTo(-1);
    std::fclose(file_);
    EvalText::TearDown();
  }
  std::string Written() {
    std::string s;
    char b[4096];
    std::rewind(file_);
    for (size_t n; (n = std::fread(b, 1, sizeof b, file_)) > 0;) s.append(b, n);
    return s;
  }
  FILE* file_ = nullptr;
};

// Each text runs with the trace on; after every step the trace's spot of the scan position must
// be the one counted from the start of the text.
TEST_F(Trace, CountsOnAsAFreshCountWould) {
  const char* const texts[] = {
      // a cut that takes lines in front of the scan
      "a\nb\nc\n{{_:}{0}{4}}$\n{x}$\n{y}$",
      // a macro in front that gives line feeds, expanded twice
      "{{.}{}{{m}{=}{p\nq\n}}$}$\n{m}$ {z}$\n{m}$\n{w}$",
      // a loop that scans back over lines of its own body
      "x\n{{.}{}{{i}{=}{0}}$}${{.}{}{{??}{{%}\n{{i}{=}{{1}{+}{*i}}$}$\n{{3}{>}{*i}}$}$\n{}}$}$\n",
      // a jump back to the start, taken once
      "{{.}{}{{k}{=}{0}}$}$\nline\n{{?=}{*k}{\\x00\\x00\\x00\\x00}}${{.}{}{{k}{=}{1}}$}${{:}{0}}$\n{v}$",
      // a call that jumps back to a subroutine on an earlier line and returns
      "{..}$\n{<s>\n{{@<}{r}}$}\n{{.}{{^1}}{{@>}{{?<}{<s>}}$}$}$\n",
  };
  for (const char* text : texts) {
    TraceTo(fileno(file_));
    Load(text);
    for (int step = 0; step < 400 && Ev().ScanPos < Ev().TextEnd; ++step) {
      EvalStep();
      const TextSpot a = TraceSpot(Ev().ScanPos), b = EvalSpot(Ev().ScanPos);
      ASSERT_EQ(a.line, b.line) << text << " at " << Ev().ScanPos;
      ASSERT_EQ(a.column, b.column) << text << " at " << Ev().ScanPos;
    }
    TraceTo(-1);
  }
}

// A loop that never ends traces until the limit and no further: whole lines, then the last line.
TEST_F(Trace, AFileEndsAtItsLimit) {
  TraceTo(fileno(file_), 300);
  Load("{{??}{1}{}}$");
  for (int step = 0; step < 1000; ++step) EvalStep();
  EXPECT_FALSE(TraceOn);
  TraceTo(-1);
  const std::string s = Written();
  const std::string last = "qeltrace: the trace ends here, at its size limit\n";
  ASSERT_GE(s.size(), last.size());
  EXPECT_LE(s.size(), 300 + last.size());
  EXPECT_EQ(s.substr(s.size() - last.size()), last);
  const std::string lines = s.substr(0, s.size() - last.size());
  const std::string one = "qeltrace: -1- 1:1: {??}{\\x01\\x00\\x00\\x00}{} -> effect only\n";
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.size() % one.size(), 0u) << lines;
  for (size_t at = 0; at < lines.size(); at += one.size()) EXPECT_EQ(lines.substr(at, one.size()), one);
}

}  // namespace
