// Terminal key decoding: control bytes, Alt as a leading Esc, and the CSI and SS3 sequences of
// xterm-like terminals with their modifier parameter.
#include "platform/pc_term_input.h"

#include "platform/pc_keys.h"

namespace {

constexpr uint8_t kLSh = 0x2A, kLCtl = 0x1D, kLAlt = 0x38;
enum Mod { kShift = 1, kAlt = 2, kCtrl = 4 };

void Press(std::vector<uint8_t>& codes, uint8_t scan, int mods) {
  if (!scan) return;
  if (mods & kCtrl) codes.push_back(kLCtl);
  if (mods & kAlt) codes.push_back(kLAlt);
  if (mods & kShift) codes.push_back(kLSh);
  codes.push_back(scan);
  codes.push_back(uint8_t(scan | 0x80));
  if (mods & kShift) codes.push_back(kLSh | 0x80);
  if (mods & kAlt) codes.push_back(kLAlt | 0x80);
  if (mods & kCtrl) codes.push_back(kLCtl | 0x80);
}

uint8_t Scan(const char* name) { return kPcKeys[PcKeyByName(name)].scan; }

// A character byte as a key: printable ASCII through the key table, control bytes as Ctrl
// and a letter, and the few that terminals send for keys of their own.
void Byte(std::vector<uint8_t>& codes, uint8_t b, int mods) {
  switch (b) {
    case '\r': case '\n': Press(codes, Scan("Ent"), mods); return;
    case '\t': Press(codes, Scan("Tab"), mods); return;
    case 0x7F: case 0x08: Press(codes, Scan("Bsp"), mods); return;
    case 0x1B: Press(codes, Scan("Esc"), mods); return;
    case 0x00: Press(codes, Scan("Spc"), mods | kCtrl); return;
    default: break;
  }
  if (b < 0x20) {
    // Ctrl with a letter gives 1-26; with \ ] ^ _ the four after Esc.
    static const char kAfterEsc[4] = {'\\', ']', '6', '-'};
    const char c = b <= 26 ? char('a' + b - 1) : kAfterEsc[b - 0x1C];
    int key;
    bool shifted;
    if (PcKeyForChar(c, &key, &shifted)) Press(codes, kPcKeys[key].scan, mods | kCtrl);
    return;
  }
  int key;
  bool shifted;
  if (b <= 0x7E && PcKeyForChar(char(b), &key, &shifted)) Press(codes, kPcKeys[key].scan, mods | (shifted ? kShift : 0));
}

// The key of a CSI or SS3 sequence's final byte, or of its number before "~".
const char* Final(char f) {
  switch (f) {
    case 'A': return "Up";
    case 'B': return "Dn";
    case 'C': return "Rgt";
    case 'D': return "Lft";
    case 'H': return "Hom";
    case 'F': return "End";
    case 'E': return "N5";
    case 'P': return "F1";
    case 'Q': return "F2";
    case 'R': return "F3";
    case 'S': return "F4";
    case 'Z': return "Tab";
    case 'M': return "Ent";
    default: return nullptr;
  }
}

const char* Tilde(int n) {
  switch (n) {
    case 1: case 7: return "Hom";
    case 2: return "Ins";
    case 3: return "Del";
    case 4: case 8: return "End";
    case 5: return "Pup";
    case 6: return "Pdn";
    case 11: return "F1";
    case 12: return "F2";
    case 13: return "F3";
    case 14: return "F4";
    case 15: return "F5";
    case 17: return "F6";
    case 18: return "F7";
    case 19: return "F8";
    case 20: return "F9";
    case 21: return "F10";
    case 23: return "F11";
    case 24: return "F12";
    default: return nullptr;
  }
}

}  // namespace

size_t PcTermInput::One(std::string_view s, bool final, PcKeyCodes& codes) {
  const uint8_t b = uint8_t(s[0]);
  if (b >= 0xC0 && b < 0xF8) {
    // A UTF-8 character beyond ASCII: no key of the XT keyboard gives it; skip it whole.
    const size_t len = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    return s.size() >= len || final ? (s.size() < len ? s.size() : len) : 0;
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
  // CSI: parameters of digits and ";" then a final byte; SS3: one final byte.
  size_t i = 2;
  int params[4] = {0, 0, 0, 0}, count = 0;
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) {
    if (s[i] == ';') {
      if (count < 3) count++;
    } else if (params[count] < 1000) {
      params[count] = params[count] * 10 + (s[i] - '0');
    }
    i++;
  }
  if (i >= s.size()) {
    if (!final) return 0;
    Byte(codes, 0x1B, 0);  // an unfinished sequence: the Esc stands alone
    return 1;
  }
  const char f = s[i];
  const int mod = count >= 1 && params[1] > 1 ? params[1] - 1 : 0;
  int mods = (mod & 1 ? kShift : 0) | (mod & 2 ? kAlt : 0) | (mod & 4 ? kCtrl : 0);
  const char* name = f == '~' ? Tilde(params[0]) : Final(f);
  if (f == 'Z') mods |= kShift;
  if (name) Press(codes, Scan(name), mods);
  return i + 1;
}

void PcTermInput::Feed(std::string_view bytes, std::vector<PcKeyCodes>& keys) {
  held_.append(bytes);
  size_t at = 0;
  while (at < held_.size()) {
    PcKeyCodes codes;
    const size_t n = One(std::string_view(held_).substr(at), false, codes);
    if (!n) break;
    if (!codes.empty()) keys.push_back(std::move(codes));
    at += n;
  }
  held_.erase(0, at);
}

void PcTermInput::Flush(std::vector<PcKeyCodes>& keys) {
  size_t at = 0;
  while (at < held_.size()) {
    PcKeyCodes codes;
    at += One(std::string_view(held_).substr(at), true, codes);
    if (!codes.empty()) keys.push_back(std::move(codes));
  }
  held_.clear();
}
