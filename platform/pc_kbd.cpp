// The keyboard controller (ports 60h and 64h) with the keyboard behind it: the output buffer of
// scan codes and answers, the keyboard's commands, its lights and repeat rate, and the IRQ 1
// line that the interrupt controller sees.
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
  bool raised = false;       // the byte at the head has been offered to the handler
};
Controller kbc;

void Answer(uint8_t b) {
  kbc.out.push_back(b);
  kbc.fromKey.push_back(false);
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

void PcKbdReset() { kbc = Controller{}; }

uint8_t PcKbdIn(uint16_t port) {
  switch (port) {
    case kKbcData: {
      if (kbc.out.empty()) return kbc.last;
      const uint8_t b = kbc.last = kbc.out.front();
      kbc.out.pop_front();
      kbc.fromKey.pop_front();
      kbc.raised = false;
      PcPicUpdate();  // the next scan code, if one waits behind an answer
      return b;
    }
    // Output full while bytes wait; the input is always taken at once.
    case kKbcStatus: return kbc.out.empty() ? kKbcStatusIdle : kKbcStatusIdle | kKbcOutFull;
    default: return 0xFF;
  }
}

void PcKbdOut(uint16_t port, uint8_t v) {
  if (port == kKbcData) Command(v);
  PcPicUpdate();
}

bool PcKbdIrqLine() { return !kbc.out.empty() && kbc.fromKey.front(); }

bool PcKbdIrqTake() {
  if (!PcKbdIrqLine() || kbc.raised) return false;
  kbc.raised = true;
  return true;
}

void PcKbdFeed(uint8_t code) {
  if (code < kScanExtended && (code & kScanKeyMask)) kbc.down[code & kScanKeyMask] = !(code & kScanBreak);
  kbc.out.push_back(code);
  kbc.fromKey.push_back(true);
  PcPicUpdate();
}

void PcKbdLetGo(unsigned most) {
  for (uint8_t c = 1; c < 128 && most; ++c)
    if (kbc.down[c]) PcKbdFeed(uint8_t(c | kScanBreak)), --most;
}

bool PcKbdPending() { return !kbc.out.empty(); }
uint8_t PcKbdLeds() { return kbc.leds; }
uint8_t PcKbdRepeat() { return kbc.repeat; }
