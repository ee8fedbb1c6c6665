// Outputs written whole: built under a temporary name beside the file and renamed over it when
// complete, so that a stop signal leaves every output either as it was or complete. Also the
// test that an output does not name the input it is made from.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/file.h"
#include "runtime/msg.h"
#include "runtime/timer.h"

namespace {

constexpr int kSlots = 8;
constexpr size_t kPath = PATH_MAX + 32;

// One output in the making. A slot is taken and given back with the stop signals held, so the
// handler sees each one either whole or not at all.
struct Pending {
  volatile sig_atomic_t used;
  bool opened;
  int fd;
  char name[256];     // as the caller spelt it, converted
  char target[kPath];  // the file that the rename replaces
  char temp[kPath];
};
Pending slots[kSlots];

int32_t Fail(uint8_t stop, const char* msg, int32_t result) {
  if (stop) MsgError(msg, -6);
  return result;
}

// Async-signal-safe: the temporaries go, the files they were to replace stay as they are.
void Drop() {
  for (Pending& p : slots)
    if (p.used) unlink(p.temp);
}

// The file written in place, as FileCreate writes it.
int32_t Direct(uint8_t stop, const char* path) {
  const int fd = open(path, O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return Fail(stop, "FileCreate : Create file", 1);
  close(fd);
  return 0;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// dir/.name.qel-XXXXXX beside target; false when it would not fit.
bool TempName(const char* target, char* temp) {
  const char* slash = std::strrchr(target, '/');
  const size_t dirLen = slash ? static_cast<size_t>(slash - target) + 1 : 0;
  const char* base = target + dirLen;
  const size_t baseLen = std::strlen(base);
  static const char kTail[] = ".qel-XXXXXX";
  if (dirLen + 1 + baseLen + sizeof kTail > kPath) return false;
  std::memcpy(temp, target, dirLen);
  temp[dirLen] = '.';
  std::memcpy(temp + dirLen + 1, base, baseLen);
  std::memcpy(temp + dirLen + 1 + baseLen, kTail, sizeof kTail);
  return true;
}

// Puts a finished temporary in place; false when the rename failed (the temporary is gone).
bool Settle(Pending& p) {
  SigStopHold();
  close(p.fd);
  const bool ok = rename(p.temp, p.target) == 0;
  if (!ok) unlink(p.temp);
  p.used = 0;
  SigStopRelease();
  return ok;
}

}  // namespace

int32_t FileDistinct(uint8_t stop, const char* in, uint32_t inLen, const char* out,
                     uint32_t outLen) {
  if (!in || !out || inLen >= 256 || outLen >= 256) return 0;
  char a[256], b[256];
  FileNameConv(a, in, inLen);
  FileNameConv(b, out, outLen);
  struct stat sa, sb;
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return 0;
  if (sa.st_dev != sb.st_dev || sa.st_ino != sb.st_ino) return 0;
  return Fail(stop, "FileCreate : Output is the input file", 1);
}

int32_t FileOutCreate(uint8_t stop, const char* name, uint32_t length) {
  const int32_t dirs = FileMakeDirs(stop, name, length);
  if (dirs) return dirs == 2 ? 0 : 1;
  char path[256];
  FileNameConv(path, name, length);
  for (Pending& p : slots)
    if (p.used && !p.opened && std::strcmp(p.name, path) == 0)
      return ftruncate(p.fd, 0) == 0 ? 0 : Fail(stop, "FileCreate : Create file", 1);

  Pending* slot = nullptr;
  for (Pending& p : slots)
    if (!p.used) { slot = &p; break; }
  if (!slot) return Direct(stop, path);

  struct stat st;
  mode_t mode;
  if (lstat(path, &st) != 0) {
    if (errno != ENOENT) return Direct(stop, path);
    std::memcpy(slot->target, path, length + 1);
    mode = NewFileMode();
  } else {
    if (S_ISLNK(st.st_mode)) {
      // The rename must replace the file the link leads to, not the link.
      if (stat(path, &st) != 0 || !realpath(path, slot->target)) return Direct(stop, path);
    } else {
      std::memcpy(slot->target, path, length + 1);
    }
    if (!S_ISREG(st.st_mode) || st.st_nlink > 1) return Direct(stop, path);
    // A file that cannot be opened for writing fails here, as emptying it would have.
    const int probe = open(slot->target, O_WRONLY | O_CLOEXEC);
    if (probe < 0) return Fail(stop, "FileCreate : Create file", 1);
    close(probe);
    mode = st.st_mode & 07777;
  }
  if (!TempName(slot->target, slot->temp)) return Direct(stop, path);

  SigStopOnStop(Drop);  // before the first temporary exists, or a stop could leave it behind
  SigStopHold();
  const int fd = mkostemp(slot->temp, O_CLOEXEC);
  if (fd >= 0) {
    fchmod(fd, mode);
    slot->fd = fd;
    slot->opened = false;
    std::memcpy(slot->name, path, length + 1);
    std::atomic_signal_fence(std::memory_order_release);
    slot->used = 1;
  }
  SigStopRelease();
  if (fd < 0) return Direct(stop, path);  // a folder that takes no new names
  return 0;
}

int32_t FileOutOpen(uint8_t stop, const char* name, uint32_t length) {
  if (length < 256) {
    char path[256];
    FileNameConv(path, name, length);
    for (Pending& p : slots)
      if (p.used && !p.opened && std::strcmp(p.name, path) == 0) {
        p.opened = true;
        return p.fd;
      }
  }
  return FileOpen(stop, name, length, 2);
}

int32_t FileOutClose(uint8_t stop, int32_t handle) {
  for (Pending& p : slots)
    if (p.used && p.opened && p.fd == handle)
      return Settle(p) ? 0 : Fail(stop, "FileRename : Rename file", 1);
  return FileClose(handle);
}

void FileOutEnd() {
  for (Pending& p : slots)
    if (p.used) Settle(p);
}
