// The mouse driver behind interrupt 33h. Motion is counted in mickeys since the last read of
// the counters; the pointer position follows at the driver's default ratios (8 mickeys per 8
// pixels across, 16 per 8 pixels down) inside the screen of the mode in force.
#include "platform/mouse.h"

#include "platform/pc_machine.h"

namespace {

struct Mouse {
  bool installed = true;
  int32_t countX = 0, countY = 0;  // kept within 16 signed bits: a long motion saturates
  uint8_t buttons = 0;
  int32_t x = 0, y = 0;          // pointer position in pixels
  int32_t restY = 0;             // a vertical mickey not yet worth a pixel
};
Mouse mouse;

int32_t Saturate(int32_t v) { return v > 32767 ? 32767 : v < -32768 ? -32768 : v; }

int32_t Clamp(int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; }

// The pointer's range: the pixels of a graphics mode, 640 x 200 virtual pixels in text mode.
void Range(int32_t* w, int32_t* h) {
  const bool text = pcVga.kind == PcKind::Text || !pcVga.info.XResolution;
  *w = text ? 640 : pcVga.info.XResolution;
  *h = text ? 200 : pcVga.info.YResolution;
}

void Centre() {
  int32_t w, h;
  Range(&w, &h);
  mouse.x = w / 2, mouse.y = h / 2;
  mouse.restY = 0;
}

}  // namespace

void PcMouseEvent(int32_t dx, int32_t dy, uint8_t buttons) {
  mouse.buttons = buttons & 7;
  mouse.countX = Saturate(mouse.countX + Saturate(dx));
  mouse.countY = Saturate(mouse.countY + Saturate(dy));
  int32_t w, h;
  Range(&w, &h);
  mouse.x = Clamp(mouse.x + Saturate(dx), w - 1);
  mouse.restY += Saturate(dy);
  mouse.y = Clamp(mouse.y + mouse.restY / 2, h - 1);
  mouse.restY %= 2;
}

void PcMouseInt(PcRegs& r) {
  if (!mouse.installed) {
    if (r.ax() == 0) PcRegs::Set16(r.eax, 0);
    return;
  }
  // Showing, reading or placing the pointer is using the mouse; the reset that every console
  // start makes is not.
  if (r.ax() == 0x01 || r.ax() == 0x03 || r.ax() == 0x04 || r.ax() == 0x0B) PcMouseUsed();
  switch (r.ax()) {
    case 0x00:
      mouse.countX = mouse.countY = 0;
      Centre();
      PcRegs::Set16(r.eax, 0xFFFF);
      PcRegs::Set16(r.ebx, 3);  // three buttons
      break;
    case 0x03:
      PcRegs::Set16(r.ebx, mouse.buttons);
      PcRegs::Set16(r.ecx, uint16_t(mouse.x));
      PcRegs::Set16(r.edx, uint16_t(mouse.y));
      break;
    case 0x0B:
      PcRegs::Set16(r.ecx, uint16_t(mouse.countX));
      PcRegs::Set16(r.edx, uint16_t(mouse.countY));
      mouse.countX = mouse.countY = 0;
      break;
    default:
      break;  // services nobody calls yet leave the registers as they came
  }
}

void PcMouseInstall(bool installed) { mouse.installed = installed; }

void PcMouseReset() {
  mouse = Mouse{};
  Centre();
}
