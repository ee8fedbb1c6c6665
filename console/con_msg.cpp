// Reports framed in the console's own lines of '=' as wide as the text window, and the exit
// that waits for a key on the screen before it closes the console.
#include "console/con_msg.h"

#include <cstdint>

#include "console/con.h"
#include "console/kbd.h"
#include "display/disp.h"
#include "platform/pc.h"
#include "runtime/file.h"
#include "runtime/msg.h"

namespace {

void Repeat(char c, int32_t n) {
  for (int32_t i = 0; i < n; ++i) ConPutChar(static_cast<uint8_t>(c));
}

// A window too narrow for the title gets no rule before it rather than a negative count.
void Frame(const char* title, int32_t titleLen, const char* msg) {
  uint32_t cols = 80, rows = 25;
  DispGridGet(&cols, &rows);
  const int32_t w = static_cast<int32_t>(cols);
  ConAttrSet(27);
  ConPutChar('\n');
  const int32_t side = w >= titleLen + 5 ? (w - titleLen - 5) / 2 : 0;
  Repeat('=', side);
  ConPutStr(title);
  Repeat('=', side);
  ConPutChar('\n');
  ConPutStr(msg);
  ConPutChar('\n');
  Repeat('=', w - 5);
  ConPutChar('\n');
}

// The headless screen is watched by nobody: its reports are copied to standard error, one line
// each. Batch mode needs no copy, as its frame is on standard output already; the terminal and
// the window show theirs.
void Report(MsgKind kind, const char* msg) {
  if (kind == MsgKind::kError) {
    Frame(" Error ", 7, msg);
  } else {
    const uint8_t attr = ConAttrGet();
    Frame(" Warning ", 9, msg);
    ConAttrSet(attr);
  }
  if (PcHeadless()) MsgNote("%s", msg);
}

// An exit that starts while another one waits for its key (the key script ran out at the
// prompt) goes straight on to closing, so the exit path cannot loop.
void Exit(int32_t code) {
  static bool exiting = false;
  const bool again = exiting;
  exiting = true;
  if (!ConStreams() && !again) {
    ConPutStr("\nPress any key to exit...");
    KbdFlush();
    KbdWaitChar();
    ConPutStr("\n\n");
  }
  ConClose();
  FileOutEnd();  // the last screen dump, had it failed half-way
  MsgEnd(code);
}

}  // namespace

void ConMsgInstall() { MsgHooksSet(Report, Exit); }
