// The current register block as host code sees it: the pending outcome and its folding into FL,
// the stack discipline, and the round-robin task switch.
#include <cstdint>

#include "vp/vp.h"

VpOutcome PendingFlags = {kOutNone, 0, 0};
bool VpSwitchHold = false;

uint32_t VpOutcomeBits(const VpOutcome& o) {
  uint32_t r = o.a, c = 0, v = 0;
  switch (o.kind) {
    case kOutAdd:
      r = o.a + o.b;
      c = r < o.a;
      v = ((o.a ^ r) & (o.b ^ r)) >> 31;
      break;
    case kOutSub:
      r = o.a - o.b;
      c = o.a < o.b;
      v = ((o.a ^ o.b) & (o.a ^ r)) >> 31;
      break;
    case kOutNeg:
      r = VpNeg8(o.a);
      c = r != 0;
      break;
    case kOutMul: {
      r = o.a * o.b;
      const int64_t p = static_cast<int64_t>(static_cast<int32_t>(o.a)) * static_cast<int32_t>(o.b);
      c = v = p != static_cast<int32_t>(p);
      break;
    }
    // For counts above 1 the shifts keep the rule of a count of 1: O of a left shift is the
    // new sign against the last bit out, of a logical right shift the old sign.
    case kOutShl:
      r = o.a << (o.b & 31);
      c = (o.a >> ((32 - o.b) & 31)) & 1;
      v = (r >> 31) ^ c;
      break;
    case kOutShr:
      r = o.a >> (o.b & 31);
      c = (o.a >> ((o.b - 1) & 31)) & 1;
      v = o.a >> 31;
      break;
    case kOutSar:
      r = VpSar(o.a, o.b & 31);
      c = (o.a >> ((o.b - 1) & 31)) & 1;
      break;
    default:
      break;
  }
  return (r == 0 ? FlZero : 0) | (r >> 31 ? FlSign : 0) | (c ? FlCarry : 0) | (v ? FlOverflow : 0);
}

void VpFlagsSync() {
  if (PendingFlags.kind == kOutNone) return;
  VpRegSet(kVpFL, (VpReg(kVpFL) & ~kFlCond) | VpOutcomeBits(PendingFlags));
  PendingFlags.kind = kOutNone;
}

// SP is written before the item, as the block in memory would see it.
void VpPush(uint32_t size, uint64_t value) {
  const uint32_t sp = VpReg(kVpSP) - (size == 8 ? 8 : 4);
  VpRegSet(kVpSP, sp);
  if (size == 8) VpSt64(sp, value);
  else VpSt32(sp, static_cast<uint32_t>(value));
}

uint64_t VpPop(uint32_t size) {
  const uint32_t sp = VpReg(kVpSP);
  const uint64_t v = size == 8 ? VpLd64(sp) : VpLd32(sp);
  VpRegSet(kVpSP, sp + (size == 8 ? 8 : 4));
  return v;
}

// A count of 0 or an index that is not below the count leaves everything as it is: there is no
// record to save the current task into, and a scan from there would never come back to it.
uint32_t VpSwitch() {
  if (VpSwitchHold || !(VpReg(kVpFL) & FlMultitask)) return 1;
  const uint32_t env = VpReg(kVpEnv);
  if (env == 0) return 1;
  const uint32_t table = VpLd32(env);
  if (table == 0) return 1;
  VpFlagsSync();
  const uint32_t n = VpLd16(table + kTaskCount);
  const uint32_t c = VpLd16(table + kTaskIndex);
  if (n == 0 || c >= n) return 1;
  VpRegSet(kVpClk, VpReg(kVpTim));
  VpStatePut(table + kTaskRecords + 32 * c, VpStateGet());
  uint32_t i = c;
  do {
    i = (i + 1) % n;
    const uint32_t rec = table + kTaskRecords + 32 * i;
    if (!(VpLd32(rec) & FlHalted)) {
      VpSt16(table + kTaskIndex, static_cast<uint16_t>(i));
      VpStateSet(VpStateAt(rec));
      return 0;
    }
  } while (i != c);
  return 1;
}
