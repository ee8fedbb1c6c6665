// Opens the window front end: loads its module (and with it SDL2 and the desktop libraries
// behind it) only now that the window is chosen, so that every other run starts without them.
// Where the module, SDL2 or a display is missing, the run goes on headless, saying why.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/mouse.h"
#include "platform/pc_keys.h"
#include "platform/pc_machine.h"
#include "platform/pc_window_host.h"

namespace {

PcFrontEnd* Headless(const std::string& why) {
  std::fprintf(stderr, "QEL : no window (%s); running headless\n", why.c_str());
  return PcHeadlessOpen();
}

#if QEL_WINDOW_BUILT
// The folder of the running program, from the kernel's link (argv[0] may be a bare name).
std::string ProgramDir() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string dir(path, size_t(n));
  return dir.substr(0, dir.rfind('/') + 1);
}

// Beside the program first (the build tree, where the tests run), then where cmake --install
// puts it relative to the program's folder. The first one that loads is taken.
void* LoadModule(std::string* why) {
  const std::string dir = ProgramDir();
  if (dir.empty()) {
    *why = "cannot find the program's folder";
    return nullptr;
  }
  for (const std::string& path : {dir + kPcWindowModule, dir + QEL_WINDOW_MODULE_DIR + "/" + kPcWindowModule}) {
    if (access(path.c_str(), F_OK) != 0) continue;
    if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    *why = dlerror();  // there but not loadable: SDL2 missing, say
    return nullptr;
  }
  *why = std::string("no ") + kPcWindowModule + " beside the program or in " + dir + QEL_WINDOW_MODULE_DIR;
  return nullptr;
}
#endif

}  // namespace

PcFrontEnd* PcWindowOpen() {
#if QEL_WINDOW_BUILT
  std::string why;
  // Stays loaded to the end: SDL keeps threads and handlers of its own.
  static void* module = nullptr;
  if (!module && !(module = LoadModule(&why))) return Headless(why);
  const auto open = reinterpret_cast<PcWindowEntry>(dlsym(module, kPcWindowEntry));
  if (!open) return Headless(std::string(kPcWindowModule) + " has no entry " + kPcWindowEntry);
  static const PcWindowHost host = {.framesDrawn = &pcFramesDrawn,
                                    .kbdFeed = PcKbdFeed,
                                    .kbdLeds = PcKbdLeds,
                                    .mouseEvent = PcMouseEvent,
                                    .screenGone = PcScreenGone,
                                    .interruptKey = PcInterruptKey,
                                    .pasteAdd = PcPasteAdd,
                                    .pasteStop = PcPasteStop,
                                    .pasteActive = PcPasteActive,
                                    .pasteNext = PcPasteNext,
                                    .textLayer = PcTextLayer};
  if (PcFrontEnd* w = open(&host, &why)) return w;
  return Headless(why);
#else
  return Headless("the window front end is not built");
#endif
}
