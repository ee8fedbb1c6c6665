// The host-side index over the value store: from a name to its newest live record, with the
// older live records of the same name behind it. The records in VP memory stay the truth; the
// index only says where to look, and the store routines fall back to the walk whenever it may
// not mirror them.
#pragma once
#include <cstdint>
#include <vector>

// Forgets everything and indexes the store as it is now (EvalInit, EvalDone).
void ValIdxReset();

// True when the index mirrors the store: built from it, kept by the store routines since, and
// nothing else has written memory (MemRawGen) or changed the store's extent in EvalState. When
// it does not, the index is dropped until a lookup rebuilds it. Every store routine asks this
// before it changes records, so that the hooks below only run on a mirroring index.
bool ValIdxCheck();
// For lookups: as ValIdxCheck, but rebuilds a dropped index once the walks made without it
// have cost about as much as a rebuild (and the store is sound enough to index).
bool ValIdxUsable();
// A walk made instead of the index looked at steps records; whole is set when it reached the
// end of the store.
void ValIdxWalked(uint64_t steps, bool whole);

// Lookups on a usable index. Each hit is checked against the record bytes as the walk would
// test them; false means that the index disagreed with the store (it is dropped) and the caller
// must walk. Otherwise *rec is the answer, null for none.
bool ValIdxFind(const void* name, uint8_t n, uint16_t hash, uint8_t** rec);
bool ValIdxFindPos(uint32_t pos, uint8_t** rec);
// The newest live record of rec's name that is older than rec.
bool ValIdxFindOlder(const uint8_t* rec, uint8_t** older);

// Hooks of the store routines; each does nothing unless the index still mirrors the store.
void ValIdxAdded(const uint8_t* rec);       // rec is the new newest record
void ValIdxDeleting(const uint8_t* rec);    // rec is about to get its deleted bit
void ValIdxSettled();                       // StoreBytes changed by the routine itself
void ValIdxMadePositional(const uint8_t* rec);  // rec, live and known, got its positional bit
// Compaction moved the records: each drop is (VP address of a dropped record, bytes dropped at
// and above it), highest address first. sound is false when the records did not chain as the
// index assumed, and the index is dropped.
void ValIdxPacked(const std::vector<std::pair<uint32_t, uint32_t>>& drops, bool sound);

// For tests and harnesses: with the index off every lookup walks (on by default).
void ValIdxEnable(bool on);

// Host bytes the index holds, and the live records it knows (for the memory budget).
uint64_t ValIdxBytes();
uint32_t ValIdxLive();
