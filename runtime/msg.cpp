#include "runtime/msg.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/disp.h"
#include "platform/pc.h"
#include "console/con.h"
#include "runtime/file.h"
#include "console/kbd.h"
#include "runtime/libmain.h"

namespace {

char program[32] = "qel";
char detail[1024];
bool detailSet = false;
MsgWhereFn where = nullptr;

void NoteV(const char* format, va_list args) {
  char line[1200];
  int n = std::snprintf(line, sizeof line, "%s: ", program);
  if (n < 0) return;
  const int m = std::vsnprintf(line + n, sizeof line - static_cast<size_t>(n) - 1, format, args);
  if (m < 0) return;
  n = std::min<int>(n + m, static_cast<int>(sizeof line) - 2);
  line[n++] = '\n';
  std::fflush(stderr);
  std::fwrite(line, 1, static_cast<size_t>(n), stderr);
  std::fflush(stderr);
}

// The headless screen is watched by nobody: its reports are copied to standard error, one line
// each. Batch mode needs no copy, as its frame is on standard output already; the terminal and
// the window show theirs.
void CopyReport(const char* msg) {
  if (PcHeadless()) MsgNote("%s", msg);
}

// Written after the frame has reached standard output, so that a terminal that shows both
// streams shows them in order.
void WriteDetail() {
  if (!detailSet) return;
  detailSet = false;
  ConFlush();
  MsgNote("%s", detail);
}

void Repeat(char c, int32_t n) {
  for (int32_t i = 0; i < n; ++i) ConPutChar(static_cast<uint8_t>(c));
}

// A window too narrow for the title gets no rule before it rather than a negative count.
void Frame(const char* title, int32_t titleLen, const char* msg) {
  uint32_t cols = 80, rows = 25;
  DispGridGet(&cols, &rows);
  const int32_t w = static_cast<int32_t>(cols);
  ConAttrSet(27);
  ConPutChar('\n');
  const int32_t side = w >= titleLen + 5 ? (w - titleLen - 5) / 2 : 0;
  Repeat('=', side);
  ConPutStr(title);
  Repeat('=', side);
  ConPutChar('\n');
  ConPutStr(msg);
  ConPutChar('\n');
  Repeat('=', w - 5);
  ConPutChar('\n');
}

}  // namespace

void MsgProgramSet(const char* path) {
  if (!path) return;
  const char* slash = std::strrchr(path, '/');
  const char* base = slash ? slash + 1 : path;
  if (!*base) return;
  std::snprintf(program, sizeof program, "%s", base);
}

const char* MsgProgram() { return program; }

void MsgWhereSet(MsgWhereFn fn) { where = fn; }

void MsgDetail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(detail, sizeof detail, format, args);
  va_end(args);
  detailSet = true;
}

void MsgNote(const char* format, ...) {
  va_list args;
  va_start(args, format);
  NoteV(format, args);
  va_end(args);
}

void MsgError(const char* msg, int32_t code) {
  Frame(" Error ", 7, msg);
  CopyReport(msg);
  // Taken off first: an error raised inside the hook must not ask it again.
  if (const MsgWhereFn w = where; w && !detailSet) {
    where = nullptr;
    w(code);
  }
  WriteDetail();
  MsgExit(code);
}

void MsgWarning(const char* msg) {
  const uint8_t attr = ConAttrGet();
  Frame(" Warning ", 9, msg);
  ConAttrSet(attr);
  CopyReport(msg);
  WriteDetail();
}

// An exit that starts while another one waits for its key (the key script ran out at the
// prompt) goes straight on to closing, so the exit path cannot loop.
void MsgExit(int32_t code) {
  static bool exiting = false;
  const bool again = exiting;
  exiting = true;
  // Every output still open here is incomplete (its writer closes it when it is whole): it goes
  // before the prompt, so that a run ended at the prompt leaves nothing half-written behind.
  FileOutEnd();
  if (!ConStreams() && !again) {
    ConPutStr("\nPress any key to exit...");
    KbdFlush();
    KbdWaitChar();
    ConPutStr("\n\n");
  }
  ConClose();
  FileOutEnd();  // the last screen dump, had it failed half-way
  ConFlush();
  std::exit(static_cast<int>(static_cast<uint32_t>(code) & 0xFFFF));
}
