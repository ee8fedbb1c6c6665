// The streams back end: console text goes to standard output through the runtime's buffer and
// comes from standard input; there are no key events, so the waits read standard input and the
// checks for a key always find one. Nothing of the display is touched.
#include <cstdio>

#include "console/con_back.h"
#include "runtime/out.h"

namespace {

void Bell() { OutByte(7); }
void PutChar(uint8_t c) { OutByte(c); }
void PutRaw(uint8_t c) { OutByte(c < 32 || c == 127 ? '.' : c); }
// The standard streams carry no key presses, so a long text goes out whole (no Esc check).
void PutBuf(const uint8_t* p, uint32_t count) { OutBytes(p, count); }
void NewLine() { OutByte(10); }
void Advance() {}
int32_t BackSpace() {
  OutByte(8);
  return 0;
}
uint8_t AttrGet() { return 7; }
void AttrSet(uint8_t) {}
void Clear(uint16_t, uint16_t, uint16_t, uint16_t) {}
void Scroll(int16_t, uint16_t, uint16_t, uint16_t, uint16_t) {}
void Redraw() {}

int32_t GetChar() {
  OutFlush();
  const int c = getc_unlocked(stdin);
  return c == EOF ? -1 : c;
}

// The C line reader, but counting bytes itself so that zero bytes inside the line are kept.
uint32_t GetLine(uint8_t* buffer, uint32_t size) {
  if (size == 0) return 0;
  OutFlush();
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

void Out(uint8_t* ch, uint8_t* key, uint16_t* state) {
  if (ch) *ch = 0;
  if (key) *key = 0;
  if (state) *state = 0;
}

void Hook() {}
void Unhook() {}
int32_t Raw(uint8_t, uint8_t* scan, uint16_t* flags) {
  if (scan) *scan = 0;
  if (flags) *flags = 0;
  return 0;
}
void Leds(uint16_t) {}

int32_t Event(uint8_t, uint8_t* ch, uint8_t* key, uint16_t* state) {
  Out(ch, key, state);
  return 0;
}
int32_t Hit() { return 1; }

// A wait takes one byte of standard input as the character (255 at its end).
int32_t ReadByte(uint8_t* ch, uint8_t* key, uint16_t* state) {
  Out(ch, key, state);
  if (!ch) return 0;
  OutFlush();
  const int c = getc_unlocked(stdin);
  *ch = c == EOF ? 255 : static_cast<uint8_t>(c);
  return *ch;
}

uint8_t WaitChar() {
  OutFlush();
  for (;;) {
    const int c = getc_unlocked(stdin);
    if (c == EOF) return 255;
    if (c != 0) return static_cast<uint8_t>(c);
  }
}

void Flush() {}

}  // namespace

const ConBack kConStreams = {
    .bell = Bell,
    .putChar = PutChar,
    .putRaw = PutRaw,
    .putBuf = PutBuf,
    .newLine = NewLine,
    .advance = Advance,
    .backSpace = BackSpace,
    .attrGet = AttrGet,
    .attrSet = AttrSet,
    .clear = Clear,
    .scroll = Scroll,
    .redraw = Redraw,
    .getChar = GetChar,
    .getLine = GetLine,
    .kbdHook = Hook,
    .kbdUnhook = Unhook,
    .kbdRaw = Raw,
    .kbdLeds = Leds,
    .kbdInfo = "!Kbd: Batch\n",
    .kbdEvent = Event,
    .kbdHit = Hit,
    .kbdKeyHit = Hit,
    .kbdWaitEvent = ReadByte,
    .kbdWaitKey = ReadByte,
    .kbdWaitChar = WaitChar,
    .kbdFlush = Flush,
};
