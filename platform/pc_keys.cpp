// The characters each key gives, the key-script reader and the paste queue.
#include "platform/pc_keys.h"

#include "platform/kbd_regs.h"
#include "platform/keytable.h"
#include "platform/pc_render.h"

namespace {

struct Paste {
  std::string text;  // code page 437
  // Index of the first character not yet typed; the text before it is spent.
  size_t next = 0;
};
Paste paste;

void Tap(std::vector<uint8_t>& out, int key) {
  out.push_back(KeyScan(uint8_t(key)));
  out.push_back(uint8_t(KeyScan(uint8_t(key)) | kScanBreak));
}

// The first key that types c on one of the first layers, a layer at a time: 0 and 1 (plain and
// shifted), and with Caps Lock held 2 and 3. Keys the keyboard lacks type nothing.
bool TypesBy(uint8_t c, int layers, int* key, bool* shifted, bool* caps) {
  for (int layer = 0; layer < layers; layer++)
    for (int k = 1; k < kKeyCount; k++) {
      const KeyRow& e = kKeys[k];
      if (e.scan && e.chars[layer] == c) {
        *key = k, *shifted = layer & 1;
        if (caps) *caps = layer >= 2;
        return true;
      }
    }
  return false;
}

// A key the keyboard lacks is typed by its name: Tab, the press-only or release-only choice,
// the name's characters (Rap before each one the shifted table gives) and Ent for a name
// shorter than four characters.
void ByName(std::vector<uint8_t>& out, int key, char how) {
  Tap(out, kKeyTab);
  if (how == '+') Tap(out, kKeyPer);
  if (how == '-') Tap(out, kKeyBsl);
  std::string_view name = kKeys[key].name;
  for (char c : name) {
    int k = 0;
    bool shifted = false;
    PcKeyForChar(uint8_t(c), &k, &shifted);
    if (shifted) Tap(out, kKeyRap);
    Tap(out, k);
  }
  if (name.size() < 4) Tap(out, kKeyEnt);
}

// The fields of "Mouse:dx,dy,b": two signed 16-bit motions and a button state of 0 to 7.
bool MouseItem(std::string_view fields, PcKeyItem& item) {
  int32_t v[3];
  for (int f = 0; f < 3; f++) {
    // The third field takes all that is left, so a surplus comma lands in it and fails the digit
    // test.
    const size_t comma = f < 2 ? fields.find(',') : fields.size();
    if (comma == std::string_view::npos) return false;
    std::string_view n = fields.substr(0, comma);
    fields.remove_prefix(f < 2 ? comma + 1 : comma);
    const bool negative = !n.empty() && n[0] == '-';
    if (!n.empty() && (n[0] == '-' || n[0] == '+')) n.remove_prefix(1);
    if (n.empty()) return false;
    int32_t x = 0;
    for (char c : n) {
      // Checking x before the multiplication keeps it at 999999 or less, far from overflow,
      // however many digits the script gives.
      if (c < '0' || c > '9' || x > 99999) return false;
      x = x * 10 + (c - '0');
    }
    v[f] = negative ? -x : x;
  }
  if (v[0] < -32768 || v[0] > 32767 || v[1] < -32768 || v[1] > 32767 || v[2] < 0 || v[2] > 7)
    return false;
  // The item is filled in only after all three numbers have passed.
  item.mouse = true;
  item.dx = int16_t(v[0]), item.dy = int16_t(v[1]), item.buttons = uint8_t(v[2]);
  return true;
}

}  // namespace

bool PcKeyForChar(uint8_t c, int* key, bool* shifted, bool* caps) {
  if (!c) return false;
  return TypesBy(c, caps ? kKeyLayers : 2, key, shifted, caps);
}

bool PcModifierScan(uint8_t scan) {
  for (int k = kKeyLSh; k <= kKeyRCtl; k++)
    if (scan && (kKeys[k].scan == scan || kKeys[k].scan2 == scan)) return true;
  return false;
}

bool PcCharCodes(uint8_t c, bool capsLockOn, std::vector<uint8_t>& codes, const std::vector<uint16_t>& held) {
  int key = 0;
  bool shifted = false, caps = false;
  if (c == '\n') {
    key = kKeyEnt;
  } else if (!PcKeyForChar(c, &key, &shifted, &caps)) {
    return false;
  }
  // Caps Lock on turns a letter's case round, unless Caps Lock is held.
  if (capsLockOn && !caps && KeyIsLetter(uint8_t(key))) shifted = !shifted;
  auto isShift = [](uint16_t h) {
    const uint8_t s = uint8_t(h);
    return s == kKeys[kKeyLSh].scan || s == kKeys[kKeyLSh].scan2 || s == kKeys[kKeyRSh].scan;
  };
  bool shiftDown = false;
  for (uint16_t h : held) shiftDown |= shifted && isShift(h);
  // What is held and in the way, let go and then pressed again.
  auto each = [&](bool make) {
    for (uint16_t h : held) {
      if (shiftDown && isShift(h)) continue;
      if (h & kPcHeldExtended) codes.push_back(kScanExtended);
      codes.push_back(uint8_t(make ? h : h | kScanBreak));
    }
  };
  each(false);
  if (caps) codes.push_back(KeyScan(kKeyCapL));
  if (shifted && !shiftDown) codes.push_back(KeyScan(kKeyLSh));
  Tap(codes, key);
  if (shifted && !shiftDown) codes.push_back(uint8_t(KeyScan(kKeyLSh) | kScanBreak));
  if (caps) codes.push_back(uint8_t(KeyScan(kKeyCapL) | kScanBreak));
  each(true);
  return true;
}

std::string PcCp437FromUtf8(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const uint8_t b = uint8_t(s[i]);
    uint32_t u = b;
    size_t len = 1;
    if (b >= 0x80) {
      // Length by lead byte; 0 marks a stray continuation byte or one that cannot start a
      // character. C0h and C1h are left out because they could only begin overlong forms.
      len = b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xF0 && b < 0xF5 ? 4 : 0;
      u = len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
      size_t n = 1;
      while (len && n < len && i + n < s.size() && (uint8_t(s[i + n]) & 0xC0) == 0x80)
        u = u << 6 | (uint8_t(s[i + n]) & 0x3F), n++;
      // A broken sequence is dropped up to the next byte that may start a character.
      if (!len || n < len) {
        // Skips the lead byte and the continuation bytes that did fit, but not the byte that broke
        // the sequence: E2h 82h 41h loses two bytes and keeps the 'A'.
        i += n;
        continue;
      }
    }
    i += len;
    if ((len == 3 && u < 0x800) || (len == 4 && (u < 0x10000 || u > 0x10FFFF))) continue;  // overlong
    if (u == '\r') {
      out += '\n';
      // i already stands past the CR, so this swallows the LF of a pair and one line end comes
      // out.
      if (i < s.size() && s[i] == '\n') i++;
      continue;
    }
    const int c = PcCp437FromUnicode(u);
    if (c >= 0) out += char(c);
  }
  return out;
}

void PcPasteAdd(std::string_view utf8) {
  // Drops the typed part first, so the queue does not grow with text already used.
  if (paste.next) paste.text.erase(0, paste.next), paste.next = 0;
  paste.text += PcCp437FromUtf8(utf8);
}

void PcPasteStop() { paste = Paste{}; }

bool PcPasteActive() { return paste.next < paste.text.size(); }

bool PcPasteNext(bool capsLockOn, std::vector<uint8_t>& codes) {
  // The index moves on before the result is known, so a character without a key is skipped and
  // cannot stall the paste. Codes are appended, not replaced.
  while (paste.next < paste.text.size())
    if (PcCharCodes(uint8_t(paste.text[paste.next++]), capsLockOn, codes)) return true;
  PcPasteStop();
  return false;
}

// One item from the position on; a lone CR before a line feed gives none and is passed over.
// A name is looked for up to its ">" or the line's end, whichever comes first, so that the
// whole script is read in one pass however long its lines.
bool PcKeyReader::Next(PcKeyItem& item) {
  item.codes.clear();
  item.onLook = item.mouse = false;
  item.dx = item.dy = 0, item.buttons = 0;
  const size_t size = text_.size();
  while (at_ < size) {
    const size_t i = at_;
    const char c = text_[i];
    if (c == '\n') {
      Tap(item.codes, kKeyEnt);
      at_ = i + 1;
      line_++, lineStart_ = at_;
      return true;
    }
    if (c == '\r' && i + 1 < size && text_[i + 1] == '\n') {
      at_ = i + 1;
      continue;
    }
    if (c == '<' && i + 1 < size && text_[i + 1] == '<') {
      PcCharCodes('<', false, item.codes);
      at_ = i + 2;
      return true;
    }
    if (c == '<') {
      size_t end = i + 1;
      while (end < size && text_[end] != '>' && text_[end] != '\n') end++;
      if (end == size || text_[end] != '>')
        return Fail(i, "\"<\" without \">\" (write \"<<\" for the character)");
      std::string_view name = text_.substr(i + 1, end - i - 1);
      if (!name.empty() && name[0] == '!') item.onLook = true, name.remove_prefix(1);
      if (name.substr(0, 6) == "Mouse:") {
        if (!MouseItem(name.substr(6), item))
          return Fail(i, "a mouse item is <Mouse:dx,dy,b> (motions -32768 to 32767, buttons 0 to 7)");
        at_ = end + 1;
        return true;
      }
      char how = 0;
      if (!name.empty() && (name[0] == '+' || name[0] == '-')) how = name[0], name.remove_prefix(1);
      const int key = KeyByName(name);
      if (key < 0) return Fail(i, "unknown key name");
      const uint8_t scan = KeyScan(uint8_t(key));
      if (!scan)
        ByName(item.codes, key, how);
      else if (how == '+')
        item.codes.push_back(scan);
      else if (how == '-')
        item.codes.push_back(uint8_t(scan | kScanBreak));
      else
        Tap(item.codes, key);
      at_ = end + 1;
      return true;
    }
    const uint8_t b = uint8_t(c);
    if (b < 0x80) {
      if (b < 32 || b == 127) return Fail(i, "not a printable character");
      PcCharCodes(b, false, item.codes);
      at_ = i + 1;
      return true;
    }
    // Beyond ASCII, one UTF-8 character, typed as a paste types it.
    const size_t len = b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xF0 && b < 0xF5 ? 4 : 0;
    size_t n = 1;
    while (len && n < len && i + n < size && (uint8_t(text_[i + n]) & 0xC0) == 0x80) n++;
    if (!len || n < len) return Fail(i, "not a UTF-8 character");
    const std::string cp = PcCp437FromUtf8(text_.substr(i, len));
    if (cp.size() != 1 || !PcCharCodes(uint8_t(cp[0]), false, item.codes))
      return Fail(i, "no key gives this character");
    at_ = i + len;
    return true;
  }
  return false;
}

std::string PcKeyReader::Where(size_t at) const {
  size_t line = line_, lineStart = lineStart_;
  for (size_t i = at_; i < at && i < text_.size(); i++)
    if (text_[i] == '\n') line++, lineStart = i + 1;
  return "line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1);
}

bool PcKeyReader::Fail(size_t at, const char* why) {
  fault_ = Where(at) + ": " + why;
  at_ = text_.size();
  return false;
}

bool PcParseKeys(std::string_view text, std::vector<PcKeyItem>& items, std::string* error) {
  PcKeyReader reader(text);
  PcKeyItem item;
  while (reader.Next(item)) items.push_back(item);
  if (reader.Fault().empty()) return true;
  if (error) *error = reader.Fault();
  return false;
}
