#include "runtime/msg.h"

#include <cstdlib>

#include "display/disp.h"
#include "runtime/con.h"
#include "runtime/file.h"
#include "runtime/kbd.h"
#include "runtime/libmain.h"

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

}  // namespace

void MsgError(const char* msg, int32_t code) {
  Frame(" Error ", 7, msg);
  MsgExit(code);
}

void MsgWarning(const char* msg) {
  const uint8_t attr = ConAttrGet();
  Frame(" Warning ", 9, msg);
  ConAttrSet(attr);
}

// An exit that starts while another one waits for its key (the key script ran out at the
// prompt) goes straight on to closing, so the exit path cannot loop.
void MsgExit(int32_t code) {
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
  FileOutEnd();
  ConFlush();
  std::exit(static_cast<int>(static_cast<uint32_t>(code) & 0xFFFF));
}
