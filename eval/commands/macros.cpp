// Macro expansion: a stored value or an inline body replaces its command, with the placeholders
// of its text filled from the command's parameters.
#include <cstring>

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

// Replaces n bytes at p by parameter i; returns its length.
uint32_t PutParam(uint32_t p, uint32_t n, uint32_t i) {
  const uint32_t len = ParLen(i);
  vBufAlt(p, n, len ? ParPtr(i) : nullptr, len);
  return len;
}

}  // namespace

uint32_t ValExpand(uint32_t p, uint32_t end, uint32_t a, uint32_t b) {
  const uint32_t count = Ev().ParamCount;
  bool on = true;
  while (p < end) {
    uint8_t* t = EvBuf();
    if (!on) {
      // Only "{^/}" is looked for while processing is off.
      const void* hit = memmem(t + p, end - p, "{^/}", 4);
      if (!hit) break;
      p = static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - t);
      vBufAlt(p, 4, nullptr, 0);
      end -= 4;
      on = true;
      continue;
    }
    const void* hit = std::memchr(t + p, '^', end - p);
    if (!hit) break;
    const uint32_t q = static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - t);
    if (q == p || t[q - 1] != '{') {
      // "^" keeps the next byte from being examined.
      vBufAlt(q, 1, nullptr, 0);
      end -= 1;
      p = q + 1;
      continue;
    }
    p = q - 1;
    // A placeholder must lie wholly inside the expansion.
    const uint32_t room = end - p;
    const uint8_t c = room > 2 ? t[p + 2] : 0;
    const uint8_t d = room > 3 ? t[p + 3] : 0;
    if (c == '/' && d == '}') {
      vBufAlt(p, 4, nullptr, 0);
      end -= 4;
    } else if (c == '\\' && d == '}') {
      vBufAlt(p, 4, nullptr, 0);
      end -= 4;
      on = false;
    } else if (c == '?' && d == '}') {
      uint8_t digits[16];
      const int32_t n = NumOut(10, count - a - 1, 4, digits, 1, 1, 0);
      const uint32_t len = n > 0 ? static_cast<uint32_t>(n) : 0;
      vBufAlt(p, 4, digits, len);
      end = end - 4 + len;
      p += len;
    } else if (c == '*' || c == '+' || c == '-') {
      uint32_t phLen = 0;
      uint8_t wrap = 0;
      if ((d == ',' || d == '"') && room > 4 && t[p + 4] == '}') phLen = 5, wrap = d;
      else if (d == '}') phLen = 4;
      if (!phLen) {
        p += 1;
        continue;
      }
      vBufAlt(p, phLen, nullptr, 0);
      end -= phLen;
      const uint32_t from = a + (c == '*' ? 0 : c == '+' ? 1 : 2);
      static const uint8_t kOpen[2] = {'{', '"'};
      static const uint8_t kClose[2] = {'"', '}'};
      for (uint32_t k = from; k < count; ++k) {
        const uint32_t i = MapParam(k, a, b);
        uint32_t n = 0;
        if (wrap) {
          const uint32_t w = wrap == '"' ? 2 : 1;
          vBufAlt(p, 0, kOpen, w);
          n += w;
          n += PutParam(p + n, 0, i);
          vBufAlt(p + n, 0, wrap == '"' ? kClose : kClose + 1, w);
          n += w;
        } else {
          n = PutParam(p, 0, i);
        }
        p += n;
        end += n;
      }
    } else if (c >= '0' && c <= '9') {
      const void* close = std::memchr(t + p + 3, '}', end - p - 3);
      if (!close) {
        p += 1;
        continue;
      }
      const uint32_t cl = static_cast<uint32_t>(static_cast<const uint8_t*>(close) - t);
      const uint64_t k = a + static_cast<uint64_t>(NumIn(t + p + 2, cl - p - 2, 10));
      const uint32_t phLen = cl - p + 1;
      if (k >= count) {
        vBufAlt(p, phLen, nullptr, 0);
        end -= phLen;
      } else {
        const uint32_t n = PutParam(p, phLen, MapParam(k, a, b));
        end = end - phLen + n;
        p += n;
      }
    } else {
      p += 1;
    }
  }
  return end;
}

const uint8_t* ValBody(uint32_t b, uint32_t* length) {
  const uint8_t* r = ValFind(ParPtr(b), ParNameLen(b));
  if (!r) r = ValFind(kDefault, sizeof kDefault - 1);
  if (!r) return nullptr;
  *length = RecLen(r);
  return r + kValHead + r[1];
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
  vBufAlt(start, e.CmdLen + 1, text, length);
  e.ScanPos = start;
  uint32_t end = start + length;
  if (!(e.Flags & kFlRaw)) end = ValExpand(start, end, a, b);
  if (e.Flags & kFlDot) e.ScanPos = end;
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
