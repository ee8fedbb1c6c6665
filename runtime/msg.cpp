#include "runtime/msg.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/file.h"
#include "runtime/out.h"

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

void PlainReport(MsgKind, const char* msg) { MsgNote("%s", msg); }

MsgReportHook reportHook = PlainReport;
MsgExitHook exitHook = MsgEnd;

// Written after the report has reached standard output, so that a terminal that shows both
// streams shows them in order.
void WriteDetail() {
  if (!detailSet) return;
  detailSet = false;
  OutFlush();
  MsgNote("%s", detail);
}

}  // namespace

void MsgHooksSet(MsgReportHook report, MsgExitHook exit) {
  reportHook = report ? report : PlainReport;
  exitHook = exit ? exit : MsgEnd;
}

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
  reportHook(MsgKind::kError, msg);
  // Taken off first: an error raised inside the hook must not ask it again.
  if (const MsgWhereFn w = where; w && !detailSet) {
    where = nullptr;
    w(code);
  }
  WriteDetail();
  MsgExit(code);
}

void MsgWarning(const char* msg) {
  reportHook(MsgKind::kWarning, msg);
  WriteDetail();
}

// Every output still open here is incomplete (its writer closes it when it is whole): it goes
// before anything that may wait, so that a run ended at a prompt leaves nothing half-written.
void MsgExit(int32_t code) {
  FileOutEnd();
  exitHook(code);
  MsgEnd(code);  // a hook that came back
}

void MsgEnd(int32_t code) {
  OutFlush();
  std::exit(static_cast<int>(static_cast<uint32_t>(code) & 0xFFFF));
}
