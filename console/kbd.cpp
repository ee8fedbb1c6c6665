// Key input: raw driver events become key codes, the modifier and lock state, and characters;
// the key-by-name filter lets any of the 102 keys be typed by its name; the waits. The BIOS is
// not involved. With the standard streams there are no key events: waits read standard input
// (con_streams.cpp); what is here is the screen's, reached through the console's back end.
#include "console/kbd.h"

#include <cstring>
#include <iterator>

#include "console/con_back.h"
#include "platform/pc.h"

uint16_t KeyState = 0;

namespace {

constexpr uint16_t kEvent = 0x8000, kRelease = 0x4000;
constexpr uint16_t kHeldMods = 0x3FF0;

bool opened = false;
uint8_t capsUsed = 0;

// Key-by-name state: position 0-4 (255 off), the typed name, the state word at the Tab that
// began it, the options and the event held back for the next call.
enum : uint16_t { kOptPress = 1, kOptRelease = 2, kOptShift = 4, kOptPending = 8, kOptNamed = 16 };
uint8_t namePos = 255;
uint8_t nameBuf[4];
uint16_t nameSaved = 0, nameOpts = 0;
uint8_t pendKey = 0;
uint16_t pendState = 0;

void Reset() {
  namePos = 255;
  nameOpts = 0;
  KeyState = 0;
  capsUsed = 0;
}

void Out(uint8_t* ch, uint8_t* key, uint16_t* state, uint8_t c, uint8_t k, uint16_t s) {
  if (ch) *ch = c;
  if (key) *key = k;
  if (state) *state = s;
}

void Swallow(uint8_t* key, uint16_t* state) {
  *key = 0;
  *state &= ~kEvent;
}

// The pending event (a named key's release, or a real event that had to wait behind it) comes
// out at the next call, whether or not that call brought an event of its own.
void DeliverPending(uint8_t* key, uint16_t* state) {
  if (!(nameOpts & kOptPending)) return;
  const uint8_t k = pendKey;
  const uint16_t s = pendState;
  if (*key != 0 && (*state & kEvent)) {
    pendKey = *key;
    pendState = *state;
  } else {
    nameOpts &= ~kOptPending;
  }
  *key = k;
  *state = s;
}

void Complete(uint8_t* key, uint16_t* state) {
  uint8_t name[4];
  std::memcpy(name, nameBuf, 4);
  uint32_t v;
  std::memcpy(&v, name, 4);
  const uint8_t k = KeyFind(v);
  *state = nameSaved;
  *key = k;
  if (nameOpts & kOptRelease) {
    *state |= kRelease;
  } else if (!(nameOpts & kOptPress) && k) {
    pendKey = k;
    pendState = nameSaved | kRelease;
    nameOpts |= kOptPending;
  }
  if (!k) *state &= ~kEvent;
  namePos = 255;
  nameOpts |= kOptNamed;
}

}  // namespace

void KbdOpen() {
  if (opened) return;
  ConBackChoose();
  KbdHook();
  Reset();
  opened = true;
}

void KbdClose() {
  if (!opened) return;
  KbdUnhook();
  Reset();
  opened = false;
}

uint16_t KbdShift(uint8_t key, uint16_t state) {
  if (key == 0 || !(state & kEvent)) return state;
  static constexpr uint16_t kModBit[] = {0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000};
  static_assert(std::size(kModBit) == kKeyRCtl - kKeyLSh + 1, "a bit for each of LSh to RCtl");
  if (!(state & kRelease)) {
    switch (key) {
      case kKeyIns: state |= 0x80; break;
      case kKeyCapL: state |= 0x40; break;
      case kKeyNumL: state |= 0x20; break;
      case kKeyScrL: state |= 0x10; break;
      default:
        if (key >= kKeyLSh && key <= kKeyRCtl) state |= kModBit[key - kKeyLSh];
    }
  } else {
    switch (key) {
      case kKeyIns: state = static_cast<uint16_t>((state & ~0x80) ^ 0x8); break;
      case kKeyNumL: state = static_cast<uint16_t>((state & ~0x20) ^ 0x2); break;
      case kKeyScrL: state = static_cast<uint16_t>((state & ~0x10) ^ 0x1); break;
      case kKeyCapL:
        state &= ~0x40;
        if (!capsUsed) state ^= 0x4;
        capsUsed = 0;
        break;
      default:
        if (key >= kKeyLSh && key <= kKeyRCtl) state &= ~kModBit[key - kKeyLSh];
    }
  }
  KbdLeds(state);
  return state;
}

uint8_t KbdChar(uint8_t key, uint16_t state) {
  if (key == 0 || !(state & kEvent)) return 0;
  const uint16_t m = state & 0x3CF0;
  uint8_t layer;
  if (m == 0) {
    layer = 0;
  } else if (m == 0x40) {
    layer = 2;
    if (key != kKeyCapL) capsUsed = 1;
  } else {
    return 0;
  }
  bool shifted = ((state >> 8) & 3) == 1 || ((state >> 8) & 3) == 2;
  if ((state & 0x4) && KeyIsLetter(key) && !(KeyState & 0x40)) shifted = !shifted;
  return KbdCharTable(static_cast<uint8_t>(layer + (shifted ? 1 : 0)))[key];
}

void KbdNameEntry(uint8_t* key, uint16_t* state) {
  if (*key != 0 && (*state & kEvent)) {
    const bool release = *state & kRelease;
    if (namePos == 255) {
      if (!release && *key == kKeyTab) {
        nameOpts &= ~(kOptPress | kOptRelease | kOptShift | kOptNamed);
        nameSaved = *state;
        namePos = 0;
        std::memset(nameBuf, ' ', 4);
        Swallow(key, state);
      } else if (nameOpts & kOptNamed) {
        // The keys held while the name was typed are not held for the key after it.
        *state &= 0xC00F;
        if (release) Swallow(key, state);
        else nameOpts &= ~kOptNamed;
      }
    } else if (release) {
      Swallow(key, state);
    } else {
      switch (*key) {
        case kKeyPnt:
        case kKeyBsp:
          if (namePos > 0) --namePos;
          nameBuf[namePos] = ' ';
          Swallow(key, state);
          break;
        case kKeyScl: nameOpts &= ~kOptShift; Swallow(key, state); break;
        case kKeyRap: nameOpts |= kOptShift; Swallow(key, state); break;
        case kKeyPer:
          nameOpts = static_cast<uint16_t>((nameOpts | kOptPress) & ~kOptRelease);
          Swallow(key, state);
          break;
        case kKeyBsl:
          nameOpts = static_cast<uint16_t>((nameOpts | kOptRelease) & ~kOptPress);
          Swallow(key, state);
          break;
        case kKeyLap:
          namePos = 255;
          *key = 0;
          *state = nameSaved & 0x400F;
          break;
        case kKeyTab:
          namePos = 255;
          *state = nameSaved;
          break;
        case kKeyEnt:
          Complete(key, state);
          return;
        default: {
          const uint8_t c = KbdCharTable((nameOpts & kOptShift) ? 1 : 0)[*key];
          nameOpts &= ~kOptShift;
          Swallow(key, state);
          if (c) {
            nameBuf[namePos++] = c;
            if (namePos == 4) {
              Complete(key, state);
              return;
            }
          }
        }
      }
    }
  }
  DeliverPending(key, state);
}

int32_t KbdScreenEvent(uint8_t remove, uint8_t* ch, uint8_t* key, uint16_t* state) {
  uint8_t scan = 0;
  uint16_t s = 0;
  // No event is no key, whatever a program has written into the table's entry for code 0.
  uint8_t k = KbdRaw(remove, &scan, &s) ? KbdScanTable()[scan] : 0;
  KbdNameEntry(&k, &s);
  s = KbdShift(k, s);
  KeyState = s;
  uint8_t c = KbdChar(k, s);
  if (!(s & kHeldMods) && k == kKeyEnt) c = 10;
  Out(ch, key, state, c, k, s);
  return k != 0 ? 1 : 0;
}

int32_t KbdKey(uint8_t remove, uint8_t* ch, uint8_t* key, uint16_t* state) {
  uint8_t c = 0, k = 0;
  uint16_t s = 0;
  const int32_t r = KbdEvent(remove, &c, &k, &s);
  if (r && (s & kRelease)) {
    if (!remove) KbdEvent(1, nullptr, nullptr, nullptr);
    Out(ch, key, state, 0, 0, 0);
    return 0;
  }
  Out(ch, key, state, c, k, s);
  return r;
}

int32_t KbdScreenHit() { return KbdEvent(0, nullptr, nullptr, nullptr); }
int32_t KbdScreenKeyHit() { return KbdKey(0, nullptr, nullptr, nullptr); }

// A wait takes events until one counts; only when the queue is empty does it ask the front end
// for more (an event without a key code, or one the name filter swallowed, is no reason to).
int32_t KbdScreenWaitEvent(uint8_t* ch, uint8_t* key, uint16_t* state) {
  for (;;) {
    if (KbdEvent(1, ch, key, state)) return 1;
    if (KbdQueueEmpty()) PcKeyWait();
  }
}

int32_t KbdScreenWaitKey(uint8_t* ch, uint8_t* key, uint16_t* state) {
  for (;;) {
    if (KbdKey(1, ch, key, state)) return 1;
    if (KbdQueueEmpty()) PcKeyWait();
  }
}

uint8_t KbdScreenWaitChar() {
  for (;;) {
    uint8_t c = 0;
    KbdWaitKey(&c, nullptr, nullptr);
    if (c) return c;
  }
}

// At most the queue's worth of events (every entry at its highest count, and the named key's
// release held back): a front end that keeps feeding keys at every look cannot keep the flush,
// and with it the exit path, going.
void KbdScreenFlush() {
  for (uint32_t n = 0; n <= kKbdQueueEvents && KbdEvent(1, nullptr, nullptr, nullptr); ++n) {
  }
}

int32_t KbdEvent(uint8_t remove, uint8_t* ch, uint8_t* key, uint16_t* state) {
  return conBack->kbdEvent(remove, ch, key, state);
}
int32_t KbdHit() { return conBack->kbdHit(); }
int32_t KbdKeyHit() { return conBack->kbdKeyHit(); }
int32_t KbdWaitEvent(uint8_t* ch, uint8_t* key, uint16_t* state) {
  return conBack->kbdWaitEvent(ch, key, state);
}
int32_t KbdWaitKey(uint8_t* ch, uint8_t* key, uint16_t* state) {
  return conBack->kbdWaitKey(ch, key, state);
}
uint8_t KbdWaitChar() { return conBack->kbdWaitChar(); }
void KbdFlush() { conBack->kbdFlush(); }
