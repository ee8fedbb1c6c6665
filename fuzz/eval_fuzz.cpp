// Runs random texts through the evaluator under the sanitizers: the text is a level's initial
// text, with no input and no output, in the smallest work buffer. An input whose first byte is 0
// is a store file instead: the rest is the file's content, which a fixed text loads, saves,
// loads again and works on. An input whose first byte is 1 is a text that also has bytes of the
// store overwritten between its steps, as VP code would (byte 1: how many such writes, then 4
// bytes each: offset in the store, value, step). After every step each name and position found
// in the store is looked up through the index and by the plain walk, which must agree. An input
// whose first byte is 2 is a text run with the trace on (into /dev/null): after every step the
// line and column that the trace counts on from its last line must be those counted afresh. A
// run that stops with an error of the evaluator's classes has its "where" line made.
//
// The program's fatal errors end the process; here they are thrown instead, so that a text that
// stops with a framed message ends only its own run: the exit hook of fuzz_stop.cpp throws. The
// file routines are defined in this file: texts name files of their own choosing, which must
// never reach the host's disk, so each run gets a fresh set of files in memory.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "eval/guard.h"
#include "eval/state.h"
#include "eval/store.h"
#include "eval/trace.h"
#include "eval/where.h"
#include "fuzz/fuzz_stop.h"
#include "runtime/file.h"
#include "runtime/mem.h"
#include "runtime/msg.h"

namespace {

// Expansions may repeat themselves forever by design; a run is cut off after this many steps.
constexpr uint32_t kMaxSteps = 20000;

// Files in memory, with the limits a real system would impose sooner or later.
constexpr size_t kMaxHandles = 256;
constexpr size_t kMaxBytes = 1 << 24;
struct Open {
  std::string name;
  size_t pos;
};
std::map<std::string, std::vector<uint8_t>> files;
std::map<int32_t, Open> handles;
int32_t nextHandle = 3;
size_t bytes = 0;

void Reset() {
  files.clear();
  handles.clear();
  nextHandle = 3;
  bytes = 0;
}

int32_t Fail(uint8_t stop, const char* msg, int32_t result) {
  if (stop) MsgError(msg, -6);
  return result;
}

std::string Path(const char* name, uint32_t length) {
  char buffer[256];
  FileNameConv(buffer, name, length);
  return std::string(buffer, length);
}

Open* Handle(int32_t h) {
  auto it = handles.find(h);
  return it == handles.end() || !files.count(it->second.name) ? nullptr : &it->second;
}

// The text that a store-file input runs: load it, save parts of the store, reload them, hide,
// grow and delete values around the loaded ones, and end the level (which looks for parked
// levels among them).
const char kStoreText[] =
    "{{%<}{s}}${*x}${{%>}{t}{>x}{<y}}${{x}{=}{abc}}${{%>}{u}}${{%<}{u}}${{x}{#}{300}}$"
    "{{~}{x}}${{%<}{t}}${{%%}{e}}${{%>}{v}}${{%<}{v}}${y}$";

struct Poke {
  uint16_t offset;
  uint8_t value, step;
};

void Apply(const std::vector<Poke>& pokes, uint32_t step) {
  const EvalState& e = Ev();
  for (const Poke& p : pokes) {
    if (p.step != step || e.StoreBytes == 0 || e.StoreBytes > e.Size) continue;
    EvLow()[p.offset % e.StoreBytes] = p.value;
    MemTouch();
  }
}

// The lookups of every name and position that the first records of the store carry, and of the
// current scan position, through the index and by the walk.
void CheckLookups() {
  const EvalState& e = Ev();
  if (e.StoreBytes > e.Size) return;
  uint8_t* r = EvLow();
  uint8_t* const top = EvTop();
  for (int k = 0; k < 64 && r < top; ++k) {
    uint8_t name[256];
    const uint8_t n = r[1];
    if (r + kValHead + n > top) break;
    std::memcpy(name, r + kValHead, n);
    if (ValFind(name, n) != ValFindWalk(name, n)) __builtin_trap();
    if (n == 8) {
      const uint32_t pos = Ld32(name + 4);
      if (PosResultFind(pos) != PosResultFindWalk(pos)) __builtin_trap();
    }
    const uint64_t t = RecTotal(r);
    if (t > static_cast<uint64_t>(top - r)) break;
    r += t;
  }
  if (PosResultFind(e.ScanPos) != PosResultFindWalk(e.ScanPos)) __builtin_trap();
}

// The trace's spot of the scan position, counted on from its last line, against a fresh count.
void CheckSpot() {
  if (!EvalStateSound()) return;
  const EvalState& e = Ev();
  const TextSpot a = TraceSpot(e.ScanPos), b = EvalSpot(e.ScanPos);
  if (a.line != b.line || a.column != b.column) __builtin_trap();
}

int traceSink = -1;

}  // namespace

char FileNameConv(char* buffer, const char* name, uint32_t length) {
  if (length >= 256) MsgError("FileNameConv : Too long file path", -6);
  for (uint32_t i = 0; i < length; ++i) buffer[i] = name[i] == '\\' ? '/' : name[i];
  buffer[length] = 0;
  return '/';
}

int32_t FileCreate(uint8_t stop, const char* name, uint32_t length) {
  const std::string p = Path(name, length);
  if (!p.empty() && p.back() == '/') return 0;
  if (p.empty()) return Fail(stop, "FileCreate : Create file", 1);
  auto it = files.find(p);
  if (it != files.end()) {
    bytes -= it->second.size();
    it->second.clear();
  } else {
    files[p];
  }
  return 0;
}

int32_t FileDelete(uint8_t, const char* name, uint32_t length) {
  auto it = files.find(Path(name, length));
  if (it != files.end()) {
    bytes -= it->second.size();
    files.erase(it);
  }
  return 0;
}

int32_t FileOpen(uint8_t stop, const char* name, uint32_t length, int32_t mode) {
  static const char* const msgs[] = {"FileOpen : Open file for Reading",
                                     "FileOpen : Open file for Writting",
                                     "FileOpen : Open file for Reading-Writting"};
  if (mode < 1 || mode > 3) return Fail(stop, "FileOpen : Invalid open mode", -1);
  const std::string p = Path(name, length);
  if (!files.count(p) || handles.size() >= kMaxHandles) return Fail(stop, msgs[mode - 1], -1);
  handles[nextHandle] = {p, 0};
  return nextHandle++;
}

// Every file here is a regular one.
int32_t FileOpenRegular(uint8_t stop, const char* name, uint32_t length) {
  return FileOpen(stop, name, length, 1);
}

int32_t FileClose(int32_t handle) {
  if (handle == -1) return 0;
  return handles.erase(handle) ? 0 : -1;
}

int32_t FileRead(uint8_t stop, int32_t handle, void* buffer, uint32_t count) {
  Open* o = Handle(handle);
  if (!o) return Fail(stop, "FileRead : Read file", -1);
  const std::vector<uint8_t>& f = files[o->name];
  const size_t n = o->pos < f.size() ? std::min<size_t>(count, f.size() - o->pos) : 0;
  if (n) std::memcpy(buffer, f.data() + o->pos, n);
  o->pos += n;
  if (n < count) return Fail(stop, "FileRead : Read file", static_cast<int32_t>(n));
  return static_cast<int32_t>(n);
}

int32_t FileWrite(uint8_t stop, int32_t handle, const void* buffer, uint32_t count) {
  Open* o = Handle(handle);
  if (!o) return Fail(stop, "FileWrite : Write file", -1);
  std::vector<uint8_t>& f = files[o->name];
  const size_t end = o->pos + count;
  if (end > f.size()) {
    if (bytes + (end - f.size()) > kMaxBytes) return Fail(stop, "FileWrite : Write file", -1);
    bytes += end - f.size();
    f.resize(end);
  }
  if (count) std::memcpy(f.data() + o->pos, buffer, count);
  o->pos = end;
  return static_cast<int32_t>(count);
}

int32_t FileSeek(uint8_t stop, int32_t handle, int32_t offset, int32_t mode) {
  Open* o = Handle(handle);
  if (mode < 0 || mode > 2) return -1;
  if (!o) return Fail(stop, "FileSeek : Set file position", -1);
  const int64_t base = mode == 0 ? 0 : mode == 1 ? static_cast<int64_t>(files[o->name].size())
                                                 : static_cast<int64_t>(o->pos);
  const int64_t at = base + offset;
  if (at < 0 || at > INT32_MAX) return Fail(stop, "FileSeek : Set file position", -1);
  o->pos = static_cast<size_t>(at);
  return static_cast<int32_t>(at);
}

int32_t FileSize(uint8_t stop, int32_t handle, uint32_t size) {
  Open* o = Handle(handle);
  if (!o) return Fail(stop, "FileSize : Set file size", 1);
  std::vector<uint8_t>& f = files[o->name];
  if (size > f.size() && bytes + (size - f.size()) > kMaxBytes)
    return Fail(stop, "FileSize : Set file size", 1);
  bytes = bytes - f.size() + size;
  f.resize(size);
  return 0;
}

int32_t FileRename(uint8_t stop, const char* oldName, uint32_t oldLength, const char* newName,
                   uint32_t newLength) {
  const std::string a = Path(oldName, oldLength), b = Path(newName, newLength);
  auto it = files.find(a);
  if (it == files.end() || files.count(b)) return Fail(stop, "FileRename : Rename file", 1);
  files[b] = std::move(it->second);
  files.erase(a);
  return 0;
}

// Outputs in memory are complete at once: nothing here can stop a run half-way.
int32_t FileOutCreate(uint8_t stop, const char* name, uint32_t length) {
  return FileCreate(stop, name, length);
}

int32_t FileOutOpen(uint8_t stop, const char* name, uint32_t length) {
  return FileOpen(stop, name, length, 2);
}

int32_t FileOutClose(uint8_t, int32_t handle) { return FileClose(handle); }

int32_t FileOutBegin(const char*) { return -1; }

void FileOutDrop(int32_t handle) { FileClose(handle); }

void FileOutEnd() {}

int32_t FileDistinct(uint8_t stop, const char* in, uint32_t inLen, const char* out,
                     uint32_t outLen) {
  if (!in || !out || inLen >= 256 || outLen >= 256) return 0;
  const std::string a = Path(in, inLen), b = Path(out, outLen);
  if (a != b || !files.count(a)) return 0;
  return Fail(stop, "FileCreate : Output is the input file", 1);
}

uint32_t FileLength(int32_t handle) {
  Open* o = Handle(handle);
  if (!o) MsgError("FileSeek : Set file position", -6);
  return static_cast<uint32_t>(files[o->name].size());
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Console levels read standard input; a fuzzing run must not wait for a terminal.
  if (!std::freopen("/dev/null", "r", stdin)) return 1;
  traceSink = open("/dev/null", O_WRONLY | O_CLOEXEC);
  return traceSink < 0 ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 60000) return 0;
  Reset();
  MemInit();
  EvalInit(65000);
  std::vector<Poke> pokes;
  const bool traced = size > 0 && data[0] == 2;
  if (traced) TraceTo(traceSink);
  try {
    if (size > 0 && data[0] == 0) {
      files["s"].assign(data + 1, data + size);
      bytes = size - 1;
      BreakCmd(nullptr, 0, nullptr, 0, kStoreText, sizeof kStoreText - 1);
    } else if (size > 1 && data[0] == 1) {
      size_t at = 2;
      for (uint32_t k = 0; k < data[1] % 16u && at + 4 <= size; ++k, at += 4)
        pokes.push_back({static_cast<uint16_t>(data[at] | data[at + 1] << 8), data[at + 2],
                         data[at + 3]});
      BreakCmd(nullptr, 0, nullptr, 0, data + at, static_cast<uint32_t>(size - at));
    } else if (traced) {
      BreakCmd(nullptr, 0, nullptr, 0, data + 1, static_cast<uint32_t>(size - 1));
    } else {
      BreakCmd(nullptr, 0, nullptr, 0, data, static_cast<uint32_t>(size));
    }
    for (uint32_t i = 0; i < kMaxSteps; ++i) {
      Apply(pokes, i);
      if (EvalStep()) break;
      CheckLookups();
      if (traced) CheckSpot();
    }
  } catch (const FuzzStop& stop) {
    EvalWhere(stop.code);
  }
  // The steps that an error cut short are dropped with their frames: the trace forgets them.
  if (traced) TraceTo(-1);
  EvalDone();
  return 0;
}
