// The mouse driver of the simulated PC: interrupt 33h functions 0 (reset), 3 (button status)
// and 0Bh (motion counters), and the one call through which front ends and key scripts hand it
// what the host mouse did.
#pragma once
#include <cstdint>

#include "platform/pc.h"

// One motion of dx, dy mickeys (right and down positive) with the buttons then held: bit 0
// left, bit 1 right, bit 2 middle. A front end may pass 0, 0 for a button change alone.
void PcMouseEvent(int32_t dx, int32_t dy, uint8_t buttons);

// The driver's functions; PcInt routes interrupt 33h here.
void PcMouseInt(PcRegs& r);

// Whether a driver is installed (it is on a machine just switched on); without one the reset
// leaves AX = 0, as the interrupt's empty vector would.
void PcMouseInstall(bool installed);
// The driver installed, counters, buttons and position as on a machine just switched on.
void PcMouseReset();
