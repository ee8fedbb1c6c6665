// VpMnemonics and the assembler's hash lookup, both built at compile time from the operation
// list, and the two conversion loops, which run a line per few nanoseconds.
#include "vp/asm.h"

#include <cstring>

#include "runtime/mem.h"
#include "text/num.h"
#include "vp/ops.h"

namespace {

using Mnemonics = std::array<std::array<uint8_t, 4>, 256>;

struct OpName {
  uint32_t code;
  const char* name;
};

#define VP_NAME_ROW(n, mnemonic, routine, kind) {n, mnemonic},
constexpr OpName kNames[] = {VP_OPERATIONS(VP_NAME_ROW)};
#undef VP_NAME_ROW

// The size of 5 counts the terminating zero; Key and MakeMnemonics read exactly the four bytes
// before it.
#define VP_NAME_CHECK(n, mnemonic, routine, kind) \
  static_assert(sizeof(mnemonic) == 5, "a mnemonic is four bytes: " mnemonic);
VP_OPERATIONS(VP_NAME_CHECK)
#undef VP_NAME_CHECK

constexpr uint32_t Key(const char* s) {
  // The first character lands in the lowest byte, to match the number Ld32 yields for the same
  // four bytes of text.
  return static_cast<uint8_t>(s[0]) | static_cast<uint8_t>(s[1]) << 8 |
         static_cast<uint8_t>(s[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

// A throw reached during constant evaluation stops the build, so a bad operation list cannot
// compile.
constexpr Mnemonics MakeMnemonics() {
  Mnemonics t{};
  for (const OpName& op : kNames) {
    if (op.code > 255 || t[op.code][0] != 0) throw "operation number out of range or repeated";
    for (int i = 0; i < 4; ++i) t[op.code][i] = static_cast<uint8_t>(op.name[i]);
  }
  return t;
}

// Open addressing over 512 slots; a slot holds the key and the operation number + 1 (0: empty).
constexpr uint32_t kSlots = 512;
struct Lookup {
  uint32_t key[kSlots];
  uint16_t code[kSlots];
};

// The shift keeps the top 9 bits of the product, giving 0 to 511; it must change together with
// kSlots.
constexpr uint32_t Slot(uint32_t key) { return (key * 0x9E3779B1u) >> 23; }

// Collisions move on to the next slot, wrapping at the end. Operation numbers are distinct and
// below 256, so at least half the slots stay empty and each probe ends.
constexpr Lookup MakeLookup() {
  Lookup t{};
  for (const OpName& op : kNames) {
    const uint32_t k = Key(op.name);
    if (k == 0) throw "an empty mnemonic";
    uint32_t s = Slot(k);
    while (t.code[s] != 0) {
      if (t.key[s] == k) throw "a mnemonic used twice";
      s = (s + 1) % kSlots;
    }
    t.key[s] = k;
    t.code[s] = static_cast<uint16_t>(op.code + 1);
  }
  return t;
}

constexpr Lookup kLookup = MakeLookup();

// Must probe in the same order as MakeLookup; an empty slot proves the key absent.
inline int32_t Find(uint32_t key) {
  uint32_t s = Slot(key);
  for (;;) {
    const uint32_t c = kLookup.code[s];
    if (c == 0) return -1;
    if (kLookup.key[s] == key) return static_cast<int32_t>(c) - 1;
    s = (s + 1) % kSlots;
  }
}

// The digit routines of the number layer, tabulated once per process.
struct Digits {
  uint8_t value[256];   // NumDigitVal of each byte
  // For byte 3A the digit of 3 sits in the low half, which a little-endian store puts first.
  uint16_t pair[256];   // NumDigit of both nibbles, high one first in memory
};

const Digits& DigitTables() {
  static const Digits d = [] {
    Digits t{};
    for (uint32_t c = 0; c < 256; ++c) {
      t.value[c] = NumDigitVal(static_cast<uint8_t>(c));
      t.pair[c] = static_cast<uint16_t>(NumDigit(c >> 4) | NumDigit(c & 15) << 8);
    }
    return t;
  }();
  return d;
}

uint32_t Result(void* count, int32_t n, uint32_t r) {
  if (count) St32(count, static_cast<uint32_t>(n));
  return r;
}

}  // namespace

constinit const Mnemonics VpMnemonics = MakeMnemonics();

int32_t VpMnemonicFind(const uint8_t* name4) { return Find(Ld32(name4)); }

// Columns 0 to 3 hold the mnemonic and 5 to 6 the argument digits; the other columns are not
// checked.
uint32_t VpAsm(const uint8_t* text, uint8_t* out, uint32_t length, void* count) {
  if (length % 9) return Result(count, -1, 1);
  const Digits& d = DigitTables();
  const uint32_t lines = length / 9;
  for (uint32_t i = 0; i < lines; ++i, text += 9, out += 2) {
    const int32_t code = Find(Ld32(text));
    if (code < 0) return Result(count, static_cast<int32_t>(i + 1), 1);
    const uint8_t arg = static_cast<uint8_t>(d.value[text[5]] << 4 | d.value[text[6]]);
    // Line i is fully read before its word goes to offset 2 * i, never past 9 * i. Converting in
    // place thus leaves unread lines intact, including a failing one, whose name the caller can
    // still show.
    out[0] = static_cast<uint8_t>(code);
    out[1] = arg;
  }
  return Result(count, static_cast<int32_t>(lines), 0);
}

uint32_t VpDis(const uint8_t* code, uint8_t* out, uint32_t length, void* count) {
  if (length & 1) return Result(count, -1, 1);
  const Digits& d = DigitTables();
  const uint32_t words = length / 2;
  for (uint32_t i = 0; i < words; ++i, code += 2, out += 9) {
    const uint32_t name = Ld32(VpMnemonics[code[0]].data());
    St32(out, name);
    if (name == 0) return Result(count, static_cast<int32_t>(i + 1), 1);
    // Packs bytes 4 to 7 of the line into one store: blank, two argument digits, carriage return.
    // The line feed follows as byte 8, giving the 9-byte lines that VpAsm expects.
    const uint32_t tail = 0x20u | static_cast<uint32_t>(d.pair[code[1]]) << 8 | 0x0Du << 24;
    St32(out + 4, tail);
    out[8] = 0x0A;
  }
  return Result(count, static_cast<int32_t>(words), 0);
}
