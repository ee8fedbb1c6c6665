// The value store at the top of the work buffer: named byte strings in packed records that grow
// downwards, newest first. The record layout is also the store-file format and what VP programs
// see, so it is fixed here byte for byte.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/mem.h"

// ValRec: this header, then NameLen name bytes, Capacity data bytes and a trailing 32-bit Total.
// Records can start at any byte, so fields are read with Ld16/Ld32, never through the struct.
struct ValHead {
  uint8_t Flags;
  uint8_t NameLen;
  uint16_t Hash;
  uint32_t Capacity;
  uint32_t Length;
};
static_assert(sizeof(ValHead) == 12);
static_assert(offsetof(ValHead, Flags) == 0 && offsetof(ValHead, NameLen) == 1);
static_assert(offsetof(ValHead, Hash) == 2 && offsetof(ValHead, Capacity) == 4);
static_assert(offsetof(ValHead, Length) == 8);
constexpr uint32_t kValHead = sizeof(ValHead);
constexpr uint32_t kValOverhead = kValHead + 4;

constexpr uint8_t kValDeleted = 1, kValTemp = 2, kValPos = 4;

inline uint8_t RecFlags(const uint8_t* r) { return r[0]; }
inline uint8_t RecNameLen(const uint8_t* r) { return r[1]; }
inline uint16_t RecHash(const uint8_t* r) { return Ld16(r + 2); }
inline uint32_t RecCap(const uint8_t* r) { return Ld32(r + 4); }
inline uint32_t RecLen(const uint8_t* r) { return Ld32(r + 8); }
inline void RecSetLen(uint8_t* r, uint32_t n) { St32(r + 8, n); }
inline uint8_t* RecName(uint8_t* r) { return r + kValHead; }
inline uint8_t* RecData(uint8_t* r) { return r + kValHead + r[1]; }
// The size the header implies; the walk upwards uses it, so a damaged trailer cannot loop it.
inline uint64_t RecTotal(const uint8_t* r) {
  return static_cast<uint64_t>(r[1]) + RecCap(r) + kValOverhead;
}

// Names compared byte by byte: most are short, and a library compare of a few bytes reads a wide
// block with a mask, which costs a slow assist each time it reaches into the untouched page
// above the buffer.
inline bool ValNameEq(const uint8_t* a, const uint8_t* b, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

uint16_t ValHash(const void* name, uint8_t n);
uint8_t* ValFind(const void* name, uint8_t n);
uint8_t* ValAdd(uint8_t stop, const void* name, uint8_t n, const void* data, uint32_t length,
                uint32_t capacity);
void ValDel(uint8_t* rec);
void ValRemove(const void* name, uint8_t n);
uint8_t* ValSet(uint8_t stop, const void* name, uint8_t n, const void* data, uint32_t length);
uint8_t* ValSize(uint8_t stop, const void* name, uint8_t n, uint32_t length);
uint8_t* ValAddTemp(uint8_t stop, const void* name, uint8_t n, const void* data, uint32_t length,
                    uint32_t capacity);
void ValFreeTemps(const uint8_t* limit);
uint8_t* ValIter(uint32_t mode);
uint32_t ValMark(uint32_t a);
// Compacts the store; vars are the addresses of host pointer variables that hold addresses into
// the buffer; each is corrected when the bytes it points at move. The array is reordered.
void ValPack(uint32_t n, uint8_t** vars[]);
// The same for VP code: cells are VP addresses of 4-byte cells holding VP addresses.
void ValPackCells(uint32_t n, uint32_t* cells);
uint32_t ValRoom(uint8_t n);
uint8_t* SetPosResult(uint8_t stop, uint32_t pos, const void* data, uint32_t length);
uint8_t* PosResultFind(uint32_t pos);

// The records of size bytes directly below the low end (a store file read there and checked)
// become the newest part of the store.
void ValAdopt(uint32_t size);

// The plain walks that the lookups above answer like; the index only makes them faster.
uint8_t* ValFindWalk(const void* name, uint8_t n);
uint8_t* PosResultFindWalk(uint32_t pos);
