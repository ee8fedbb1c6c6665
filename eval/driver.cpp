// The evaluation driver: the mode entry, the main loop, input pieces, the output of a level and
// nested levels parked in the value store.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/modes.h"
#include "eval/eval.h"
#include "eval/state.h"
#include "eval/store.h"
#include "eval/trace.h"
#include "eval/valindex.h"
#include "console/con.h"
#include "eval/where.h"
#include "platform/pc_title.h"
#include "runtime/file.h"
#include "console/kbd.h"
#include "runtime/libmain.h"
#include "runtime/msg.h"
#include "text/str.h"

ParamEntry ParamTable[kMaxParams];

namespace {

constexpr uint32_t kPiece = 256;
constexpr uint32_t kMinSize = 65000;
const char kDsc[] = "<Eval/Dsc>";
const char kBuf[] = "<Eval/Buf>";
const char kRet[] = "<Eval/Ret>";
constexpr uint8_t kLevelNameLen = 10;
// Levels parked below the current one. Counted here, where levels are pushed and popped, so that
// saying which level a command runs in costs no walk over the store.
uint32_t nesting = 0;

// Clears what a new level starts without; Size, the buffer, the store and PackMark are shared.
void ResetLevel(EvalState& e) {
  e.Flags = 0;
  e.CondCounter = 0;
  e.PiecesRead = 0;
  e.CommandsRun = 0;
  e.ScanPos = 0;
  e.TextEnd = 0;
  e.ParamBytes = 0;
  e.CmdLen = 0;
  e.ParamCount = 0;
  e.ModIndex = -1;
  e.IterMode = 0;
  e.IterCursor = 0;
}

// The front ends' titles show a break level while it reads the console, where Esc returns.
void TellLevel(const EvalState& e) {
  const bool console = e.InputNameLen == 1 && e.InputName[0] == '.';
  PcTitleBreakLevel(console ? nesting : 0);
}

void SetName(uint8_t* field, uint32_t* fieldLen, const std::vector<uint8_t>& name) {
  std::memcpy(field, name.data(), name.size());
  *fieldLen = static_cast<uint32_t>(name.size());
}

// Names are copied out first: they may lie in the parameter area or in EvalState itself.
std::vector<uint8_t> TakeName(const char* name, int32_t len, const char* tooLong) {
  if (!name || len == 0) return {};
  const uint32_t n = len == -1 ? StrLen(name) : static_cast<uint32_t>(len);
  if (n >= 256) MsgError(tooLong, -6);
  return std::vector<uint8_t>(name, name + n);
}

// Input files are read from the system in large blocks and handed out in pieces of 256 bytes;
// a block per open input, since a nested level may read another file while the outer one waits.
struct ReadAhead {
  int32_t handle;
  std::vector<uint8_t> block;
  uint32_t pos, end;
};
constexpr uint32_t kBlock = 1 << 16;
std::vector<ReadAhead> aheads;

ReadAhead& Ahead(int32_t handle) {
  for (ReadAhead& a : aheads)
    if (a.handle == handle) return a;
  aheads.push_back({handle, std::vector<uint8_t>(kBlock), 0, 0});
  return aheads.back();
}

void DropAhead(int32_t handle) {
  for (size_t i = 0; i < aheads.size(); ++i)
    if (aheads[i].handle == handle) {
      aheads.erase(aheads.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

uint32_t ReadPiece(int32_t handle, uint8_t* piece) {
  ReadAhead& a = Ahead(handle);
  if (a.pos == a.end) {
    const int32_t r = FileRead(0, handle, a.block.data(), kBlock);
    if (r < 0) MsgError("InpRead : File read", -6);
    a.pos = 0;
    a.end = static_cast<uint32_t>(r);
  }
  const uint32_t n = std::min(a.end - a.pos, kPiece);
  std::memcpy(piece, a.block.data() + a.pos, n);
  a.pos += n;
  return n;
}

void OpenInput(EvalState& e) {
  e.InputHandle = -1;
  if (e.InputNameLen == 1 && e.InputName[0] == '.') return;
  if (e.InputNameLen == 0) return;
  e.InputHandle = FileOpen(1, reinterpret_cast<const char*>(e.InputName), e.InputNameLen, 1);
}

// A level whose output is its own input file would empty that file before the level has read
// it, or cut it short when the level ends early: such a level does not start.
void RefuseSameFile(const EvalState& e) {
  auto console = [](const uint8_t* n, uint32_t len) { return len == 1 && n[0] == '.'; };
  if (!e.InputNameLen || !e.OutputNameLen || console(e.InputName, e.InputNameLen) ||
      console(e.OutputName, e.OutputNameLen))
    return;
  FileDistinct(1, reinterpret_cast<const char*>(e.InputName), e.InputNameLen,
               reinterpret_cast<const char*>(e.OutputName), e.OutputNameLen);
}

}  // namespace

void EvalInit(uint32_t memSize) {
  EvalState& e = Ev();
  std::memset(&e, 0, sizeof e);
  e.Size = memSize < kMinSize ? kMinSize : memSize;
  uint8_t* buf = static_cast<uint8_t*>(MemGet(1, e.Size));
  e.BufferAddr = PtrToLin(buf);
  e.Buffer = e.BufferAddr;
  ResetLevel(e);
  e.InputHandle = -1;
  ValMark(1);
  ValIdxReset();
  CmdScanForget();
  nesting = 0;
  PcTitleBreakLevel(0);
  MsgWhereSet(EvalWhere);
}

void EvalDone() {
  EvalState& e = Ev();
  for (ReadAhead& a : aheads) FileClose(a.handle);
  aheads.clear();
  MemFree(EvBuf());
  e.Buffer = e.BufferAddr = 0;
  ValIdxReset();
  PcTitleBreakLevel(0);
  MsgWhereSet(nullptr);
}

uint32_t EvalLevel() { return nesting + 1; }

int32_t DoEval(const char* in, uint32_t inLen, const char* out, uint32_t outLen, uint32_t memSize) {
  TraceOpen(in, inLen, out, outLen);
  EvalInit(memSize);
  EvalState& e = Ev();
  if (in && inLen) {
    if (inLen >= 256) MsgError("DoEval : Too long file path : Input file", -6);
    std::memcpy(e.InputName, in, inLen);
    e.InputNameLen = inLen;
  } else {
    e.InputName[0] = '.';
    e.InputNameLen = 1;
  }
  OpenInput(e);
  if (out && outLen) {
    if (outLen >= 256) MsgError("DoEval : Too long file path : Output file", -6);
    std::memcpy(e.OutputName, out, outLen);
    e.OutputNameLen = outLen;
  }
  RefuseSameFile(e);
  EvalLoop();
  EvalDone();
  return 0;
}

void EvalLoop() {
  while (!EvalStep()) {
  }
}

int32_t EvalStep() {
  EvalState& e = Ev();
  if (e.Flags & kFlSkipStep) {
    if (e.Flags & kFlSkip) e.Flags &= ~kFlSkip;
    else e.Flags = (e.Flags | kFlSkip) & ~kFlSkipStep;
  }
  const uint8_t* hit = nullptr;
  if (e.ScanPos < e.TextEnd) {
    const uint8_t* b = EvBuf();
    hit = static_cast<const uint8_t*>(std::memchr(b + e.ScanPos, '$', e.TextEnd - e.ScanPos));
  }
  if (!hit) {
    e.ScanPos = e.TextEnd;
    if (InpRead()) {
      EvalWrite();
      return 1;
    }
    return 0;
  }
  e.ScanPos = static_cast<uint32_t>(hit - EvBuf());
  uint8_t ch = 0, key = 0;
  uint16_t state = 0;
  if (KbdKey(1, &ch, &key, &state) && key == kKeyEsc) e.Flags |= kFlBreak;
  if (e.Flags & kFlBreak) BreakCmd(".", 1, nullptr, 0, nullptr, 0);
  else ExecCmd();
  return 0;
}

int32_t InpRead() {
  EvalState& e = Ev();
  if (EvFree() < kPiece) {
    ValPack(0, nullptr);
    if (EvFree() < kPiece) MsgError("InpRead : Not enough memory", -5);
  }
  uint8_t piece[kPiece + 1];
  uint32_t count = 0;
  if (e.InputNameLen == 0) {
    count = 0;
  } else if (e.InputHandle == -1) {
    // The stream reader stops one byte short of its size for the terminator; the screen's
    // keeps the line feed inside it: both give at most one piece.
    count = ConGetLine(piece, ConStreams() ? sizeof piece : kPiece);
  } else {
    count = ReadPiece(e.InputHandle, piece);
  }
  if (count == 0) return EvalReturn();
  // A VP program may read input while a command runs: its parameters move up with the text.
  uint8_t* at = EvBuf() + e.TextEnd;
  if (e.ParamBytes) std::memmove(at + count, at, e.ParamBytes);
  std::memcpy(at, piece, count);
  e.TextEnd += count;
  e.PiecesRead += 1;
  return 0;
}

void EvalWrite() {
  EvalState& e = Ev();
  if (e.InputHandle != -1) {
    DropAhead(e.InputHandle);
    FileClose(e.InputHandle);
    e.InputHandle = -1;
  }
  const char* name = reinterpret_cast<const char*>(e.OutputName);
  if (e.OutputNameLen == 1 && name[0] == '.') {
    ConPutBuf(EvBuf(), e.TextEnd);
  } else if (e.OutputNameLen != 0) {
    FileOutCreate(1, name, e.OutputNameLen);
    const int32_t h = FileOutOpen(1, name, e.OutputNameLen);
    FileWrite(1, h, EvBuf(), e.TextEnd);
    FileOutClose(1, h);
  }
}

void BreakCmd(const char* in, int32_t inLen, const char* out, int32_t outLen, const void* text,
              uint32_t textLen) {
  EvalState& e = Ev();
  const std::vector<uint8_t> inName = TakeName(in, inLen, "BreakCmd : Too long file path : Input file");
  const std::vector<uint8_t> outName =
      TakeName(out, outLen, "BreakCmd : Too long file path : Output file");
  std::vector<uint8_t> initial;
  if (text && textLen) {
    const uint8_t* t = static_cast<const uint8_t*>(text);
    initial.assign(t, t + textLen);
  }
  EvalState parked = e;
  parked.Flags &= ~kFlBreak;
  ValAdd(1, kDsc, kLevelNameLen, &parked, sizeof parked, 0);
  ValAdd(1, kBuf, kLevelNameLen, EvBuf(), e.TextEnd, 0);
  ResetLevel(e);
  CmdScanForget();
  nesting += 1;
  e.InputNameLen = 0;
  e.InputHandle = -1;
  if (!inName.empty()) {
    SetName(e.InputName, &e.InputNameLen, inName);
    OpenInput(e);
  }
  e.OutputNameLen = 0;
  if (!outName.empty()) SetName(e.OutputName, &e.OutputNameLen, outName);
  RefuseSameFile(e);
  if (!initial.empty()) {
    if (initial.size() > static_cast<uint64_t>(e.Size) - e.StoreBytes)
      MsgError("BreakCmd : Not enough memory", -5);
    std::memcpy(EvBuf(), initial.data(), initial.size());
    e.TextEnd = static_cast<uint32_t>(initial.size());
  }
  TellLevel(e);
}

int32_t EvalReturn() {
  EvalState& e = Ev();
  if (e.Flags & kFlKeepRet) ValAdd(1, kRet, kLevelNameLen, EvBuf(), e.TextEnd, 0);
  uint8_t* dsc = ValFind(kDsc, kLevelNameLen);
  uint8_t* buf = ValFind(kBuf, kLevelNameLen);
  if (!dsc || !buf) {
    nesting = 0;
    PcTitleBreakLevel(0);
    return 1;
  }
  CmdScanForget();
  if (nesting) nesting -= 1;
  EvalWrite();
  EvalState outer;
  std::memset(&outer, 0, sizeof outer);
  std::memcpy(&outer, RecData(dsc), std::min<uint32_t>(RecLen(dsc), sizeof outer));
  // The buffer itself is shared by every level, so its place and size are never taken from the
  // parked copy.
  outer.Size = e.Size;
  outer.BufferAddr = e.BufferAddr;
  outer.Buffer = e.Buffer;
  outer.StoreBytes = e.StoreBytes;
  outer.Flags &= ~kFlBreak;
  outer.ParamBytes = 0;
  outer.TextEnd = std::min(outer.TextEnd, RecLen(buf));
  outer.ScanPos = std::min(outer.ScanPos, outer.TextEnd);
  if (outer.TextEnd > static_cast<uint64_t>(e.Size) - e.StoreBytes) {
    // Values made in the nested level took the room of the parked text: restoring it in place
    // would overwrite the store, so the parked copies are dropped and the store packed first.
    std::vector<uint8_t> text(RecData(buf), RecData(buf) + outer.TextEnd);
    ValDel(buf);
    ValDel(dsc);
    ValPack(0, nullptr);
    outer.StoreBytes = e.StoreBytes;
    if (outer.TextEnd > static_cast<uint64_t>(e.Size) - e.StoreBytes)
      MsgError("EvalReturn : Not enough memory", -5);
    e = outer;
    std::memcpy(EvBuf(), text.data(), text.size());
    TellLevel(e);
    return 0;
  }
  e = outer;
  std::memmove(EvBuf(), RecData(buf), e.TextEnd);
  ValDel(buf);
  ValDel(dsc);
  TellLevel(e);
  return 0;
}

void vBufAlt(uint32_t pos, uint32_t oldLen, const void* src, uint32_t newLen) {
  EvalState& e = Ev();
  if (pos > e.TextEnd) pos = e.TextEnd;
  CmdScanEdit(pos);
  if (oldLen > e.TextEnd - pos) oldLen = e.TextEnd - pos;
  if (newLen > oldLen && static_cast<int64_t>(newLen - oldLen) > EvFree()) {
    uint8_t* sp = static_cast<uint8_t*>(const_cast<void*>(src));
    uint8_t** vars[1] = {&sp};
    ValPack(1, vars);
    src = sp;
    if (static_cast<int64_t>(newLen - oldLen) > EvFree()) MsgError("vBufAlt : Not enough memory", -5);
  }
  uint8_t* const b = EvBuf();
  const uint32_t length = e.TextEnd + e.ParamBytes;
  const uint32_t tail = pos + oldLen;
  const int64_t delta = static_cast<int64_t>(newLen) - oldLen;
  const uint8_t* s = static_cast<const uint8_t*>(src);
  uint8_t keep[256];
  std::vector<uint8_t> keepBig;
  bool afterMove = false;
  if (s && newLen) {
    const uint8_t* moving = b + pos;
    const uint8_t* reach = b + length + (delta > 0 ? delta : 0);
    if (s >= b + tail && s + newLen <= b + length) {
      afterMove = true;  // inside the tail: it moves with it
    } else if (s < reach && moving < s + newLen) {
      if (newLen <= sizeof keep) {
        std::memcpy(keep, s, newLen);
        s = keep;
      } else {
        keepBig.assign(s, s + newLen);
        s = keepBig.data();
      }
    }
  }
  if (delta != 0 && length > tail) std::memmove(b + tail + delta, b + tail, length - tail);
  if (s && newLen) std::memmove(b + pos, afterMove ? s + delta : s, newLen);
  e.TextEnd = static_cast<uint32_t>(e.TextEnd + delta);
}
