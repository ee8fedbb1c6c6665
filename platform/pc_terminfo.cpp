// Reads the few capabilities the terminal front end needs from a compiled terminfo entry.
#include "platform/pc_terminfo.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kMagic16 = 0432, kMagic32 = 01036;  // numbers of 16 or of 32 bits
constexpr int kColorsIndex = 13;                   // "colors" among the numbers
constexpr int kCupIndex = 10;                      // "cup" among the strings
constexpr size_t kMaxEntry = 1 << 20;

// Little-endian and signed, so the bytes FF FF give -1. The caller must make sure that at + 1 lies
// inside d.
int Short(std::string_view d, size_t at) {
  return int16_t(uint16_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8));
}

// The size is tested after each read, so an oversized file is cut short but still returns true. An
// empty file also succeeds, leaving the parser to reject it.
bool ReadFile(const std::string& path, std::string& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && out.size() < kMaxEntry) out.append(buf, n);
  std::fclose(f);
  return true;
}

}  // namespace

bool PcTermCapsParse(std::string_view d, PcTermCaps& caps) {
  // Reset first, so that a rejected entry leaves the defaults and not an earlier result.
  caps = PcTermCaps{};
  if (d.size() < 12) return false;
  const int magic = Short(d, 0);
  if (magic != kMagic16 && magic != kMagic32) return false;
  const int names = Short(d, 2), bools = Short(d, 4), nums = Short(d, 6), strs = Short(d, 8), table = Short(d, 10);
  if (names < 0 || bools < 0 || nums < 0 || strs < 0 || table < 0) return false;
  const size_t numSize = magic == kMagic32 ? 4 : 2;
  // With 21 name bytes and 38 booleans this is 71, and the next line moves it to 72.
  size_t at = 12 + size_t(names) + size_t(bools);
  at += at & 1;  // the numbers start on an even byte
  const size_t numAt = at, strAt = numAt + size_t(nums) * numSize, tableAt = strAt + size_t(strs) * 2;
  // The reads below rely on this check: counts that pass it keep the number, offset and string
  // table inside d.
  if (tableAt + size_t(table) > d.size()) return false;
  caps.found = true;
  if (nums > kColorsIndex) {
    const size_t p = numAt + size_t(kColorsIndex) * numSize;
    int32_t v = Short(d, p);
    // Each half goes through uint16_t, or a low half of FFFFh would sign-extend over the high one.
    // Halves 0000h and 0001h give 65536.
    if (numSize == 4) v = int32_t(uint32_t(uint16_t(v)) | uint32_t(uint16_t(Short(d, p + 2))) << 16);
    caps.colors = v < 0 ? -1 : v;
  }
  if (strs > kCupIndex) {
    const int off = Short(d, strAt + size_t(kCupIndex) * 2);
    // A negative offset means the string is absent, and an empty string counts as absent too.
    caps.cup = off >= 0 && off < table && d[tableAt + size_t(off)] != '\0';
  }
  return true;
}

PcTermCaps PcTermCapsFind(const std::string& term) {
  PcTermCaps caps;
  // A name that could leave the folder is no terminal's.
  if (term.empty() || term.find('/') != std::string::npos || term[0] == '.') return caps;
  std::vector<std::string> dirs;
  const auto env = [](const char* name) -> std::string {
    const char* v = std::getenv(name);
    return v ? v : "";
  };
  if (!env("TERMINFO").empty()) dirs.push_back(env("TERMINFO"));
  if (!env("HOME").empty()) dirs.push_back(env("HOME") + "/.terminfo");
  const std::string system[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  const std::string list = env("TERMINFO_DIRS");
  // The <= lets a trailing colon yield a last empty item: "/a:" gives "/a", then the system
  // folders.
  for (size_t from = 0; !list.empty() && from <= list.size();) {
    size_t to = list.find(':', from);
    if (to == std::string::npos) to = list.size();
    if (to > from)
      dirs.push_back(list.substr(from, to - from));
    else
      dirs.insert(dirs.end(), std::begin(system), std::end(system));  // an empty item: the usual places
    from = to + 1;
  }
  dirs.insert(dirs.end(), std::begin(system), std::end(system));
  char hex[3];
  // Some systems name the subfolder by the letter's code: "xterm" is sought under "x", then "78".
  std::snprintf(hex, sizeof hex, "%02x", unsigned(uint8_t(term[0])));
  std::string entry;
  // The first file that opens decides. If it fails to parse, found stays false and later folders
  // are not tried.
  for (const std::string& dir : dirs)
    for (const std::string& sub : {std::string(1, term[0]), std::string(hex)})
      if (ReadFile(dir + "/" + sub + "/" + term, entry)) return PcTermCapsParse(entry, caps), caps;
  return caps;
}
