// System function 17: the mouse's button state and motion counts for VP programs. An output
// that is null or does not fit below the top of the space is skipped.
#include "console/mouse.h"
#include "vp/sys/adapters.h"

void VpSysMouseRead(A buttons, A dx, A dy) {
  VpCell<uint8_t> b(buttons);
  VpCell<int16_t> x(dx), y(dy);
  MouseRead(b.get(), x.get(), y.get());
}
