// The mouse as programs read it: the driver's reset at console start and, after that, the
// button state and the motion counted since the last read. Without a mouse (and in batch mode)
// every read gives zeros.
#pragma once
#include <cstdint>

// 1 when the mouse driver answered the reset at console start, else 0.
extern uint8_t MousePresent;

void MouseOpen();
// Buttons: bit 0 left, bit 1 right, bit 2 middle. Motion in mickeys, right and down positive.
// Each output may be null; with all three null the driver is not called.
void MouseRead(uint8_t* buttons, int16_t* x, int16_t* y);
