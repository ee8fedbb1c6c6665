// Console text. Only the standard-stream paths exist so far; the screen paths slot in beside
// them once a simulated screen is attached.
//
// Standard output is buffered here rather than by the C library, so that a stop signal can
// write out exactly what is waiting: stdio's buffer is no place for a signal handler. A flush
// holds the stop signals, so the handler never sees a write half done.
#include "runtime/con.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "display/disp.h"
#include "runtime/kbd.h"
#include "runtime/libmain.h"
#include "runtime/timer.h"

namespace {

uint8_t attr = 27;
constexpr uint32_t kOutSize = 1 << 16;
uint8_t outBuf[kOutSize];
volatile uint32_t outLen = 0;
// A terminal sees each line as it is finished; a pipe or a file gets full buffers.
bool lineMode = false;

// Writes out[0..n) whatever it takes; a stream that refuses bytes loses them, as stdio would.
void WriteAll(const uint8_t* p, uint32_t n) {
  while (n) {
    const ssize_t r = write(1, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    p += r;
    n -= static_cast<uint32_t>(r);
  }
}

void Drain() {
  if (!outLen) return;
  SigStopHold();
  WriteAll(outBuf, outLen);
  outLen = 0;
  SigStopRelease();
}

void OnStop() { WriteAll(outBuf, outLen); }

void Out(uint8_t c) {
  const uint32_t n = outLen;
  outBuf[n] = c;
  std::atomic_signal_fence(std::memory_order_release);
  outLen = n + 1;
  if (n + 1 == kOutSize || (lineMode && c == '\n')) Drain();
}

void OutBuf(const uint8_t* p, uint32_t count) {
  while (count) {
    const uint32_t n = outLen;
    const uint32_t k = count < kOutSize - n ? count : kOutSize - n;
    std::memcpy(outBuf + n, p, k);
    std::atomic_signal_fence(std::memory_order_release);
    outLen = n + k;
    if (n + k == kOutSize || (lineMode && std::memchr(p, '\n', k))) Drain();
    p += k;
    count -= k;
  }
}

}  // namespace

void ConOpen() {
  lineMode = isatty(1);
  SigStopOnStop(OnStop);
  DispOpen();
  KbdOpen();
  MouseOpen();
}

void ConClose() {
  KbdClose();
  DispClose();
}

void ConFlush() { Drain(); }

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
// carry no key presses, so there the text goes out whole.
void ConPutBuf(const void* text, uint32_t count) {
  const uint8_t* p = static_cast<const uint8_t*>(text);
  if (ConStreams()) {
    OutBuf(p, count);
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
