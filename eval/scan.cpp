// The command scanner: finds the brace group in front of a "$", turns its inner groups into
// parameters by their kind, and hands the command to the table or to the value expansion.
#include <cstring>
#include <algorithm>
#include <vector>

#include "eval/cmdtable.h"
#include "eval/eval.h"
#include "eval/guard.h"
#include "eval/state.h"
#include "eval/store.h"
#include "eval/trace.h"
#include "runtime/msg.h"
#include "text/num.h"
#include "text/real.h"
#include "text/str.h"

namespace {

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The highest "}" from which a backward match found no opening brace, or -1. A later match that
// reaches it cannot close either (it arrives there at a depth of at least one), so it stops
// there: a text such as "}$}$}$..." is scanned once, not once per "$". Valid while the text
// before it is unchanged, so every edit and every handler forgets it.
int64_t failAt = -1;

// The brace pairs of the commands found so far: the "{" at open closes at the "}" at close. A
// later match that meets such a "}" in front of a "$" jumps over the whole pair, and so does the
// parameter split after it, so a command nested a thousand levels deep costs what its own level
// holds and not all the levels inside it. Pairs are kept in order of close; an edit at p drops
// the pairs from p on, and a raw write into memory drops them all.
struct BracePair {
  uint32_t open, close;
};
std::vector<BracePair> pairs;
uint64_t pairsGen = 0;
// The pairs the last backward match jumped over, highest first: the parameter split meets the
// same ones in the other direction.
std::vector<BracePair> jumps;

void DropPairsFrom(uint32_t p) {
  while (!pairs.empty() && pairs.back().close >= p) pairs.pop_back();
}

void KeepPair(uint32_t open, uint32_t close) {
  DropPairsFrom(close);
  pairs.push_back({open, close});
}

// Where the pair that closes at c opens, or -1.
int64_t KnownOpen(uint32_t c) {
  const auto it = std::lower_bound(pairs.begin(), pairs.end(), c,
                                   [](const BracePair& q, uint32_t v) { return q.close < v; });
  return it != pairs.end() && it->close == c ? static_cast<int64_t>(it->open) : -1;
}

// Where the group opened at a closes, if the backward match jumped over it; otherwise -1. The
// split asks for ascending positions.
int64_t JumpFrom(uint32_t a) {
  while (!jumps.empty() && jumps.back().open < a) jumps.pop_back();
  if (jumps.empty() || jumps.back().open != a) return -1;
  const uint32_t c = jumps.back().close;
  jumps.pop_back();
  return c;
}

// The brace match backwards from the "}" at pos - 1 over at most window bytes, as StrPairRev
// makes it, with the known pairs passed over in one step (each is balanced, so the depth does
// not change across it). The command's length, or -1.
int64_t MatchBack(const uint8_t* b, uint32_t pos, uint32_t window) {
  if (window == 0 || b[pos - 1] != '}') return -1;
  const int64_t lo = static_cast<int64_t>(pos) - window;
  uint32_t depth = 1;
  for (int64_t i = static_cast<int64_t>(pos) - 2; i >= lo; --i) {
    const uint8_t c = b[i];
    if (c == '}') {
      if (!pairs.empty() && b[i + 1] == '$') {
        const int64_t open = KnownOpen(static_cast<uint32_t>(i));
        if (open >= 0) {
          jumps.push_back({static_cast<uint32_t>(open), static_cast<uint32_t>(i)});
          i = open;  // the loop steps in front of the "{"
          continue;
        }
      }
      ++depth;
    } else if (c == '{' && --depth == 0) {
      return static_cast<int64_t>(pos) - i;
    }
  }
  return -1;
}

// Appends one parameter's bytes to the parameter area.
void vParSet(const void* data, int64_t length) {
  EvalState& e = Ev();
  ParamEntry& p = ParamTable[e.ParamCount];
  // A negative count (the group {"}) is a 32-bit count of 4 GiB less one: it never fits.
  if (length < 0 || length > EvFree()) MsgError("vParSet : Not enough memory", -5);
  if (length == 0) {
    p.offset = 0;
    p.length = 0;
  } else {
    std::memcpy(EvBuf() + e.TextEnd + e.ParamBytes, data, static_cast<size_t>(length));
    p.offset = e.ParamBytes;
    p.length = static_cast<uint32_t>(length);
    e.ParamBytes += p.length;
  }
  e.ParamCount += 1;
}

void SetValueParam(const uint8_t* name, uint32_t n) {
  const uint8_t* r = ValFind(name, static_cast<uint8_t>(n));
  if (r) vParSet(r + kValHead + r[1], RecLen(r));
  else vParSet(nullptr, 0);
}

// One inner group g of L bytes (braces included); dollar is the text position of a "$" that
// follows it directly, or 0.
void GroupParam(const uint8_t* g, uint32_t L, uint32_t dollar) {
  if (dollar) {
    const uint8_t* r = PosResultFind(dollar);
    if (r) vParSet(r + kValHead + r[1], RecLen(r));
    else vParSet(nullptr, 0);
    return;
  }
  const uint8_t second = g[1];
  const uint8_t last = g[L - 2];
  // {**} and {*?} are the names of commands, not references to the values "*" and "?".
  if (second == '*' && L >= 4 && !(L == 4 && (g[2] == '*' || g[2] == '?'))) {
    SetValueParam(g + 2, L - 3);
    return;
  }
  if (second == '~' && L >= 4) {
    const double x = RealIn(g + 2, L - 3);
    vParSet(&x, 8);
    return;
  }
  if (second == '"' && last == '"') {
    vParSet(g + 2, static_cast<int64_t>(L) - 4);
    return;
  }
  const bool quoted = (second == '\'' || second == '`') && last == second;
  if (IsDigit(second) || ((second == '-' || second == '+') && IsDigit(g[2])) || quoted) {
    uint32_t v = 0;
    if (quoted) {
      // {'} has no characters between its quotes: it is 0.
      const uint32_t n = L >= 4 ? L - 4 : 0;
      for (uint32_t k = 0; k < n; ++k) {
        if (second == '\'') v |= static_cast<uint32_t>(g[2 + k]) << (8 * (k % 4));
        else v = v * 256 + g[2 + k];
      }
    } else {
      v = NumIn(g + 1, L - 2, 10);
    }
    uint8_t b[4];
    St32(b, v);
    vParSet(b, 4);
    return;
  }
  vParSet(g + 1, L - 2);
}

void Mark(uint8_t c, uint32_t index) {
  EvalState& e = Ev();
  if (c == '!') e.Flags = (e.Flags & ~kFlMarks) | kFlBang;
  else if (c == '.') e.Flags = (e.Flags & ~kFlMarks) | kFlDot;
  else if (c == '?') e.Flags &= ~kFlMarks;
  else return;
  e.ModIndex = static_cast<int32_t>(index);
}

// On a cache line of its own: it is the hottest routine of the evaluator, and where the linker
// happened to put it moved its speed by several per cent.
[[gnu::aligned(64)]] bool Scan(bool remember) {
  EvalState& e = Ev();
  uint8_t* b = EvBuf();
  const uint32_t pos = e.ScanPos;
  if (pos == 0) {
    e.ScanPos = 1;
    return false;
  }
  if (pairsGen != MemRawGen || !remember) {
    CmdScanForget();
    pairsGen = MemRawGen;
  }
  const uint32_t window = failAt >= 0 && failAt < pos - 1 ? static_cast<uint32_t>(pos - 1 - failAt) : pos;
  int64_t len;
  jumps.clear();
  const int64_t known = pairs.empty() ? -1 : KnownOpen(pos - 1);
  const bool wasKnown = known >= 0 && pos - known <= window;
  if (wasKnown) len = pos - known;
  else len = MatchBack(b, pos, window);
  if (len < 0 || len > INT32_MAX) {
    if (b[pos - 1] == '}') failAt = pos - 1;
    e.ScanPos = pos + 1;
    return false;
  }
  if (pos + 1 < e.TextEnd && b[pos + 1] == '$' && !(e.Flags & kFlDoubled)) {
    e.Flags |= kFlDoubled;
    if (e.Flags & kFlSkip) e.Flags |= kFlSkipStep;
    vBufAlt(pos, 1, nullptr, 0);
    return false;
  }
  e.Flags &= ~(kFlDoubled | kFlMarks);
  e.CmdLen = static_cast<uint32_t>(len);
  e.ModIndex = -1;
  e.ParamCount = 0;
  e.ParamBytes = 0;
  const uint32_t start = pos - e.CmdLen;
  if (!wasKnown && remember) KeepPair(start, pos - 1);
  const uint8_t* content = b + start + 1;
  const uint32_t clen = e.CmdLen - 2;

  uint32_t off = 0;
  for (;;) {
    if (e.ParamCount == kMaxParams) MsgError("ExecCmd : Too many parameters", -5);
    while (off < clen && content[off] != '{') ++off;
    if (off >= clen) break;
    // Every "{" of the content closes within it (the whole group balanced backwards); the bound
    // only guards that proof.
    const uint32_t gs = off;
    uint32_t depth = 1, i = gs + 1;
    const int64_t whole = JumpFrom(start + 1 + gs);
    if (whole >= 0 && whole < start + 1 + clen) {
      i = static_cast<uint32_t>(whole - start);
      depth = 0;
    }
    for (; i < clen && depth; ++i) {
      if (content[i] == '{') {
        const int64_t inner = JumpFrom(start + 1 + i);
        if (inner >= 0 && inner < start + 1 + clen) i = static_cast<uint32_t>(inner - start - 1);
        else ++depth;
      } else if (content[i] == '}') {
        --depth;
      }
    }
    if (depth) {
      off = gs + 1;
      continue;
    }
    const uint32_t ge = i;
    if (gs > 0) Mark(content[gs - 1], e.ParamCount);
    const uint32_t dollar = ge < clen && content[ge] == '$' ? start + 1 + ge : 0;
    GroupParam(content + gs, ge - gs, dollar);
    off = ge;
  }
  if (e.ParamCount == 0) {
    if (clen > 1 && content[0] == '*') SetValueParam(content + 1, clen - 1);
    else vParSet(content, clen);
    if (start > 0) {
      const uint8_t c = b[start - 1];
      if (c == '!' || c == '.' || c == '?') {
        Mark(c, 0);
        e.CmdLen += 1;
      }
    }
  }
  return true;
}

}  // namespace

// A scan from outside the loop may follow text written by anyone: it starts afresh and keeps
// nothing. The loop's own scans remember their pairs for the commands around them.
bool CmdScan() { return Scan(false); }

void CmdScanForget() {
  failAt = -1;
  pairs.clear();
  jumps.clear();
  TraceEditLow = 0;
}

void CmdScanEdit(uint32_t pos) {
  failAt = -1;
  DropPairsFrom(pos);
  TraceEditLow = std::min(TraceEditLow, pos);
}

namespace {

// Offers the scanned command to its handlers; false when none took it.
inline bool Dispatch() {
  EvalState& e = Ev();
  if (e.ModIndex == -1) {
    if (!CmdDispatch()) return true;
  } else if (e.Flags & kFlBang) {
    if (!CmdDispatch()) return true;
    Ev().Flags &= ~kFlBang;
    if (!ValDefault()) return true;
  } else {
    if (!ValDefault()) return true;
  }
  Ev().ScanPos += 1;
  return false;
}

// Kept out of line, so that the untraced scan carries none of its frame.
[[gnu::noinline, gnu::cold]] void DispatchTraced() {
  TraceStep step;
  const bool accepted = Dispatch();
  EvalStateCheck("ExecCmd");
  step.Done(accepted);
}

}  // namespace

void ExecCmd() {
  if (!Scan(true)) return;
  failAt = -1;
  if (TraceOn) [[unlikely]] {
    DispatchTraced();
  } else {
    Dispatch();
    EvalStateCheck("ExecCmd");
  }
  EvalState& f = Ev();
  f.ParamBytes = 0;
  f.CmdLen = 0;
  f.ParamCount = 0;
  f.ModIndex = -1;
  f.CommandsRun += 1;
}
