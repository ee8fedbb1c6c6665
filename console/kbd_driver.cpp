// The keyboard driver: while the console is open its own handler owns the keyboard interrupt,
// so releases, lone modifiers and keys the BIOS would not report all arrive as events in a
// 16-entry ring with repeat counts. Also the keyboard's repeat rate and its three lights.
#include <cstring>

#include "console/con_back.h"
#include "console/kbd.h"
#include "platform/kbd_regs.h"
#include "platform/pc.h"
#include "runtime/timer.h"

namespace {

constexpr uint16_t kEvent = 0x8000, kRelease = 0x4000;

struct Entry {
  uint8_t scan, count;
  uint16_t bits;
};
static_assert(sizeof(Entry) == 4);

Entry queue[kKbdQueueEntries];
static_assert(kKbdQueueEntries == 16, "the indices wrap by masking with 15");
uint8_t head = 0, tail = 0;
PcIsr savedVector = nullptr;
bool hooked = false;

bool Free(const Entry& e) { return e.scan == 0 && e.count == 0 && e.bits == 0; }

void ClearQueue() {
  std::memset(queue, 0, sizeof queue);
  head = tail = 0;
}

// The constant work of one scan code: a repeat of the newest event raises its count, anything
// else takes the free slot at the head, or is lost when the ring is full. Prefixes and the
// keyboard's answers (E0h and up) are no key; nor is the overrun code 0, which would sit at
// the tail looking like an empty queue and block every event behind it.
void Take(uint8_t c) {
  if (c >= kScanExtended) return;
  uint16_t bits = kEvent;
  if (c & kScanBreak) {
    bits |= kRelease;
    c &= kScanKeyMask;
  }
  if (c == 0) return;
  Entry& p = queue[(head + 15) & 15];
  if (p.scan == c && p.bits == bits && p.count != 0 && p.count < kKbdRepeatMax) {
    ++p.count;
    return;
  }
  Entry& h = queue[head];
  if (!Free(h)) return;
  h = {c, 1, bits};
  head = (head + 1) & 15;
}

// A wait of up to 10 ms for the controller to reach a state: the simulated keyboard answers at
// once, so polling keeps the waits from costing their full length on every light change.
template <class Ready>
void Wait10(Ready ready) {
  for (int i = 0; i < 10 && !ready(); ++i) TimeDelay(1);
}

bool Status(uint8_t bit) { return PcIn8(kKbcStatus) & bit; }

void WriteByte(uint8_t b) {
  Wait10([] { return !Status(kKbcInFull); });
  PcOut8(kKbcData, b);
  Wait10([] { return !Status(kKbcInFull) && Status(kKbcOutFull); });
}

// A command with its data byte. Bytes still waiting in the output buffer are handed to the
// queue rather than thrown away (they may be keys that arrived while interrupts were held).
void Send(uint8_t command, uint8_t data) {
  for (int i = 0; i < 10 && Status(kKbcOutFull); ++i) Take(PcIn8(kKbcData));
  Wait10([] { return !Status(kKbcInFull); });
  WriteByte(command);
  if (Status(kKbcOutFull)) PcIn8(kKbcData);  // the answer to the command
  WriteByte(data);
  Wait10([] { return Status(kKbcOutFull); });
  PcIn8(kKbcData);  // the answer is not examined
}

}  // namespace

void KbdIsr() {
  Take(PcIn8(kKbcData));
  const uint8_t v = PcIn8(kSysControl);
  PcOut8(kSysControl, v | kSysKbdAck);
  PcOut8(kSysControl, v & ~kSysKbdAck);
  PcOut8(kPicCommand, kPicEoi);
}

void KbdScreenHook() {
  if (hooked) return;
  savedVector = PcGetVector(kVecKeyboard);
  PcSetVector(kVecKeyboard, &KbdIsr);
  hooked = true;
  PcCli();
  Send(kKbdSetRepeat, 0);
  Send(kKbdSetLeds, 0);
  ClearQueue();
  PcSti();
}

void KbdScreenUnhook() {
  if (!hooked) return;
  PcCli();
  PcSetVector(kVecKeyboard, savedVector);
  hooked = false;
  Send(kKbdSetRepeat, 0);
  Send(kKbdSetLeds, 0);
  PcSti();
  ClearQueue();
}

bool KbdQueueEmpty() { return queue[tail].scan == 0; }

int32_t KbdScreenRaw(uint8_t remove, uint8_t* scan, uint16_t* flags) {
  PcKeyLook();
  KeyState &= 0x3FFF;
  // The handler may raise the count of this very entry: taking one event is one step with the
  // keyboard interrupt held off.
  PcCli();
  Entry& e = queue[tail];
  const uint8_t c = e.scan;
  if (c) {
    KeyState = static_cast<uint16_t>((KeyState & 0x3FFF) | e.bits | kEvent);
    if (remove && --e.count == 0) {
      e = {};
      tail = (tail + 1) & 15;
    }
  }
  PcSti();
  if (scan) *scan = c;
  if (flags) *flags = KeyState;
  return c ? 1 : 0;
}

void KbdScreenLeds(uint16_t flags) {
  if (!hooked) return;
  PcCli();
  Send(kKbdSetLeds, static_cast<uint8_t>(flags & kLedMask));
  PcSti();
}

void KbdHook() { conBack->kbdHook(); }
void KbdUnhook() { conBack->kbdUnhook(); }
int32_t KbdRaw(uint8_t remove, uint8_t* scan, uint16_t* flags) {
  return conBack->kbdRaw(remove, scan, flags);
}
void KbdLeds(uint16_t flags) { conBack->kbdLeds(flags); }
const char* KbdInfo() { return conBack->kbdInfo; }
