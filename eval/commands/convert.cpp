// Conversion and console commands: integers to text and back, console output and input.
// The real-number conversions ".<" and ".>" live in realconv.cpp.
#include <algorithm>

#include "eval/cmdtable.h"
#include "eval/state.h"
#include "eval/store.h"
#include "console/con.h"
#include "runtime/msg.h"
#include "text/num.h"

namespace {

void U32Result(uint32_t v) {
  uint8_t b[4];
  St32(b, v);
  CmdResult(b, 4);
}

}  // namespace

// {{#<}{text}}$: the number the text spells.
int32_t CmdNumIn() {
  if (Ev().ParamCount != 2 || !ParIs(0, "#<", 2)) return 1;
  U32Result(NumIn(ParPtr(1), ParLen(1), 10));
  return 0;
}

// {{#>}{n}}$ with optional {letters}, {m} (minimum digits) and {f} (field width).
int32_t CmdNumOut() {
  const uint32_t pc = Ev().ParamCount;
  if (pc < 2 || pc > 5 || !ParIs(0, "#>", 2)) return 1;
  uint32_t flags = 0, base = 10;
  if (pc >= 3) {
    const uint8_t* p = ParPtr(2);
    for (uint32_t i = 0; i < ParLen(2); ++i) {
      switch (p[i]) {
        case '+': flags |= kNumSign; break;
        case '-': flags |= kNumSigned; break;
        case '>': flags |= kNumRight; break;
        case '@': flags |= kNumPrefix; break;
        case 'b': base = 2; break;
        case 'd': base = 10; break;
        case 'h': case 'x': base = 16; break;
        default: break;
      }
    }
  }
  const uint32_t value = ParU32(1);
  const uint32_t m = pc >= 4 ? ParU32(3) : 1;
  const uint32_t f = pc >= 5 ? ParU32(4) : 1;
  // The result is sized from the text itself: a sign, a prefix and 32 binary digits outgrow any
  // fixed reserve. Past 32 digits only the leading zeros grow, one for each further digit.
  uint8_t probe[40];
  const uint32_t few = std::min<uint32_t>(m, 32);
  const uint64_t text =
      static_cast<uint64_t>(NumOutField(base, value, 4, probe, few, 0, flags)) + (m - few);
  const uint64_t need = std::max<uint64_t>(text, f);
  if (need > 0xFFFFFFFFu) MsgError("ValAdd : Not enough memory", -5);
  uint8_t* r = SetPosResult(1, 0, nullptr, static_cast<uint32_t>(need));
  // Handed the field's first byte, the writer puts a right-aligned text at the field's end.
  NumOutField(base, value, 4, RecData(r), m, f, flags);
  RecSetLen(r, static_cast<uint32_t>(need));
  Ev().ScanPos += 1;
  return 0;
}

// {{<<}{text}}$: the bytes go to the console; the command stays in the text.
int32_t CmdConOut() {
  if (Ev().ParamCount != 2 || !ParIs(0, "<<", 2)) return 1;
  ConPutBuf(ParPtr(1), ParLen(1));
  Ev().ScanPos += 1;
  return 0;
}

// {{>>}{name}}$: one console line into the value, at most its Capacity; the count as result.
int32_t CmdConIn() {
  if (Ev().ParamCount != 2 || !ParIs(0, ">>", 2)) return 1;
  uint32_t count = 0;
  if (uint8_t* r = ValFind(ParPtr(1), ParNameLen(1))) {
    count = ConGetLine(RecData(r), RecCap(r));
    RecSetLen(r, count);
  }
  U32Result(count);
  return 0;
}
