// Macro expansion: a stored value or an inline body replaces its command, with the placeholders
// of its text filled from the command's parameters.
#include <algorithm>
#include <cstring>
#include <vector>

#include "eval/cmdtable.h"
#include "eval/eval.h"
#include "eval/expand.h"
#include "eval/state.h"
#include "eval/store.h"
#include "text/num.h"

namespace {

const char kDefault[] = "<Val/Def>";

// Placeholder index k names parameter m(k): the name or body is placeholder 0 and the other
// parameters follow in their written order.
uint32_t MapParam(uint64_t k, uint32_t a, uint32_t b) {
  if (k == a) return b;
  return k <= b ? static_cast<uint32_t>(k - 1) : static_cast<uint32_t>(k);
}

void PutParam(std::vector<uint8_t>& out, uint32_t i) {
  const uint8_t* p = ParPtr(i);
  out.insert(out.end(), p, p + ParLen(i));
}

std::vector<uint8_t> scratch;

}  // namespace

// The expansion is built aside and then put into the text in one replacement; byte for byte it
// is what filling the placeholders in place, left to right, gives.
const std::vector<uint8_t>& ValExpand(const uint8_t* body, uint32_t len, uint32_t a, uint32_t b) {
  std::vector<uint8_t>& out = scratch;
  out.clear();
  out.reserve(len);
  const uint32_t count = Ev().ParamCount;
  bool on = true;
  uint32_t i = 0;
  while (i < len) {
    const uint8_t ch = body[i];
    if (!on) {
      if (ch == '{' && len - i >= 4 && std::memcmp(body + i, "{^/}", 4) == 0) {
        i += 4;
        on = true;
      } else {
        out.push_back(ch);
        i += 1;
      }
      continue;
    }
    if (ch == '^') {
      // "^" keeps the next byte from being examined.
      if (i + 1 < len) out.push_back(body[i + 1]);
      i += 2;
      continue;
    }
    if (ch != '{' || i + 1 >= len || body[i + 1] != '^') {
      out.push_back(ch);
      i += 1;
      continue;
    }
    // A placeholder must lie wholly inside the expansion.
    const uint32_t room = len - i;
    const uint8_t c = room > 2 ? body[i + 2] : 0;
    const uint8_t d = room > 3 ? body[i + 3] : 0;
    if ((c == '/' || c == '\\') && d == '}') {
      i += 4;
      on = c == '/';
    } else if (c == '?' && d == '}') {
      uint8_t digits[16];
      const int32_t n = NumOut(10, count - a - 1, 4, digits, 1, 1, 0);
      if (n > 0) out.insert(out.end(), digits, digits + n);
      i += 4;
    } else if (c == '*' || c == '+' || c == '-') {
      uint32_t phLen = 0;
      uint8_t wrap = 0;
      if ((d == ',' || d == '"') && room > 4 && body[i + 4] == '}') phLen = 5, wrap = d;
      else if (d == '}') phLen = 4;
      if (!phLen) {
        out.push_back(ch);
        i += 1;
        continue;
      }
      i += phLen;
      for (uint32_t k = a + (c == '*' ? 0 : c == '+' ? 1 : 2); k < count; ++k) {
        if (wrap) out.push_back('{');
        if (wrap == '"') out.push_back('"');
        PutParam(out, MapParam(k, a, b));
        if (wrap == '"') out.push_back('"');
        if (wrap) out.push_back('}');
      }
    } else if (c >= '0' && c <= '9') {
      const void* close = std::memchr(body + i + 3, '}', len - i - 3);
      if (!close) {
        out.push_back(ch);
        i += 1;
        continue;
      }
      const uint32_t cl = static_cast<uint32_t>(static_cast<const uint8_t*>(close) - body);
      const uint64_t k = a + static_cast<uint64_t>(NumIn(body + i + 2, cl - i - 2, 10));
      if (k < count) PutParam(out, MapParam(k, a, b));
      i = cl + 1;
    } else {
      out.push_back(ch);
      i += 1;
    }
  }
  return out;
}

const uint8_t* ValBody(uint32_t b, uint32_t* length) {
  const uint8_t* r = ValFind(ParPtr(b), ParNameLen(b));
  if (!r) r = ValFind(kDefault, sizeof kDefault - 1);
  if (!r) return nullptr;
  // A Length that VP code raised past the record's room would hand the expansion bytes of
  // whatever follows, gigabytes of them: the body ends where the record and the buffer end.
  const uint8_t* body = r + kValHead + r[1];
  const uint64_t room = body < EvTop() ? static_cast<uint64_t>(EvTop() - body) : 0;
  *length = static_cast<uint32_t>(std::min<uint64_t>({RecLen(r), RecCap(r), room}));
  return body;
}

uint32_t ValDef(uint32_t a, uint32_t b, bool byName) {
  EvalState& e = Ev();
  const uint8_t* text = nullptr;
  uint32_t length = 0;
  if (byName) {
    text = ValBody(b, &length);
  } else if (ParLen(b)) {
    text = ParPtr(b);
    length = ParLen(b);
  }
  const uint32_t start = e.ScanPos - e.CmdLen;
  if (!text) {
    CmdDelete();
    return 0;
  }
  uint32_t end;
  if (e.Flags & kFlRaw) {
    vBufAlt(start, e.CmdLen + 1, text, length);
    end = start + length;
  } else {
    const std::vector<uint8_t>& x = ValExpand(text, length, a, b);
    vBufAlt(start, e.CmdLen + 1, x.data(), static_cast<uint32_t>(x.size()));
    end = start + static_cast<uint32_t>(x.size());
  }
  e.ScanPos = (e.Flags & kFlDot) ? end : start;
  return end - e.ScanPos;
}

int32_t ValDefault() {
  EvalState& e = Ev();
  if (e.Flags & (kFlSkip | kFlBang)) return 1;
  ValDef(0, e.ModIndex < 0 ? 0 : static_cast<uint32_t>(e.ModIndex), true);
  return 0;
}

int32_t ValCmdInline() {
  EvalState& e = Ev();
  if (e.ParamCount < 2) return 1;
  const uint32_t n = ParLen(0);
  const uint8_t* p = ParPtr(0);
  if (n < 1 || n > 2 || (p[0] != '.' && p[0] != '?') || (n == 2 && p[1] != '%')) return 1;
  e.Flags &= ~kFlMarks;
  if (p[0] == '.') e.Flags |= kFlDot;
  if (n == 2) e.Flags |= kFlRaw;
  ValDef(1, 1, false);
  return 0;
}
