// Value-store operations. Records may have been written by VP programs or loaded from files, so
// every walk checks sizes against the store's bounds instead of trusting them.
#include "eval/store.h"

#include <cstring>
#include <vector>

#include "eval/state.h"
#include "eval/trace.h"
#include "eval/valindex.h"
#include "runtime/msg.h"

namespace {

bool Overlaps(const void* p, uint64_t n, const uint8_t* start, uint64_t len) {
  const uint8_t* a = static_cast<const uint8_t*>(p);
  return p && n && a < start + len && start < a + n;
}

// A source that the new record would overwrite is read from a copy taken first.
const void* Secure(const void* p, uint64_t n, const uint8_t* start, uint64_t len,
                   std::vector<uint8_t>& keep) {
  if (!Overlaps(p, n, start, len)) return p;
  const uint8_t* a = static_cast<const uint8_t*>(p);
  keep.assign(a, a + n);
  return keep.data();
}

// The walk from the newest record up to the oldest: the first record that fits is the answer,
// with or without the index. A record that claims more than lies above it ends the walk.
template <typename Fits>
uint8_t* Walk(Fits fits, uint64_t* steps = nullptr) {
  uint8_t* r = EvLow();
  uint8_t* const top = EvTop();
  uint64_t k = 0;
  uint8_t* found = nullptr;
  while (r < top) {
    ++k;
    if (fits(r)) {
      found = r;
      break;
    }
    const uint64_t t = RecTotal(r);
    if (t > static_cast<uint64_t>(top - r)) break;
    r += t;
  }
  if (steps) *steps = k;
  return found;
}

bool NameFits(const uint8_t* r, const void* name, uint8_t n, uint16_t h) {
  return !(r[0] & kValDeleted) && r[1] == n && Ld16(r + 2) == h &&
         ValNameEq(r + kValHead, static_cast<const uint8_t*>(name), n);
}

bool PosFits(const uint8_t* r, uint32_t pos) {
  return (r[0] & (kValDeleted | kValPos)) == kValPos && r[1] == 8 && Ld32(r + kValHead + 4) == pos;
}

// The walk in place of the index, counted so that the index is rebuilt once walking has cost
// about as much.
uint8_t* FindWalk(const void* name, uint8_t n, uint16_t h) {
  uint64_t steps = 0;
  uint8_t* r = Walk([&](const uint8_t* q) { return NameFits(q, name, n, h); }, &steps);
  ValIdxWalked(steps, r == nullptr);
  return r;
}

}  // namespace

uint16_t ValHash(const void* name, uint8_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(name);
  uint32_t h = 0;
  uint32_t i = 0;
  if (n & 1) h = p[i++];
  for (; i < n; i += 2) h += p[i] | (p[i + 1] << 8);
  return static_cast<uint16_t>(h);
}

uint8_t* ValFind(const void* name, uint8_t n) {
  const uint16_t h = ValHash(name, n);
  uint8_t* r;
  if (ValIdxUsable() && ValIdxFind(name, n, h, &r)) return r;
  return FindWalk(name, n, h);
}

uint8_t* ValFindWalk(const void* name, uint8_t n) {
  return Walk([&, h = ValHash(name, n)](const uint8_t* r) { return NameFits(r, name, n, h); });
}

uint8_t* ValAdd(uint8_t stop, const void* name, uint8_t n, const void* data, uint32_t length,
                uint32_t capacity) {
  EvalState& e = Ev();
  ValIdxCheck();
  const uint64_t cap = capacity > length ? capacity : length;
  const uint64_t total = n + cap + kValOverhead;
  if (static_cast<int64_t>(total) > EvFree()) {
    uint8_t* np = static_cast<uint8_t*>(const_cast<void*>(name));
    uint8_t* dp = static_cast<uint8_t*>(const_cast<void*>(data));
    uint8_t** vars[2] = {&np, &dp};
    ValPack(2, vars);
    name = np;
    data = dp;
    if (static_cast<int64_t>(total) > EvFree()) {
      if (stop) MsgError("ValAdd : Not enough memory", -5);
      return nullptr;
    }
  }
  uint8_t* rec = EvLow() - total;
  std::vector<uint8_t> keepName, keepData;
  name = Secure(name, n, rec, total, keepName);
  if (data) data = Secure(data, length, rec, total, keepData);
  e.StoreBytes += static_cast<uint32_t>(total);
  if (data && length) std::memmove(rec + kValHead + n, data, length);
  if (n) std::memmove(rec + kValHead, name, n);
  rec[0] = 0;
  rec[1] = n;
  St16(rec + 2, ValHash(rec + kValHead, n));
  St32(rec + 4, static_cast<uint32_t>(cap));
  St32(rec + 8, length);
  St32(rec + total - 4, static_cast<uint32_t>(total));
  ValIdxAdded(rec);
  return rec;
}

void ValDel(uint8_t* rec) {
  if (!rec) return;
  ValIdxCheck();
  ValIdxDeleting(rec);
  rec[0] |= kValDeleted;
  EvalState& e = Ev();
  if (rec != EvLow()) return;
  while (e.StoreBytes > 0) {
    const uint8_t* r = EvLow();
    if (!(r[0] & kValDeleted)) break;
    const uint64_t t = RecTotal(r);
    if (t > e.StoreBytes) break;
    e.StoreBytes -= static_cast<uint32_t>(t);
  }
  ValIdxSettled();
}

void ValRemove(const void* name, uint8_t n) { ValDel(ValFind(name, n)); }

uint8_t* ValSet(uint8_t stop, const void* name, uint8_t n, const void* data, uint32_t length) {
  uint8_t* r = ValFind(name, n);
  if (r && RecCap(r) >= length) {
    if (data && length) std::memmove(RecData(r), data, length);
    RecSetLen(r, length);
    return r;
  }
  std::vector<uint8_t> keepName, keepData;
  if (r) {
    // The old record's bytes are gone once it is deleted, so a source inside it is copied out.
    const uint64_t t = RecTotal(r);
    name = Secure(name, n, r, t, keepName);
    if (data) data = Secure(data, length, r, t, keepData);
    ValDel(r);
  }
  return ValAdd(stop, name, n, data, length, 0);
}

uint8_t* ValSize(uint8_t stop, const void* name, uint8_t n, uint32_t length) {
  uint8_t* r = ValFind(name, n);
  if (!r) return ValAdd(stop, name, n, nullptr, length, length);
  if (RecCap(r) >= length) {
    RecSetLen(r, length);
    return r;
  }
  uint8_t* nr = ValAdd(stop, name, n, nullptr, length, 0);
  if (!nr) return nullptr;
  // The new record hides the old one (which compaction may have moved): the index finds it behind
  // the new one; the walk bends the new one's hash for the search so that it is passed over.
  uint8_t* old = nullptr;
  if (!(ValIdxUsable() && ValIdxFindOlder(nr, &old))) {
    const uint16_t h = RecHash(nr);
    St16(nr + 2, static_cast<uint16_t>(h + 1));
    old = FindWalk(RecName(nr), n, h);
    St16(nr + 2, h);
  }
  if (old) {
    const uint32_t keep = RecLen(old) < length ? RecLen(old) : length;
    std::memmove(RecData(nr), RecData(old), keep);
    ValDel(old);
  }
  return nr;
}

uint8_t* ValAddTemp(uint8_t stop, const void* name, uint8_t n, const void* data, uint32_t length,
                    uint32_t capacity) {
  uint8_t* r = ValAdd(stop, name, n, data, length, capacity);
  if (r) r[0] |= kValTemp;
  return r;
}

void ValFreeTemps(const uint8_t* limit) {
  uint8_t* const top = EvTop();
  const uint8_t* lim = (!limit || limit > top) ? top : limit;
  uint8_t* r = EvLow();
  while (r < lim) {
    const uint64_t t = RecTotal(r);
    if ((r[0] & (kValDeleted | kValTemp)) == kValTemp) ValDel(r);
    if (t > static_cast<uint64_t>(top - r)) break;
    r += t;
  }
}

uint8_t* ValIter(uint32_t mode) {
  EvalState& e = Ev();
  const uint64_t top = static_cast<uint64_t>(e.BufferAddr) + e.Size;
  const uint64_t low = top - e.StoreBytes;
  uint64_t c = e.IterCursor;
  uint32_t m = 0;
  switch (mode) {
    case 1:
      if (e.StoreBytes) c = low, m = 1;
      else c = 0;
      break;
    case 2:
      if (e.StoreBytes) c = top - VpLd32(static_cast<uint32_t>(top - 4)), m = 2;
      else c = 0;
      break;
    case 3:
      if (c == 0) break;
      if (e.IterMode == 1) {
        c += RecTotal(VpMem + c);
        if (c >= top) c = 0;
        else m = 1;
      } else if (e.IterMode == 2) {
        if (c > low) c = static_cast<uint32_t>(c - VpLd32(static_cast<uint32_t>(c - 4))), m = 2;
        else c = 0;
      } else {
        c = 0;
      }
      break;
    default:
      c = 0;
  }
  e.IterMode = m;
  e.IterCursor = m ? static_cast<uint32_t>(c) : 0;
  return m ? VpMem + e.IterCursor : nullptr;
}

uint32_t ValMark(uint32_t a) {
  EvalState& e = Ev();
  const uint32_t prev = e.PackMark;
  const uint32_t start = e.BufferAddr, top = e.BufferAddr + e.Size;
  switch (a) {
    case 0: break;
    case 1: e.PackMark = top; break;
    case 2: e.PackMark = top - e.StoreBytes; break;
    case 3: e.PackMark = start; break;
    default: e.PackMark = a < start ? start : a > top ? top : a;
  }
  return prev;
}

void ValPack(uint32_t n, uint8_t** vars[]) {
  EvalState& e = Ev();
  const bool indexed = ValIdxCheck();
  std::vector<std::pair<uint32_t, uint32_t>> drops;
  bool sound = true;
  uint8_t* const top = EvTop();
  uint8_t* const low = top - e.StoreBytes;
  uint8_t* const mark = VpMem + e.PackMark;
  auto at = [&](int64_t k) { return reinterpret_cast<uintptr_t>(*vars[k]); };
  // Selection sort by the addresses held, ascending; the first of equal minima is taken.
  for (uint32_t i = 0; i + 1 < n; ++i) {
    uint32_t best = i;
    for (uint32_t k = i + 1; k < n; ++k)
      if (at(k) < at(best)) best = k;
    uint8_t** const t = vars[i];
    vars[i] = vars[best];
    vars[best] = t;
  }
  const uintptr_t topAt = reinterpret_cast<uintptr_t>(top);
  int64_t j = static_cast<int64_t>(n) - 1;
  while (j >= 0 && at(j) >= topAt) --j;
  uint8_t* src = top;
  uint8_t* dst = top;
  uint32_t gap = 0;
  while (src > low) {
    const uint32_t t = Ld32(src - 4);
    if (t < kValOverhead || t > static_cast<uint64_t>(src - low)) {
      // A damaged record: what lies below it moves up as one block, so nothing is lost.
      sound = false;
      if (gap) std::memmove(low + gap, low, static_cast<size_t>(src - low));
      while (j >= 0 && at(j) >= reinterpret_cast<uintptr_t>(low)) *vars[j--] += gap;
      break;
    }
    uint8_t* const start = src - t;
    // The index knows the records by their headers; this walk goes by the trailing Totals.
    if (indexed && RecTotal(start) != t) sound = false;
    ptrdiff_t shift;
    if (start >= mark) {
      dst = start;
      shift = 0;
    } else if (start[0] & kValDeleted) {
      gap += t;
      if (indexed) drops.push_back({static_cast<uint32_t>(start - VpMem), gap});
      shift = dst - src;
    } else {
      dst -= t;
      if (dst != start) std::memmove(dst, start, t);
      shift = dst - start;
    }
    while (j >= 0 && at(j) >= reinterpret_cast<uintptr_t>(start)) *vars[j--] += shift;
    src = start;
  }
  e.StoreBytes -= gap;
  ValIdxPacked(drops, sound);
}

void ValPackCells(uint32_t n, uint32_t* cells) {
  std::vector<uint8_t*> held(n);
  std::vector<uint8_t**> vars(n);
  for (uint32_t i = 0; i < n; ++i) {
    held[i] = VpMem + VpLd32(cells[i]);
    vars[i] = &held[i];
  }
  ValPack(n, vars.data());
  for (uint32_t i = 0; i < n; ++i) VpSt32(cells[i], static_cast<uint32_t>(held[i] - VpMem));
}

uint32_t ValRoom(uint8_t n) {
  ValPack(0, nullptr);
  const int64_t r = EvFree() - (static_cast<int64_t>(n) + kValOverhead);
  return r < 0 ? 0 : static_cast<uint32_t>(r);
}

uint8_t* SetPosResult(uint8_t stop, uint32_t pos, const void* data, uint32_t length) {
  uint8_t name[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  St32(name + 4, pos ? pos : Ev().ScanPos);
  uint8_t* r = ValSet(stop, name, 8, data, length);
  if (!r) return r;
  if (!(r[0] & kValPos)) ValIdxMadePositional(r);
  r[0] |= kValTemp | kValPos;
  TracePosResults += 1;
  return r;
}

uint8_t* PosResultFind(uint32_t pos) {
  uint8_t* r;
  if (ValIdxUsable() && ValIdxFindPos(pos, &r)) return r;
  uint64_t steps = 0;
  r = Walk([&](const uint8_t* q) { return PosFits(q, pos); }, &steps);
  ValIdxWalked(steps, r == nullptr);
  return r;
}

uint8_t* PosResultFindWalk(uint32_t pos) {
  return Walk([&](const uint8_t* r) { return PosFits(r, pos); });
}

void ValAdopt(uint32_t size) {
  const bool indexed = ValIdxCheck();
  uint8_t* const at = EvLow() - size;
  Ev().StoreBytes += size;
  if (!indexed) return;
  std::vector<uint8_t*> recs;
  for (uint64_t off = 0; off < size;) {
    recs.push_back(at + off);
    const uint64_t t = RecTotal(at + off);
    if (t > size - off) break;
    off += t;
  }
  // The oldest of them first, so that each one added is the newest so far.
  for (size_t k = recs.size(); k-- > 0;)
    if (!(recs[k][0] & kValDeleted)) ValIdxAdded(recs[k]);
  ValIdxSettled();
}
