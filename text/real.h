// Doubles as text in fixed and exponent forms, and the reader of such texts.
#pragma once
#include <cstdint>

// RealOut flags
constexpr uint32_t kRealAuto = 1, kRealExp = 2, kRealSign = 4, kRealZeros = 8, kRealNoPad = 16,
                   kRealRight = 32, kRealGroup = 64, kRealBlankGroup = 128;

extern uint8_t RealPoint;      // decimal-point character, "." at start
extern uint8_t RealSeparator;  // digit-group separator, "," at start

int32_t RealOut(double x, uint8_t* out, uint32_t fraction, uint32_t field, uint32_t flags);
double RealIn(const uint8_t* text, uint32_t length);
// Upper bound of what RealOut can write for these arguments.
uint32_t RealOutBound(uint32_t fraction, uint32_t field);
