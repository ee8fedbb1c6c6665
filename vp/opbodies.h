// The routines behind the operation list, written once against a host copy of the hot registers
// so that the threaded run loop inlines them and VpOpTable wraps them around the block in memory.
#pragma once
#include <cstdint>
#include <cstring>

#include "runtime/mem.h"
#include "text/realmath.h"
#include "vp/fpu.h"
#include "vp/sys/systable.h"
#include "vp/vp.h"

#define VP_INLINE inline __attribute__((always_inline))

// IP, SP, Clk, the 4 bytes at SP and the pending outcome, as the run loop keeps them.
// Everything else stays in the block in VP memory, which is also where these go back to
// whenever something outside the loop may look (VpRegsSave).
//
// tos is a copy of the 4 bytes at SP that saves the reload of the top item; memory is always
// written as well (VpSetTop), so that VP memory stays exactly what the instructions made it,
// popped items included. Whatever changes those 4 bytes or SP other than by a push or a pop
// reads tos in again (VpTopIn).
//
// Loads and stores ("#@", "X@", "=") that reach the block's IP, SP or Clk see and change the
// live registers. Only a stack or an instruction fetch placed on the block itself (a program
// that has run its stack down through the fixed records, or jumped into them) does not: such
// pushes land in memory and the registers overwrite them when they are written back.
struct VpRegs {
  uint8_t* m;  // VpMem, held locally so that stores through it cannot make it reload
  // 32-bit values held zero-extended, so that m + ip and m + sp are single address modes;
  // every assignment goes through a uint32_t, which keeps the wrap at 2^32 exact.
  uint64_t ip, sp;
  uint32_t tos;
  uint32_t clk;
  uint32_t pk, pa, pb;  // PendingFlags
  uint32_t xw;          // the word that backslash 02 took off the stack
};

// What an operation routine tells its dispatcher.
constexpr uint32_t kGo = 0, kStop = 1, kExec = 2;

constexpr uint32_t kRegsAt = kVpStateAddr;
constexpr uint32_t kAtFL = kRegsAt + 4 * kVpFL, kAtIP = kRegsAt + 4 * kVpIP;
constexpr uint32_t kAtSP = kRegsAt + 4 * kVpSP, kAtClk = kRegsAt + 4 * kVpClk;

VP_INLINE uint32_t VpL8(const VpRegs& r, uint64_t a) { return r.m[a]; }
VP_INLINE uint32_t VpL16(const VpRegs& r, uint64_t a) {
  uint16_t v;
  std::memcpy(&v, r.m + a, 2);
  return v;
}
VP_INLINE uint32_t VpL32(const VpRegs& r, uint64_t a) {
  uint32_t v;
  std::memcpy(&v, r.m + a, 4);
  return v;
}
VP_INLINE uint64_t VpL64(const VpRegs& r, uint64_t a) {
  uint64_t v;
  std::memcpy(&v, r.m + a, 8);
  return v;
}
VP_INLINE void VpS8(VpRegs& r, uint64_t a, uint32_t v) { r.m[a] = static_cast<uint8_t>(v); }
VP_INLINE void VpS16(VpRegs& r, uint64_t a, uint32_t v) {
  const uint16_t x = static_cast<uint16_t>(v);
  std::memcpy(r.m + a, &x, 2);
}
VP_INLINE void VpS32(VpRegs& r, uint64_t a, uint32_t v) { std::memcpy(r.m + a, &v, 4); }
VP_INLINE void VpS64(VpRegs& r, uint64_t a, uint64_t v) { std::memcpy(r.m + a, &v, 8); }

VP_INLINE uint64_t VpW(uint64_t v) { return static_cast<uint32_t>(v); }  // wrap to 32 bits

VP_INLINE void VpTopIn(VpRegs& r) { r.tos = VpL32(r, r.sp); }
VP_INLINE void VpSetTop(VpRegs& r, uint32_t v) {
  r.tos = v;
  VpS32(r, r.sp, v);
}

VP_INLINE void VpRegsLoad(VpRegs& r) {
  r.m = VpMem;
  r.ip = VpL32(r, kAtIP);
  r.sp = VpL32(r, kAtSP);
  r.clk = VpL32(r, kAtClk);
  r.pk = PendingFlags.kind;
  r.pa = PendingFlags.a;
  r.pb = PendingFlags.b;
  VpTopIn(r);
}
// IP, SP (as given) and Clk into the block, for an access that may look at them there.
VP_INLINE void VpRegsWriteBack(VpRegs& r, uint64_t sp) {
  VpS32(r, kAtIP, static_cast<uint32_t>(r.ip));
  VpS32(r, kAtSP, static_cast<uint32_t>(sp));
  VpS32(r, kAtClk, r.clk);
}
VP_INLINE void VpRegsReadBack(VpRegs& r) {
  r.ip = VpL32(r, kAtIP);
  r.sp = VpL32(r, kAtSP);
  r.clk = VpL32(r, kAtClk);
}
VP_INLINE void VpRegsSave(VpRegs& r) {
  VpRegsWriteBack(r, r.sp);
  PendingFlags = VpOutcome{r.pk, r.pa, r.pb};
}

// An access of n bytes at p that touches the cached fields (IP, SP, Clk: bytes 4 to 23 of the
// block) must see, or change, the live registers.
VP_INLINE bool VpHitsRegs(uint32_t p, uint32_t n) {
  return p - (kAtIP + 1 - n) < (kAtClk + 4 - kAtIP) + n - 1;
}

VP_INLINE uint32_t VpFL(const VpRegs& r) { return VpL32(r, kAtFL); }
VP_INLINE void VpSetFL(VpRegs& r, uint32_t v) { VpS32(r, kAtFL, v); }

VP_INLINE void VpRec(VpRegs& r, uint32_t kind, uint32_t a, uint32_t b) {
  r.pk = kind;
  r.pa = a;
  r.pb = b;
}

VP_INLINE void VpNext(VpRegs& r) { r.ip = VpW(r.ip + 2); }
VP_INLINE void VpPush4(VpRegs& r, uint32_t v) {
  r.sp = VpW(r.sp - 4);
  VpSetTop(r, v);
}
VP_INLINE uint32_t VpPop4(VpRegs& r) {
  const uint32_t v = r.tos;
  r.sp = VpW(r.sp + 4);
  VpTopIn(r);
  return v;
}
// The item below the top (the one a pop would bring up), without popping.
VP_INLINE uint32_t VpSecond(const VpRegs& r) { return VpL32(r, VpW(r.sp + 4)); }

// ---- control, system call, registers

VP_INLINE uint32_t VpOpInvalid(VpRegs&, uint32_t) { return kStop; }

VP_INLINE uint32_t VpOpEnd(VpRegs& r, uint32_t arg) {
  switch (arg) {
    case 0:
      VpSetFL(r, VpFL(r) | FlEnded);
      return kStop;
    case 1:
      VpNext(r);
      return kGo;
    case 2:
      r.xw = VpPop4(r);
      return kExec;
    default:
      return kStop;
  }
}

// The program's own stores since the last call are unknown to the evaluator's indexes, and so
// are the ones it makes after this call returns.
VP_INLINE uint32_t VpOpSys(VpRegs& r, uint32_t arg) {
  VpRegsSave(r);
  MemTouch();
  VpSysTable[arg]();
  MemTouch();
  VpRegsLoad(r);
  return kGo;
}

VP_INLINE void VpSyncIn(VpRegs& r) {
  if (r.pk == kOutNone) return;
  VpSetFL(r, (VpFL(r) & ~kFlCond) | VpOutcomeBits(VpOutcome{r.pk, r.pa, r.pb}));
  r.pk = kOutNone;
}

// SP and IP first: they are what loops and address arithmetic ask for, and compares keep the
// other registers from costing them an extra indirect jump.
VP_INLINE uint32_t VpOpRegGet(VpRegs& r, uint32_t arg) {
  const uint32_t no = arg & 7;
  uint32_t v;
  if (no == kVpSP) {
    v = static_cast<uint32_t>(r.sp - 4);
  } else if (no == kVpIP) {
    v = static_cast<uint32_t>(r.ip);
  } else if (no == kVpClk) {
    v = r.clk;
  } else {
    if (no == kVpFL) VpSyncIn(r);
    v = VpL32(r, kRegsAt + 4 * no);
  }
  VpPush4(r, v);
  VpNext(r);
  return kGo;
}

VP_INLINE uint32_t VpOpRegSet(VpRegs& r, uint32_t arg) {
  const uint32_t no = arg & 7;
  const uint32_t v = VpPop4(r);
  if (no == kVpSP) {
    r.sp = VpW(uint64_t{v} + 4);
    VpTopIn(r);
  } else if (no == kVpIP) {
    r.ip = v;
  } else if (no == kVpClk) {
    r.clk = v;
  } else {
    if (no == kVpFL) r.pk = kOutNone;
    VpS32(r, kRegsAt + 4 * no, v);
  }
  VpNext(r);
  return kGo;
}

// ---- constants

VP_INLINE uint32_t VpOpPush4(VpRegs& r, uint32_t arg) {
  VpPush4(r, arg);
  VpNext(r);
  return kGo;
}

VP_INLINE uint32_t VpOpAppend4(VpRegs& r, uint32_t arg) {
  VpSetTop(r, r.tos << 8 | arg);
  VpNext(r);
  return kGo;
}

// 8-byte items: the low half is at SP (and in tos), the high half at SP + 4.
VP_INLINE uint32_t VpOpPush8(VpRegs& r, uint32_t arg) {
  r.sp = VpW(r.sp - 8);
  VpS32(r, VpW(r.sp + 4), 0);
  VpSetTop(r, arg);
  VpNext(r);
  return kGo;
}

VP_INLINE uint32_t VpOpAppend8(VpRegs& r, uint32_t arg) {
  const uint64_t at = VpW(r.sp + 4);
  const uint64_t v = (uint64_t{VpL32(r, at)} << 32 | r.tos) << 8 | arg;
  VpS32(r, at, static_cast<uint32_t>(v >> 32));
  VpSetTop(r, static_cast<uint32_t>(v));
  VpNext(r);
  return kGo;
}

// ---- memory

// Sizes are tested one by one, 4 first, so that each size gets its own constant range test
// for the register block.
template <uint32_t kN, bool kSigned>
VP_INLINE void VpLoadN(VpRegs& r) {
  const uint32_t p = r.tos;
  if (__builtin_expect(VpHitsRegs(p, kN), 0)) VpRegsWriteBack(r, VpW(r.sp + 4));
  uint32_t v;
  if constexpr (kN == 1) {
    v = VpL8(r, p);
    if (kSigned) v = static_cast<uint32_t>(static_cast<int8_t>(v));
  } else if constexpr (kN == 2) {
    v = VpL16(r, p);
    if (kSigned) v = static_cast<uint32_t>(static_cast<int16_t>(v));
  } else if constexpr (kN == 4) {
    v = VpL32(r, p);
  } else {
    const uint64_t x = VpL64(r, p);
    VpS32(r, r.sp, static_cast<uint32_t>(x >> 32));
    r.sp = VpW(r.sp - 4);
    v = static_cast<uint32_t>(x);
  }
  VpSetTop(r, v);
  VpNext(r);
}

template <bool kSigned>
VP_INLINE uint32_t VpLoadOp(VpRegs& r, uint32_t n) {
  if (n == 4) VpLoadN<4, kSigned>(r);
  else if (n == 1) VpLoadN<1, kSigned>(r);
  else if (n == 2) VpLoadN<2, kSigned>(r);
  else if (n == 8) VpLoadN<8, kSigned>(r);
  else return kStop;
  return kGo;
}
VP_INLINE uint32_t VpOpLoad(VpRegs& r, uint32_t arg) { return VpLoadOp<false>(r, arg); }
VP_INLINE uint32_t VpOpLoadS(VpRegs& r, uint32_t arg) { return VpLoadOp<true>(r, arg); }

template <uint32_t kN>
VP_INLINE void VpStoreN(VpRegs& r) {
  constexpr uint32_t kItem = kN == 8 ? 8 : 4;
  const uint64_t v = kN == 8 ? (uint64_t{VpSecond(r)} << 32 | r.tos) : r.tos;
  const uint32_t p = VpL32(r, VpW(r.sp + kItem));
  r.sp = VpW(r.sp + kItem + 4);
  const bool hit = VpHitsRegs(p, kN);
  if (__builtin_expect(hit, 0)) VpRegsWriteBack(r, r.sp);
  if constexpr (kN == 1) VpS8(r, p, static_cast<uint32_t>(v));
  else if constexpr (kN == 2) VpS16(r, p, static_cast<uint32_t>(v));
  else if constexpr (kN == 4) VpS32(r, p, static_cast<uint32_t>(v));
  else VpS64(r, p, v);
  if (__builtin_expect(hit, 0)) VpRegsReadBack(r);
  VpTopIn(r);
  VpNext(r);
}

VP_INLINE uint32_t VpOpStore(VpRegs& r, uint32_t n) {
  if (n == 4) VpStoreN<4>(r);
  else if (n == 1) VpStoreN<1>(r);
  else if (n == 2) VpStoreN<2>(r);
  else if (n == 8) VpStoreN<8>(r);
  else return kStop;
  return kGo;
}

VP_INLINE uint32_t VpOpSwap(VpRegs& r, uint32_t arg) {
  if (arg == 4) {
    const uint64_t at = VpW(r.sp + 4);
    const uint32_t b = VpL32(r, at);
    VpS32(r, at, r.tos);
    VpSetTop(r, b);
  } else if (arg == 8) {
    const uint64_t at = VpW(r.sp + 8);
    const uint64_t a = VpL64(r, r.sp), b = VpL64(r, at);
    VpS64(r, r.sp, b);
    VpS64(r, at, a);
    VpTopIn(r);
  } else {
    return kStop;
  }
  VpNext(r);
  return kGo;
}

VP_INLINE uint32_t VpOpJump(VpRegs& r, uint32_t arg) {
  if (arg != 0) return kStop;
  const uint32_t t = r.tos, c = VpSecond(r);
  r.sp = VpW(r.sp + 8);
  VpTopIn(r);
  // A branch, not a select: the next fetch must not wait for the condition, which programs
  // usually compute just before, while the direction is easy to predict.
  if (__builtin_expect(c != 0, 1)) {
    r.ip = t;
    __asm__ volatile("");
  } else {
    VpNext(r);
  }
  return kGo;
}

// ---- integer arithmetic and logic

// The unary routines replace the top item; the binary ones take b from a non-zero argument or
// off the stack and replace a, the new top, with the result.
#define VP_UNARY(name, expr, rec)                          \
  VP_INLINE uint32_t VpOp##name(VpRegs& r, uint32_t) {     \
    const uint32_t a = r.tos;                              \
    const uint32_t res = (expr);                           \
    VpSetTop(r, res);                                      \
    rec;                                                   \
    VpNext(r);                                             \
    return kGo;                                            \
  }

#define VP_BINARY(name, expr, rec)                         \
  VP_INLINE uint32_t VpOp##name(VpRegs& r, uint32_t arg) { \
    uint32_t b = arg;                                      \
    if (__builtin_expect(!arg, 0)) b = VpPop4(r);          \
    const uint32_t a = r.tos;                              \
    const uint32_t res = (expr);                           \
    VpSetTop(r, res);                                      \
    rec;                                                   \
    VpNext(r);                                             \
    return kGo;                                            \
  }

// Division leaves the stack untouched when the divisor is 0, so b is looked at before it is
// popped.
#define VP_DIVIDE(name, expr)                              \
  VP_INLINE uint32_t VpOp##name(VpRegs& r, uint32_t arg) { \
    const uint32_t b = arg ? arg : r.tos;                  \
    if (b == 0) return kStop;                              \
    if (!arg) VpPop4(r);                                   \
    const uint32_t a = r.tos;                              \
    const uint32_t res = (expr);                           \
    VpSetTop(r, res);                                      \
    VpRec(r, kOutLogic, res, 0);                           \
    VpNext(r);                                             \
    return kGo;                                            \
  }

// The quotient of -2^31 by -1 does not fit; it wraps to -2^31 with remainder 0, which keeps
// a = q * b + r modulo 2^32.
VP_INLINE uint32_t VpDivS(uint32_t a, uint32_t b) {
  if (b == 0xFFFFFFFFu) return 0u - a;
  return static_cast<uint32_t>(static_cast<int32_t>(a) / static_cast<int32_t>(b));
}
VP_INLINE uint32_t VpModS(uint32_t a, uint32_t b) {
  if (b == 0xFFFFFFFFu) return 0;
  return static_cast<uint32_t>(static_cast<int32_t>(a) % static_cast<int32_t>(b));
}

// A shift by 0 records a plain outcome; the others keep the count for C and O.
#define VP_SHIFT(name, expr, kind)                          \
  VP_BINARY(name, (expr), {                                 \
    const uint32_t c = b & 31;                              \
    if (c) VpRec(r, (kind), a, c);                          \
    else VpRec(r, kOutLogic, res, 0);                       \
  })

VP_UNARY(Neg, VpNeg8(a), VpRec(r, kOutNeg, a, 0))
VP_BINARY(Add, a + b, VpRec(r, kOutAdd, a, b))
VP_BINARY(Sub, a - b, VpRec(r, kOutSub, a, b))
VP_BINARY(Mul, a * b, VpRec(r, kOutMul, a, b))
VP_DIVIDE(Div, a / b)
VP_DIVIDE(DivS, VpDivS(a, b))
VP_DIVIDE(Mod, a % b)
VP_DIVIDE(ModS, VpModS(a, b))
VP_SHIFT(Shl, a << (b & 31), kOutShl)
VP_SHIFT(Shr, a >> (b & 31), kOutShr)
VP_SHIFT(Sar, VpSar(a, b & 31), kOutSar)
VP_UNARY(Not, ~a, VpRec(r, kOutLogic, res, 0))
VP_BINARY(And, a & b, VpRec(r, kOutLogic, res, 0))
VP_BINARY(Or, a | b, VpRec(r, kOutLogic, res, 0))
VP_BINARY(Xor, a ^ b, VpRec(r, kOutLogic, res, 0))

// ---- truth values and comparisons (no outcome recorded)

#define VP_NOREC (void)0
VP_UNARY(IsTrue, a != 0, VP_NOREC)
VP_UNARY(IsZero, a == 0, VP_NOREC)
VP_BINARY(Eq, a == b, VP_NOREC)
VP_BINARY(Ne, a != b, VP_NOREC)
VP_BINARY(Gt, a > b, VP_NOREC)
VP_BINARY(GtS, static_cast<int32_t>(a) > static_cast<int32_t>(b), VP_NOREC)
VP_BINARY(Ge, a >= b, VP_NOREC)
VP_BINARY(GeS, static_cast<int32_t>(a) >= static_cast<int32_t>(b), VP_NOREC)
VP_BINARY(Lt, a < b, VP_NOREC)
VP_BINARY(LtS, static_cast<int32_t>(a) < static_cast<int32_t>(b), VP_NOREC)
VP_BINARY(Le, a <= b, VP_NOREC)
VP_BINARY(LeS, static_cast<int32_t>(a) <= static_cast<int32_t>(b), VP_NOREC)

#undef VP_UNARY
#undef VP_BINARY
#undef VP_DIVIDE
#undef VP_SHIFT
#undef VP_NOREC

// ---- floating point
//
// Doubles are 8-byte items, low half at SP (and in tos), high half at the wrapped SP + 4. None of
// these operations records an outcome or stops: IEEE results stand for every fault, with one
// NaN for all (vp/fpu.h).

// Whole 8-byte accesses where the item does not wrap, so that a result stored here is forwarded
// to the next load of it (a load of 8 bytes cannot take its data from two 4-byte stores).
VP_INLINE bool VpWraps8(const VpRegs& r) { return __builtin_expect(r.sp > 0xFFFFFFF8u, 0); }
VP_INLINE double VpTopF(const VpRegs& r) {
  const uint64_t bits = VpWraps8(r) ? uint64_t{VpSecond(r)} << 32 | r.tos : VpL64(r, r.sp);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}
VP_INLINE void VpSetTopF(VpRegs& r, double v) {
  uint64_t bits;
  const double c = VpFpuResult(v);
  std::memcpy(&bits, &c, 8);
  if (VpWraps8(r)) {
    VpS32(r, VpW(r.sp + 4), static_cast<uint32_t>(bits >> 32));
    VpSetTop(r, static_cast<uint32_t>(bits));
  } else {
    VpS64(r, r.sp, bits);
    r.tos = static_cast<uint32_t>(bits);
  }
}
VP_INLINE double VpPopF(VpRegs& r) {
  const double v = VpTopF(r);
  r.sp = VpW(r.sp + 8);
  VpTopIn(r);
  return v;
}
VP_INLINE void VpPushF(VpRegs& r, double v) {
  r.sp = VpW(r.sp - 8);
  VpSetTopF(r, v);
}
// The operand of an imm row: the argument as a signed byte when it is not 0, else popped.
VP_INLINE double VpArgF(VpRegs& r, uint32_t arg) {
  if (__builtin_expect(arg != 0, 0)) return VpFpuImm(arg);
  return VpPopF(r);
}

// v -> double; b, a -> double; b, a -> truth value; v -> truth value.
#define VP_FUNARY(name, expr)                              \
  VP_INLINE uint32_t VpOp##name(VpRegs& r, uint32_t arg) { \
    const double v = VpArgF(r, arg);                       \
    VpPushF(r, (expr));                                    \
    VpNext(r);                                             \
    return kGo;                                            \
  }
#define VP_FBINARY(name, expr)                             \
  VP_INLINE uint32_t VpOp##name(VpRegs& r, uint32_t arg) { \
    const double b = VpArgF(r, arg);                       \
    const double a = VpTopF(r);                            \
    VpSetTopF(r, (expr));                                  \
    VpNext(r);                                             \
    return kGo;                                            \
  }
#define VP_FCOMPARE(name, expr)                            \
  VP_INLINE uint32_t VpOp##name(VpRegs& r, uint32_t arg) { \
    const double b = VpArgF(r, arg);                       \
    const double a = VpPopF(r);                            \
    VpPush4(r, (expr) ? 1u : 0u);                          \
    VpNext(r);                                             \
    return kGo;                                            \
  }
#define VP_FTEST(name, expr)                               \
  VP_INLINE uint32_t VpOp##name(VpRegs& r, uint32_t arg) { \
    const double v = VpArgF(r, arg);                       \
    VpPush4(r, (expr) ? 1u : 0u);                          \
    VpNext(r);                                             \
    return kGo;                                            \
  }

VP_FUNARY(FNeg, -v)
VP_FBINARY(FAdd, a + b)
VP_FBINARY(FSub, a - b)
VP_FBINARY(FMul, a * b)
VP_FBINARY(FDiv, a / b)
VP_FBINARY(FRem, RealRem(a, b))
VP_FTEST(FTrue, v != 0)
VP_FTEST(FZero, v == 0)
VP_FCOMPARE(FEq, a == b)
VP_FCOMPARE(FNe, a != b)
VP_FCOMPARE(FGt, a > b)
VP_FCOMPARE(FGe, a >= b)
VP_FCOMPARE(FLt, a < b)
VP_FCOMPARE(FLe, a <= b)
VP_FUNARY(FAbs, RealAbs(v))
VP_FUNARY(FSqrt, RealSqrt(v))
VP_FBINARY(FPow, RealPow(a, b))
VP_FBINARY(FRoot, RealRoot(a, b))
VP_FBINARY(FLog, RealLog(a, b))
VP_FUNARY(FExp10, RealExp10(v))
VP_FUNARY(FExpE, RealExpE(v))
VP_FUNARY(FLog10, RealLog10(v))
VP_FUNARY(FLn, RealLn(v))
VP_FUNARY(FSin, RealSin(v))
VP_FUNARY(FCos, RealCos(v))
VP_FUNARY(FTan, RealTan(v))
VP_FUNARY(FAsin, RealAsin(v))
VP_FUNARY(FAcos, RealAcos(v))
VP_FUNARY(FAtan, RealAtan(v))

// Integers in: a non-zero argument is the integer itself, zero-extended (FF is 255).
VP_INLINE uint32_t VpOpFFromU(VpRegs& r, uint32_t arg) {
  const uint32_t u = arg ? arg : VpPop4(r);
  VpPushF(r, static_cast<double>(u));
  VpNext(r);
  return kGo;
}
VP_INLINE uint32_t VpOpFFromS(VpRegs& r, uint32_t arg) {
  const uint32_t i = arg ? arg : VpPop4(r);
  VpPushF(r, static_cast<double>(static_cast<int32_t>(i)));
  VpNext(r);
  return kGo;
}

VP_INLINE uint32_t VpOpFToInt(VpRegs& r, uint32_t arg) {
  const double v = VpArgF(r, arg);
  VpPush4(r, VpFpuToInt(v));
  VpNext(r);
  return kGo;
}

// The splits push the mantissa, then the exponent (sign-extended) on top.
VP_INLINE uint32_t VpOpFSplit2(VpRegs& r, uint32_t arg) {
  const double v = VpArgF(r, arg);
  int32_t e = 0;
  const double m = RealSplit2(v, &e);
  VpPushF(r, m);
  VpPush4(r, static_cast<uint32_t>(e));
  VpNext(r);
  return kGo;
}
VP_INLINE uint32_t VpOpFSplit10(VpRegs& r, uint32_t arg) {
  const double v = VpArgF(r, arg);
  int32_t e = 0;
  const double m = RealSplit10(v, &e);
  VpPushF(r, m);
  VpPush4(r, static_cast<uint32_t>(e));
  VpNext(r);
  return kGo;
}

// The count is the argument, 1 to 255, or the popped item's low 16 bits as a signed number;
// the value itself is always popped.
VP_INLINE uint32_t VpOpFScale(VpRegs& r, uint32_t arg) {
  const int32_t n = arg ? static_cast<int32_t>(arg) : static_cast<int16_t>(VpPop4(r) & 0xFFFF);
  VpSetTopF(r, RealScale(VpTopF(r), n));
  VpNext(r);
  return kGo;
}

// The argument is the method, never an operand.
VP_INLINE uint32_t VpOpFRound(VpRegs& r, uint32_t arg) {
  VpSetTopF(r, RealRound(VpTopF(r), arg));
  VpNext(r);
  return kGo;
}

// The fraction (sign of v), then the integer part as a 4-byte integer on top.
VP_INLINE uint32_t VpOpFParts(VpRegs& r, uint32_t arg) {
  const double v = VpArgF(r, arg);
  double whole = 0;
  const double f = RealParts(v, &whole);
  VpPushF(r, f);
  VpPush4(r, VpFpuToInt(whole));
  VpNext(r);
  return kGo;
}

VP_INLINE uint32_t VpOpFPi(VpRegs& r, uint32_t) {
  VpPushF(r, kRealPi);
  VpNext(r);
  return kGo;
}

#undef VP_FUNARY
#undef VP_FBINARY
#undef VP_FCOMPARE
#undef VP_FTEST
