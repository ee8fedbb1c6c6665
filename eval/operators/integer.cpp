// Integer operators on 32-bit operands, with the VP's vocabulary; each hands its result to the
// enclosing command. Elements are read and written by VP address in the flat memory.
#include <cstring>

#include "eval/cmdtable.h"
#include "eval/operators/operand.h"
#include "eval/guard.h"
#include "eval/state.h"
#include "runtime/mem.h"
#include "runtime/msg.h"

namespace {

using Op = uint32_t (*)(uint32_t, uint32_t);

// {{a}{op}{b}}$
template <uint32_t N>
int32_t Infix(const char (&name)[N], Op op) {
  if (Ev().ParamCount != 3 || !OpNamed(1, name)) return 1;
  OpResult32(op(ParU32(0), ParU32(2)));
  return 0;
}

// {{op}{a}}$
template <uint32_t N>
int32_t Prefix(const char (&name)[N], uint32_t (*op)(uint32_t)) {
  if (Ev().ParamCount != 2 || !OpNamed(0, name)) return 1;
  OpResult32(op(ParU32(1)));
  return 0;
}

// The division family looks at the divisor before anything else.
template <uint32_t N>
int32_t Divide(const char (&name)[N], const char* zero, Op op) {
  if (Ev().ParamCount != 3 || !OpNamed(1, name)) return 1;
  const uint32_t b = ParU32(2);
  if (b == 0) MsgError(zero, -7);
  OpResult32(op(ParU32(0), b));
  return 0;
}

// The element size from the parameter's first two bytes; 0 for a size that is not one.
uint32_t ElemSize(uint32_t i) {
  const uint32_t n = ParU32(i) & 0xFFFF;
  return n == 1 || n == 2 || n == 4 || n == 8 ? n : 0;
}

// {{*}{p}{i}{n}}$ and {{X*}{p}{i}{n}}$
template <uint32_t N>
int32_t ElemRead(const char (&name)[N], bool sign) {
  if (Ev().ParamCount != 4 || !OpNamed(0, name)) return 1;
  const uint32_t n = ElemSize(3);
  if (!n) return 1;
  const uint32_t a = ParU32(1) + ParU32(2) * n;
  switch (n) {
    case 1: {
      const uint8_t v = VpLd8(a);
      OpResult32(sign ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v))) : v);
      break;
    }
    case 2: {
      const uint16_t v = VpLd16(a);
      OpResult32(sign ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v))) : v);
      break;
    }
    case 4: OpResult32(VpLd32(a)); break;
    default: OpResult64(VpLd64(a)); break;
  }
  return 0;
}

// Signed division truncates toward zero. -2^31 / -1 does not fit: like the VP it wraps to -2^31
// with remainder 0, which keeps a = q * b + r modulo 2^32.
uint32_t DivS(uint32_t a, uint32_t b) {
  if (b == 0xFFFFFFFFu) return 0u - a;
  return static_cast<uint32_t>(static_cast<int32_t>(a) / static_cast<int32_t>(b));
}
uint32_t ModS(uint32_t a, uint32_t b) {
  if (b == 0xFFFFFFFFu) return 0;
  return static_cast<uint32_t>(static_cast<int32_t>(a) % static_cast<int32_t>(b));
}

int32_t S(uint32_t v) { return static_cast<int32_t>(v); }

}  // namespace

int32_t AritElemRead() { return ElemRead("*", false); }
int32_t AritElemReadS() { return ElemRead("X*", true); }

// {{*}{p}{i}{n}{=}{v}}$: the low n bytes of v go to p + i*n; the result is what was stored.
int32_t AritElemWrite() {
  if (Ev().ParamCount != 6 || !OpNamed(0, "*") || !OpNamed(4, "=")) return 1;
  const uint32_t n = ElemSize(3);
  if (!n) return 1;
  const uint32_t a = ParU32(1) + ParU32(2) * n;
  // A write into the evaluator's own record must leave it describing the buffer before the
  // result goes into the store.
  const bool own = a < kEvalStateAddr + sizeof(EvalState) && uint64_t{a} + n > kEvalStateAddr;
  EvTouch(a, n);
  if (n == 8) {
    const uint64_t v = OpParU64(5);
    VpSt64(a, v);
    if (own) EvalStateCheck("AritElemWrite");
    OpResult64(v);
    return 0;
  }
  const uint32_t v = ParU32(5);
  switch (n) {
    case 1: VpSt8(a, static_cast<uint8_t>(v)); break;
    case 2: VpSt16(a, static_cast<uint16_t>(v)); break;
    default: VpSt32(a, v); break;
  }
  if (own) EvalStateCheck("AritElemWrite");
  OpResult32(n == 1 ? v & 0xFF : n == 2 ? v & 0xFFFF : v);
  return 0;
}

int32_t AritNeg() { return Prefix("-", [](uint32_t a) { return 0u - a; }); }
int32_t AritAdd() { return Infix("+", [](uint32_t a, uint32_t b) { return a + b; }); }
int32_t AritSub() { return Infix("-", [](uint32_t a, uint32_t b) { return a - b; }); }
int32_t AritMul() { return Infix("*", [](uint32_t a, uint32_t b) { return a * b; }); }
int32_t AritMulS() { return Infix("X*", [](uint32_t a, uint32_t b) { return a * b; }); }
int32_t AritDiv() {
  return Divide("/", "AritDiv : Divide by zero", [](uint32_t a, uint32_t b) { return a / b; });
}
int32_t AritDivS() { return Divide("X/", "AritDivS : Divide by zero", DivS); }
int32_t AritMod() {
  return Divide("%", "AritMod : Divide by zero", [](uint32_t a, uint32_t b) { return a % b; });
}
int32_t AritModS() { return Divide("X%", "AritModS : Divide by zero", ModS); }
int32_t AritShl() { return Infix("<<", [](uint32_t a, uint32_t b) { return a << (b & 31); }); }
int32_t AritShlS() { return Infix("X<<", [](uint32_t a, uint32_t b) { return a << (b & 31); }); }
int32_t AritShr() { return Infix(">>", [](uint32_t a, uint32_t b) { return a >> (b & 31); }); }
int32_t AritShrS() {
  // Copies of bit 31 come in from the left, done without shifting a negative number.
  return Infix("X>>", [](uint32_t a, uint32_t b) {
    const uint32_t c = b & 31;
    const uint32_t fill = (a >> 31) ? ~(0xFFFFFFFFu >> c) : 0;
    return (a >> c) | fill;
  });
}
int32_t AritNot() { return Prefix("!", [](uint32_t a) { return ~a; }); }
int32_t AritAnd() { return Infix("&", [](uint32_t a, uint32_t b) { return a & b; }); }
int32_t AritOr() { return Infix("|", [](uint32_t a, uint32_t b) { return a | b; }); }
int32_t AritXor() { return Infix("^", [](uint32_t a, uint32_t b) { return a ^ b; }); }
int32_t AritTrue() { return Prefix("?:", [](uint32_t a) { return a != 0 ? 1u : 0u; }); }
int32_t AritZero() { return Prefix("?0", [](uint32_t a) { return a == 0 ? 1u : 0u; }); }
int32_t AritEq() { return Infix("==", [](uint32_t a, uint32_t b) { return a == b ? 1u : 0u; }); }
int32_t AritNe() { return Infix("!=", [](uint32_t a, uint32_t b) { return a != b ? 1u : 0u; }); }
int32_t AritGt() { return Infix(">", [](uint32_t a, uint32_t b) { return a > b ? 1u : 0u; }); }
int32_t AritGtS() {
  return Infix("X>", [](uint32_t a, uint32_t b) { return S(a) > S(b) ? 1u : 0u; });
}
int32_t AritGe() { return Infix(">=", [](uint32_t a, uint32_t b) { return a >= b ? 1u : 0u; }); }
int32_t AritGeS() {
  return Infix("X>=", [](uint32_t a, uint32_t b) { return S(a) >= S(b) ? 1u : 0u; });
}
int32_t AritLt() { return Infix("<", [](uint32_t a, uint32_t b) { return a < b ? 1u : 0u; }); }
int32_t AritLtS() {
  return Infix("X<", [](uint32_t a, uint32_t b) { return S(a) < S(b) ? 1u : 0u; });
}
int32_t AritLe() { return Infix("<=", [](uint32_t a, uint32_t b) { return a <= b ? 1u : 0u; }); }
int32_t AritLeS() {
  return Infix("X<=", [](uint32_t a, uint32_t b) { return S(a) <= S(b) ? 1u : 0u; });
}
