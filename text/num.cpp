// Integer text: digit characters, the digit writers and readers of base 2, 10 and 16, and the
// signed, prefixed, aligned field writer NumOut with its reader NumIn.
#include "text/num.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr uint8_t kDigitChars[] = "0123456789ABCDEF";

bool ValidWidth(uint32_t w) { return w == 1 || w == 2 || w == 4; }

// Width 4 is set apart because shifting a 32-bit one by 32 is undefined. For width 1 the mask is
// FFh, so 1FFh becomes FFh.
uint32_t Reduce(uint32_t v, uint32_t w) { return w == 4 ? v : v & ((1u << (8 * w)) - 1); }

// The significant digits of v (none for 0), most significant first; at most 32.
uint32_t Digits(uint32_t base, uint32_t v, uint8_t* buf) {
  // Sized for the worst case, a 32-bit value in base 2.
  uint8_t rev[32];
  uint32_t n = 0;
  switch (base) {
    case 2:
      for (; v; v >>= 1) rev[n++] = static_cast<uint8_t>('0' + (v & 1));
      break;
    case 16:
      for (; v; v >>= 4) rev[n++] = kDigitChars[v & 15];
      break;
    // Any base other than 2 and 16 is written as decimal, so callers must have settled the base
    // beforehand.
    default:
      for (; v; v /= 10) rev[n++] = static_cast<uint8_t>('0' + v % 10);
      break;
  }
  for (uint32_t i = 0; i < n; ++i) buf[i] = rev[n - 1 - i];
  return n;
}

// Writes the digit run of `total` characters (zeros first, then the significant digits)
// forward from p. Both digit forms reduce to this: they differ only in how many zeros
// they owe and where the run starts.
void PutRun(uint8_t* p, const uint8_t* digits, uint32_t n, uint32_t total) {
  // Needs total >= n, since the unsigned difference would wrap otherwise.
  std::memset(p, '0', total - n);
  std::memcpy(p + (total - n), digits, n);
}

// With kNumRight, out is the run's last character and the run extends to lower addresses: 42 with
// 4 minimum digits starts at out - 3 as 0042. In the left form a zero without minimum digits
// writes nothing and returns 0.
int32_t DigitOut(uint32_t base, uint32_t value, uint32_t width, uint8_t* out, uint32_t minDigits,
                 uint32_t flags) {
  if (!ValidWidth(width) || !out) return -1;
  uint8_t digits[32];
  const uint32_t n = Digits(base, Reduce(value, width), digits);
  uint32_t total = n > minDigits ? n : minDigits;
  if (flags & kNumRight) {
    if (total == 0) total = 1;  // the right-to-left form always writes a digit
    PutRun(out - (total - 1), digits, n, total);
  } else {
    PutRun(out, digits, n, total);
  }
  return static_cast<int32_t>(total);
}

}  // namespace

// The range is not checked; d must be below 16 for a hexadecimal digit.
uint8_t NumDigit(uint32_t d) {
  return static_cast<uint8_t>(d <= 9 ? '0' + d : 'A' + (d - 10));
}

// Masking with 31 makes both letter cases equal: 'a' and 'A' each give 1 + 9 = 10. Characters that
// are not digits also yield some value rather than an error.
uint8_t NumDigitVal(uint8_t c) {
  return static_cast<uint8_t>(c <= '9' ? c - '0' : (c & 31) + 9);
}

// Decimal counts come from the largest values 255, 65535 and 4294967295. NumOutField also relies
// on the 0 result to reject a bad base or width.
uint32_t NumMaxDigits(uint32_t base, uint32_t width) {
  if (!ValidWidth(width)) return 0;
  switch (base) {
    case 2: return 8 * width;
    case 16: return 2 * width;
    case 10: return width == 1 ? 3 : width == 2 ? 5 : 10;
    default: return 0;
  }
}

int32_t NumBinOut(uint32_t value, uint32_t width, uint8_t* out, uint32_t minDigits, uint32_t flags) {
  return DigitOut(2, value, width, out, minDigits, flags);
}

int32_t NumDecOut(uint32_t value, uint32_t width, uint8_t* out, uint32_t minDigits, uint32_t flags) {
  return DigitOut(10, value, width, out, minDigits, flags);
}

int32_t NumHexOut(uint32_t value, uint32_t width, uint8_t* out, uint32_t minDigits, uint32_t flags) {
  return DigitOut(16, value, width, out, minDigits, flags);
}

int32_t NumOutField(uint32_t base, uint32_t value, uint32_t width, uint8_t* field,
                    uint32_t minDigits, uint32_t fieldWidth, uint32_t flags) {
  if (!NumMaxDigits(base, width) || !field) return -1;
  uint8_t sign = 0;
  // The sign is the top bit of the given width, not of the 32-bit value. For FBh in width 1, bit 7
  // is set, the negation is FFFFFF05h and Reduce leaves 5, hence -5. The smallest value works too:
  // 80h gives -128.
  if ((flags & (kNumSigned | kNumSign)) && (value >> (8 * width - 1) & 1)) {
    value = 0u - value;
    sign = '-';
  } else if (flags & kNumSign) {
    // Zero gets a plus as well; kNumSigned alone marks only negative values.
    sign = '+';
  }
  uint8_t digits[32];
  const uint32_t n = Digits(base, Reduce(value, width), digits);
  uint32_t total = n > minDigits ? n : minDigits;
  // Keeps a right-aligned zero from vanishing, as in DigitOut.
  if ((flags & kNumRight) && total == 0) total = 1;
  // Summed in 64 bits so that a huge minDigits cannot wrap and pass for a short text.
  const uint64_t text = (sign ? 1u : 0u) + ((flags & kNumPrefix) ? 2u : 0u) + uint64_t{total};
  uint8_t* p = field;
  // Blanks go before the sign and prefix, zeros after them: -5 with 3 minimum digits in a field of
  // 6 is two blanks and -005.
  if ((flags & kNumRight) && text < fieldWidth) {
    std::memset(p, ' ', fieldWidth - text);
    p += fieldWidth - text;
  }
  if (sign) *p++ = sign;
  if (flags & kNumPrefix) {
    *p++ = '0';
    *p++ = base == 2 ? 'b' : base == 10 ? 'd' : 'x';
  }
  PutRun(p, digits, n, total);
  p += total;
  if (!(flags & kNumRight) && text < fieldWidth) {
    std::memset(p, ' ', fieldWidth - text);
    p += fieldWidth - text;
  }
  // The larger of the text's length and fieldWidth.
  return static_cast<int32_t>(p - field);
}

int32_t NumOut(uint32_t base, uint32_t value, uint32_t width, uint8_t* out, uint32_t minDigits,
               uint32_t field, uint32_t flags) {
  if (!out) return -1;
  // For the right-aligned form `out` is the field's last character; the field starts field - 1
  // places before it (one place after it for a field of width 0).
  uint8_t* start = (flags & kNumRight) ? out + 1 - static_cast<ptrdiff_t>(field) : out;
  return NumOutField(base, value, width, start, minDigits, field, flags);
}

// Every character other than '1' counts as 0, and with more than 32 digits only the last 32
// remain.
uint32_t NumBinIn(const uint8_t* text, uint32_t count) {
  uint32_t v = 0;
  if (!text) return 0;
  for (uint32_t i = 0; i < count; ++i) v = v << 1 | (text[i] == '1' ? 1u : 0u);
  return v;
}

// Works modulo 2^32 without checking characters: a non-digit adds its code minus 48, so "1:" gives
// 10 + 10 = 20.
uint32_t NumDecIn(const uint8_t* text, uint32_t count) {
  uint32_t v = 0;
  if (!text) return 0;
  for (uint32_t i = 0; i < count; ++i) v = v * 10 + static_cast<uint32_t>(int32_t{text[i]} - '0');
  return v;
}

// Of a longer run of hex digits the last eight remain, as earlier ones are shifted out.
uint32_t NumHexIn(const uint8_t* text, uint32_t count) {
  uint32_t v = 0;
  if (!text) return 0;
  for (uint32_t i = 0; i < count; ++i) v = v << 4 | NumDigitVal(text[i]);
  return v;
}

namespace {

// What NumIn reads: the digits after leading blanks, a sign and a base prefix, and their base
// (the prefix's, or the default one).
struct NumText {
  const uint8_t* digits;
  uint32_t count;
  uint32_t base;
  bool negative;
};

NumText Split(const uint8_t* text, uint32_t length, uint32_t base) {
  while (length && *text == ' ') {
    ++text;
    --length;
  }
  NumText t{text, length, base, false};
  if (length && (*text == '+' || *text == '-')) {
    t.negative = *text == '-';
    ++t.digits;
    --t.count;
  }
  if (t.count >= 2 && t.digits[0] == '0') {
    const uint8_t p = t.digits[1];
    const uint32_t b = p == 'b' ? 2 : p == 'd' ? 10 : p == 'h' || p == 'x' ? 16 : 0;
    if (b) {
      t.base = b;
      t.digits += 2;
      t.count -= 2;
    }
  }
  return t;
}

}  // namespace

uint32_t NumIn(const uint8_t* text, uint32_t length, uint32_t base) {
  if (!text) return 0;
  const NumText t = Split(text, length, base);
  uint32_t v = 0;
  switch (t.base) {
    case 2: v = NumBinIn(t.digits, t.count); break;
    case 10: v = NumDecIn(t.digits, t.count); break;
    case 16: v = NumHexIn(t.digits, t.count); break;
    default: return 0;
  }
  return t.negative ? 0u - v : v;
}

// The digit readers' steps without the wrap: the value leaves 0..2^32-1 (a character other
// than a digit may also take it below 0) exactly where the 32-bit reading wraps.
bool NumInFits(const uint8_t* text, uint32_t length, uint32_t base) {
  if (!text) return true;
  const NumText t = Split(text, length, base);
  int64_t v = 0;
  for (uint32_t i = 0; i < t.count; ++i) {
    const uint8_t c = t.digits[i];
    switch (t.base) {
      case 2: v = v << 1 | (c == '1' ? 1 : 0); break;
      case 10: v = v * 10 + (int64_t{c} - '0'); break;
      case 16: v = v << 4 | NumDigitVal(c); break;
      default: return true;
    }
    if (v < 0 || v > int64_t{UINT32_MAX}) return false;
  }
  return true;
}
