// The allocator keeps its bookkeeping in host memory, outside the VP space, so that nothing a
// VP program writes can corrupt it. Blocks are placed first-fit from the lowest address and
// freed neighbours are merged.
#include "runtime/mem.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <unordered_map>

#include "runtime/msg.h"

// Hands out 16-byte-aligned blocks of one flat mapping, tracked in two maps keyed by offset from
// this base: freeRuns and liveBlocks. Take moves space from the first map to the second, and
// MemFree and MemAlt give it back through AddFree. The mapping must exist before an address is
// used, so MemGet calls MemInit itself when needed. The remaining routines convert between host
// pointers and VP addresses and sort pointer cells.
uint8_t* VpMem = nullptr;

namespace {

constexpr uint64_t kAlign = 16;
constexpr uint64_t kHeapTop = kVpSpace - 0x10000;  // the top 64 KiB stay unused, like the bottom
constexpr uint64_t kReleaseMin = 1u << 20;         // freed runs this large give their pages back

std::map<uint64_t, uint64_t> freeRuns;             // start -> size
std::unordered_map<uint64_t, uint64_t> liveBlocks; // start -> size as requested (rounded)

// 17 gives 32. The sum is 64-bit, so a request of 0xFFFFFFFF becomes 0x100000000 instead of
// wrapping to 0, and then fails because no run is that long.
uint64_t RoundUp(uint64_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }

// Drops just the whole pages inside the run, since its edge pages may hold a neighbour's bytes:
// start 0x20010 with size 0x100000 releases 0x21000 up to 0x120000.
void Release(uint64_t start, uint64_t size) {
  if (size < kReleaseMin) return;
  const uint64_t page = 4096;
  const uint64_t a = (start + page - 1) & ~(page - 1);
  const uint64_t b = (start + size) & ~(page - 1);
  if (b > a) madvise(VpMem + a, b - a, MADV_DONTNEED);
}

// The run above is absorbed first, then the result joins the run below, so no two free runs ever
// touch.
void AddFree(uint64_t start, uint64_t size) {
  auto next = freeRuns.lower_bound(start);
  if (next != freeRuns.end() && start + size == next->first) {
    size += next->second;
    next = freeRuns.erase(next);
  }
  if (next != freeRuns.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == start) {
      prev->second += size;
      return;
    }
  }
  freeRuns.emplace(start, size);
}

// Expects a rounded, nonzero size. A result of 0 can mean failure because the heap starts at
// kHeapBase.
uint64_t Take(uint64_t size) {
  for (auto it = freeRuns.begin(); it != freeRuns.end(); ++it) {
    if (it->second < size) continue;
    const uint64_t start = it->first, rest = it->second - size;
    freeRuns.erase(it);
    if (rest) freeRuns.emplace(start + size, rest);
    liveBlocks[start] = size;
    return start;
  }
  return 0;
}

}  // namespace

void MemInit() {
  // Counted even when the space is already mapped, so a repeated call also makes host-side indexes
  // check themselves again.
  MemTouch();
  if (VpMem) return;
  void* p = mmap(nullptr, kVpSpace + kVpGuard, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) {
    std::fputs("QEL : Cannot reserve the VP address space\n", stderr);
    std::exit(251);
  }
  VpMem = static_cast<uint8_t*>(p);
  freeRuns.clear();
  liveBlocks.clear();
  freeRuns.emplace(kHeapBase, kHeapTop - kHeapBase);
}

void* MemGet(uint8_t stop, uint32_t size) {
  if (size == 0) return nullptr;
  if (!VpMem) MemInit();
  const uint64_t start = Take(RoundUp(size));
  if (!start) {
    if (stop) MsgError("MemGet : Not enough memory", -5);
    return nullptr;
  }
  return VpMem + start;
}

// When growth fails and stop is 0, the result is null but the old block stays live and unchanged.
void* MemAlt(uint8_t stop, void* block, uint32_t size) {
  if (!block) return MemGet(stop, size);
  if (size == 0) {
    MemFree(block);
    return nullptr;
  }
  const uint64_t start = static_cast<uint8_t*>(block) - VpMem;
  auto live = liveBlocks.find(start);
  if (live == liveBlocks.end()) {
    if (stop) MsgError("MemAlt : Not enough memory", -5);
    return nullptr;
  }
  const uint64_t want = RoundUp(size), have = live->second;
  if (want <= have) {
    if (want < have) {
      live->second = want;
      AddFree(start + want, have - want);
    }
    return block;
  }
  // Grow in place when the run above is free and large enough.
  auto next = freeRuns.find(start + have);
  // One lookup is enough because free runs are merged. With have 32, a free run of 48 and want 64,
  // the last 16 bytes stay free.
  if (next != freeRuns.end() && have + next->second >= want) {
    const uint64_t rest = have + next->second - want;
    freeRuns.erase(next);
    if (rest) freeRuns.emplace(start + want, rest);
    live->second = want;
    return block;
  }
  const uint64_t moved = Take(want);
  if (!moved) {
    if (stop) MsgError("MemAlt : Not enough memory", -5);
    return nullptr;
  }
  // The copy must come before Release, which discards the contents of the old pages.
  std::memmove(VpMem + moved, VpMem + start, have);
  // Erased by key, because the insertion in Take may rehash the map and invalidate the iterator
  // found above.
  liveBlocks.erase(start);
  AddFree(start, have);
  Release(start, have);
  return VpMem + moved;
}

void MemFree(void* block) {
  if (!block || !VpMem) return;
  const uint64_t start = static_cast<uint8_t*>(block) - VpMem;
  auto live = liveBlocks.find(start);
  if (live == liveBlocks.end()) return;  // not ours, or freed already: leave the heap intact
  const uint64_t size = live->second;
  liveBlocks.erase(live);
  AddFree(start, size);
  Release(start, size);
}

// Gives the rounded size: a block requested with 5 bytes reports 16.
uint32_t MemSize(const void* block) {
  if (!block || !VpMem) return 0;
  auto live = liveBlocks.find(static_cast<const uint8_t*>(block) - VpMem);
  return live == liveBlocks.end() ? 0 : static_cast<uint32_t>(live->second);
}

void* LinToPtr(uint32_t addr) { return addr ? VpMem + addr : nullptr; }

uint32_t PtrToLin(const void* p) {
  if (!p) return 0;
  return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - VpMem);
}

// Selection sort of the addresses by the unsigned 32-bit value each one points to; the cells in VP
// memory are only read. Addresses of 9 and 4 change places.
void PtrSort(uint32_t n, uint32_t* cells) {
  if (n < 2) return;
  for (uint32_t i = 0; i + 1 < n; ++i) {
    uint32_t best = i, low = VpLd32(cells[i]);
    for (uint32_t j = i + 1; j < n; ++j) {
      const uint32_t v = VpLd32(cells[j]);
      if (v < low) { low = v; best = j; }
    }
    const uint32_t t = cells[i];
    cells[i] = cells[best];
    cells[best] = t;
  }
}
