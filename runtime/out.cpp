// Standard output is buffered here rather than by the C library, so that a stop signal can
// write out exactly what is waiting: stdio's buffer is no place for a signal handler. A flush
// holds the stop signals, so the handler never sees a write half done.
#include "runtime/out.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "runtime/timer.h"

namespace {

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

void OnStop() { WriteAll(outBuf, outLen); }

}  // namespace

void OutOpen() {
  lineMode = isatty(1);
  SigStopOnStop(OnStop);
}

void OutFlush() {
  if (!outLen) return;
  SigStopHold();
  WriteAll(outBuf, outLen);
  outLen = 0;
  SigStopRelease();
}

void OutByte(uint8_t c) {
  const uint32_t n = outLen;
  outBuf[n] = c;
  std::atomic_signal_fence(std::memory_order_release);
  outLen = n + 1;
  if (n + 1 == kOutSize || (lineMode && c == '\n')) OutFlush();
}

void OutBytes(const uint8_t* p, uint32_t count) {
  while (count) {
    const uint32_t n = outLen;
    const uint32_t k = count < kOutSize - n ? count : kOutSize - n;
    std::memcpy(outBuf + n, p, k);
    std::atomic_signal_fence(std::memory_order_release);
    outLen = n + k;
    if (n + k == kOutSize || (lineMode && std::memchr(p, '\n', k))) OutFlush();
    p += k;
    count -= k;
  }
}
