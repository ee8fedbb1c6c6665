// Terminal key decoding: control bytes, Alt as a leading Esc, and the CSI and SS3 sequences of
// xterm-like terminals with their modifier parameter.
#include "platform/pc_term_input.h"

#include "platform/kbd_regs.h"
#include "platform/keytable.h"
#include "platform/pc_keys.h"

namespace {

constexpr uint8_t kLSh = KeyScan(kKeyLSh), kLCtl = KeyScan(kKeyLCtl), kLAlt = KeyScan(kKeyLAlt);
enum Mod { kShift = 1, kAlt = 2, kCtrl = 4 };

void Press(std::vector<uint8_t>& codes, uint8_t scan, int mods) {
  if (!scan) return;
  if (mods & kCtrl) codes.push_back(kLCtl);
  if (mods & kAlt) codes.push_back(kLAlt);
  if (mods & kShift) codes.push_back(kLSh);
  codes.push_back(scan);
  codes.push_back(uint8_t(scan | kScanBreak));
  if (mods & kShift) codes.push_back(kLSh | kScanBreak);
  if (mods & kAlt) codes.push_back(kLAlt | kScanBreak);
  if (mods & kCtrl) codes.push_back(kLCtl | kScanBreak);
}

// A character byte as a key: printable ASCII through the key table, control bytes as Ctrl
// and a letter, and the few that terminals send for keys of their own.
void Byte(std::vector<uint8_t>& codes, uint8_t b, int mods) {
  switch (b) {
    case '\r': case '\n': Press(codes, KeyScan(kKeyEnt), mods); return;
    case '\t': Press(codes, KeyScan(kKeyTab), mods); return;
    case 0x7F: case 0x08: Press(codes, KeyScan(kKeyBsp), mods); return;
    case 0x1B: Press(codes, KeyScan(kKeyEsc), mods); return;
    case 0x00: Press(codes, KeyScan(kKeySpc), mods | kCtrl); return;
    default: break;
  }
  if (b < 0x20) {
    // Ctrl with a letter gives 1-26; with \ ] ^ _ the four after Esc.
    static const char kAfterEsc[4] = {'\\', ']', '6', '-'};
    const char c = b <= 26 ? char('a' + b - 1) : kAfterEsc[b - 0x1C];
    int key;
    bool shifted;
    if (PcKeyForChar(uint8_t(c), &key, &shifted)) Press(codes, KeyScan(uint8_t(key)), mods | kCtrl);
    return;
  }
  int key;
  bool shifted;
  if (b <= 0x7E && PcKeyForChar(b, &key, &shifted)) Press(codes, KeyScan(uint8_t(key)), mods | (shifted ? kShift : 0));
}

// The key of a CSI or SS3 sequence's final byte, or of its number before "~"; Nul for none.
uint8_t Final(char f) {
  switch (f) {
    case 'A': return kKeyUp;
    case 'B': return kKeyDn;
    case 'C': return kKeyRgt;
    case 'D': return kKeyLft;
    case 'H': return kKeyHom;
    case 'F': return kKeyEnd;
    case 'E': return kKeyN5;
    case 'P': return kKeyF1;
    case 'Q': return kKeyF2;
    case 'R': return kKeyF3;
    case 'S': return kKeyF4;
    case 'Z': return kKeyTab;
    case 'M': return kKeyEnt;
    default: return kKeyNul;
  }
}

uint8_t Tilde(int n) {
  switch (n) {
    case 1: case 7: return kKeyHom;
    case 2: return kKeyIns;
    case 3: return kKeyDel;
    case 4: case 8: return kKeyEnd;
    case 5: return kKeyPup;
    case 6: return kKeyPdn;
    case 11: return kKeyF1;
    case 12: return kKeyF2;
    case 13: return kKeyF3;
    case 14: return kKeyF4;
    case 15: return kKeyF5;
    case 17: return kKeyF6;
    case 18: return kKeyF7;
    case 19: return kKeyF8;
    case 20: return kKeyF9;
    case 21: return kKeyF10;
    case 23: return kKeyF11;
    case 24: return kKeyF12;
    default: return kKeyNul;
  }
}

}  // namespace

size_t PcTermInput::One(std::string_view s, bool final, PcTermEvent& ev) {
  PcKeyCodes& codes = ev.codes;
  const uint8_t b = uint8_t(s[0]);
  if (b >= 0xC0 && b < 0xF8) {
    // A UTF-8 character beyond ASCII: typed as a paste types it (the Caps Lock layer held for
    // the letters it has), or skipped whole when no key gives it.
    const size_t len = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (s.size() < len && !final) return 0;
    if (s.size() < len) return s.size();
    const std::string cp = PcCp437FromUtf8(s.substr(0, len));
    if (cp.size() == 1) PcCharCodes(uint8_t(cp[0]), false, codes);
    return len;
  }
  if (b != 0x1B) {
    Byte(codes, b, 0);
    return 1;
  }
  if (s.size() == 1) {
    if (!final) return 0;
    Byte(codes, b, 0);
    return 1;
  }
  const char second = s[1];
  if (second != '[' && second != 'O') {
    if (second == 0x1B) {  // Esc Esc: one Esc, the second starts anew
      Byte(codes, 0x1B, 0);
      return 1;
    }
    Byte(codes, uint8_t(second), kAlt);
    return 2;
  }
  // CSI: parameters of digits and ";" then a final byte ("<" first for a mouse report); SS3:
  // one final byte.
  const bool mouse = second == '[' && s.size() > 2 && s[2] == '<';
  size_t i = mouse ? 3 : 2;
  int params[4] = {0, 0, 0, 0}, count = 0;
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) {
    if (s[i] == ';') {
      if (count < 3) count++;
    } else if (params[count] < 100000) {
      params[count] = params[count] * 10 + (s[i] - '0');
    }
    i++;
  }
  if (i >= s.size()) {
    // Parameters beyond any real sequence's length are noise: dropped, not held for ever.
    if (i > 64) return i;
    if (!final) return 0;
    Byte(codes, 0x1B, 0);  // an unfinished sequence: the Esc stands alone
    return 1;
  }
  const char f = s[i];
  if (mouse) {
    // Button 0 left, 1 middle, 2 right (3: none, in a motion); +32 a motion, +64 the wheel,
    // which moves nothing; "M" a press or motion, "m" a release.
    static const uint8_t kBit[4] = {1, 4, 2, 0};
    const int button = params[0] & 3;
    if ((f != 'M' && f != 'm') || count != 2 || params[0] & 64) return i + 1;
    if (params[0] & 32)
      buttons_ = button == 3 ? 0 : uint8_t(buttons_ | kBit[button]);
    else if (f == 'M')
      buttons_ |= kBit[button];
    else
      buttons_ &= uint8_t(~kBit[button]);
    ev.kind = PcTermEvent::kMouse;
    ev.col = params[1], ev.row = params[2], ev.buttons = buttons_;
    return i + 1;
  }
  if (f == '~' && params[0] == 200 && count == 0) {
    inPaste_ = true;
    return i + 1;
  }
  const int mod = count >= 1 && params[1] > 1 ? params[1] - 1 : 0;
  int mods = (mod & 1 ? kShift : 0) | (mod & 2 ? kAlt : 0) | (mod & 4 ? kCtrl : 0);
  const uint8_t key = f == '~' ? Tilde(params[0]) : Final(f);
  if (f == 'Z') mods |= kShift;
  if (key == kKeyF5 && mods == kCtrl) {
    ev.kind = PcTermEvent::kShot;
    return i + 1;
  }
  Press(codes, KeyScan(key), mods);
  return i + 1;
}

bool PcTermInput::PasteText(std::vector<PcTermEvent>& events) {
  static constexpr std::string_view kEnd = "\x1b[201~";
  const size_t end = held_.find(kEnd);
  if (end == std::string::npos) {
    // Keep back only what may be the start of the end mark.
    size_t keep = 0;
    for (size_t n = kEnd.size() - 1; n > 0 && !keep; n--)
      if (held_.size() >= n && std::string_view(held_).substr(held_.size() - n) == kEnd.substr(0, n)) keep = n;
    paste_.append(held_, 0, held_.size() - keep);
    held_.erase(0, held_.size() - keep);
    return false;
  }
  paste_.append(held_, 0, end);
  held_.erase(0, end + kEnd.size());
  PcTermEvent ev;
  ev.kind = PcTermEvent::kPaste;
  ev.text.swap(paste_);
  events.push_back(std::move(ev));
  inPaste_ = false;
  return true;
}

void PcTermInput::Feed(std::string_view bytes, std::vector<PcTermEvent>& events) {
  held_.append(bytes);
  size_t at = 0;
  for (;;) {
    if (inPaste_) {
      held_.erase(0, at), at = 0;
      if (!PasteText(events)) return;
    }
    if (at >= held_.size()) break;
    PcTermEvent ev;
    const size_t n = One(std::string_view(held_).substr(at), false, ev);
    if (!n) break;
    if (ev.kind != PcTermEvent::kKey || !ev.codes.empty()) events.push_back(std::move(ev));
    at += n;
  }
  held_.erase(0, at);
}

void PcTermInput::Flush(std::vector<PcTermEvent>& events) {
  if (inPaste_) {
    held_.append("\x1b[201~");
    PasteText(events);
  }
  size_t at = 0;
  while (at < held_.size()) {
    PcTermEvent ev;
    at += One(std::string_view(held_).substr(at), true, ev);
    if (ev.kind != PcTermEvent::kKey || !ev.codes.empty()) events.push_back(std::move(ev));
    // A paste that starts in the held bytes takes the rest as its text.
    if (inPaste_) {
      held_.erase(0, at), at = 0;
      held_.append("\x1b[201~");
      PasteText(events);
    }
  }
  held_.clear();
}
