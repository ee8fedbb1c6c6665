// Flow control commands: skip mode and its counter, jumps, the loop, searches, comparisons and
// the small text edits that steer the scan instead of producing values.
#include <algorithm>
#include <cstring>
#include <vector>

#include "eval/cmdtable.h"
#include "eval/eval.h"
#include "eval/state.h"
#include "eval/store.h"
#include "text/str.h"

namespace {

void U32Result(uint32_t v) {
  uint8_t b[4];
  St32(b, v);
  CmdResult(b, 4);
}

// The first "{" of b[0, count) whose group closes, found in one pass: a "{" whose group closes
// is popped from the stack of open braces at its "}", and the lowest one popped wins. The pop
// that empties the stack is the lowest there can be, since everything pushed before it has
// closed already. A text of unclosed braces therefore costs one pass, not one pass per brace.
bool FirstGroup(const uint8_t* b, uint32_t count, uint32_t* at, uint32_t* length) {
  std::vector<uint32_t> open;
  bool found = false;
  for (uint32_t i = 0; i < count; ++i) {
    if (b[i] == '{') {
      open.push_back(i);
    } else if (b[i] == '}' && !open.empty()) {
      const uint32_t s = open.back();
      open.pop_back();
      if (!found || s < *at) {
        *at = s;
        *length = i - s + 1;
        found = true;
      }
      if (open.empty()) return true;
    }
  }
  return found;
}

// Moves the scan behind the first closed group from ScanPos on, so that the commands inside it
// do not run; a "$" right behind it still runs it.
void PassGroup() {
  EvalState& e = Ev();
  if (e.ScanPos >= e.TextEnd) return;
  uint32_t at = 0, length = 0;
  if (FirstGroup(EvBuf() + e.ScanPos, e.TextEnd - e.ScanPos, &at, &length))
    e.ScanPos += at + length;
}

// The last occurrence of the pattern within b[0, count); an empty pattern occurs last at the end.
int64_t LastIn(const uint8_t* pat, uint32_t plen, const uint8_t* b, uint32_t count) {
  if (plen == 0) return count;
  return StrStrLast(pat, plen, b, count);
}

}  // namespace

// {%+}$ {%-}$ {%.}$ with an optional number, {%?}$, {%!}$; in skip mode the catcher of every
// other command.
int32_t CmdCond() {
  EvalState& e = Ev();
  const uint32_t pc = e.ParamCount;
  const uint8_t what = ParLen(0) == 2 && ParPtr(0)[0] == '%' ? ParPtr(0)[1] : 0;
  bool ours = false;
  switch (what) {
    case '+': case '-': case '.': ours = pc <= 2; break;
    case '?': case '!': ours = pc == 1; break;
    default: break;
  }
  if (!ours) {
    if (!(e.Flags & kFlSkip)) return 1;
    CmdNext();
    return 0;
  }
  const bool given = pc == 2;
  const int32_t n = given ? static_cast<int32_t>(ParU32(1)) : 0;
  switch (what) {
    case '+':
      e.Flags &= ~(kFlSkip | kFlSkipStep);
      e.CondCounter = n;
      CmdDelete();
      return 0;
    case '-':
      e.Flags = (e.Flags | kFlSkip) & ~kFlSkipStep;
      e.CondCounter = given ? n : -1;
      CmdDelete();
      return 0;
    case '.': {
      const int32_t old = e.CondCounter;
      // The sign of the true sum decides, so a counter that wraps does not flip skip mode.
      const int64_t sum = static_cast<int64_t>(old) + n;
      e.CondCounter = static_cast<int32_t>(static_cast<uint32_t>(old) + static_cast<uint32_t>(n));
      e.Flags &= ~kFlSkipStep;
      if (sum < 0) e.Flags |= kFlSkip;
      else e.Flags &= ~kFlSkip;
      // Only a command inside a stretch that is skipped on both of its sides keeps its text.
      if (n == 0 || (n > 0 && sum >= 0) || (n < 0 && old >= 0)) CmdDelete();
      else CmdNext();
      return 0;
    }
    case '?':
      U32Result(static_cast<uint32_t>(e.CondCounter));
      return 0;
    default: {  // '!'
      if (e.Flags & kFlSkip) e.Flags |= kFlSkipStep;
      const uint32_t start = e.ScanPos - e.CmdLen;
      vBufAlt(start, e.CmdLen + 1, "$", 1);
      e.ScanPos = start;
      return 0;
    }
  }
}

// {{?>}{pattern}}$ forward behind the command, {{?<}{pattern}}$ backward in front of it; a third
// parameter must follow the occurrence directly.
int32_t CmdSearch() {
  EvalState& e = Ev();
  const uint32_t pc = e.ParamCount;
  if ((pc != 2 && pc != 3) || ParLen(0) != 2 || ParPtr(0)[0] != '?') return 1;
  const uint8_t dir = ParPtr(0)[1];
  if (dir != '<' && dir != '>') return 1;
  const uint8_t* b = EvBuf();
  const uint8_t* pat = ParPtr(1);
  const uint32_t plen = ParLen(1);
  const uint8_t* follow = pc == 3 ? ParPtr(2) : nullptr;
  const uint32_t flen = pc == 3 ? ParLen(2) : 0;
  const uint32_t end = e.TextEnd;
  // 0: the occurrence counts; 1: it does not, look on; 2: the text behind it is too short.
  auto check = [&](uint32_t at) {
    if (!follow) return 0;
    const uint64_t after = static_cast<uint64_t>(at) + plen;
    if (after > end || end - after < flen) return 2;
    return std::memcmp(b + after, follow, flen) == 0 ? 0 : 1;
  };
  int64_t found = -1;
  if (dir == '>') {
    uint32_t from = e.ScanPos + 1;
    while (from <= end) {
      const int32_t r = StrStr(pat, plen, b + from, end - from);
      if (r < 0) break;
      const uint32_t at = from + static_cast<uint32_t>(r);
      const int c = check(at);
      if (c == 0) found = at;
      if (c != 1) break;
      from = at + 1;
    }
  } else {
    // Occurrences must start before the command; the next one looked for starts before the last.
    uint64_t limit = e.ScanPos - e.CmdLen;
    for (;;) {
      const int64_t at = LastIn(pat, plen, b, static_cast<uint32_t>(limit));
      if (at < 0) break;
      const int c = check(static_cast<uint32_t>(at));
      if (c == 0) found = at;
      if (c != 1 || at == 0) break;
      limit = static_cast<uint64_t>(at) - 1 + plen;
    }
  }
  U32Result(static_cast<uint32_t>(found));
  return 0;
}

// {{:}{p}}$ continues the scan at p; with {_} the command deletes itself first.
int32_t CmdGoTo() {
  EvalState& e = Ev();
  const uint32_t pc = e.ParamCount;
  if ((pc != 2 && pc != 3) || !ParIs(0, ":", 1)) return 1;
  if (pc == 3 && !ParIs(2, "_", 1)) return 1;
  uint32_t p = ParU32(1);
  if (pc == 3) {
    const uint32_t dollar = e.ScanPos, length = e.CmdLen + 1;
    CmdDelete();
    if (p > dollar) p -= length;
  }
  e.ScanPos = std::min(p, e.TextEnd);
  return 0;
}

// {{?=}{a}{b}}$ and {{?~}{a}{b}}$ pass over the next group when false; with {t}{f} they choose a
// result, and with {_} after them the chosen text replaces the command.
int32_t CmdCompare() {
  EvalState& e = Ev();
  const uint32_t pc = e.ParamCount;
  if ((pc != 3 && pc != 5 && pc != 6) || ParLen(0) != 2 || ParPtr(0)[0] != '?') return 1;
  const uint8_t how = ParPtr(0)[1];
  if (how != '=' && how != '~') return 1;
  if (pc == 6 && !ParIs(5, "_", 1)) return 1;
  const bool same = ParLen(1) == ParLen(2) && std::memcmp(ParPtr(1), ParPtr(2), ParLen(1)) == 0;
  const bool holds = how == '=' ? same : !same;
  if (pc == 3) {
    CmdNext();
    if (!holds) PassGroup();
    return 0;
  }
  const uint32_t k = holds ? 3 : 4;
  if (pc == 5) {
    CmdResult(ParPtr(k), ParLen(k));
    return 0;
  }
  const uint32_t start = e.ScanPos - e.CmdLen;
  vBufAlt(start, e.CmdLen + 1, ParPtr(k), ParLen(k));
  e.ScanPos = start;
  return 0;
}

// {..}$ passes over the next group; {{..}{_}}$ also deletes itself.
int32_t CmdPass() {
  const uint32_t pc = Ev().ParamCount;
  if (!ParIs(0, "..", 2)) return 1;
  if (pc == 1) CmdNext();
  else if (pc == 2 && ParIs(1, "_", 1)) CmdDelete();
  else return 1;
  PassGroup();
  return 0;
}

// {{??}{c}{body}}$: while c is not 0 the whole command is scanned again, so the commands nested
// in it run again before the test comes round once more.
int32_t CmdLoop() {
  EvalState& e = Ev();
  if (e.ParamCount != 3 || !ParIs(0, "??", 2)) return 1;
  if (ParLen(1) && ParU32(1)) e.ScanPos -= e.CmdLen;
  else CmdNext();
  return 0;
}

// {{_>}{text}}$: a comment, gone from the output.
int32_t CmdComment() {
  if (Ev().ParamCount != 2 || !ParIs(0, "_>", 2)) return 1;
  CmdDelete();
  return 0;
}

// {{_:}{p}{n}}$ cuts n bytes at p; the scan goes on behind the command, wherever that now is.
int32_t CmdCut() {
  EvalState& e = Ev();
  if (e.ParamCount != 3 || !ParIs(0, "_:", 2)) return 1;
  uint32_t p = ParU32(1), n = ParU32(2);
  const uint32_t textEnd = e.TextEnd;
  if (p > textEnd) p = textEnd;
  if (n > textEnd - p) n = textEnd - p;
  uint32_t behind = e.ScanPos + 1;
  if (p < textEnd && n) vBufAlt(p, n, nullptr, 0);
  if (p < behind) behind = behind - p < n ? p : behind - n;
  e.ScanPos = behind;
  return 0;
}

// {\}$ becomes a "$" and {{\}{c}}$ the first byte of c, either left as plain text. An empty c
// has no first byte, so the command then leaves nothing.
int32_t CmdChar() {
  EvalState& e = Ev();
  const uint32_t pc = e.ParamCount;
  if ((pc != 1 && pc != 2) || !ParIs(0, "\\", 1)) return 1;
  uint8_t c = '$';
  uint32_t n = 1;
  if (pc == 2) {
    if (ParLen(1)) c = ParPtr(1)[0];
    else n = 0;
  }
  const uint32_t start = e.ScanPos - e.CmdLen;
  vBufAlt(start, e.CmdLen + 1, &c, n);
  e.ScanPos = start + n;
  return 0;
}
