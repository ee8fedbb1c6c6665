// Operands and results shared by the integer and floating-point operators: an operand is the
// first bytes of its parameter, a shorter parameter padded with zeros; a result goes to the
// enclosing command.
#pragma once
#include <cstdint>
#include <cstring>

#include "eval/cmdtable.h"
#include "eval/state.h"

inline void OpResult32(uint32_t v) {
  uint8_t b[4];
  St32(b, v);
  CmdResult(b, 4);
}

inline void OpResult64(uint64_t v) {
  uint8_t b[8];
  std::memcpy(b, &v, 8);
  CmdResult(b, 8);
}

inline uint64_t OpParU64(uint32_t i) {
  uint8_t b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(b, ParPtr(i), ParLen(i) < 8 ? ParLen(i) : 8);
  uint64_t v;
  std::memcpy(&v, b, 8);
  return v;
}

inline double OpParF64(uint32_t i) {
  const uint64_t bits = OpParU64(i);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

template <uint32_t N>
bool OpNamed(uint32_t i, const char (&name)[N]) {
  return ParIs(i, name, N - 1);
}
