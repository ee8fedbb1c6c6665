#include "eval/trace.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "eval/eval.h"
#include "eval/state.h"
#include "eval/store.h"
#include "runtime/file.h"
#include "runtime/mem.h"
#include "runtime/msg.h"
#include "runtime/timer.h"

namespace {

int traceFd = -1;
uint64_t traceLimit = kTraceLimit, traceBytes = 0;
char traceName[256] = "-";
// Lines wait here and go out in large writes; on standard error each line goes at once, so
// that it stands in order among the program's other lines there.
char pendingOut[1 << 16];
size_t pendingLen = 0;
TraceStep* running = nullptr;

// The spot of the last line: valid for its level while nothing edited the text in front of it
// (TraceEditLow, lowered by every edit and set to 0 by a change of the whole text) and no raw
// write reached memory.
struct Anchor {
  bool valid;
  uint32_t level;
  uint64_t gen;
  uint32_t pos, line, lineStart;
};
Anchor anchor{};

// A reader that went away (standard error into "| head", a FIFO) must not end the run with
// SIGPIPE before its output is written: the signal is held while the trace writes, and the one
// that a closed pipe raised is taken off again.
void WriteAll(const char* p, size_t n) {
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  while (n && traceFd >= 0) {
    const ssize_t w = write(traceFd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A trace that cannot be written ends; the run it watches goes on unchanged.
      const int err = w < 0 ? errno : ENOSPC;
      const bool onStderr = traceFd == 2;
      traceFd = -1;
      TraceOn = false;
      if (err == EPIPE) {
        const timespec now{};
        sigtimedwait(&pipeSet, nullptr, &now);
      }
      if (!onStderr) MsgNote("cannot write the trace file '%s': %s", traceName, std::strerror(err));
      break;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void Flush() {
  WriteAll(pendingOut, pendingLen);
  pendingLen = 0;
}

void Emit(const std::string& line) {
  if (traceFd != 2 && traceBytes + line.size() > traceLimit) {
    static const char last[] = "qeltrace: the trace ends here, at its size limit\n";
    if (pendingLen + sizeof last > sizeof pendingOut) Flush();
    std::memcpy(pendingOut + pendingLen, last, sizeof last - 1);
    pendingLen += sizeof last - 1;
    Flush();
    traceFd = -1;
    TraceOn = false;
    MsgNote("the trace file '%s' has reached its size limit; the run goes on without it", traceName);
    return;
  }
  traceBytes += line.size();
  if (pendingLen + line.size() > sizeof pendingOut) Flush();
  if (line.size() > sizeof pendingOut) {
    WriteAll(line.data(), line.size());
    return;
  }
  std::memcpy(pendingOut + pendingLen, line.data(), line.size());
  pendingLen += line.size();
  if (traceFd == 2) Flush();
}

void AtExit() {
  TraceStep::EndAll();
  Flush();
}

// A stop signal writes out what is waiting; a line being made is left out.
void OnStop() {
  if (traceFd < 0) return;
  const char* p = pendingOut;
  size_t n = pendingLen;
  while (n) {
    const ssize_t w = write(traceFd, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

bool SameFile(const struct stat& t, const char* name, uint32_t len) {
  if (!name || len == 0 || len >= 256 || (len == 1 && name[0] == '.')) return false;
  char path[256];
  FileNameConv(path, name, len);
  struct stat s {};
  return stat(path, &s) == 0 && s.st_dev == t.st_dev && s.st_ino == t.st_ino;
}

void Refuse(const char* msg, const char* why) {
  close(traceFd);
  traceFd = -1;
  MsgDetail("the trace file '%s' is %s", traceName, why);
  MsgError(msg, -6);
}

void Append(std::string& s, uint32_t n) {
  char b[16];
  std::snprintf(b, sizeof b, "%u", n);
  s += b;
}

void Bytes(std::string& s, const char* what, uint64_t n) {
  s += what;
  Append(s, static_cast<uint32_t>(n));
  s += n == 1 ? " byte" : " bytes";
}

}  // namespace

void TraceOpen(const char* in, uint32_t inLen, const char* out, uint32_t outLen) {
  const char* name = std::getenv("QEL_TRACE");
  if (!name || !*name) return;
  std::snprintf(traceName, sizeof traceName, "%s", name);
  if (std::strcmp(name, "-") == 0) {
    TraceTo(2);
  } else {
    // Not emptied before it is known to be neither the input nor the output.
    const int fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
      MsgDetail("cannot open the trace file '%s' for writing: %s", name, std::strerror(errno));
      MsgError("FileCreate : Create file", -6);
    }
    traceFd = fd;
    struct stat t {};
    if (fstat(fd, &t) == 0 && S_ISREG(t.st_mode)) {
      if (SameFile(t, in, inLen)) Refuse("FileCreate : Output is the input file", "the input file");
      if (SameFile(t, out, outLen)) Refuse("FileCreate : Create file", "the output file");
      if (ftruncate(fd, 0) != 0) {
        MsgDetail("cannot empty the trace file '%s': %s", name, std::strerror(errno));
        MsgError("FileCreate : Create file", -6);
      }
    }
    TraceTo(fd);
  }
  std::atexit(AtExit);
  SigStopOnStop(OnStop);
}

void TraceTo(int fd, uint64_t limit) {
  traceLimit = limit;
  traceBytes = 0;
  if (fd < 0) {
    Flush();
    traceFd = -1;
    TraceOn = false;
  } else {
    traceFd = fd;
    TraceOn = true;
  }
  running = nullptr;
  pendingLen = 0;
  anchor.valid = false;
}

TextSpot TraceSpot(uint32_t pos) {
  const EvalState& e = Ev();
  if (pos > e.TextEnd) pos = e.TextEnd;
  const uint8_t* const b = EvBuf();
  Anchor& a = anchor;
  const uint32_t level = EvalLevel();
  if (!a.valid || a.level != level || a.gen != MemRawGen || TraceEditLow < a.pos || a.pos > e.TextEnd)
    a = {true, level, MemRawGen, 0, 1, 0};
  if (pos >= a.pos) {
    EvalCountLines(b, a.pos, pos, &a.line, &a.lineStart);
  } else if (pos < a.lineStart) {
    // Back over the line feeds between; the start of pos's own line is its nearest one.
    for (uint32_t i = pos; i < a.lineStart; ++i) a.line -= b[i] == '\n';
    const void* lf = memrchr(b, '\n', pos);
    a.lineStart = lf ? static_cast<uint32_t>(static_cast<const uint8_t*>(lf) - b) + 1 : 0;
  }
  a.pos = pos;
  return {a.line, pos - a.lineStart + 1};
}

TraceStep::TraceStep() {
  const EvalState& e = Ev();
  dollar_ = e.ScanPos;
  cmdLen_ = e.CmdLen;
  start_ = dollar_ - cmdLen_;
  textEnd_ = e.TextEnd;
  level_ = EvalLevel();
  posResults_ = TracePosResults;
  skipping_ = (e.Flags & kFlSkip) != 0;
  const TextSpot at = TraceSpot(start_);
  // The edits of this command are counted from here. A command that runs others (a VP program
  // that calls the loop) gets its own edits from before them back when they are done, together
  // with theirs.
  editLowBefore_ = TraceEditLow;
  TraceEditLow = UINT32_MAX;
  line_ = "qeltrace: -";
  Append(line_, level_);
  line_ += "- ";
  Append(line_, at.line);
  line_ += ':';
  Append(line_, at.column);
  line_ += ": ";
  for (uint32_t i = 0; i < e.ParamCount; ++i) {
    line_ += '{';
    EvalEscape(line_, ParPtr(i), ParLen(i), kShowCut);
    line_ += '}';
  }
  outer_ = running;
  running = this;
}

TraceStep::~TraceStep() {
  if (running == this) running = outer_;
}

void TraceStep::Done(bool accepted) {
  const EvalState& e = Ev();
  const uint32_t editLow = TraceEditLow;
  if (outer_) TraceEditLow = std::min(editLowBefore_, editLow);
  line_ += " -> ";
  if (!accepted) {
    line_ += "declined";
  } else if (EvalLevel() != level_) {
    line_ += "effect only";
  } else if (editLow == start_) {
    const int64_t n = int64_t{cmdLen_} + 1 + int64_t{e.TextEnd} - textEnd_;
    Bytes(line_, "text of ", n < 0 ? 0 : static_cast<uint64_t>(n));
  } else if (uint8_t* r = TracePosResults != posResults_ ? PosResultFind(dollar_) : nullptr) {
    Bytes(line_, "a positional result of ", RecLen(r));
  } else if (skipping_ && (e.Flags & kFlSkip) && editLow == UINT32_MAX) {
    line_ += "skipped";
  } else {
    line_ += "effect only";
  }
  line_ += '\n';
  if (running == this) running = outer_;
  if (TraceOn) Emit(line_);
}

void TraceStep::EndAll() {
  for (TraceStep* s = running; s; s = s->outer_) {
    s->line_ += " -> ended the run\n";
    if (TraceOn) Emit(s->line_);
  }
  running = nullptr;
}
