// The real-number mathematics: thin wrappers over the C library, and the three computations
// that the evaluator and the VP must agree on bit for bit (decimal split, remainder, rounding).
#include "text/realmath.h"

#include <cmath>

double RealSplit2(double v, int32_t* e) {
  int x = 0;
  const double m = std::frexp(v, &x);
  // frexp leaves the exponent unspecified for infinities and NaN; make it 0 so results repeat.
  *e = std::isfinite(v) ? x : 0;
  return m;
}

double RealSplit10(double v, int32_t* e) {
  int32_t e2 = 0;
  const double m2 = RealSplit2(v, &e2);
  if (m2 == 0) {
    *e = 0;
    return 0;
  }
  const double t = e2 * kRealLog10Of2;
  const double i = std::trunc(t);
  // |t| stays below 324, so the 16-bit exponent never wraps.
  int32_t d = static_cast<int16_t>(i);
  double m = std::pow(10.0, t - i) * m2;
  if (m < 1) {
    --d;
    m *= 10;
  }
  *e = d;
  return m;
}

double RealScale(double v, int32_t n) { return std::ldexp(v, n); }

double RealRound(double v, uint32_t method) {
  switch (method) {
    case 0: return std::floor(v + kRealHalf);
    case 1: return std::ceil(v);
    case 2: return std::floor(v);
    case 3: return v < 0 ? std::ceil(v) : std::floor(v);
    default: return v;
  }
}

double RealParts(double v, double* whole) { return std::modf(v, whole); }
double RealAbs(double v) { return std::fabs(v); }
double RealSqrt(double v) { return std::sqrt(v); }

double RealRem(double a, double b) {
  if (b == 0) return 0;
  if (!std::isfinite(b)) return a;
  if (a == 0 || !std::isfinite(a)) return 0;
  // fmod is exact: it uses the true quotient, not the rounded a / b.
  return std::fmod(a, b);
}

double RealPow(double a, double b) { return std::pow(a, b); }
double RealRoot(double a, double b) { return std::pow(a, 1 / b); }
double RealLog(double a, double b) { return std::log(a) / std::log(b); }
double RealExp10(double v) { return std::pow(10.0, v); }
double RealExpE(double v) { return std::exp(v); }
double RealLog10(double v) { return std::log10(v); }
double RealLn(double v) { return std::log(v); }
double RealSin(double v) { return std::sin(v); }
double RealCos(double v) { return std::cos(v); }
double RealTan(double v) { return std::tan(v); }
double RealAsin(double v) { return std::asin(v); }
double RealAcos(double v) { return std::acos(v); }
double RealAtan(double v) { return std::atan(v); }
