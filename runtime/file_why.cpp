// Names for the lines that say which file failed: kept per handle from the open to the close.
#include "runtime/file_why.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The handle itself is the index. An empty string means no name is kept, which is what
// FileWhyForget leaves behind.
std::vector<std::string> names;  // by handle
// Two buffers taken in turn let one message quote two names, as a failed rename does.
char shown[2][300];
int next = 0;

}  // namespace

void FileWhyKeep(int32_t handle, const char* path) {
  // The upper bound of 1048576 keeps a stray handle from growing the vector without limit.
  if (handle < 0 || handle > 1 << 20) return;
  if (names.size() <= static_cast<size_t>(handle)) names.resize(static_cast<size_t>(handle) + 1);
  names[static_cast<size_t>(handle)] = path;
}

void FileWhyForget(int32_t handle) {
  if (handle >= 0 && static_cast<size_t>(handle) < names.size())
    names[static_cast<size_t>(handle)].clear();
}

const char* FileWhyName(const char* path) {
  char* out = shown[next];
  next ^= 1;
  size_t n = 0;
  out[n++] = '\'';
  // Two bytes stay free for the closing quote and the terminator, so a longer path is cut to 297
  // characters.
  for (const char* p = path; *p && n < sizeof shown[0] - 2; ++p)
    out[n++] = static_cast<unsigned char>(*p) < 32 || *p == 127 ? '?' : *p;
  out[n++] = '\'';
  out[n] = 0;
  return out;
}

const char* FileWhyHandle(int32_t handle) {
  if (handle >= 0 && static_cast<size_t>(handle) < names.size() &&
      !names[static_cast<size_t>(handle)].empty())
    return FileWhyName(names[static_cast<size_t>(handle)].c_str());
  static char anon[32];
  std::snprintf(anon, sizeof anon, "handle %d", static_cast<int>(handle));
  return anon;
}
