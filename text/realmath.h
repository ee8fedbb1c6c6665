// The mathematics shared by the evaluator's real operators and the VP's floating-point
// instructions: one C library call each, plus the decimal split, remainder and rounding methods.
#pragma once
#include <cstdint>

constexpr double kRealPi = 3.141592653589793;       // bits 0x400921FB54442D18
constexpr double kRealLog10Of2 = 0.3010299956639812; // what the decimal split scales by
constexpr double kRealHalf = 0.5;                    // the rounding constant of method 0

// v = m * 2^e with 0.5 <= |m| < 1; m = e = 0 for 0.
double RealSplit2(double v, int32_t* e);
// v = m * 10^e, m in [1, 10) up to rounding for positive v (negative v gives m in (-100, -1]).
double RealSplit10(double v, int32_t* e);
double RealScale(double v, int32_t n);  // v * 2^n
// Method 0 floor(v + 0.5), 1 ceiling, 2 floor, 3 toward zero; any other method leaves v.
double RealRound(double v, uint32_t method);
double RealParts(double v, double* whole);  // fraction with the sign of v; *whole = truncated v
double RealAbs(double v);
double RealSqrt(double v);
// a - b * trunc(a / b) exactly, sign of a; 0 for b = 0, a for an infinite or NaN b, then 0 for
// a zero, infinite or NaN a.
double RealRem(double a, double b);
double RealPow(double a, double b);
double RealRoot(double a, double b);  // a^(1/b)
double RealLog(double a, double b);   // logarithm of a to base b
double RealExp10(double v);
double RealExpE(double v);
double RealLog10(double v);
double RealLn(double v);
double RealSin(double v);
double RealCos(double v);
double RealTan(double v);
double RealAsin(double v);
double RealAcos(double v);
double RealAtan(double v);
