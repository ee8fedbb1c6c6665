// Doubles as text in fixed and exponent forms, and the reader of such texts.
#pragma once
#include <cstdint>

// RealOut flags
constexpr uint32_t kRealAuto = 1, kRealExp = 2, kRealSign = 4, kRealZeros = 8, kRealNoPad = 16,
                   kRealRight = 32, kRealGroup = 64, kRealBlankGroup = 128;

extern uint8_t RealPoint;      // decimal-point character, "." at start
extern uint8_t RealSeparator;  // digit-group separator, "," at start

// Fraction digits and field widths beyond these are taken as these, so that every length fits
// the 32-bit signed result; no caller can reserve a text that long in the 4 GiB space anyway.
constexpr uint32_t kRealMaxFraction = 0x7FFFFFFFu - 32;
constexpr uint32_t kRealMaxField = 0x7FFFFFFFu;

// Writes x and returns the number of characters (no terminator). With a null out nothing is
// written and the result is the length the same call would write, so a caller can reserve
// exactly that much first.
int32_t RealOut(double x, uint8_t* out, uint32_t fraction, uint32_t field, uint32_t flags);
// A well-formed number text reads as the nearest double; any other text keeps the lenient
// digit arithmetic (every odd character counts as a digit).
double RealIn(const uint8_t* text, uint32_t length);
// Upper bound of what RealOut can write for these arguments.
uint32_t RealOutBound(uint32_t fraction, uint32_t field);
