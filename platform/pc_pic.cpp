// The interrupt controller (ports 20h and 21h) and the processor's side of interrupts: the
// vector table, interrupts off and on, and the offer of IRQ 1 to vector 9.
#include "platform/kbd_regs.h"
#include "platform/pc_machine.h"

namespace {

struct Pic {
  bool irqOn = true;       // interrupts enabled (PcSti)
  bool inService = false;  // IRQ 1 handed to the handler and no end of interrupt yet
  uint8_t imr = 0;         // port 21h
};
Pic pic;

PcIsr vectors[256];

void Iret() {}

}  // namespace

void PcPicReset() {
  pic = Pic{};
  for (auto& v : vectors) v = nullptr;
}

uint8_t PcPicIn(uint16_t port) {
  if (port == kPicCommand) return PcKbdIrqLine() ? kIrqKeyboard : 0;
  return pic.imr;
}

void PcPicOut(uint16_t port, uint8_t v) {
  if (port == kPicCommand) {
    if (v == kPicEoi) pic.inService = false;
  } else {
    pic.imr = v;
  }
  PcPicUpdate();
}

// The handler may take several codes, each read from port 60h bringing the next one forward;
// those reads come back here, and the loop, not they, makes the next offer.
void PcPicUpdate() {
  static bool busy = false;
  if (busy) return;
  busy = true;
  while (pic.irqOn && !pic.inService && !(pic.imr & kIrqKeyboard) && PcKbdIrqTake()) {
    pic.inService = true;
    PcGetVector(kVecKeyboard)();
    // A handler that sends no end of interrupt would block the keyboard for good.
    pic.inService = false;
  }
  busy = false;
}

void PcCli() { pic.irqOn = false; }
void PcSti() {
  pic.irqOn = true;
  PcPicUpdate();
}

PcIsr PcGetVector(uint8_t n) {
  if (vectors[n]) return vectors[n];
  return n == kVecKeyboard ? PcBiosKeyboard : Iret;
}

void PcSetVector(uint8_t n, PcIsr isr) {
  vectors[n] = isr;
  PcPicUpdate();
}
