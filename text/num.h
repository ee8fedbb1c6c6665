// Integer text in base 2, 10 and 16 with widths of 1, 2 and 4 bytes, and the %-directive
// formatter and scanner used for every message and report.
#pragma once
#include <cstdint>

// NumOut flags
constexpr uint32_t kNumRight = 1, kNumSigned = 2, kNumSign = 4, kNumPrefix = 8;

uint8_t NumDigit(uint32_t d);
uint8_t NumDigitVal(uint8_t c);
uint32_t NumMaxDigits(uint32_t base, uint32_t width);  // 0 for an invalid base or width
int32_t NumBinOut(uint32_t value, uint32_t width, uint8_t* out, uint32_t minDigits, uint32_t flags);
int32_t NumDecOut(uint32_t value, uint32_t width, uint8_t* out, uint32_t minDigits, uint32_t flags);
int32_t NumHexOut(uint32_t value, uint32_t width, uint8_t* out, uint32_t minDigits, uint32_t flags);
int32_t NumOut(uint32_t base, uint32_t value, uint32_t width, uint8_t* out, uint32_t minDigits,
               uint32_t field, uint32_t flags);
// NumOut given the field's first character in both alignments. A text longer than the field is
// written in full from the field's start, in the right-aligned form too: nothing ever lands
// before the field, and the result is the text's length.
int32_t NumOutField(uint32_t base, uint32_t value, uint32_t width, uint8_t* field,
                    uint32_t minDigits, uint32_t fieldWidth, uint32_t flags);
uint32_t NumBinIn(const uint8_t* text, uint32_t count);
uint32_t NumDecIn(const uint8_t* text, uint32_t count);
uint32_t NumHexIn(const uint8_t* text, uint32_t count);
uint32_t NumIn(const uint8_t* text, uint32_t length, uint32_t base);
// False when the digits that NumIn reads (after the sign and the base prefix) make a number
// beyond 32 bits, whose reading has wrapped.
bool NumInFits(const uint8_t* text, uint32_t length, uint32_t base);

// The argument area is a byte block read (or, for StrScan, written) front to back with no gaps;
// text references in it are segmented VP references (paragraph * 16 + offset).
int32_t StrFormat(uint8_t* out, const char* format, const uint8_t* area);
int32_t StrScan(const char* text, const char* format, uint8_t* area);
// What StrFormat can write at most for this format and area, terminator included.
uint64_t StrFormatBound(const char* format, const uint8_t* area);

// Segmented references reach linear addresses up to 0x10FFEF (paragraph FFFFh, offset FFFFh).
constexpr uint32_t kSegReach = 0x10FFF0;
inline uint32_t StrSegLin(uint32_t ref) { return (ref >> 16) * 16 + (ref & 0xFFFF); }
// The normalised reference (offset below 16) of a linear address below kSegReach.
inline uint32_t StrSegRef(uint32_t lin) {
  return lin < 0x100000 ? (lin >> 4) << 16 | (lin & 15) : 0xFFFF0000u | (lin - 0xFFFF0);
}
