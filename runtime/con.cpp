// Console text. Only the standard-stream paths exist so far; the screen paths slot in beside
// them once a simulated screen is attached.
#include "runtime/con.h"

#include <cstdio>

#include "display/disp.h"
#include "runtime/kbd.h"
#include "runtime/libmain.h"
#include "runtime/timer.h"

namespace {

uint8_t attr = 27;
char outBuf[1 << 16];

void Out(uint8_t c) { putc_unlocked(c, stdout); }

}  // namespace

void ConOpen() {
  static bool buffered = false;
  if (!buffered) {
    setvbuf(stdout, outBuf, _IOFBF, sizeof outBuf);
    buffered = true;
  }
  DispOpen();
  KbdOpen();
  MouseOpen();
}

void ConClose() {
  KbdClose();
  DispClose();
}

void ConFlush() { std::fflush(stdout); }

void ConBell() {
  if (ConStreams()) Out(7);
}

void ConPutChar(uint8_t c) {
  if (ConStreams()) Out(c);
}

void ConPutRaw(uint8_t c) {
  if (ConStreams()) Out(c < 32 || c == 127 ? '.' : c);
}

// Long outputs can be broken off with Esc once 2001 characters are out; the standard streams
// carry no key presses, so there the text goes out in one write.
void ConPutBuf(const void* text, uint32_t count) {
  const uint8_t* p = static_cast<const uint8_t*>(text);
  if (ConStreams()) {
    std::fwrite(p, 1, count, stdout);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (i > 2000) {
      uint8_t key = 0;
      if (KbdKey(1, nullptr, &key, nullptr) && key == kKeyEsc) return;
    }
    ConPutChar(p[i]);
  }
}

void ConPutStr(const char* text) {
  if (!text) return;
  uint32_t n = 0;
  while (text[n]) ++n;
  ConPutBuf(text, n);
}

void ConNewLine() {
  if (ConStreams()) Out(10);
}

void ConAdvance() {}

int32_t ConBackSpace() {
  if (ConStreams()) Out(8);
  return 0;
}

uint8_t ConAttrGet() { return ConStreams() ? 7 : attr; }

void ConAttrSet(uint8_t a) {
  if (!ConStreams()) attr = a;
}

void ConClear(uint16_t, uint16_t, uint16_t, uint16_t) {}
void ConScroll(int16_t, uint16_t, uint16_t, uint16_t, uint16_t) {}
void ConRedraw() {}

int32_t ConGetChar() {
  ConFlush();
  const int c = getc_unlocked(stdin);
  return c == EOF ? -1 : c;
}

// The C line reader, but counting bytes itself so that zero bytes inside the line are kept.
uint32_t ConGetLine(uint8_t* buffer, uint32_t size) {
  if (size == 0) return 0;
  ConFlush();
  buffer[0] = 0;
  uint32_t n = 0;
  while (n + 1 < size) {
    const int c = getc_unlocked(stdin);
    if (c == EOF) break;
    buffer[n++] = static_cast<uint8_t>(c);
    if (c == '\n') break;
  }
  buffer[n] = 0;
  return n;
}
