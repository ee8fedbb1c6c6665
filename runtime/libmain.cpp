#include "runtime/libmain.h"

#include "runtime/con.h"
#include "runtime/mem.h"
#include "runtime/msg.h"
#include "runtime/timer.h"
#include "text/str.h"

void LibMain(int argc, char** argv) {
  MsgProgramSet(argc > 0 ? argv[0] : nullptr);
  MemInit();
  for (int i = 1; i < argc; ++i) {
    if (StrComp(argv[i], "-b", 3) == -1) {
      for (int j = i; j < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      BatchMode = 1;
      break;
    }
  }
  // Stopped by a signal, a run leaves what it wrote to the console and no half-written file.
  SigStopOpen();
  ConOpen();
  MsgExit(AppMain(argc, argv));
}
