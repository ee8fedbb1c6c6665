// The value commands: define, change, delete and read named values, and the small positional
// results (lengths, parameters, concatenations, buffer facts, memory) built from them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "eval/cmdtable.h"
#include "eval/eval.h"
#include "eval/expand.h"
#include "eval/state.h"
#include "eval/store.h"

namespace {

bool Name0(const char* text, uint32_t n) { return ParIs(0, text, n); }

void U32Result(uint32_t v) {
  uint8_t b[4];
  St32(b, v);
  CmdResult(b, 4);
}

// Copies count bytes from VP address addr; addresses wrap at 4 GiB as the VP's do.
void CopyFromVp(uint8_t* dst, uint32_t addr, uint32_t count) {
  const uint64_t first = std::min<uint64_t>(count, (1ull << 32) - addr);
  std::memmove(dst, VpMem + addr, first);
  if (first < count) std::memmove(dst + first, VpMem, count - first);
}

}  // namespace

// {{name}{:}{data}}, {capacity} and {length} optional; ":~" makes the value temporary.
int32_t ValCmdAdd() {
  const uint32_t pc = Ev().ParamCount;
  if (pc < 3 || pc > 5) return 1;
  const bool temp = ParIs(1, ":~", 2);
  if (!temp && !ParIs(1, ":", 1)) return 1;
  const uint32_t dataLen = ParLen(2);
  const uint32_t capParam = pc >= 4 ? ParU32(3) : dataLen;
  const uint32_t lenParam = pc >= 5 ? ParU32(4) : dataLen;
  uint8_t* r = temp ? ValAddTemp(1, ParPtr(0), ParNameLen(0), ParPtr(2), dataLen, capParam)
                    : ValAdd(1, ParPtr(0), ParNameLen(0), ParPtr(2), dataLen, capParam);
  RecSetLen(r, capParam < lenParam ? capParam : lenParam);
  CmdNext();
  return 0;
}

int32_t ValCmdRemove() {
  if (Ev().ParamCount != 2 || !Name0("~", 1)) return 1;
  ValRemove(ParPtr(1), ParNameLen(1));
  CmdNext();
  return 0;
}

// {{*}{name}}: parameter 0 need only begin with "*".
int32_t ValCmdData() {
  if (Ev().ParamCount != 2 || ParLen(0) < 1 || *ParPtr(0) != '*') return 1;
  uint8_t* r = ValFind(ParPtr(1), ParNameLen(1));
  if (r) CmdResult(RecData(r), RecLen(r));
  else CmdNext();
  return 0;
}

int32_t ValCmdSet() {
  if (Ev().ParamCount != 3 || !ParIs(1, "=", 1)) return 1;
  ValSet(1, ParPtr(0), ParNameLen(0), ParPtr(2), ParLen(2));
  CmdNext();
  return 0;
}

// {{name}{#}}: the Length; {{name}{#}{n}}: the Length before resizing to n.
int32_t ValCmdSize() {
  const uint32_t pc = Ev().ParamCount;
  if ((pc != 2 && pc != 3) || !ParIs(1, "#", 1)) return 1;
  const uint8_t* r = ValFind(ParPtr(0), ParNameLen(0));
  uint8_t b[4];
  St32(b, r ? RecLen(r) : 0);
  SetPosResult(1, 0, b, 4);
  if (pc == 3) ValSize(1, ParPtr(0), ParNameLen(0), ParU32(2));
  CmdNext();
  return 0;
}

int32_t ValCmdLength() {
  if (Ev().ParamCount != 2 || !Name0("^", 1)) return 1;
  const uint8_t* r = ValFind(ParPtr(1), ParNameLen(1));
  if (r) U32Result(RecLen(r));
  else CmdNext();
  return 0;
}

// Elements of a value: {{**}{name}{base}{index}{size}} reads, with {=}{data} after it writes.
int32_t ValCmdElem() {
  const uint32_t pc = Ev().ParamCount;
  const bool write = pc == 7 && ParIs(5, "=", 1);
  if ((pc != 5 && !write) || !Name0("**", 2)) return 1;
  uint8_t* r = ValFind(ParPtr(1), ParNameLen(1));
  if (!r) {
    CmdNext();
    return 0;
  }
  const uint64_t size = ParU32(4);
  const uint64_t m = ParU32(2) + static_cast<uint64_t>(ParU32(3)) * size;
  if (!write) {
    const uint64_t len = RecLen(r);
    const uint64_t n = m >= len ? 0 : (m + size <= len ? size : len - m);
    CmdResult(RecData(r) + (n ? m : 0), static_cast<uint32_t>(n));
    return 0;
  }
  const uint64_t cap = RecCap(r);
  const uint64_t n = m >= cap ? 0 : (m + size <= cap ? size : cap - m);
  // A write that starts beyond the capacity writes nothing and leaves the Length alone: taking
  // M + N as the new Length would claim bytes the record does not have.
  if (n) {
    std::memmove(RecData(r) + m, ParPtr(6), n);
    if (m + n > RecLen(r)) RecSetLen(r, static_cast<uint32_t>(m + n));
  }
  CmdResult(RecData(r) + (n ? m : 0), static_cast<uint32_t>(n));
  return 0;
}

// {{#}{x}}: a length; {{%}...}: the last parameter; {{+}...}: parameters 1 onwards joined.
int32_t ValCmdPar() {
  const uint32_t pc = Ev().ParamCount;
  if (pc < 2 || ParLen(0) != 1) return 1;
  switch (*ParPtr(0)) {
    case '#':
      if (pc != 2) return 1;
      U32Result(ParLen(1));
      return 0;
    case '%':
      CmdResult(ParPtr(pc - 1), ParLen(pc - 1));
      return 0;
    case '+': {
      // Parameter 0 starts the area, so the rest lies behind its bytes in written order.
      const uint32_t skip = ParLen(0);
      CmdResult(EvBuf() + Ev().TextEnd + skip, Ev().ParamBytes - skip);
      return 0;
    }
    default:
      return 1;
  }
}

int32_t ValCmdAppend() {
  const EvalState& e = Ev();
  if (e.ParamCount < 3 || !Name0("+=", 2)) return 1;
  const uint32_t from = ParLen(0) + ParLen(1);
  const uint32_t add = e.ParamBytes - from;
  const uint8_t* old = ValFind(ParPtr(1), ParNameLen(1));
  const uint32_t was = old ? RecLen(old) : 0;
  uint8_t* r = ValSize(1, ParPtr(1), ParNameLen(1), was + add);
  std::memcpy(RecData(r) + was, EvBuf() + Ev().TextEnd + from, add);
  CmdNext();
  return 0;
}

// {#}$ {&}$ {=}$ {^}$: facts about the buffer.
int32_t ValCmdQuery() {
  EvalState& e = Ev();
  if (e.ParamCount != 1 || ParLen(0) != 1) return 1;
  switch (*ParPtr(0)) {
    case '#': U32Result(e.TextEnd); return 0;
    case '&': U32Result(e.BufferAddr); return 0;
    case '=': U32Result(e.ScanPos); return 0;
    case '^': {
      ValPack(0, nullptr);
      const int64_t f = EvFree();
      U32Result(f > 0 ? static_cast<uint32_t>(f) : 0);
      return 0;
    }
    default: return 1;
  }
}

// {{##}{address}{count}}: bytes of VP memory.
int32_t ValCmdMem() {
  if (Ev().ParamCount != 3 || ParLen(0) < 2 || std::memcmp(ParPtr(0), "##", 2) != 0) return 1;
  const uint32_t addr = ParU32(1), count = ParU32(2);
  uint8_t* r = SetPosResult(1, 0, nullptr, count);
  CopyFromVp(RecData(r), addr, count);
  CmdNext();
  return 0;
}

// {{*?}{name}{arg}...}: the expansion becomes the positional result; the text stays as it was.
int32_t ValCmdExpand() {
  EvalState& e = Ev();
  if (e.ParamCount < 3 || !Name0("*?", 2)) return 1;
  uint32_t length = 0;
  const uint8_t* body = ValBody(1, &length);
  if (!body) {
    CmdNext();
    return 0;
  }
  e.Flags &= ~kFlMarks;
  const std::vector<uint8_t>& x = ValExpand(body, length, 1, 1);
  CmdResult(x.data(), static_cast<uint32_t>(x.size()));
  return 0;
}
