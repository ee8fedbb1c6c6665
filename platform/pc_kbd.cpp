// The keyboard controller (ports 60h, 61h, 64h) with the keyboard behind it, the interrupt
// controller's IRQ 1 and port 20h, interrupt vectors, interrupts off and on, and the speaker's
// timer channel.
#include <deque>

#include "platform/kbd_regs.h"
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
  PcIn8(kKbcData);
  const uint8_t c = PcIn8(kSysControl);
  PcOut8(kSysControl, c | kSysKbdAck);
  PcOut8(kSysControl, c);
  PcOut8(kPicCommand, kPicEoi);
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
  while (kbc.irqOn && !kbc.inService && !(kbc.imr & kIrqKeyboard) && !kbc.out.empty() && kbc.fromKey.front() &&
         !kbc.raised) {
    kbc.raised = true;
    kbc.inService = true;
    PcGetVector(kVecKeyboard)();
    // A handler that sends no end of interrupt would block the keyboard for good.
    kbc.inService = false;
  }
  busy = false;
}

void Command(uint8_t v) {
  if (kbc.expect) {
    if (kbc.expect == kKbdSetLeds) kbc.leds = v & kLedMask;
    if (kbc.expect == kKbdSetRepeat) kbc.repeat = v & kRepeatMask;
    kbc.expect = 0;
    Answer(kKbdAck);
    return;
  }
  switch (v) {
    case kKbdSetLeds:
    case kKbdSetRepeat: kbc.expect = v; Answer(kKbdAck); break;
    case kKbdEcho: Answer(kKbdEcho); break;
    case kKbdIdentify: Answer(kKbdAck), Answer(kKbdId1), Answer(kKbdId2); break;
    case kKbdReset: Answer(kKbdAck), Answer(kKbdTestPassed); break;
    case kKbdEnable: case kKbdDisable: case kKbdDefaults: Answer(kKbdAck); break;
    default: Answer(kKbdResend); break;
  }
}

}  // namespace

void PcKbdReset() {
  kbc = Controller{};
  for (auto& v : vectors) v = nullptr;
}

uint8_t PcKbdIn(uint16_t port) {
  switch (port) {
    case kKbcData: {
      if (kbc.out.empty()) return kbc.last;
      const uint8_t b = kbc.last = kbc.out.front();
      kbc.out.pop_front();
      kbc.fromKey.pop_front();
      kbc.raised = false;
      Deliver();  // the next scan code, if one waits behind an answer
      return b;
    }
    case kSysControl:
      kbc.control ^= kSysRefresh;
      return kbc.control;
    // Output full while bytes wait; the input is always taken at once.
    case kKbcStatus: return kbc.out.empty() ? kKbcStatusIdle : kKbcStatusIdle | kKbcOutFull;
    case kPicCommand: return kbc.out.empty() || !kbc.fromKey.front() ? 0 : kIrqKeyboard;
    case kPicMask: return kbc.imr;
    default: return 0xFF;
  }
}

void PcKbdOut(uint16_t port, uint8_t v) {
  switch (port) {
    case kKbcData: Command(v); break;
    case kSysControl: {
      const bool was = PcSpeakerOn();
      kbc.control = uint8_t((kbc.control & kSysRefresh) | (v & ~kSysRefresh));
      if (!was && PcSpeakerOn()) PcRingBell();
      break;
    }
    case kKbcStatus: break;
    case kPicCommand:
      if (v == kPicEoi) kbc.inService = false;
      break;
    case kPicMask: kbc.imr = v; break;
    case kPitChannel2:
      if (!kbc.pitHigh) kbc.pitLow = v, kbc.pitHigh = true;
      else kbc.pit = uint16_t(v << 8 | kbc.pitLow), kbc.pitHigh = false;
      break;
    case kPitControl:
      if ((v & kPitChannelMask) == kPitSelect2) kbc.pitHigh = false;
      break;
    default: return;
  }
  Deliver();
}

void PcKbdFeed(uint8_t code) {
  if (code < kScanExtended && (code & kScanKeyMask)) kbc.down[code & kScanKeyMask] = !(code & kScanBreak);
  kbc.out.push_back(code);
  kbc.fromKey.push_back(true);
  Deliver();
}

void PcKbdLetGo(unsigned most) {
  for (uint8_t c = 1; c < 128 && most; ++c)
    if (kbc.down[c]) PcKbdFeed(uint8_t(c | kScanBreak)), --most;
}

bool PcKbdPending() { return !kbc.out.empty(); }
uint8_t PcKbdLeds() { return kbc.leds; }
uint8_t PcKbdRepeat() { return kbc.repeat; }
bool PcSpeakerOn() { return (kbc.control & kSysSpeaker) == kSysSpeaker; }
uint32_t PcSpeakerHz() { return kbc.pit ? kPitClock / kbc.pit : 0; }

void PcCli() { kbc.irqOn = false; }
void PcSti() {
  kbc.irqOn = true;
  Deliver();
}

PcIsr PcGetVector(uint8_t n) {
  if (vectors[n]) return vectors[n];
  return n == kVecKeyboard ? BiosKeyboard : Iret;
}

void PcSetVector(uint8_t n, PcIsr isr) {
  vectors[n] = isr;
  Deliver();
}

void PcSound(uint32_t hz) {
  if (hz) {
    PcOut8(kPitControl, kPitSpeakerTone);
    const uint32_t d = kPitClock / (hz < 19 ? 19 : hz);
    PcOut8(kPitChannel2, uint8_t(d)), PcOut8(kPitChannel2, uint8_t(d >> 8));
    PcOut8(kSysControl, PcIn8(kSysControl) | kSysSpeaker);
  } else {
    PcOut8(kSysControl, PcIn8(kSysControl) & ~kSysSpeaker);
  }
}
