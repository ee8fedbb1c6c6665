// The console: the one face of its two back ends (con_back.h), and the opening and closing of
// display, keyboard and mouse together. The back end is chosen as the machine comes and goes.
#include "console/con.h"

#include "console/con_back.h"
#include "console/con_msg.h"
#include "console/kbd.h"
#include "console/mouse.h"
#include "display/disp.h"
#include "platform/pc.h"
#include "runtime/libmain.h"
#include "runtime/out.h"

namespace {
// A new text window starts blank, with the cursor at its top left.
void ClearAll() {
  ConBackChoose();
  ConClear(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
}
}  // namespace

void ConWatchDisp() { DispOnWindowSet(ClearAll); }

void ConOpen() {
  ConMsgInstall();
  ConWatchDisp();
  OutOpen();
  if (!BatchMode) PcOpen();
  ConBackChoose();
  DispOpen();
  KbdOpen();
  MouseOpen();
}

void ConClose() {
  KbdClose();
  DispClose();
  if (PcActive()) PcClose();
  ConBackChoose();
}

void ConFlush() { OutFlush(); }
bool ConStreams() { return conBack == &kConStreams; }

void ConBell() { conBack->bell(); }
void ConPutChar(uint8_t c) { conBack->putChar(c); }
void ConPutRaw(uint8_t c) { conBack->putRaw(c); }
void ConPutBuf(const void* text, uint32_t count) {
  conBack->putBuf(static_cast<const uint8_t*>(text), count);
}

void ConPutStr(const char* text) {
  if (!text) return;
  uint32_t n = 0;
  while (text[n]) ++n;
  ConPutBuf(text, n);
}

void ConNewLine() { conBack->newLine(); }
void ConAdvance() { conBack->advance(); }
int32_t ConBackSpace() { return conBack->backSpace(); }
uint8_t ConAttrGet() { return conBack->attrGet(); }
void ConAttrSet(uint8_t attr) { conBack->attrSet(attr); }
void ConClear(uint16_t x, uint16_t y, uint16_t w, uint16_t h) { conBack->clear(x, y, w, h); }
// A count beyond the region's height scrolls all of it out.
void ConScroll(int16_t n, uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
  conBack->scroll(n, x, y, w, h);
}
void ConRedraw() { conBack->redraw(); }
int32_t ConGetChar() { return conBack->getChar(); }
// On the screen the line is edited in place; the line feed of Enter always stays inside the
// buffer, so at most size - 1 characters are taken before it.
uint32_t ConGetLine(uint8_t* buffer, uint32_t size) { return conBack->getLine(buffer, size); }
