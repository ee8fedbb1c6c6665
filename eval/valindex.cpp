// The value store's name index. Chains run from the newest record of a name to its oldest, so
// that deleting the newest uncovers the next at once, as the walk from the low end would find it.
// Chain heads sit in an open-addressing table keyed by a 32-bit hash of the name; a slot holds a
// record's VP address, so moving the buffer's records (compaction) only shifts addresses.
#include "eval/valindex.h"

#include <algorithm>
#include <cstring>

#include "eval/state.h"
#include "eval/store.h"
#include "runtime/mem.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kMinTable = 16;
// Walks made without an index before one is built: at least this many records, otherwise about
// as many as the store held at the last count, so that a rebuild costs no more than the walks
// it saves.
constexpr uint64_t kMinBudget = 32;
// The index gives memory back once it holds more than this per live record (beyond a floor).
constexpr uint64_t kBytesPerLive = 40;
constexpr uint64_t kBytesFloor = 1 << 16;

// A live record known to the index; addr 0 marks a free slot (no record lies at address 0),
// whose older field then links the free list.
struct Slot {
  uint32_t addr;
  uint32_t older;
};
// A chain head with its name's key, so that probing past other names touches no slot.
struct Entry {
  uint32_t key;
  uint32_t slot;
};

struct Index {
  bool ready = false;
  bool damaged = false;  // the last rebuild met records that do not chain up to the top
  bool posWalk = false;  // positional records that the name chains cannot answer for
  uint64_t gen = 0, damagedGen = 0;
  uint32_t buf = 0, size = 0, bytes = 0;
  std::vector<Slot> slots;
  uint32_t freeSlot = kNone, live = 0;
  std::vector<Entry> table;
  uint32_t keys = 0;
  uint32_t positional = 0;  // live positional records in the name chains
  uint64_t walked = 0, estimate = 0;
};

Index ix;
bool enabled = true;

// The last name looked up and the record the table gave for it (0: none), so that a text that
// expands one macro over and over skips the hashing and probing. Any change to the index
// forgets it; the record is checked like any other hit.
struct LastLookup {
  uint8_t n = 0;
  bool valid = false;
  uint8_t name[16];
  uint32_t addr = 0;
};
LastLookup last;

void Forget() { last.valid = false; }

uint32_t Key(const uint8_t* p, uint32_t n) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  uint64_t w = 0;
  std::memcpy(&w, p, n);
  h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

bool SameName(const uint8_t* r, const uint8_t* name, uint8_t n) {
  return r[1] == n && ValNameEq(r + kValHead, name, n);
}

// What the walk demands of a record it returns for this name.
bool Accepts(const uint8_t* r, const uint8_t* name, uint8_t n, uint16_t hash) {
  return r >= EvLow() && r < EvTop() && !(r[0] & kValDeleted) && RecHash(r) == hash &&
         SameName(r, name, n);
}

void Clear() {
  Forget();
  ix.ready = false;
  ix.posWalk = false;
  ix.walked = 0;
  std::vector<Slot>().swap(ix.slots);  // "= {}" would keep the capacity
  std::vector<Entry>().swap(ix.table);
  ix.freeSlot = kNone;
  ix.live = 0;
  ix.keys = 0;
  ix.positional = 0;
}

void Drop() { Clear(); }

bool Current() {
  if (!ix.ready) return false;
  const EvalState& e = Ev();
  return ix.gen == MemRawGen && ix.buf == e.Buffer && ix.size == e.Size && ix.bytes == e.StoreBytes &&
         uint64_t{e.TextEnd} + e.ParamBytes + e.StoreBytes <= e.Size;
}

// The table entry of the name's chain, or the empty entry where it would go.
uint32_t Probe(uint32_t key, const uint8_t* name, uint8_t n) {
  const uint32_t mask = static_cast<uint32_t>(ix.table.size() - 1);
  for (uint32_t i = key & mask;; i = (i + 1) & mask) {
    const Entry& t = ix.table[i];
    if (t.slot == kNone) return i;
    if (t.key == key && SameName(VpMem + ix.slots[t.slot].addr, name, n)) return i;
  }
}

// Puts every chain head into a fresh table of the given size; heads have distinct names, so no
// name is compared.
void Rehash(size_t size, const std::vector<Entry>& heads) {
  std::vector<Entry>(size, Entry{0, kNone}).swap(ix.table);  // assign would keep a larger capacity
  const uint32_t mask = static_cast<uint32_t>(size - 1);
  for (const Entry& h : heads) {
    uint32_t i = h.key & mask;
    while (ix.table[i].slot != kNone) i = (i + 1) & mask;
    ix.table[i] = h;
  }
}

std::vector<Entry> Heads() {
  std::vector<Entry> heads;
  heads.reserve(ix.keys);
  for (const Entry& t : ix.table)
    if (t.slot != kNone) heads.push_back(t);
  return heads;
}

size_t TableFor(uint64_t keys) {
  size_t size = kMinTable;
  while (size < keys * 2) size *= 2;
  return size;
}

uint32_t NewSlot(uint32_t addr) {
  if (ix.freeSlot != kNone) {
    const uint32_t s = ix.freeSlot;
    ix.freeSlot = ix.slots[s].older;
    ix.slots[s] = {addr, kNone};
    return s;
  }
  ix.slots.push_back({addr, kNone});
  return static_cast<uint32_t>(ix.slots.size() - 1);
}

void FreeSlot(uint32_t s) {
  ix.slots[s] = {0, ix.freeSlot};
  ix.freeSlot = s;
}

// rec becomes the newest record of its name. A record whose Hash field does not fit its name is
// one that no search by name can return; if it is positional, a positional search can, and the
// name chains do not know it.
void Insert(uint32_t addr) {
  Forget();
  const uint8_t* r = VpMem + addr;
  const uint8_t n = r[1];
  const uint8_t* name = r + kValHead;
  const bool pos = (r[0] & kValPos) && n == 8;
  if (RecHash(r) != ValHash(name, n)) {
    if (pos) ix.posWalk = true;
    return;
  }
  if (pos && Ld32(name) != 0) ix.posWalk = true;
  if (pos) ++ix.positional;
  const uint32_t key = Key(name, n);
  const uint32_t i = Probe(key, name, n);
  const uint32_t s = NewSlot(addr);
  ++ix.live;
  if (ix.table[i].slot != kNone) {
    ix.slots[s].older = ix.table[i].slot;
    ix.table[i].slot = s;
    return;
  }
  ix.table[i] = {key, s};
  ++ix.keys;
  if (uint64_t{ix.keys} * 10 > ix.table.size() * 7) Rehash(ix.table.size() * 2, Heads());
}

// Linear probing without tombstones: later entries of the run move back into the hole when it
// lies between their home and where they sit.
void EraseAt(uint32_t i) {
  const uint32_t mask = static_cast<uint32_t>(ix.table.size() - 1);
  for (uint32_t j = (i + 1) & mask; ix.table[j].slot != kNone; j = (j + 1) & mask) {
    const uint32_t home = ix.table[j].key & mask;
    if (((j - home) & mask) >= ((j - i) & mask)) {
      ix.table[i] = ix.table[j];
      i = j;
    }
  }
  ix.table[i].slot = kNone;
}

// Renumbers the live slots densely and sizes the table for the names left.
void Compact() {
  std::vector<uint32_t> map(ix.slots.size(), kNone);
  std::vector<Slot> kept;
  kept.reserve(ix.live);
  for (size_t s = 0; s < ix.slots.size(); ++s) {
    if (!ix.slots[s].addr) continue;
    map[s] = static_cast<uint32_t>(kept.size());
    kept.push_back(ix.slots[s]);
  }
  for (Slot& s : kept)
    if (s.older != kNone) s.older = map[s.older];
  std::vector<Entry> heads = Heads();
  for (Entry& h : heads) h.slot = map[h.slot];
  ix.slots = std::move(kept);
  ix.freeSlot = kNone;
  Rehash(TableFor(ix.keys), heads);
}

bool Remove(uint32_t addr) {
  Forget();
  const uint8_t* r = VpMem + addr;
  const uint8_t n = r[1];
  const uint8_t* name = r + kValHead;
  if (RecHash(r) != ValHash(name, n)) return false;
  const uint32_t i = Probe(Key(name, n), name, n);
  uint32_t* link = &ix.table[i].slot;
  while (*link != kNone && ix.slots[*link].addr != addr) link = &ix.slots[*link].older;
  if (*link == kNone) return false;
  const uint32_t s = *link;
  *link = ix.slots[s].older;
  FreeSlot(s);
  --ix.live;
  if ((r[0] & kValPos) && n == 8) --ix.positional;
  if (ix.table[i].slot == kNone) {
    EraseAt(i);
    --ix.keys;
  }
  if (ValIdxBytes() > kBytesFloor + kBytesPerLive * ix.live) Compact();
  return true;
}

void Rebuild() {
  Clear();
  ix.damaged = false;
  const EvalState& e = Ev();
  const uint64_t top = uint64_t{e.Buffer} + e.Size;
  if (!e.Buffer || top > kVpSpace || uint64_t{e.TextEnd} + e.ParamBytes + e.StoreBytes > e.Size) return;
  // A record that VP code rewrote may describe a buffer larger than the block that holds it;
  // what it calls a store is then whatever memory lies there, which only the walk may judge.
  if (e.Size > MemSize(VpMem + e.Buffer)) return;
  const uint64_t low = top - e.StoreBytes;
  std::vector<uint32_t> chain;
  uint64_t r = low;
  while (r < top) {
    const uint64_t t = RecTotal(VpMem + r);
    if (t > top - r) break;
    chain.push_back(static_cast<uint32_t>(r));
    r += t;
  }
  ix.estimate = chain.size() + 1;
  if (r != top) {
    // The walk runs into a record that claims more than the store holds; it stays the only
    // judge until memory is written or compacted again.
    ix.damaged = true;
    ix.damagedGen = MemRawGen;
    return;
  }
  size_t live = 0;
  for (const uint32_t a : chain) live += !(VpMem[a] & kValDeleted);
  std::vector<Entry>(TableFor(live), Entry{0, kNone}).swap(ix.table);
  ix.slots.reserve(live);
  for (size_t k = chain.size(); k-- > 0;)
    if (!(VpMem[chain[k]] & kValDeleted)) Insert(chain[k]);
  ix.ready = true;
  ix.gen = MemRawGen;
  ix.buf = e.Buffer;
  ix.size = e.Size;
  ix.bytes = e.StoreBytes;
}

}  // namespace

void ValIdxReset() {
  Clear();
  ix.damaged = false;
  ix.estimate = 0;
  if (enabled) Rebuild();
}

bool ValIdxCheck() {
  if (Current()) return true;
  if (ix.ready) Drop();
  return false;
}

bool ValIdxUsable() {
  if (Current()) return true;
  if (ix.ready) Drop();
  if (!enabled) return false;
  if (ix.damaged && ix.damagedGen == MemRawGen) return false;
  if (ix.walked < std::max(ix.estimate, kMinBudget)) return false;
  Rebuild();
  return ix.ready;
}

void ValIdxWalked(uint64_t steps, bool whole) {
  ix.walked += steps + 1;
  if (whole) ix.estimate = steps;
}

bool ValIdxFind(const void* name, uint8_t n, uint16_t hash, uint8_t** rec) {
  const uint8_t* nm = static_cast<const uint8_t*>(name);
  uint32_t addr;
  if (last.valid && last.n == n && ValNameEq(last.name, nm, n)) {
    addr = last.addr;
  } else {
    const uint32_t s = ix.table[Probe(Key(nm, n), nm, n)].slot;
    addr = s == kNone ? 0 : ix.slots[s].addr;
    if (n <= sizeof last.name) {
      last.valid = true;
      last.n = n;
      std::memcpy(last.name, nm, n);
      last.addr = addr;
    }
  }
  if (!addr) {
    *rec = nullptr;
    return true;
  }
  uint8_t* r = VpMem + addr;
  if (!Accepts(r, nm, n, hash)) {
    Drop();
    return false;
  }
  *rec = r;
  return true;
}

bool ValIdxFindPos(uint32_t pos, uint8_t** rec) {
  if (ix.posWalk) return false;
  if (ix.positional == 0) {
    *rec = nullptr;
    return true;
  }
  uint8_t name[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  St32(name + 4, pos);
  const uint16_t hash = ValHash(name, 8);
  for (uint32_t s = ix.table[Probe(Key(name, 8), name, 8)].slot; s != kNone;
       s = ix.slots[s].older) {
    uint8_t* r = VpMem + ix.slots[s].addr;
    if (!Accepts(r, name, 8, hash)) {
      Drop();
      return false;
    }
    if (r[0] & kValPos) {
      *rec = r;
      return true;
    }
  }
  *rec = nullptr;
  return true;
}

bool ValIdxFindOlder(const uint8_t* rec, uint8_t** older) {
  const uint8_t n = rec[1];
  const uint8_t* name = rec + kValHead;
  const uint16_t hash = ValHash(name, n);
  if (RecHash(rec) != hash) return false;
  const uint32_t s = ix.table[Probe(Key(name, n), name, n)].slot;
  if (s == kNone || VpMem + ix.slots[s].addr != rec) {
    Drop();
    return false;
  }
  const uint32_t o = ix.slots[s].older;
  if (o == kNone) {
    *older = nullptr;
    return true;
  }
  uint8_t* r = VpMem + ix.slots[o].addr;
  if (!Accepts(r, name, n, hash)) {
    Drop();
    return false;
  }
  *older = r;
  return true;
}

void ValIdxAdded(const uint8_t* rec) {
  if (!ix.ready) return;
  Insert(static_cast<uint32_t>(rec - VpMem));
  ix.bytes = Ev().StoreBytes;
}

void ValIdxDeleting(const uint8_t* rec) {
  if (rec[0] & kValDeleted) return;
  if (rec < EvLow() || rec >= EvTop()) {
    // Not a record at all: a byte of the text or of anything else changes.
    MemTouch();
    return;
  }
  if (ix.ready && !Remove(static_cast<uint32_t>(rec - VpMem))) Drop();
}

void ValIdxMadePositional(const uint8_t* rec) {
  if (ix.ready && rec[1] == 8) ++ix.positional;
}

void ValIdxSettled() {
  if (ix.ready) ix.bytes = Ev().StoreBytes;
}

void ValIdxPacked(const std::vector<std::pair<uint32_t, uint32_t>>& drops, bool sound) {
  Forget();
  ix.damaged = false;
  if (!ix.ready) return;
  if (!sound) {
    Drop();
    return;
  }
  if (!drops.empty()) {
    for (Slot& s : ix.slots) {
      if (!s.addr) continue;
      // Drops come highest first; the record moves up by what was dropped above it.
      const auto above = std::partition_point(
          drops.begin(), drops.end(), [&](const auto& d) { return d.first > s.addr; });
      if (above != drops.begin()) s.addr += std::prev(above)->second;
    }
  }
  ix.bytes = Ev().StoreBytes;
}

void ValIdxEnable(bool on) {
  enabled = on;
  Drop();
  if (on) Rebuild();
}

uint64_t ValIdxBytes() {
  return ix.slots.capacity() * sizeof(Slot) + ix.table.capacity() * sizeof(Entry);
}

uint32_t ValIdxLive() { return ix.live; }
