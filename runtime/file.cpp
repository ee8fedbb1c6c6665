// Names use "/" and "\" alike; on this system both become "/".
#include "runtime/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/file_why.h"
#include "runtime/msg.h"

namespace {

// Shared by the calls below, which convert into it and overwrite the name left by the call before,
// so a path here holds only until the next one. The rename needs two names at once, hence the
// second buffer.
char pathA[256];
char pathB[256];
// The largest piece in bytes: a transfer of 150000 goes as 65000, 65000 and 20000.
constexpr uint32_t kPiece = 65000;

// With the stop flag the report comes with a line for people: which file, and why. The
// arguments are taken before anything else runs, so the reason is the failing call's.
template <class... Args>
int32_t Fail(uint8_t stop, const char* msg, int32_t result, const char* format, Args... args) {
  if (stop) {
    MsgDetail(format, args...);
    MsgError(msg, -6);
  }
  return result;
}

const char* Why() { return std::strerror(errno); }

bool IsSep(char c) { return c == '/'; }

// Only the bare two-character form counts: "c:" is a drive, while "c:/" is handled as a name
// ending in a separator.
bool IsDrive(const char* p, uint32_t n) {
  return n >= 2 && n <= 2 && p[0] != '.' && !IsSep(p[0]) && p[1] == ':';
}

}  // namespace

char FileNameConv(char* buffer, const char* name, uint32_t length) {
  if (length >= 256) {
    MsgDetail("a file name of %u bytes is too long: a path holds at most 255", length);
    MsgError("FileNameConv : Too long file path", -6);
  }
  for (uint32_t i = 0; i < length; ++i) {
    const char c = name[i];
    buffer[i] = (c == '\\') ? '/' : c;
  }
  buffer[length] = 0;
  return '/';
}

int32_t FileMakeDirs(uint8_t stop, const char* name, uint32_t length, int32_t* made) {
  if (made) *made = -1;
  const char sep = FileNameConv(pathA, name, length);
  char* p = pathA;
  uint32_t n = length;
  if (p[0] != '.' && p[0] != sep && n >= 2 && p[1] == ':') { p += 2; n -= 2; }
  if (n > 0 && *p == sep) { ++p; --n; }
  for (;;) {
    const char* hit = n ? static_cast<const char*>(std::memchr(p, sep, n)) : nullptr;
    if (!hit) break;
    const int32_t at = static_cast<int32_t>(hit - p);
    p[at] = 0;
    errno = 0;
    struct stat st;
    if (pathA[0] != 0 && stat(pathA, &st) != 0) {
      if (errno == ENOENT) {
        if (mkdir(pathA, 0777) != 0) {
          const int err = errno;
          const char* dir = FileWhyName(pathA);
          p[at] = sep;
          return Fail(stop, "FileCreate : Create directory", 1, "cannot create directory %s: %s",
                      dir, std::strerror(err));
        }
        if (made && *made < 0) *made = static_cast<int32_t>(p + at - pathA);
      } else {
        const int err = errno;
        const char* dir = FileWhyName(pathA);
        p[at] = sep;
        return Fail(stop, "FileCreate : Cannot get directory status", 1,
                    "cannot get the status of %s: %s", dir, std::strerror(err));
      }
    }
    p[at] = sep;
    p += at + 1;
    n -= static_cast<uint32_t>(at) + 1;
  }
  if (IsDrive(pathA, length)) return 2;
  if (length > 0 && IsSep(pathA[length - 1])) return 2;
  return 0;
}

int32_t FileCreate(uint8_t stop, const char* name, uint32_t length) {
  const int32_t dirs = FileMakeDirs(stop, name, length);
  if (dirs) return dirs == 2 ? 0 : 1;
  const int fd = open(pathA, O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0)
    return Fail(stop, "FileCreate : Create file", 1, "cannot create %s: %s", FileWhyName(pathA), Why());
  close(fd);
  return 0;
}

int32_t FileDelete(uint8_t stop, const char* name, uint32_t length) {
  FileNameConv(pathA, name, length);
  if (IsDrive(pathA, length)) return 0;
  if (length > 0 && IsSep(pathA[length - 1])) {
    pathA[length - 1] = 0;
    if (rmdir(pathA) == 0 || errno == ENOENT) return 0;
    return Fail(stop, "FileDelete : Delete directory", 1, "cannot delete directory %s: %s",
                FileWhyName(pathA), Why());
  }
  if (unlink(pathA) == 0 || errno == ENOENT) return 0;
  return Fail(stop, "FileDelete : Delete file", 1, "cannot delete %s: %s", FileWhyName(pathA),
              Why());
}

int32_t FileOpen(uint8_t stop, const char* name, uint32_t length, int32_t mode) {
  int flags;
  const char *msg, *how;
  switch (mode) {
    case 1: flags = O_RDONLY; msg = "FileOpen : Open file for Reading"; how = "reading"; break;
    case 2: flags = O_WRONLY; msg = "FileOpen : Open file for Writting"; how = "writing"; break;
    case 3:
      flags = O_RDWR;
      msg = "FileOpen : Open file for Reading-Writting";
      how = "reading and writing";
      break;
    default:
      return Fail(stop, "FileOpen : Invalid open mode", -1,
                  "cannot open a file in mode %d: the modes are 1 (read), 2 (write), 3 (both)",
                  static_cast<int>(mode));
  }
  FileNameConv(pathA, name, length);
  const int fd = open(pathA, flags | O_CLOEXEC);
  if (fd < 0)
    return Fail(stop, msg, -1, "cannot open %s for %s: %s", FileWhyName(pathA), how, Why());
  // A directory opens here but can never be read as a file; its size would read as 2^63 - 1
  // and send the caller after a block of memory it cannot have. Say what reading would say.
  struct stat st;
  if (mode == 1 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    return Fail(stop, "FileRead : Read file", -1, "cannot read %s: %s", FileWhyName(pathA),
                std::strerror(EISDIR));
  }
  FileWhyKeep(fd, pathA);
  return fd;
}

int32_t FileOpenRegular(uint8_t stop, const char* name, uint32_t length) {
  FileNameConv(pathA, name, length);
  // Looked at before the open, which would block on a FIFO until a writer came, and again on
  // the handle, in case the name was given to something else in between (hence the open that
  // does not wait).
  struct stat st;
  if (stat(pathA, &st) != 0)
    return Fail(stop, "FileOpen : Open file for Reading", -1, "cannot open %s for reading: %s",
                FileWhyName(pathA), Why());
  if (!S_ISREG(st.st_mode))
    return Fail(stop, "FileRead : Read file", -1, "cannot read %s: it is not a regular file",
                FileWhyName(pathA));
  const int fd = open(pathA, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return Fail(stop, "FileOpen : Open file for Reading", -1, "cannot open %s for reading: %s",
                FileWhyName(pathA), Why());
  const int fl = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fl < 0 ||
      fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
    close(fd);
    return Fail(stop, "FileRead : Read file", -1, "cannot read %s: it is not a regular file",
                FileWhyName(pathA));
  }
  FileWhyKeep(fd, pathA);
  return fd;
}

int32_t FileClose(int32_t handle) {
  if (handle == -1) return 0;
  FileWhyForget(handle);
  return close(handle);
}

namespace {

// One piece; a partial transfer is retried until the piece is done or the call gives nothing
// more, so that a pipe or a signal does not look like the end of the file.
int64_t Piece(bool write, int32_t handle, uint8_t* buf, uint32_t count) {
  uint32_t done = 0;
  while (done < count) {
    const ssize_t r = write ? ::write(handle, buf + done, count - done)
                            : ::read(handle, buf + done, count - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      // Bytes already moved are reported before the error; the caller then sees a short piece.
      return done ? static_cast<int64_t>(done) : -1;
    }
    if (r == 0) break;
    done += static_cast<uint32_t>(r);
  }
  return done;
}

// A short read without an error is the end of the file; a short write without one is a device
// that takes no more.
int32_t Short(bool write, uint8_t stop, int32_t handle, int err, uint32_t total, uint32_t count,
              int32_t result) {
  const char* msg = write ? "FileWrite : Write file" : "FileRead : Read file";
  if (err)
    return Fail(stop, msg, result, "cannot %s %s: %s", write ? "write" : "read",
                FileWhyHandle(handle), std::strerror(err));
  return Fail(stop, msg, result, "cannot %s %s: %s after %u of %u bytes", write ? "write" : "read",
              FileWhyHandle(handle), write ? "no more room" : "the file ends", total, count);
}

int32_t Transfer(bool write, uint8_t stop, int32_t handle, uint8_t* buf, uint32_t count) {
  uint32_t total = 0;
  while (total < count) {
    const uint32_t want = count - total < kPiece ? count - total : kPiece;
    errno = 0;
    const int64_t got = Piece(write, handle, buf + total, want);
    if (got < 0) return Short(write, stop, handle, errno, total, count, -1);
    total += static_cast<uint32_t>(got);
    if (static_cast<uint32_t>(got) < want)
      return Short(write, stop, handle, errno, total, count, static_cast<int32_t>(total));
  }
  return static_cast<int32_t>(count);
}

}  // namespace

int32_t FileRead(uint8_t stop, int32_t handle, void* buffer, uint32_t count) {
  return Transfer(false, stop, handle, static_cast<uint8_t*>(buffer), count);
}

int32_t FileWrite(uint8_t stop, int32_t handle, const void* buffer, uint32_t count) {
  return Transfer(true, stop, handle, static_cast<uint8_t*>(const_cast<void*>(buffer)), count);
}

int32_t FileSeek(uint8_t stop, int32_t handle, int32_t offset, int32_t mode) {
  int whence;
  switch (mode) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_END; break;
    case 2: whence = SEEK_CUR; break;
    default: return -1;
  }
  const off_t r = lseek(handle, offset, whence);
  if (r < 0)
    return Fail(stop, "FileSeek : Set file position", -1, "cannot set the position in %s: %s",
                FileWhyHandle(handle), Why());
  return static_cast<int32_t>(r);
}

int32_t FileSize(uint8_t stop, int32_t handle, uint32_t size) {
  if (ftruncate(handle, static_cast<off_t>(size)) != 0)
    return Fail(stop, "FileSize : Set file size", 1, "cannot set the size of %s: %s",
                FileWhyHandle(handle), Why());
  return 0;
}

int32_t FileRename(uint8_t stop, const char* oldName, uint32_t oldLength, const char* newName,
                   uint32_t newLength) {
  FileNameConv(pathA, oldName, oldLength);
  FileNameConv(pathB, newName, newLength);
  if (rename(pathA, pathB) != 0) {
    const int err = errno;
    const char* from = FileWhyName(pathA);
    return Fail(stop, "FileRename : Rename file", 1, "cannot rename %s to %s: %s", from,
                FileWhyName(pathB), std::strerror(err));
  }
  return 0;
}

// A file of 4 GiB or more has no 32-bit size: it reports the largest one, so that a caller that
// sizes a block from it fails with its memory message instead of taking part of the file.
uint32_t FileLength(int32_t handle) {
  const off_t here = lseek(handle, 0, SEEK_CUR);
  if (here < 0) Fail(1, "FileSeek : Set file position", 0, "cannot set the position in %s: %s",
                     FileWhyHandle(handle), Why());
  const off_t size = lseek(handle, 0, SEEK_END);
  if (size < 0 || lseek(handle, here, SEEK_SET) < 0)
    Fail(1, "FileSeek : Set file position", 0, "cannot set the position in %s: %s",
         FileWhyHandle(handle), Why());
  return size > static_cast<off_t>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(size);
}
