// A small program on the simulated PC for the front-end tests: draws a text screen (or, with
// the argument "graphics", the planar mode with a red quarter), then records every scan code
// that reaches vector 9 into the file named first, one hex byte a line, until Esc is pressed;
// after each wait for a key, a mouse that moved or changed its buttons adds a line
// "M dx dy buttons" (motion counters and button status from the mouse driver). With "slow" it
// is the text screen and the program takes 5 ms for each key; with "late" it is the text screen
// and the mouse is not used before the first key. With "busy" it is the text screen
// and the program first runs for 2.5 s without looking at the keyboard, counting on the screen
// and passing the live screen's safe point as the VP's loops do; then it writes "--" and the
// frames drawn meanwhile ("-- 37 frames") to standard error, and takes the keys.
#include <chrono>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "platform/kbd_regs.h"
#include "platform/pc.h"
#include "platform/pc_machine.h"
#include "runtime/alive.h"
#include "runtime/mem.h"

namespace {

FILE* out = nullptr;
bool done = false;

void Isr() {
  const uint8_t c = PcIn8(kKbcData);
  std::fprintf(out, "%02X\n", c);
  std::fflush(out);
  if (c == 0x81) done = true;
  PcOut8(kPicCommand, kPicEoi);
}

PcRegs Int10(uint32_t eax, uint32_t ebx = 0, uint32_t ecx = 0, uint32_t edx = 0) {
  PcRegs r;
  r.eax = eax, r.ebx = ebx, r.ecx = ecx, r.edx = edx;
  PcInt(0x10, r);
  return r;
}

void LogMouse() {
  static uint16_t lastButtons = 0;
  PcRegs r;
  r.eax = 3;
  PcInt(0x33, r);
  const uint16_t buttons = r.bx();
  r.eax = 0x0B;
  PcInt(0x33, r);
  const int dx = int16_t(r.cx()), dy = int16_t(r.dx());
  if (dx || dy || buttons != lastButtons) std::fprintf(out, "M %d %d %u\n", dx, dy, buttons), std::fflush(out);
  lastButtons = buttons;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  MemInit();
  out = std::fopen(argv[1], "w");
  if (!out) return 2;
  PcOpen();
  PcSetVector(kVecKeyboard, Isr);
  if (std::strcmp(argv[2], "graphics") == 0) {
    Int10(0x0012);
    for (uint16_t y = 0; y < 240; y++)
      for (uint16_t x = 0; x < 320; x++) Int10(0x0C0C, 0, x, y);
  } else {
    uint8_t* t = PcPhys(0xB8000);
    const char* s = "Hello, probe \x82\x01";
    for (int i = 0; s[i]; i++) t[2 * i] = uint8_t(s[i]), t[2 * i + 1] = 0x1E;
    Int10(0x0200, 0, 0, 0x0103);
  }
  // The program uses the mouse from the start (its reset, and a look at the buttons), so that
  // the terminal reports it before the test looks.
  PcRegs reset;
  PcInt(0x33, reset);
  if (std::strcmp(argv[2], "late") != 0) {
    PcRegs status;
    status.eax = 3;
    PcInt(0x33, status);
  }
  PcPresent();
  if (argc > 3) {  // drawn: the test may look now, and knows whom to signal
    FILE* ready = std::fopen(argv[3], "w");
    if (ready) std::fprintf(ready, "%d\n", int(getpid())), std::fclose(ready);
  }
  const bool slow = std::strcmp(argv[2], "slow") == 0;
  if (std::strcmp(argv[2], "busy") == 0) {
    const uint64_t frames = pcFramesDrawn;
    for (const auto start = std::chrono::steady_clock::now();
         std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2500);) {
      char n[16];
      std::snprintf(n, sizeof n, "%08lld", static_cast<long long>((std::chrono::steady_clock::now() - start).count()));
      // Taken anew each time: handing out the pointer is what marks the row as written.
      uint8_t* row = PcPhys(0xB8000 + 160);
      for (int i = 0; n[i]; i++) row[2 * i] = uint8_t(n[i]), row[2 * i + 1] = 0x07;
      AlivePoint();
    }
    std::fprintf(out, "--\n");
    std::fflush(out);
    std::fprintf(stderr, "-- %llu frames\n", static_cast<unsigned long long>(pcFramesDrawn - frames));
  }
  while (!done) {
    PcKeyWait();
    LogMouse();
    if (slow) usleep(5000);
  }
  PcClose();
  std::fclose(out);
  return 0;
}
