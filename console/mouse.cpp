// The mouse through the mouse driver's interrupt 33h: reset (0), button status (3) and the
// motion counters (0Bh).
#include "console/mouse.h"

#include "platform/pc.h"
#include "runtime/libmain.h"

uint8_t MousePresent = 0;

void MouseOpen() {
  if (BatchMode) return;
  MousePresent = 0;
  if (!PcActive()) return;
  PcRegs r;
  PcInt(0x33, r);
  if (r.ax() == 0xFFFF) MousePresent = 1;
}

void MouseRead(uint8_t* buttons, int16_t* x, int16_t* y) {
  if (BatchMode || !MousePresent || !PcActive()) {
    if (buttons) *buttons = 0;
    if (x) *x = 0;
    if (y) *y = 0;
    return;
  }
  if (buttons) {
    PcRegs r;
    r.eax = 3;
    PcInt(0x33, r);
    *buttons = r.bl();
  }
  if (x || y) {
    PcRegs r;
    r.eax = 0x0B;
    PcInt(0x33, r);
    if (x) *x = static_cast<int16_t>(r.cx());
    if (y) *y = static_cast<int16_t>(r.dx());
  }
}
