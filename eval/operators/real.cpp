// Floating-point operators and functions on IEEE doubles, with the VP's vocabulary and its value
// rules (text/realmath.h, vp/fpu.h); each hands its result to the enclosing command.
#include <cstring>

#include "eval/cmdtable.h"
#include "eval/operators/operand.h"
#include "eval/state.h"
#include "runtime/mem.h"
#include "runtime/msg.h"
#include "text/realmath.h"
#include "vp/fpu.h"

namespace {

using Unary = double (*)(double);
using Binary = double (*)(double, double);
using Test = bool (*)(double);
using Compare = bool (*)(double, double);

// A double result passes through VpFpuResult before its 8 bytes go out, so the handlers can hand
// over the plain host value.
void ResultF(double v) {
  uint8_t b[8];
  const double c = VpFpuResult(v);
  std::memcpy(b, &c, 8);
  CmdResult(b, 8);
}

// {{op}{a}}$
template <uint32_t N>
bool IsPrefix(const char (&name)[N]) {
  // The count separates operators that share a name: {.-}{a} is negation here, {a}{.-}{b} is
  // subtraction in IsInfix. It is tested first, so OpNamed is not asked about a parameter the
  // command lacks.
  return Ev().ParamCount == 2 && OpNamed(0, name);
}
// {{a}{op}{b}}$
template <uint32_t N>
bool IsInfix(const char (&name)[N]) {
  return Ev().ParamCount == 3 && OpNamed(1, name);
}
// {{op}{a}{x}}$
template <uint32_t N>
bool IsFunction(const char (&name)[N]) {
  return Ev().ParamCount == 3 && OpNamed(0, name);
}

template <uint32_t N>
int32_t Prefix(const char (&name)[N], Unary op) {
  // A return of 1 means the command has another shape or name; nothing has been written by then.
  if (!IsPrefix(name)) return 1;
  ResultF(op(OpParF64(1)));
  return 0;
}

template <uint32_t N>
int32_t Infix(const char (&name)[N], Binary op) {
  if (!IsInfix(name)) return 1;
  ResultF(op(OpParF64(0), OpParF64(2)));
  return 0;
}

template <uint32_t N>
int32_t PrefixTest(const char (&name)[N], Test op) {
  if (!IsPrefix(name)) return 1;
  // A truth value leaves as a 4-byte integer 1 or 0, not as a double, so the integer operators can
  // take it directly.
  OpResult32(op(OpParF64(1)) ? 1 : 0);
  return 0;
}

template <uint32_t N>
int32_t InfixCompare(const char (&name)[N], Compare op) {
  if (!IsInfix(name)) return 1;
  OpResult32(op(OpParF64(0), OpParF64(2)) ? 1 : 0);
  return 0;
}

// The comparison with 0.0 takes -0.0 as a zero divisor too.
template <uint32_t N>
int32_t Divide(const char (&name)[N], const char* zero, Binary op) {
  if (!IsInfix(name)) return 1;
  const double b = OpParF64(2);
  // An empty or short divisor is padded with zero bytes, so an empty one reads as 0.0 and ends
  // here. A NaN is not equal to 0.0 and goes on to op.
  if (b == 0.0) MsgError(zero, -7);
  ResultF(op(OpParF64(0), b));
  return 0;
}

// The exponent goes to memory rather than with the result: the 4 bytes at p cleared, then the
// exponent as a signed 16-bit number in the first two.
template <uint32_t N>
int32_t Split(const char (&name)[N], double (*split)(double, int32_t*)) {
  if (!IsFunction(name)) return 1;
  int32_t e = 0;
  const double m = split(OpParF64(1), &e);
  // The mantissa is already in a local, so a p that overlaps the operand cannot change the result.
  // An exponent of -3 is stored as 0xFFFD with the upper two bytes zero: read as 4 bytes it is
  // 65533, and {X*} with size 2 gives -3.
  const uint32_t p = ParU32(2);
  EvTouch(p, 4);
  VpSt32(p, 0);
  VpSt16(p, static_cast<uint16_t>(e));
  ResultF(m);
  return 0;
}

}  // namespace

int32_t FpuNeg() { return Prefix(".-", [](double a) { return -a; }); }
int32_t FpuAdd() { return Infix(".+", [](double a, double b) { return a + b; }); }
int32_t FpuSub() { return Infix(".-", [](double a, double b) { return a - b; }); }
int32_t FpuMul() { return Infix(".*", [](double a, double b) { return a * b; }); }
int32_t FpuDiv() {
  return Divide("./", "FpuDiv : Divide by zero", [](double a, double b) { return a / b; });
}
int32_t FpuMod() { return Divide(".%", "FpuMod : Divide by zero", RealRem); }
// A NaN counts as true, since it differs from 0; -0.0 counts as zero in both tests.
int32_t FpuTrue() { return PrefixTest(".?:", [](double a) { return a != 0; }); }
int32_t FpuZero() { return PrefixTest(".?0", [](double a) { return a == 0; }); }
// With a NaN operand .!= gives 1 and the other five give 0, so .< is not the opposite of .>=.
int32_t FpuEq() { return InfixCompare(".==", [](double a, double b) { return a == b; }); }
int32_t FpuNe() { return InfixCompare(".!=", [](double a, double b) { return a != b; }); }
int32_t FpuGt() { return InfixCompare(".>", [](double a, double b) { return a > b; }); }
int32_t FpuGe() { return InfixCompare(".>=", [](double a, double b) { return a >= b; }); }
int32_t FpuLt() { return InfixCompare(".<", [](double a, double b) { return a < b; }); }
int32_t FpuLe() { return InfixCompare(".<=", [](double a, double b) { return a <= b; }); }

int32_t FpuFromU() {
  if (!IsPrefix("#>.")) return 1;
  // The operand is unsigned: 0xFFFFFFFF becomes 4294967295.0. A double holds every 32-bit integer
  // exactly.
  ResultF(static_cast<double>(ParU32(1)));
  return 0;
}

int32_t FpuFromS() {
  if (!IsPrefix("X>.")) return 1;
  // The cast to int32_t must come before the one to double: 0xFFFFFFFF then becomes -1.0.
  ResultF(static_cast<double>(static_cast<int32_t>(ParU32(1))));
  return 0;
}

int32_t FpuToInt() {
  if (!IsPrefix(".>X")) return 1;
  // VpFpuToInt decides about fractions and values out of range; a plain C++ cast is undefined for
  // the latter.
  OpResult32(VpFpuToInt(OpParF64(1)));
  return 0;
}

int32_t FpuExtr2() { return Split(".Extr2", RealSplit2); }
int32_t FpuExtr10() { return Split(".Extr10", RealSplit10); }

// {{.Scale}{a}{n}}$: n is the parameter's first two bytes as a signed number.
int32_t FpuScale() {
  if (!IsFunction(".Scale")) return 1;
  // Only the low 16 bits count, so 0xFFFD is -3 and an exponent stored by Split can be passed back
  // as it stands.
  const int32_t n = static_cast<int16_t>(ParU32(2) & 0xFFFF);
  ResultF(RealScale(OpParF64(1), n));
  return 0;
}

// {{.Round}{a}{k}}$: k is the parameter's first byte.
int32_t FpuRound() {
  if (!IsFunction(".Round")) return 1;
  // The mask keeps k within 0 to 255: 256 becomes 0 and -1 becomes 255.
  ResultF(RealRound(OpParF64(1), ParU32(2) & 0xFF));
  return 0;
}

// {{.Part}{a}}$ or {{.Part}{a}{p}}$: the integer part as a double; the fraction goes to p.
int32_t FpuPart() {
  const uint32_t pc = Ev().ParamCount;
  if ((pc != 2 && pc != 3) || !OpNamed(0, ".Part")) return 1;
  double whole = 0;
  const double fraction = RealParts(OpParF64(1), &whole);
  // Both parts are in locals before the store, so p may point at the operand's own bytes. Without
  // p the fraction is dropped.
  if (pc == 3) {
    uint64_t bits;
    std::memcpy(&bits, &fraction, 8);
    EvTouch(ParU32(2), 8);
    VpSt64(ParU32(2), bits);
  }
  ResultF(whole);
  return 0;
}

int32_t FpuAbs() { return Prefix(".Abs", RealAbs); }
int32_t FpuSqrt() { return Prefix(".Sqrt", RealSqrt); }
// These three stand between their operands, as in {a}{.Exp}{b}, with the left one as the first
// argument; .Exp10 and .ExpE stand in front of a single operand.
int32_t FpuExp() { return Infix(".Exp", RealPow); }
int32_t FpuNrt() { return Infix(".Nrt", RealRoot); }
int32_t FpuLog() { return Infix(".Log", RealLog); }
int32_t FpuExp10() { return Prefix(".Exp10", RealExp10); }
int32_t FpuExpE() { return Prefix(".ExpE", RealExpE); }
int32_t FpuLg() { return Prefix(".Lg", RealLog10); }
int32_t FpuLn() { return Prefix(".Ln", RealLn); }
int32_t FpuSin() { return Prefix(".Sin", RealSin); }
int32_t FpuCos() { return Prefix(".Cos", RealCos); }
int32_t FpuTan() { return Prefix(".Tan", RealTan); }
int32_t FpuASin() { return Prefix(".ASin", RealAsin); }
int32_t FpuACos() { return Prefix(".ACos", RealAcos); }
int32_t FpuATan() { return Prefix(".ATan", RealAtan); }

int32_t FpuPi() {
  if (Ev().ParamCount != 1 || !OpNamed(0, ".Pi")) return 1;
  ResultF(kRealPi);
  return 0;
}
