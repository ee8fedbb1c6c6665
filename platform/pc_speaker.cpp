// The speaker: timer channel 2 (ports 42h and 43h) gives the tone, the system control port 61h
// gates it on; the front end shows the start of a tone as the terminal's bell.
#include "platform/kbd_regs.h"
#include "platform/pc_machine.h"

namespace {

struct Speaker {
  uint8_t control = 0;  // port 61h
  uint16_t divisor = 0;  // channel 2
  uint8_t low = 0;
  bool high = false;    // the next byte of channel 2 is the divisor's high byte
};
Speaker spk;

}  // namespace

void PcSpeakerReset() { spk = Speaker{}; }

uint8_t PcSpeakerIn(uint16_t port) {
  if (port != kSysControl) return 0xFF;
  spk.control ^= kSysRefresh;
  return spk.control;
}

void PcSpeakerOut(uint16_t port, uint8_t v) {
  switch (port) {
    case kSysControl: {
      const bool was = PcSpeakerOn();
      spk.control = uint8_t((spk.control & kSysRefresh) | (v & ~kSysRefresh));
      if (!was && PcSpeakerOn()) PcRingBell();
      break;
    }
    case kPitChannel2:
      if (!spk.high) spk.low = v, spk.high = true;
      else spk.divisor = uint16_t(v << 8 | spk.low), spk.high = false;
      break;
    case kPitControl:
      if ((v & kPitChannelMask) == kPitSelect2) spk.high = false;
      break;
    default: break;
  }
}

bool PcSpeakerOn() { return (spk.control & kSysSpeaker) == kSysSpeaker; }
uint32_t PcSpeakerHz() { return spk.divisor ? kPitClock / spk.divisor : 0; }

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
