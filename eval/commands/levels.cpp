// Nested evaluation levels, store files, the environment record and the exit command: the
// commands that reach beyond the current text.
#include "eval/commands/levels.h"

#include <algorithm>
#include <cstring>

#include "eval/cmdtable.h"
#include "eval/eval.h"
#include "eval/state.h"
#include "eval/store.h"
#include "runtime/file.h"
#include "runtime/mem.h"
#include "runtime/msg.h"

namespace {

const char* ParName(uint32_t i) { return reinterpret_cast<const char*>(ParPtr(i)); }

// BreakCmd reads -1 as "measure a terminated name"; any length it must refuse is passed as 256,
// which it refuses as well.
int32_t NameLen(uint32_t i) { return static_cast<int32_t>(std::min<uint32_t>(ParLen(i), 256)); }

bool OneOf(uint32_t i, char a, char b) {
  return ParLen(i) == 1 && (*ParPtr(i) == a || *ParPtr(i) == b);
}

// Stepping an outer level runs its interrupted command from inside "\-", and that command may be
// "{{\-}{!}}$" again, one level further out. Past a few such nestings the innermost stepping
// loop runs the further commands itself, so a chain through thousands of levels cannot exhaust
// the host stack.
constexpr uint32_t kStepNest = 64;
uint32_t stepDepth = 0;
bool stepPending = false;

struct StepFrame {
  StepFrame() { ++stepDepth; }
  ~StepFrame() { --stepDepth; }
  StepFrame(const StepFrame&) = delete;
  StepFrame& operator=(const StepFrame&) = delete;
};

void StepOuter() {
  StepFrame frame;
  do {
    stepPending = false;
    // A level left by the break key waits on the "$" of its interrupted command; one opened by
    // "\+" waits behind it, where there is no command to run.
    const EvalState& e = Ev();
    if (e.ScanPos < e.TextEnd && EvBuf()[e.ScanPos] == '$') ExecCmd();
  } while (stepPending);
  Ev().Flags |= kFlBreak;
}

}  // namespace

void CmdEnvFill(void* info) {
  uint8_t* rec = VpMem + kSysInfoAddr;
  St32(rec, 0xC001);
  St32(rec + 4, 0x4001);
  St32(rec + 8, 1);
  St32(rec + 12, kEvalStateAddr);
  if (info != rec) std::memmove(info, rec, kSysInfoBytes);
}

bool StoreImageValid(const uint8_t* p, uint32_t n) {
  uint64_t off = 0;
  while (off < n) {
    const uint8_t* r = p + off;
    const uint64_t left = n - off;
    if (left < kValOverhead) return false;
    const uint64_t total = RecTotal(r);
    if (total > left || Ld32(r + total - 4) != total) return false;
    if (RecLen(r) > RecCap(r)) return false;
    if (RecHash(r) != ValHash(r + kValHead, RecNameLen(r))) return false;
    off += total;
  }
  return true;
}

// {{\+}{in}{out}{text}}$ with up to two of {!} (break before the first command) and {?} (keep
// the level's text as "<Eval/Ret>").
int32_t CmdLevelIn() {
  const uint32_t pc = Ev().ParamCount;
  if (pc < 4 || pc > 6 || !ParIs(0, "\\+", 2)) return 1;
  uint32_t flags = 0;
  for (uint32_t i = 4; i < pc; ++i) {
    if (!OneOf(i, '!', '?')) return 1;
    flags |= *ParPtr(i) == '!' ? kFlBreak : kFlKeepRet;
  }
  Ev().ScanPos += 1;
  BreakCmd(ParName(1), NameLen(1), ParName(2), NameLen(2), ParPtr(3), ParLen(3));
  Ev().Flags |= flags;
  return 0;
}

// {\-}$ or {{\-}{!}}$: back to the outer level; with "!" its interrupted command runs and the
// next one breaks into a console level again.
int32_t CmdLevelOut() {
  const uint32_t pc = Ev().ParamCount;
  if ((pc != 1 && pc != 2) || !ParIs(0, "\\-", 2)) return 1;
  const bool step = pc == 2;
  if (step && !ParIs(1, "!", 1)) return 1;
  if (EvalReturn()) {
    CmdNext();
    return 0;
  }
  if (!step) return 0;
  if (stepDepth >= kStepNest) {
    stepPending = true;
    return 0;
  }
  StepOuter();
  return 0;
}

// {{%<}{file}}$: the file's records become the newest part of the store. They are read into the
// free space and checked there, so a file that is not a store image leaves the store as it was.
int32_t CmdLoad() {
  if (Ev().ParamCount != 2 || !ParIs(0, "%<", 2)) return 1;
  const int32_t h = FileOpen(1, ParName(1), ParLen(1), 1);
  const uint32_t size = FileLength(h);
  if (static_cast<int64_t>(size) > EvFree()) {
    FileClose(h);
    MsgError("CmdLoad : Not enough memory", -5);
  }
  uint8_t* at = EvLow() - size;
  FileRead(1, h, at, size);
  FileClose(h);
  if (!StoreImageValid(at, size)) MsgError("CmdLoad : Invalid store file", -1);
  ValAdopt(size);
  CmdNext();
  return 0;
}

// {{%>}{file}}$ with optional {>newest} and {<oldest}: the records of that range, temporaries
// dropped and the store compacted first.
int32_t CmdSave() {
  const uint32_t pc = Ev().ParamCount;
  if (pc < 2 || !ParIs(0, "%>", 2)) return 1;
  uint32_t oldest = 0, newest = 0;
  for (uint32_t i = 2; i < pc; ++i) {
    if (ParLen(i) == 0) continue;
    if (*ParPtr(i) == '<') oldest = i;
    else if (*ParPtr(i) == '>') newest = i;
  }
  ValFreeTemps(nullptr);
  ValPack(0, nullptr);
  uint8_t* const top = EvTop();
  uint8_t* begin = EvLow();
  uint8_t* end = top;
  if (oldest) {
    if (uint8_t* r = ValFind(ParPtr(oldest) + 1, static_cast<uint8_t>(ParLen(oldest) - 1)))
      end = r + std::min<uint64_t>(RecTotal(r), static_cast<uint64_t>(top - r));
  }
  if (newest) {
    if (uint8_t* r = ValFind(ParPtr(newest) + 1, static_cast<uint8_t>(ParLen(newest) - 1)))
      begin = r;
  }
  // A newest bound older than the oldest one leaves no record inside both: the file is empty.
  if (begin > end) end = begin;
  FileOutCreate(1, ParName(1), ParLen(1));
  const int32_t h = FileOutOpen(1, ParName(1), ParLen(1));
  FileWrite(1, h, begin, static_cast<uint32_t>(end - begin));
  FileOutClose(1, h);
  CmdNext();
  return 0;
}

// {{%%}{name}}$: the system information record into an existing value.
int32_t CmdEnv() {
  if (Ev().ParamCount != 2 || !ParIs(0, "%%", 2)) return 1;
  uint8_t* r = ValFind(ParPtr(1), ParNameLen(1));
  if (!r) MsgError("CmdEnv : Cannot query environment item", -8);
  // A record that VP code enlarged past the top of the buffer is no place for 16 bytes either.
  if (RecCap(r) < kSysInfoBytes || RecData(r) + kSysInfoBytes > EvTop())
    MsgError("CmdEnv : Invalid environment item", -8);
  CmdEnvFill(RecData(r));
  RecSetLen(r, kSysInfoBytes);
  CmdNext();
  return 0;
}

// {\!}$: the current level's output, then the end of the program.
int32_t CmdExit() {
  if (Ev().ParamCount != 1 || !ParIs(0, "\\!", 2)) return 1;
  EvalWrite();
  MsgExit(0);
}
