// The keyboard controller (ports 60h, 61h, 64h) with the keyboard behind it, the interrupt
// controller's IRQ 1 and port 20h, interrupt vectors, interrupts off and on, and the speaker's
// timer channel.
#include <deque>

#include "platform/pc_machine.h"

namespace {

struct Controller {
  std::deque<uint8_t> out;   // bytes for the program at port 60h: scan codes and answers
  std::deque<bool> fromKey;  // per byte: a scan code (raises IRQ 1), not an answer
  uint8_t last = 0;          // port 60h keeps showing the last byte read
  uint8_t expect = 0;        // a command that waits for its data byte
  bool down[128] = {};       // keys whose make code came last (no break code since)
  uint8_t leds = 0, repeat = 0;
  uint8_t control = 0;       // port 61h
  bool irqOn = true;         // interrupts enabled (PcSti)
  bool inService = false;    // IRQ 1 handed to the handler and no end of interrupt yet
  bool raised = false;       // the byte at the head has been offered to the handler
  uint8_t imr = 0;           // port 21h
  uint16_t pit = 0;          // channel 2 divisor
  uint8_t pitLow = 0;
  bool pitHigh = false;
};
Controller kbc;

PcIsr vectors[256];

void Iret() {}

// The machine's own keyboard handler: takes the byte and acknowledges it.
void BiosKeyboard() {
  PcIn8(0x60);
  const uint8_t c = PcIn8(0x61);
  PcOut8(0x61, c | 0x80);
  PcOut8(0x61, c);
  PcOut8(0x20, 0x20);
}

void Answer(uint8_t b) {
  kbc.out.push_back(b);
  kbc.fromKey.push_back(false);
}

// Offer the scan code at the head to vector 9 when interrupts allow; the handler may take
// several, each read from port 60h bringing the next one forward.
void Deliver() {
  static bool busy = false;
  if (busy) return;
  busy = true;
  while (kbc.irqOn && !kbc.inService && !(kbc.imr & 2) && !kbc.out.empty() && kbc.fromKey.front() &&
         !kbc.raised) {
    kbc.raised = true;
    kbc.inService = true;
    PcGetVector(9)();
    // A handler that sends no end of interrupt would block the keyboard for good.
    kbc.inService = false;
  }
  busy = false;
}

void Command(uint8_t v) {
  if (kbc.expect) {
    if (kbc.expect == 0xED) kbc.leds = v & 7;
    if (kbc.expect == 0xF3) kbc.repeat = v & 0x7F;
    kbc.expect = 0;
    Answer(0xFA);
    return;
  }
  switch (v) {
    case 0xED:
    case 0xF3: kbc.expect = v; Answer(0xFA); break;
    case 0xEE: Answer(0xEE); break;
    case 0xF2: Answer(0xFA), Answer(0xAB), Answer(0x83); break;
    case 0xFF: Answer(0xFA), Answer(0xAA); break;
    case 0xF4: case 0xF5: case 0xF6: Answer(0xFA); break;
    default: Answer(0xFE); break;
  }
}

}  // namespace

void PcKbdReset() {
  kbc = Controller{};
  for (auto& v : vectors) v = nullptr;
}

uint8_t PcKbdIn(uint16_t port) {
  switch (port) {
    case 0x60: {
      if (kbc.out.empty()) return kbc.last;
      const uint8_t b = kbc.last = kbc.out.front();
      kbc.out.pop_front();
      kbc.fromKey.pop_front();
      kbc.raised = false;
      Deliver();  // the next scan code, if one waits behind an answer
      return b;
    }
    case 0x61:
      kbc.control ^= 0x10;  // refresh toggles
      return kbc.control;
    case 0x64: return kbc.out.empty() ? 0x1C : 0x1D;  // bit 0 output full; input always taken
    case 0x20: return kbc.out.empty() || !kbc.fromKey.front() ? 0 : 2;
    case 0x21: return kbc.imr;
    default: return 0xFF;
  }
}

void PcKbdOut(uint16_t port, uint8_t v) {
  switch (port) {
    case 0x60: Command(v); break;
    case 0x61: {
      const bool was = PcSpeakerOn();
      kbc.control = uint8_t((kbc.control & 0x10) | (v & ~0x10));
      if (!was && PcSpeakerOn()) PcRingBell();
      break;
    }
    case 0x64: break;
    case 0x20:
      if (v == 0x20) kbc.inService = false;
      break;
    case 0x21: kbc.imr = v; break;
    case 0x42:
      if (!kbc.pitHigh) kbc.pitLow = v, kbc.pitHigh = true;
      else kbc.pit = uint16_t(v << 8 | kbc.pitLow), kbc.pitHigh = false;
      break;
    case 0x43:
      if ((v & 0xC0) == 0x80) kbc.pitHigh = false;
      break;
    default: return;
  }
  Deliver();
}

void PcKbdFeed(uint8_t code) {
  if (code < 0xE0 && (code & 0x7F)) kbc.down[code & 0x7F] = !(code & 0x80);
  kbc.out.push_back(code);
  kbc.fromKey.push_back(true);
  Deliver();
}

void PcKbdLetGo(unsigned most) {
  for (uint8_t c = 1; c < 128 && most; ++c)
    if (kbc.down[c]) PcKbdFeed(uint8_t(c | 0x80)), --most;
}

bool PcKbdPending() { return !kbc.out.empty(); }
uint8_t PcKbdLeds() { return kbc.leds; }
uint8_t PcKbdRepeat() { return kbc.repeat; }
bool PcSpeakerOn() { return (kbc.control & 3) == 3; }
uint32_t PcSpeakerHz() { return kbc.pit ? 1193182u / kbc.pit : 0; }

void PcCli() { kbc.irqOn = false; }
void PcSti() {
  kbc.irqOn = true;
  Deliver();
}

PcIsr PcGetVector(uint8_t n) {
  if (vectors[n]) return vectors[n];
  return n == 9 ? BiosKeyboard : Iret;
}

void PcSetVector(uint8_t n, PcIsr isr) {
  vectors[n] = isr;
  Deliver();
}

void PcSound(uint32_t hz) {
  if (hz) {
    PcOut8(0x43, 0xB6);
    const uint32_t d = 1193182u / (hz < 19 ? 19 : hz);
    PcOut8(0x42, uint8_t(d)), PcOut8(0x42, uint8_t(d >> 8));
    PcOut8(0x61, PcIn8(0x61) | 3);
  } else {
    PcOut8(0x61, PcIn8(0x61) & 0xFC);
  }
}
