// Key events and waits. The standard streams carry no key events: waits read standard input.
#include "runtime/kbd.h"

#include <cstdio>

#include "runtime/con.h"
#include "runtime/libmain.h"

uint16_t KeyState = 0;

void KbdOpen() { KeyState = 0; }
void KbdClose() { KeyState = 0; }

void KbdInfo() {
  if (ConStreams()) ConPutStr("!Kbd: Batch\n");
  else ConPutStr("!Kbd: 84 keys (set XT)\n");
}

namespace {

// Null outputs are skipped, so a caller may pass only the ones it wants.
void Clear(uint8_t* ch, uint8_t* key, uint16_t* state) {
  if (ch) *ch = 0;
  if (key) *key = 0;
  if (state) *state = 0;
}

int32_t ReadByte(uint8_t* ch, uint8_t* key, uint16_t* state) {
  Clear(ch, key, state);
  // With nowhere to put a byte none is read, so it stays in the input for the next wait.
  if (!ch) return 0;
  ConFlush();
  // End of input is delivered as 255, so a wait on an exhausted stream returns at once.
  const int c = getc_unlocked(stdin);
  *ch = c == EOF ? 255 : static_cast<uint8_t>(c);
  return *ch;
}

}  // namespace

int32_t KbdEvent(uint8_t, uint8_t* ch, uint8_t* key, uint16_t* state) {
  Clear(ch, key, state);
  return 0;
}

int32_t KbdKey(uint8_t remove, uint8_t* ch, uint8_t* key, uint16_t* state) {
  return KbdEvent(remove, ch, key, state);
}

// A constant 1 sends a caller that polls first on to the wait, which does the reading.
int32_t KbdHit() { return 1; }
int32_t KbdKeyHit() { return 1; }

int32_t KbdWaitEvent(uint8_t* ch, uint8_t* key, uint16_t* state) { return ReadByte(ch, key, state); }
int32_t KbdWaitKey(uint8_t* ch, uint8_t* key, uint16_t* state) { return ReadByte(ch, key, state); }

uint8_t KbdWaitChar() {
  ConFlush();
  for (;;) {
    // Unlike ReadByte, this passes over zero bytes: from 0, 0, 65 it returns 65.
    const int c = getc_unlocked(stdin);
    if (c == EOF) return 255;
    if (c != 0) return static_cast<uint8_t>(c);
  }
}

void KbdFlush() {}
