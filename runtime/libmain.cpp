#include "runtime/libmain.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "runtime/mem.h"
#include "runtime/msg.h"
#include "runtime/timer.h"

const char kLibVersion[] = QEL_VERSION;

namespace {

bool Exact(const char* arg, const char* word) { return std::strcmp(arg, word) == 0; }

// A screen is for a person at a terminal: with standard input or output elsewhere (a pipe, a
// file, cron, CI) nobody would see it or answer its prompts, so the run goes as with -b unless
// QEL_SCREEN names a front end. Help and version are answered on standard output whatever the
// terminal, without a screen and without waits.
bool NoScreen(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (Exact(argv[i], "--help") || Exact(argv[i], "--version")) return true;
  const char* screen = std::getenv("QEL_SCREEN");
  if (screen && *screen) return false;
  return !isatty(0) || !isatty(1);
}

}  // namespace

void LibMain(int argc, char** argv, void (*open)()) {
  MsgProgramSet(argc > 0 ? argv[0] : nullptr);
  MemInit();
  for (int i = 1; i < argc; ++i) {
    if (Exact(argv[i], "-b")) {
      for (int j = i; j < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      BatchMode = 1;
      break;
    }
  }
  if (!BatchMode && NoScreen(argc, argv)) BatchMode = 1;
  // Stopped by a signal, a run leaves what it wrote to the console and no half-written file.
  SigStopOpen();
  open();
  MsgExit(AppMain(argc, argv));
}
