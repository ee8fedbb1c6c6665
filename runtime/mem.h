// Heap blocks inside the one flat VP address space, and the conversions between VP addresses
// and host pointers.
#pragma once
#include <cstdint>
#include <cstring>

// The flat space: VP address a is the byte at VpMem + a. Every 32-bit address plus 8 bytes lies
// inside the mapping, so loads and stores through a VP address need no bounds check.
extern uint8_t* VpMem;
constexpr uint64_t kVpSpace = 1ull << 32;
constexpr uint32_t kVpGuard = 4096;

// Fixed records that VP programs see by address live between kFixedBase and kHeapBase; the
// lowest 64 KiB are never handed out, so address 0 stays the null pointer.
constexpr uint32_t kFixedBase = 0x10000;
constexpr uint32_t kEvalStateAddr = 0x10000;  // 592 bytes, then the current VpState (32 bytes)
constexpr uint32_t kVpStateAddr = kEvalStateAddr + 592;
constexpr uint32_t kSysInfoAddr = 0x10300;    // system information record, 16 bytes
constexpr uint32_t kArcEndsAddr = 0x10340;    // last arc end points
constexpr uint32_t kKbdTablesAddr = 0x10400;  // scan-code, character and name tables (up to 3 KiB)
constexpr uint32_t kFmtScratchAddr = 0x11000; // texts that host code hands to the formatter
constexpr uint32_t kFmtScratchSize = 0xF000;
constexpr uint32_t kHeapBase = 0x20000;

void MemInit();  // reserves the space; called once, before anything allocates

// Host-side indexes over records in the space (the value store, the scanner's brace matches)
// follow the routines that change those records. Anything else that may write there (a VP run,
// a system function, an element write) bumps this count, and an index built under another
// count is checked again before it is trusted.
inline uint64_t MemRawGen = 0;
inline void MemTouch() { ++MemRawGen; }

void* MemGet(uint8_t stop, uint32_t size);
void* MemAlt(uint8_t stop, void* block, uint32_t size);
void MemFree(void* block);
uint32_t MemSize(const void* block);  // size of a live block, 0 for anything else

void* LinToPtr(uint32_t addr);
uint32_t PtrToLin(const void* p);
void PtrSort(uint32_t n, uint32_t* cells);  // cells: VP addresses of 4-byte pointer cells

// Typed little-endian access to VP memory.
inline uint8_t VpLd8(uint32_t a) { return VpMem[a]; }
inline uint16_t VpLd16(uint32_t a) { uint16_t v; std::memcpy(&v, VpMem + a, 2); return v; }
inline uint32_t VpLd32(uint32_t a) { uint32_t v; std::memcpy(&v, VpMem + a, 4); return v; }
inline uint64_t VpLd64(uint32_t a) { uint64_t v; std::memcpy(&v, VpMem + a, 8); return v; }
inline double VpLdF64(uint32_t a) { double v; std::memcpy(&v, VpMem + a, 8); return v; }
inline void VpSt8(uint32_t a, uint8_t v) { VpMem[a] = v; }
inline void VpSt16(uint32_t a, uint16_t v) { std::memcpy(VpMem + a, &v, 2); }
inline void VpSt32(uint32_t a, uint32_t v) { std::memcpy(VpMem + a, &v, 4); }
inline void VpSt64(uint32_t a, uint64_t v) { std::memcpy(VpMem + a, &v, 8); }
inline void VpStF64(uint32_t a, double v) { std::memcpy(VpMem + a, &v, 8); }

// Little-endian helpers for any host buffer (records read through host pointers).
inline uint16_t Ld16(const void* p) { uint16_t v; std::memcpy(&v, p, 2); return v; }
inline uint32_t Ld32(const void* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
inline void St16(void* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline void St32(void* p, uint32_t v) { std::memcpy(p, &v, 4); }
