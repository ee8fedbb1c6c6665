// Screen dumps into a folder: writing a pair, and the numbering of the dumps asked for by key.
#include "platform/pc_shots.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pc_render.h"
#include "platform/pc_title.h"

namespace {

// The number of a dump's name (digits, at least four, then ".png" or ".txt"), 0 for none.
unsigned long DumpNumber(const char* name) {
  size_t digits = 0;
  while (name[digits] >= '0' && name[digits] <= '9') digits++;
  if (digits < 4 || digits > 9) return 0;
  if (std::strcmp(name + digits, ".png") != 0 && std::strcmp(name + digits, ".txt") != 0) return 0;
  return std::strtoul(name, nullptr, 10);
}

}  // namespace

bool PcDumpWrite(const std::string& base, const PcFrame& f, std::string* failed) {
  const std::string png = base + ".png", txt = base + ".txt";
  if (!PcWritePng(png.c_str(), f)) {
    *failed = png;
    return false;
  }
  if (!PcWriteText(txt.c_str())) {
    *failed = txt;
    return false;
  }
  return true;
}

void PcDumpKey() {
  const char* env = std::getenv("QEL_SHOTS");
  const std::string dir = env && *env ? env : "";
  if (!dir.empty()) mkdir(dir.c_str(), 0777);
  unsigned long last = 0;
  if (DIR* d = opendir(dir.empty() ? "." : dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (const unsigned long n = DumpNumber(e->d_name); n > last) last = n;
    closedir(d);
  }
  char name[32];
  std::snprintf(name, sizeof name, "%04lu", last + 1);
  const std::string base = dir.empty() ? name : dir + "/" + name;
  PcFrame f;
  PcRenderFrame(f);
  std::string failed;
  if (PcDumpWrite(base, f, &failed))
    PcTitleNote("screen dump " + base + ".png and .txt");
  else
    PcTitleNote("no screen dump: " + failed + ": " + std::strerror(errno));
}
