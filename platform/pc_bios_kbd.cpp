// The BIOS keyboard service: the handler that vector 9 holds until a program installs its own.
// It takes each code and acknowledges it, and keeps nothing: no program here asks the BIOS for
// keys.
#include "platform/kbd_regs.h"
#include "platform/pc_machine.h"

void PcBiosKeyboard() {
  PcIn8(kKbcData);
  const uint8_t c = PcIn8(kSysControl);
  PcOut8(kSysControl, c | kSysKbdAck);
  PcOut8(kSysControl, c);
  PcOut8(kPicCommand, kPicEoi);
}
