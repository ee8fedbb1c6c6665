// The evaluator's state record and its work buffer. Both lie in the flat VP space so that VP
// programs reach them by address; host code goes through the typed helpers below.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/mem.h"

// Field order and widths are an interface: VP programs read this record at kEvalStateAddr and
// nested levels park it whole as a value. Every address in it is a VP address.
struct EvalState {
  uint32_t Flags;
  int32_t CondCounter;
  uint32_t BufferAddr;
  uint32_t Size;
  uint32_t ScanPos;
  uint32_t TextEnd;
  uint32_t ParamBytes;
  uint32_t StoreBytes;
  uint32_t PackMark;
  uint32_t CmdLen;
  uint32_t ParamCount;
  int32_t ModIndex;
  int32_t InputHandle;
  uint8_t InputName[256];
  uint32_t InputNameLen;
  uint8_t OutputName[256];
  uint32_t OutputNameLen;
  uint32_t IterMode;
  uint32_t IterCursor;
  uint32_t PiecesRead;
  uint32_t CommandsRun;
  uint32_t Buffer;
};
static_assert(sizeof(EvalState) == 592);
static_assert(offsetof(EvalState, Flags) == 0 && offsetof(EvalState, CondCounter) == 4);
static_assert(offsetof(EvalState, BufferAddr) == 8 && offsetof(EvalState, Size) == 12);
static_assert(offsetof(EvalState, ScanPos) == 16 && offsetof(EvalState, TextEnd) == 20);
static_assert(offsetof(EvalState, ParamBytes) == 24 && offsetof(EvalState, StoreBytes) == 28);
static_assert(offsetof(EvalState, PackMark) == 32 && offsetof(EvalState, CmdLen) == 36);
static_assert(offsetof(EvalState, ParamCount) == 40 && offsetof(EvalState, ModIndex) == 44);
static_assert(offsetof(EvalState, InputHandle) == 48 && offsetof(EvalState, InputName) == 52);
static_assert(offsetof(EvalState, InputNameLen) == 308 && offsetof(EvalState, OutputName) == 312);
static_assert(offsetof(EvalState, OutputNameLen) == 568 && offsetof(EvalState, IterMode) == 572);
static_assert(offsetof(EvalState, IterCursor) == 576 && offsetof(EvalState, PiecesRead) == 580);
static_assert(offsetof(EvalState, CommandsRun) == 584 && offsetof(EvalState, Buffer) == 588);
static_assert(kVpStateAddr == kEvalStateAddr + sizeof(EvalState));

// Flags bits.
constexpr uint32_t kFlBreak = 1;      // break into a console level before the next command
constexpr uint32_t kFlKeepRet = 2;    // keep the level's text as "<Eval/Ret>" when it ends
constexpr uint32_t kFlSkip = 4;       // skip mode
constexpr uint32_t kFlSkipStep = 8;   // leave skip mode for one step
constexpr uint32_t kFlDoubled = 16;   // a doubled "$" was just removed
constexpr uint32_t kFlBang = 32;      // modifier "!"
constexpr uint32_t kFlDot = 64;       // modifier ".": no rescan
constexpr uint32_t kFlRaw = 128;      // no placeholder processing
constexpr uint32_t kFlMarks = kFlBang | kFlDot | kFlRaw;

inline EvalState& Ev() { return *reinterpret_cast<EvalState*>(VpMem + kEvalStateAddr); }
inline uint8_t* EvBuf() { return VpMem + Ev().Buffer; }
inline uint8_t* EvTop() { return VpMem + Ev().Buffer + Ev().Size; }
inline uint8_t* EvLow() { return EvTop() - Ev().StoreBytes; }

// A write of n bytes at VP address a made for the text (element writes and the like): when it
// lands in this record or in the buffer, the indexes over them are checked again.
inline void EvTouch(uint32_t a, uint64_t n) {
  const EvalState& e = Ev();
  const uint64_t lo = a, hi = lo + n;
  if ((lo < kEvalStateAddr + sizeof(EvalState) && hi > kEvalStateAddr) ||
      (lo < uint64_t{e.Buffer} + e.Size && hi > e.Buffer))
    MemTouch();
}

// Free bytes between the parameter area and the store; negative only if VP code broke the
// record, which every caller then treats as no room.
inline int64_t EvFree() {
  const EvalState& e = Ev();
  return static_cast<int64_t>(e.Size) - e.TextEnd - e.ParamBytes - e.StoreBytes;
}

// The parameters of the running command. Offsets count from TextEnd, so they stay valid while
// the command rewrites the text in front of them.
struct ParamEntry {
  uint32_t offset;
  uint32_t length;
};
constexpr uint32_t kMaxParams = 128;
extern ParamEntry ParamTable[kMaxParams];

inline uint8_t* ParPtr(uint32_t i) {
  return EvBuf() + Ev().TextEnd + ParamTable[i].offset;
}
inline uint32_t ParLen(uint32_t i) { return ParamTable[i].length; }
inline bool ParIs(uint32_t i, const char* text, uint32_t n) {
  return ParamTable[i].length == n && std::memcmp(ParPtr(i), text, n) == 0;
}
// A name is the parameter's bytes with the length taken modulo 256.
inline uint8_t ParNameLen(uint32_t i) { return static_cast<uint8_t>(ParamTable[i].length); }

// The first four bytes as a little-endian number; a shorter parameter is padded with zeros
// rather than reading what happens to follow it.
inline uint32_t ParU32(uint32_t i) {
  const uint32_t n = ParamTable[i].length;
  if (n >= 4) return Ld32(ParPtr(i));
  uint8_t b[4] = {0, 0, 0, 0};
  std::memcpy(b, ParPtr(i), n);
  return Ld32(b);
}
