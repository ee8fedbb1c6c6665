// The routines behind the operation list, written once against a host copy of the hot registers
// so that the threaded run loop inlines them and VpOpTable wraps them around the block in memory.
#pragma once
#include <cstdint>
#include <cstring>

#include "runtime/mem.h"
#include "vp/sys/systable.h"
#include "vp/vp.h"

#define VP_INLINE inline __attribute__((always_inline))

// IP, SP and Clk of the current task and the pending outcome, as the run loop keeps them.
// Everything else stays in the block in VP memory, which is also where these go back to
// whenever something outside the loop may look.
struct VpRegs {
  uint8_t* m;  // VpMem, held locally so that stores through it cannot make it reload
  uint32_t ip, sp, clk;
  uint32_t pk, pa, pb, pr;  // PendingFlags
  uint32_t xw;              // the word that backslash 02 took off the stack
};

// What an operation routine tells its dispatcher.
constexpr uint32_t kGo = 0, kStop = 1, kExec = 2;

constexpr uint32_t kRegsAt = kVpStateAddr;

VP_INLINE uint32_t VpL8(const VpRegs& r, uint32_t a) { return r.m[a]; }
VP_INLINE uint32_t VpL16(const VpRegs& r, uint32_t a) {
  uint16_t v;
  std::memcpy(&v, r.m + a, 2);
  return v;
}
VP_INLINE uint32_t VpL32(const VpRegs& r, uint32_t a) {
  uint32_t v;
  std::memcpy(&v, r.m + a, 4);
  return v;
}
VP_INLINE uint64_t VpL64(const VpRegs& r, uint32_t a) {
  uint64_t v;
  std::memcpy(&v, r.m + a, 8);
  return v;
}
VP_INLINE void VpS8(VpRegs& r, uint32_t a, uint32_t v) { r.m[a] = static_cast<uint8_t>(v); }
VP_INLINE void VpS16(VpRegs& r, uint32_t a, uint32_t v) {
  const uint16_t x = static_cast<uint16_t>(v);
  std::memcpy(r.m + a, &x, 2);
}
VP_INLINE void VpS32(VpRegs& r, uint32_t a, uint32_t v) { std::memcpy(r.m + a, &v, 4); }
VP_INLINE void VpS64(VpRegs& r, uint32_t a, uint64_t v) { std::memcpy(r.m + a, &v, 8); }

VP_INLINE void VpRegsLoad(VpRegs& r) {
  r.m = VpMem;
  r.ip = VpL32(r, kRegsAt + 4 * kVpIP);
  r.sp = VpL32(r, kRegsAt + 4 * kVpSP);
  r.clk = VpL32(r, kRegsAt + 4 * kVpClk);
  r.pk = PendingFlags.kind;
  r.pa = PendingFlags.a;
  r.pb = PendingFlags.b;
  r.pr = PendingFlags.r;
}
VP_INLINE void VpRegsWriteBack(VpRegs& r, uint32_t sp) {
  VpS32(r, kRegsAt + 4 * kVpIP, r.ip);
  VpS32(r, kRegsAt + 4 * kVpSP, sp);
  VpS32(r, kRegsAt + 4 * kVpClk, r.clk);
}
VP_INLINE void VpRegsSave(VpRegs& r) {
  VpRegsWriteBack(r, r.sp);
  PendingFlags = VpOutcome{r.pk, r.pa, r.pb, r.pr};
}

// An access of n bytes at p that touches the cached fields (IP, SP, Clk: bytes 4 to 23 of the
// block) must see, or change, the live registers.
VP_INLINE bool VpHitsRegs(uint32_t p, uint32_t n) {
  return p - (kRegsAt + 4 * kVpIP + 1 - n) < 4 * (kVpClk - kVpIP + 1) + n - 1;
}
VP_INLINE bool VpSizeOk(uint32_t n) { return n <= 8 && ((0x116u >> n) & 1); }

VP_INLINE uint32_t VpFL(const VpRegs& r) { return VpL32(r, kRegsAt); }
VP_INLINE void VpSetFL(VpRegs& r, uint32_t v) { VpS32(r, kRegsAt, v); }

VP_INLINE void VpRec(VpRegs& r, uint32_t kind, uint32_t a, uint32_t b, uint32_t res) {
  r.pk = kind;
  r.pa = a;
  r.pb = b;
  r.pr = res;
}

VP_INLINE void VpPush4(VpRegs& r, uint32_t v) {
  r.sp -= 4;
  VpS32(r, r.sp, v);
}
VP_INLINE uint32_t VpPop4(VpRegs& r) {
  const uint32_t v = VpL32(r, r.sp);
  r.sp += 4;
  return v;
}

// ---- control, system call, registers

VP_INLINE uint32_t VpOpInvalid(VpRegs&, uint32_t) { return kStop; }

VP_INLINE uint32_t VpOpEnd(VpRegs& r, uint32_t arg) {
  switch (arg) {
    case 0:
      VpSetFL(r, VpFL(r) | FlEnded);
      return kStop;
    case 1:
      r.ip += 2;
      return kGo;
    case 2:
      r.xw = VpPop4(r);
      return kExec;
    default:
      return kStop;
  }
}

VP_INLINE uint32_t VpOpSys(VpRegs& r, uint32_t arg) {
  VpRegsSave(r);
  VpSysTable[arg]();
  VpRegsLoad(r);
  return kGo;
}

VP_INLINE void VpSyncIn(VpRegs& r) {
  if (r.pk == kOutNone) return;
  VpSetFL(r, (VpFL(r) & ~kFlCond) | VpOutcomeBits(VpOutcome{r.pk, r.pa, r.pb, r.pr}));
  r.pk = kOutNone;
}

VP_INLINE uint32_t VpOpRegGet(VpRegs& r, uint32_t arg) {
  const uint32_t no = arg & 7;
  uint32_t v;
  switch (no) {
    case kVpFL:
      VpSyncIn(r);
      v = VpFL(r);
      break;
    case kVpIP: v = r.ip; break;
    case kVpSP: v = r.sp - 4; break;
    case kVpClk: v = r.clk; break;
    default: v = VpL32(r, kRegsAt + 4 * no); break;
  }
  VpPush4(r, v);
  r.ip += 2;
  return kGo;
}

VP_INLINE uint32_t VpOpRegSet(VpRegs& r, uint32_t arg) {
  const uint32_t no = arg & 7;
  const uint32_t v = VpPop4(r);
  switch (no) {
    case kVpFL:
      VpSetFL(r, v);
      r.pk = kOutNone;
      break;
    case kVpIP: r.ip = v; break;
    case kVpSP: r.sp = v + 4; break;
    case kVpClk: r.clk = v; break;
    default: VpS32(r, kRegsAt + 4 * no, v); break;
  }
  r.ip += 2;
  return kGo;
}

// ---- constants

VP_INLINE uint32_t VpOpPush4(VpRegs& r, uint32_t arg) {
  VpPush4(r, arg);
  r.ip += 2;
  return kGo;
}

VP_INLINE uint32_t VpOpAppend4(VpRegs& r, uint32_t arg) {
  VpS32(r, r.sp, VpL32(r, r.sp) << 8 | arg);
  r.ip += 2;
  return kGo;
}

VP_INLINE uint32_t VpOpPush8(VpRegs& r, uint32_t arg) {
  r.sp -= 8;
  VpS64(r, r.sp, arg);
  r.ip += 2;
  return kGo;
}

VP_INLINE uint32_t VpOpAppend8(VpRegs& r, uint32_t arg) {
  VpS64(r, r.sp, VpL64(r, r.sp) << 8 | arg);
  r.ip += 2;
  return kGo;
}

// ---- memory

template <bool kSigned>
VP_INLINE uint32_t VpLoadOp(VpRegs& r, uint32_t n) {
  if (!VpSizeOk(n)) return kStop;
  const uint32_t p = VpL32(r, r.sp);
  if (__builtin_expect(VpHitsRegs(p, n), 0)) VpRegsWriteBack(r, r.sp + 4);
  switch (n) {
    case 1:
      VpS32(r, r.sp, kSigned ? static_cast<uint32_t>(static_cast<int8_t>(VpL8(r, p))) : VpL8(r, p));
      break;
    case 2:
      VpS32(r, r.sp,
            kSigned ? static_cast<uint32_t>(static_cast<int16_t>(VpL16(r, p))) : VpL16(r, p));
      break;
    case 4: VpS32(r, r.sp, VpL32(r, p)); break;
    default: {
      const uint64_t v = VpL64(r, p);
      r.sp -= 4;
      VpS64(r, r.sp, v);
    }
  }
  r.ip += 2;
  return kGo;
}
VP_INLINE uint32_t VpOpLoad(VpRegs& r, uint32_t arg) { return VpLoadOp<false>(r, arg); }
VP_INLINE uint32_t VpOpLoadS(VpRegs& r, uint32_t arg) { return VpLoadOp<true>(r, arg); }

VP_INLINE uint32_t VpOpStore(VpRegs& r, uint32_t n) {
  if (!VpSizeOk(n)) return kStop;
  const uint32_t vsize = n == 8 ? 8 : 4;
  const uint64_t v = n == 8 ? VpL64(r, r.sp) : VpL32(r, r.sp);
  const uint32_t p = VpL32(r, r.sp + vsize);
  r.sp += vsize + 4;
  const bool hit = VpHitsRegs(p, n);
  if (__builtin_expect(hit, 0)) VpRegsWriteBack(r, r.sp);
  switch (n) {
    case 1: VpS8(r, p, static_cast<uint32_t>(v)); break;
    case 2: VpS16(r, p, static_cast<uint32_t>(v)); break;
    case 4: VpS32(r, p, static_cast<uint32_t>(v)); break;
    default: VpS64(r, p, v); break;
  }
  if (__builtin_expect(hit, 0)) {
    r.ip = VpL32(r, kRegsAt + 4 * kVpIP);
    r.sp = VpL32(r, kRegsAt + 4 * kVpSP);
    r.clk = VpL32(r, kRegsAt + 4 * kVpClk);
  }
  r.ip += 2;
  return kGo;
}

VP_INLINE uint32_t VpOpSwap(VpRegs& r, uint32_t arg) {
  if (arg == 4) {
    const uint32_t a = VpL32(r, r.sp), b = VpL32(r, r.sp + 4);
    VpS32(r, r.sp, b);
    VpS32(r, r.sp + 4, a);
  } else if (arg == 8) {
    const uint64_t a = VpL64(r, r.sp), b = VpL64(r, r.sp + 8);
    VpS64(r, r.sp, b);
    VpS64(r, r.sp + 8, a);
  } else {
    return kStop;
  }
  r.ip += 2;
  return kGo;
}

VP_INLINE uint32_t VpOpJump(VpRegs& r, uint32_t arg) {
  if (arg != 0) return kStop;
  const uint32_t t = VpL32(r, r.sp), c = VpL32(r, r.sp + 4);
  r.sp += 8;
  // A branch, not a select: the next fetch must not wait for the condition, which programs
  // usually compute just before, while the direction is easy to predict.
  if (c) {
    r.ip = t;
    __asm__ volatile("");
  } else {
    r.ip += 2;
  }
  return kGo;
}

// ---- integer arithmetic and logic

// The unary routines replace the top item in place; the binary ones take b from a non-zero
// argument or off the stack and replace a, the new top, with the result.
#define VP_UNARY(name, expr, rec)                          \
  VP_INLINE uint32_t VpOp##name(VpRegs& r, uint32_t) {     \
    const uint32_t a = VpL32(r, r.sp);                     \
    const uint32_t res = (expr);                           \
    VpS32(r, r.sp, res);                                   \
    rec;                                                   \
    r.ip += 2;                                             \
    return kGo;                                            \
  }

#define VP_BINARY(name, expr, rec)                         \
  VP_INLINE uint32_t VpOp##name(VpRegs& r, uint32_t arg) { \
    uint32_t b = arg;                                      \
    if (!arg) b = VpPop4(r);                               \
    const uint32_t a = VpL32(r, r.sp);                     \
    const uint32_t res = (expr);                           \
    VpS32(r, r.sp, res);                                   \
    rec;                                                   \
    r.ip += 2;                                             \
    return kGo;                                            \
  }

// Division leaves the stack untouched when the divisor is 0, so b is looked at before it is
// popped.
#define VP_DIVIDE(name, expr)                              \
  VP_INLINE uint32_t VpOp##name(VpRegs& r, uint32_t arg) { \
    const uint32_t b = arg ? arg : VpL32(r, r.sp);         \
    if (b == 0) return kStop;                              \
    if (!arg) r.sp += 4;                                   \
    const uint32_t a = VpL32(r, r.sp);                     \
    const uint32_t res = (expr);                           \
    VpS32(r, r.sp, res);                                   \
    VpRec(r, kOutLogic, a, b, res);                        \
    r.ip += 2;                                             \
    return kGo;                                            \
  }

// The quotient of -2^31 by -1 does not fit; it wraps to -2^31 with remainder 0, as the product
// check of a = q * b + r modulo 2^32 wants.
VP_INLINE uint32_t VpDivS(uint32_t a, uint32_t b) {
  if (b == 0xFFFFFFFFu) return 0u - a;
  return static_cast<uint32_t>(static_cast<int32_t>(a) / static_cast<int32_t>(b));
}
VP_INLINE uint32_t VpModS(uint32_t a, uint32_t b) {
  if (b == 0xFFFFFFFFu) return 0;
  return static_cast<uint32_t>(static_cast<int32_t>(a) % static_cast<int32_t>(b));
}
VP_INLINE uint32_t VpSar(uint32_t a, uint32_t c) {
  return static_cast<uint32_t>(static_cast<int32_t>(a) >> c);
}
VP_INLINE uint32_t VpNeg8(uint32_t v) {
  return 0u - static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v & 0xFF)));
}

// A shift by 0 records a plain outcome; the others keep the count for C and O.
#define VP_SHIFT(name, expr, kind)                                                  \
  VP_BINARY(name, (expr), {                                                         \
    const uint32_t c = b & 31;                                                      \
    VpRec(r, c ? (kind) : kOutLogic, a, c, res);                                    \
  })

VP_UNARY(Neg, VpNeg8(a), VpRec(r, kOutNeg, a, 0, res))
VP_BINARY(Add, a + b, VpRec(r, kOutAdd, a, b, res))
VP_BINARY(Sub, a - b, VpRec(r, kOutSub, a, b, res))
VP_BINARY(Mul, a * b, VpRec(r, kOutMul, a, b, res))
VP_DIVIDE(Div, a / b)
VP_DIVIDE(DivS, VpDivS(a, b))
VP_DIVIDE(Mod, a % b)
VP_DIVIDE(ModS, VpModS(a, b))
VP_SHIFT(Shl, a << (b & 31), kOutShl)
VP_SHIFT(Shr, a >> (b & 31), kOutShr)
VP_SHIFT(Sar, VpSar(a, b & 31), kOutSar)
VP_UNARY(Not, ~a, VpRec(r, kOutLogic, a, 0, res))
VP_BINARY(And, a & b, VpRec(r, kOutLogic, a, b, res))
VP_BINARY(Or, a | b, VpRec(r, kOutLogic, a, b, res))
VP_BINARY(Xor, a ^ b, VpRec(r, kOutLogic, a, b, res))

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
