// Outputs written whole: built under a temporary name beside the file and put in its place only
// when their writer closes them, so that any other end of a run leaves every output as it was
// or complete; temporaries of writers that have gone are swept away by the next writer. Also
// the test that an output does not name the input it is made from.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/file.h"
#include "runtime/file_why.h"
#include "runtime/msg.h"
#include "runtime/timer.h"

namespace {

constexpr int kSlots = 8;
constexpr size_t kPath = PATH_MAX + 32;
constexpr char kTail[] = ".qel-XXXXXX";

// One output in the making. A slot is taken and given back with the stop signals held, so the
// handler sees each one either whole or not at all.
struct Pending {
  volatile sig_atomic_t used;
  bool opened;
  bool copyIn;   // the file has other names: its bytes are replaced, not its directory entry
  int fd;
  int32_t made;  // where in name the first folder made for this output ends; -1 for none
  char name[256];      // as the caller spelt it, converted; empty for a host path
  char target[kPath];  // the file that the rename replaces
  char temp[kPath];
};
Pending slots[kSlots];

template <class... Args>
int32_t Fail(uint8_t stop, const char* msg, int32_t result, const char* format, Args... args) {
  if (stop) {
    MsgDetail(format, args...);
    MsgError(msg, -6);
  }
  return result;
}

// Async-signal-safe from here to Drop. The folders made for the output go too, deepest first;
// rmdir keeps any that something else has been put into meanwhile.
void Unmake(const Pending& p) {
  if (p.made < 0) return;
  char dir[256];
  const size_t n = std::strlen(p.name);
  std::memcpy(dir, p.name, n + 1);
  for (size_t i = n; i-- > static_cast<size_t>(p.made);)
    if (dir[i] == '/') {
      dir[i] = 0;
      rmdir(dir);
    }
}

void Discard(const Pending& p) {
  unlink(p.temp);
  Unmake(p);
}

// The stop signals' handler: the temporaries go, the files they were to replace stay as they are.
void Drop() {
  for (Pending& p : slots)
    if (p.used) Discard(p);
}

// Gives a slot back, its temporary put in place or gone before.
void Release(Pending& p) {
  close(p.fd);
  FileWhyForget(p.fd);
  p.used = 0;
}

// The file written in place, as FileCreate writes it.
int32_t Direct(uint8_t stop, const char* path) {
  const int fd = open(path, O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0)
    return Fail(stop, "FileCreate : Create file", 1, "cannot create %s: %s", FileWhyName(path),
                std::strerror(errno));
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
  if (dirLen + 1 + baseLen + sizeof kTail > kPath) return false;
  std::memcpy(temp, target, dirLen);
  temp[dirLen] = '.';
  std::memcpy(temp + dirLen + 1, base, baseLen);
  std::memcpy(temp + dirLen + 1 + baseLen, kTail, sizeof kTail);
  return true;
}

// Removes the temporaries of target whose writers have gone: a writer holds a lock on its
// temporary from just after making it until it is in place, and the lock dies with the writer.
// One that is taken in the moment between its making and its lock is seen by its writer (it
// has no name left), who makes another.
void Sweep(const char* target) {
  char dir[kPath];
  const char* slash = std::strrchr(target, '/');
  const char* base = slash ? slash + 1 : target;
  if (!slash) {
    std::strcpy(dir, ".");
  } else {
    const size_t n = slash == target ? 1 : static_cast<size_t>(slash - target);
    std::memcpy(dir, target, n);
    dir[n] = 0;
  }
  const size_t baseLen = std::strlen(base);
  const size_t tailLen = sizeof kTail - 1;
  DIR* d = opendir(dir);
  if (!d) return;
  const int at = dirfd(d);
  while (const dirent* e = readdir(d)) {
    const char* n = e->d_name;
    if (n[0] != '.' || std::strlen(n) != 1 + baseLen + tailLen ||
        std::strncmp(n + 1, base, baseLen) != 0 || std::strncmp(n + 1 + baseLen, kTail, 5) != 0)
      continue;
    const int fd = openat(at, n, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat held, named;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 &&
        fstatat(at, n, &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(held.st_mode) &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
      unlinkat(at, n, 0);
    close(fd);
  }
  closedir(d);
}

enum class Way { Temp, InPlace, Refused };

// Where the output at path goes: a temporary renamed over slot.target, or the file in place;
// Refused (errno set) for an existing file that cannot be written.
Way Prepare(Pending& slot, const char* path, mode_t* mode) {
  if (std::strlen(path) >= kPath) return Way::InPlace;
  slot.copyIn = false;
  struct stat st;
  if (lstat(path, &st) != 0) {
    if (errno != ENOENT) return Way::InPlace;
    std::strcpy(slot.target, path);
    *mode = NewFileMode();
    return Way::Temp;
  }
  if (S_ISLNK(st.st_mode)) {
    // The rename must replace the file the link leads to, not the link.
    if (stat(path, &st) != 0 || !realpath(path, slot.target)) return Way::InPlace;
  } else {
    std::strcpy(slot.target, path);
  }
  if (!S_ISREG(st.st_mode)) return Way::InPlace;
  // A file that cannot be opened for writing fails here, as emptying it would have.
  const int probe = open(slot.target, O_WRONLY | O_CLOEXEC);
  if (probe < 0) return Way::Refused;
  close(probe);
  slot.copyIn = st.st_nlink > 1;
  *mode = st.st_mode & 07777;
  return Way::Temp;
}

// The temporary, locked, in the slot (taken); -1 when none can be made there.
int MakeTemp(Pending& slot, mode_t mode) {
  Sweep(slot.target);
  SigStopOnStop(Drop);  // before the first temporary exists, or a stop could leave it behind
  for (int tries = 0; tries < 8; ++tries) {
    if (!TempName(slot.target, slot.temp)) return -1;
    SigStopHold();
    const int fd = mkostemp(slot.temp, O_CLOEXEC);
    if (fd >= 0) {
      slot.fd = fd;
      std::atomic_signal_fence(std::memory_order_release);
      slot.used = 1;
    }
    SigStopRelease();
    if (fd < 0) return -1;
    flock(fd, LOCK_EX);  // only a sweep can hold it, and only for a moment
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_nlink > 0) {
      fchmod(fd, mode);
      return fd;
    }
    SigStopHold();
    Release(slot);
    SigStopRelease();
  }
  return -1;
}

// The temporary's bytes into a file that has other names, which all keep seeing one file.
int CopyIn(const Pending& p) {
  const int out = open(p.target, O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (out < 0) return errno;
  static char buf[1 << 16];
  int err = 0;
  for (off_t at = 0; !err;) {
    const ssize_t r = pread(p.fd, buf, sizeof buf, at);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      err = r < 0 ? errno : 0;
      break;
    }
    at += r;
    for (ssize_t w = 0; w < r && !err;) {
      const ssize_t k = write(out, buf + w, static_cast<size_t>(r - w));
      if (k >= 0) w += k;
      else if (errno != EINTR) err = errno;
    }
  }
  if (close(out) != 0 && !err) err = errno;
  return err;
}

// Puts a finished temporary in place: 0, or the system's reason why not (the temporary is gone
// then, the file as it was, or cut short when copying into it failed).
int Settle(Pending& p) {
  SigStopHold();
  int err = 0;
  if (p.copyIn) err = CopyIn(p);
  else if (rename(p.temp, p.target) != 0) err = errno;
  if (err || p.copyIn) Discard(p);
  Release(p);
  SigStopRelease();
  return err;
}

Pending* FreeSlot() {
  for (Pending& p : slots)
    if (!p.used) return &p;
  return nullptr;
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
  const char* outName = FileWhyName(b);
  return Fail(stop, "FileCreate : Output is the input file", 1,
              "cannot write %s: it is the input file %s", outName, FileWhyName(a));
}

int32_t FileOutCreate(uint8_t stop, const char* name, uint32_t length) {
  int32_t made = -1;
  const int32_t dirs = FileMakeDirs(stop, name, length, &made);
  if (dirs) return dirs == 2 ? 0 : 1;
  char path[256];
  FileNameConv(path, name, length);
  for (Pending& p : slots)
    if (p.used && !p.opened && std::strcmp(p.name, path) == 0)
      return ftruncate(p.fd, 0) == 0 ? 0
                                     : Fail(stop, "FileCreate : Create file", 1, "cannot create %s: %s",
                                            FileWhyName(path), std::strerror(errno));
  Pending* slot = FreeSlot();
  if (!slot) return Direct(stop, path);
  std::memcpy(slot->name, path, length + 1);
  slot->made = made;
  slot->opened = false;
  mode_t mode = 0;
  switch (Prepare(*slot, path, &mode)) {
    case Way::Refused:
      return Fail(stop, "FileCreate : Create file", 1, "cannot create %s: %s", FileWhyName(path),
                  std::strerror(errno));
    case Way::InPlace: return Direct(stop, path);
    case Way::Temp: break;
  }
  const int fd = MakeTemp(*slot, mode);
  if (fd < 0) return Direct(stop, path);  // a folder that takes no new names
  FileWhyKeep(fd, path);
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

int32_t FileOutBegin(const char* path) {
  const auto inPlace = [path] {
    const int fd = open(path, O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) FileWhyKeep(fd, path);
    return fd;
  };
  Pending* slot = FreeSlot();
  if (!slot) return inPlace();
  slot->name[0] = 0;
  slot->made = -1;
  slot->opened = true;
  mode_t mode = 0;
  switch (Prepare(*slot, path, &mode)) {
    case Way::Refused: return -1;
    case Way::InPlace: return inPlace();
    case Way::Temp: break;
  }
  const int fd = MakeTemp(*slot, mode);
  if (fd < 0) return inPlace();
  FileWhyKeep(fd, path);
  return fd;
}

int32_t FileOutClose(uint8_t stop, int32_t handle) {
  for (Pending& p : slots)
    if (p.used && p.opened && p.fd == handle) {
      const bool copyIn = p.copyIn;
      static char temp[kPath], target[kPath];
      std::strcpy(temp, p.temp);
      std::strcpy(target, p.target);
      const int err = Settle(p);
      if (!err) return 0;
      errno = err;
      if (copyIn)
        return Fail(stop, "FileWrite : Write file", 1, "cannot write %s: %s", FileWhyName(target),
                    std::strerror(err));
      const char* from = FileWhyName(temp);
      return Fail(stop, "FileRename : Rename file", 1, "cannot rename %s to %s: %s", from,
                  FileWhyName(target), std::strerror(err));
    }
  return FileClose(handle);
}

void FileOutDrop(int32_t handle) {
  for (Pending& p : slots)
    if (p.used && p.fd == handle) {
      SigStopHold();
      Discard(p);
      Release(p);
      SigStopRelease();
      return;
    }
  FileClose(handle);
}

void FileOutEnd() {
  for (Pending& p : slots)
    if (p.used) FileOutDrop(p.fd);
}
