/*
 * Turns a byte position in the work buffer into a line and column for errors raised while a
 * command runs. EvalWhere derives the command's start from ScanPos and CmdLen, and EvalSpot counts
 * line feeds up to it. EvalEscape then prepares the command's bytes for MsgDetail.
 */
#include "eval/where.h"

#include <cstdio>
#include <cstring>

#include "eval/eval.h"
#include "eval/guard.h"
#include "eval/state.h"
#include "runtime/msg.h"

// Adds to what line and lineStart already hold, so a count can resume at from; without a line feed
// both stay unchanged.
void EvalCountLines(const uint8_t* b, uint32_t from, uint32_t to, uint32_t* line,
                    uint32_t* lineStart) {
  for (const uint8_t* p = b + from; p < b + to;) {
    const void* lf = std::memchr(p, '\n', static_cast<size_t>(b + to - p));
    if (!lf) break;
    p = static_cast<const uint8_t*>(lf) + 1;
    *line += 1;
    *lineStart = static_cast<uint32_t>(p - b);
  }
}

TextSpot EvalSpot(uint32_t pos) {
  const EvalState& e = Ev();
  if (pos > e.TextEnd) pos = e.TextEnd;
  uint32_t line = 1, lineStart = 0;
  EvalCountLines(EvBuf(), 0, pos, &line, &lineStart);
  return {line, pos - lineStart + 1};
}

void EvalEscape(std::string& out, const uint8_t* p, uint32_t n, uint32_t cut) {
  static const char hex[] = "0123456789ABCDEF";
  // The cut limits source bytes, not output: 40 bytes can grow to 160 characters.
  const uint32_t shown = n > cut ? cut : n;
  for (uint32_t i = 0; i < shown; ++i) {
    const uint8_t c = p[i];
    if (c == '\\') out += "\\\\";
    else if (c >= 0x20 && c <= 0x7E) out += static_cast<char>(c);
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  if (n > cut) out += "...";
}

// Between commands CmdLen is 0, so an error of the loop itself (input, a level's output) says
// nothing here; a record that VP code has broken says nothing either rather than read wild.
void EvalWhere(int32_t code) {
  if (code != -5 && code != -7 && code != -8) return;
  if (!EvalStateSound()) return;
  const EvalState& e = Ev();
  // Keeps start from wrapping below 0 and the byte at ScanPos inside the text: ScanPos 12 with
  // CmdLen 5 shows bytes 7 to 12.
  if (e.CmdLen == 0 || e.CmdLen > e.ScanPos || e.ScanPos >= e.TextEnd) return;
  const uint32_t start = e.ScanPos - e.CmdLen;
  const TextSpot at = EvalSpot(start);
  std::string text;
  EvalEscape(text, EvBuf() + start, e.CmdLen + 1, kShowCut);
  const uint32_t level = EvalLevel();
  char where[64];
  if (level > 1) std::snprintf(where, sizeof where, "level %u, ", level);
  else where[0] = 0;
  MsgDetail("at %sline %u, column %u of the text: %s", where, at.line, at.column, text.c_str());
}
