// Value rules of the floating-point operations that the VP's instructions and the evaluator's
// real operators share, so that both give the same bits for the same operands.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

// The low 32 bits of v truncated toward zero. A conversion to a 64-bit integer is only defined
// below 2^63; beyond it every double is a whole number whose low 32 bits fmod keeps exactly, so
// the rule holds for every finite v. Infinities and NaN have no integer part and give 0.
inline uint32_t VpFpuToInt(double v) {
  constexpr double k2to63 = 9223372036854775808.0, k2to32 = 4294967296.0;
  if (std::fabs(v) < k2to63) return static_cast<uint32_t>(static_cast<int64_t>(v));
  if (!std::isfinite(v)) return 0;
  double low = std::fmod(v, k2to32);
  if (low < 0) low += k2to32;
  return static_cast<uint32_t>(low);
}

// The immediate operand of the floating-point rows: the argument byte as a signed number.
inline double VpFpuImm(uint32_t arg) { return static_cast<int8_t>(static_cast<uint8_t>(arg)); }

// Every NaN result is this one quiet NaN. Which operand's payload the processor passes on
// depends on the order the compiler chose for a commutative operation, and one instruction must
// give the same bits whichever way it is dispatched, in the VP as in the evaluator.
inline double VpFpuResult(double v) {
  return v == v ? v : std::numeric_limits<double>::quiet_NaN();
}
