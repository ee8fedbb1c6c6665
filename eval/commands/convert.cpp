// Conversion and console commands: numbers to text and back, console output and input.
// "#>" is built; the other places in CmdTable decline until they are built.
#include <algorithm>

#include "eval/cmdtable.h"
#include "eval/state.h"
#include "eval/store.h"
#include "text/num.h"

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
  // Room for the longest text the digits can need (32 binary digits, a prefix and a sign), not
  // only the twelve bytes a decimal number needs, so a binary result cannot overrun its record.
  const uint64_t need =
      std::min<uint64_t>(std::max<uint64_t>(std::max<uint64_t>(m, 32) + 3, f), 0xFFFFFFFFu);
  uint8_t* r = SetPosResult(1, 0, nullptr, static_cast<uint32_t>(need));
  uint8_t* out = RecData(r);
  int32_t n;
  if (flags & kNumRight) {
    // The right-aligned writer wants the field's last byte: measure the text first.
    const int32_t natural = NumOut(base, value, 4, out, m, 1, flags & ~kNumRight);
    const uint32_t width = std::max<uint32_t>(natural > 0 ? static_cast<uint32_t>(natural) : 0, f);
    n = NumOut(base, value, 4, out + width - 1, m, f, flags);
  } else {
    n = NumOut(base, value, 4, out, m, f, flags);
  }
  RecSetLen(r, n > 0 ? static_cast<uint32_t>(n) : 0);
  Ev().ScanPos += 1;
  return 0;
}

int32_t CmdNumIn() { return 1; }
int32_t CmdConOut() { return 1; }
int32_t CmdConIn() { return 1; }
