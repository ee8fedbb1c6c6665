// Real numbers to text and back: ".<" reads a text as a double, ".>" writes a double as text.
#include <cstring>

#include "eval/cmdtable.h"
#include "eval/state.h"
#include "eval/store.h"
#include "text/real.h"

// {{.<}{text}}$: the double the text spells.
int32_t CmdRealIn() {
  if (Ev().ParamCount != 2 || !ParIs(0, ".<", 2)) return 1;
  const double x = RealIn(ParPtr(1), ParLen(1));
  uint8_t b[8];
  std::memcpy(b, &x, 8);
  CmdResult(b, 8);
  return 0;
}

// {{.>}{x}}$ with optional {letters}, {a} (fraction digits) and {b} (field width).
int32_t CmdRealOut() {
  const uint32_t pc = Ev().ParamCount;
  if (pc < 2 || pc > 5 || !ParIs(0, ".>", 2)) return 1;
  uint32_t flags = kRealNoPad;
  if (pc >= 3) {
    const uint8_t* p = ParPtr(2);
    for (uint32_t i = 0; i < ParLen(2); ++i) {
      switch (p[i]) {
        case ' ': flags |= kRealBlankGroup; break;
        case '!': flags |= kRealZeros; break;
        case '+': flags |= kRealSign; break;
        case '.': flags |= kRealAuto; break;
        case ';': flags |= kRealGroup; break;
        case '>': flags |= kRealRight; break;
        case 'E': flags |= kRealExp; break;
        default: break;
      }
    }
  }
  if (!(flags & (kRealAuto | kRealExp))) flags |= kRealAuto | kRealExp;
  uint8_t bits[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(bits, ParPtr(1), ParLen(1) < 8 ? ParLen(1) : 8);
  double x;
  std::memcpy(&x, bits, 8);
  const uint32_t a = pc >= 4 ? ParU32(3) : 16;
  const uint32_t b = pc >= 5 ? ParU32(4) : 32;
  // The result is sized from the text itself: fixed forms of large values, many kept zeros and
  // separators outgrow any reserve made from a and b alone.
  const int32_t need = RealOut(x, nullptr, a, b, flags);
  uint8_t* r = SetPosResult(1, 0, nullptr, static_cast<uint32_t>(need));
  RecSetLen(r, static_cast<uint32_t>(RealOut(x, RecData(r), a, b, flags)));
  Ev().ScanPos += 1;
  return 0;
}
