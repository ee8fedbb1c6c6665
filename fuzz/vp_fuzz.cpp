// Random program images, with random register set-ups and task tables, run for a bounded number
// of instructions by the threaded loop and by a plain loop over VpOpTable; both must end in the
// same state, and nothing may leave the VP space.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/mem.h"
#include "vp/vp.h"

namespace {

constexpr uint32_t kBudget = 20000;
constexpr uint32_t kEnv = 0x50000000, kTable = kEnv + 0x100;

struct Setup {
  std::vector<uint8_t> image;
  uint8_t fl, tim, clk, tasks;
};

uint32_t Prepare(const Setup& s) {
  // Every run starts from an all-zero space, so that what one run stored anywhere cannot
  // change what the other one reads.
  madvise(VpMem, kVpSpace + kVpGuard, MADV_DONTNEED);
  static uint8_t* block = static_cast<uint8_t*>(MemGet(1, 0x10000 + 0x1000));
  const uint32_t start = PtrToLin(block);
  std::memcpy(block, s.image.data(), s.image.size());
  const uint32_t end = start + 0x11000;
  VpFlagsDrop();
  VpStateSet(VpState{s.fl & 0x7Fu, start, end, 0, s.tim, s.clk, 0, 0});
  if (s.tasks & 1) {
    // A table of up to three tasks at offsets into the image; count 0 and an index at or
    // beyond the count are part of what is tried.
    const uint32_t n = (s.tasks >> 1) % 4, current = (s.tasks >> 3) & 3;
    VpSt32(kEnv, kTable);
    VpSt16(kTable + kTaskCount, static_cast<uint16_t>(n));
    VpSt16(kTable + kTaskIndex, static_cast<uint16_t>(current));
    for (uint32_t i = 0; i < 3; ++i) {
      const uint32_t fl = FlMultitask | ((s.tasks >> (5 + i)) & 1 ? FlHalted : 0);
      const uint32_t ip = start + 2 * ((s.image.size() / 2) * i / 3);
      VpStatePut(kTable + kTaskRecords + 32 * i,
                 VpState{fl, ip, end - 0x400 * i, 0, s.tim + i, s.tim + i, kEnv, 0});
    }
    VpRegSet(kVpEnv, kEnv);
    VpRegSet(kVpFL, VpReg(kVpFL) | FlMultitask);
  }
  return start;
}

// Mode 0 as the rules state it, one instruction at a time through VpOpTable.
uint32_t Reference() {
  for (uint32_t n = 0; n < kBudget; ++n) {
    const uint16_t w = VpLd16(VpReg(kVpIP));
    if (VpOpTable[w & 0xFF](static_cast<uint8_t>(w >> 8))) {
      VpRegSet(kVpFL, VpReg(kVpFL) | FlHalted);
      if (VpSwitch()) break;
      continue;
    }
    const uint32_t clk = VpReg(kVpClk) - 1;
    VpRegSet(kVpClk, clk);
    if (clk == 0 && (VpReg(kVpFL) & FlMultitask) && VpSwitch()) break;
  }
  VpFlagsSync();
  return VpReg(kVpFL) & FlHalted ? 1 : 0;
}

struct Outcome {
  uint32_t halted;
  VpState regs;
  std::vector<uint8_t> block, table;
};

Outcome Capture(uint32_t halted, uint32_t start) {
  return {halted, VpStateGet(), {VpMem + start, VpMem + start + 0x11000},
          {VpMem + kEnv, VpMem + kTable + 4 + 3 * 32}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    MemInit();
    return true;
  }();
  (void)ready;
  if (size < 4 || size > 0x10000 + 4) return 0;
  const Setup s{{data + 4, data + size}, data[0], data[1], data[2], data[3]};

  uint32_t start = Prepare(s);
  const Outcome fast = Capture(VpRunBounded(kBudget), start);
  start = Prepare(s);
  const Outcome slow = Capture(Reference(), start);
  if (fast.halted != slow.halted || std::memcmp(&fast.regs, &slow.regs, sizeof fast.regs) != 0 ||
      fast.block != slow.block || fast.table != slow.table)
    std::abort();

  // Single steps must stay inside the space too.
  Prepare(s);
  for (int i = 0; i < 2000 && !VpRun(1, 0); ++i) {
  }
  return 0;
}
