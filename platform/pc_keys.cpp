// Key names, the characters each key gives, the key-script reader and the paste queue.
#include "platform/pc_keys.h"

#include "platform/pc_render.h"

const PcKey kPcKeys[102] = {
    {"Nul", 0, 0, 0},     {"1", 2, '1', '!'},   {"2", 3, '2', '@'},   {"3", 4, '3', '#'},
    {"4", 5, '4', '$'},   {"5", 6, '5', '%'},   {"6", 7, '6', '^'},   {"7", 8, '7', '&'},
    {"8", 9, '8', '*'},   {"9", 10, '9', '('},  {"0", 11, '0', ')'},  {"A", 30, 'a', 'A'},
    {"B", 48, 'b', 'B'},  {"C", 46, 'c', 'C'},  {"D", 32, 'd', 'D'},  {"E", 18, 'e', 'E'},
    {"F", 33, 'f', 'F'},  {"G", 34, 'g', 'G'},  {"H", 35, 'h', 'H'},  {"I", 23, 'i', 'I'},
    {"J", 36, 'j', 'J'},  {"K", 37, 'k', 'K'},  {"L", 38, 'l', 'L'},  {"M", 50, 'm', 'M'},
    {"N", 49, 'n', 'N'},  {"O", 24, 'o', 'O'},  {"P", 25, 'p', 'P'},  {"Q", 16, 'q', 'Q'},
    {"R", 19, 'r', 'R'},  {"S", 31, 's', 'S'},  {"T", 20, 't', 'T'},  {"U", 22, 'u', 'U'},
    {"V", 47, 'v', 'V'},  {"W", 17, 'w', 'W'},  {"X", 45, 'x', 'X'},  {"Y", 21, 'y', 'Y'},
    {"Z", 44, 'z', 'Z'},  {"Pnt", 52, '.', '>'}, {"Cma", 51, ',', '<'}, {"Scl", 39, ';', ':'},
    {"Mns", 12, '-', '_'}, {"Equ", 13, '=', '+'}, {"Lap", 41, '`', '~'}, {"Rap", 40, '\'', '"'},
    {"Per", 53, '/', '?'}, {"Bsl", 43, '\\', '|'}, {"Lp2", 26, '[', '{'}, {"Rp2", 27, ']', '}'},
    {"Spc", 57, ' ', 0},  {"Bsp", 14, 0, 0},    {"Ent", 28, 0, 0},    {"Esc", 1, 0, 0},
    {"Tab", 15, 0, 0},    {"Ins", 82, 0, 0},    {"Del", 83, 0, 0},    {"Hom", 71, 0, 0},
    {"End", 79, 0, 0},    {"Pup", 73, 0, 0},    {"Pdn", 81, 0, 0},    {"Brk", 0, 0, 0},
    {"Sys", 84, 0, 0},    {"Up", 72, 0, 0},     {"Dn", 80, 0, 0},     {"Lft", 75, 0, 0},
    {"Rgt", 77, 0, 0},    {"LSh", 42, 0, 0},    {"RSh", 54, 0, 0},    {"LAlt", 56, 0, 0},
    {"RAlt", 92, 0, 0},   {"LCtl", 29, 0, 0},   {"RCtl", 93, 0, 0},   {"CapL", 58, 0, 0},
    {"NumL", 69, 0, 0},   {"ScrL", 70, 0, 0},   {"F1", 59, 0, 0},     {"F2", 60, 0, 0},
    {"F3", 61, 0, 0},     {"F4", 62, 0, 0},     {"F5", 63, 0, 0},     {"F6", 64, 0, 0},
    {"F7", 65, 0, 0},     {"F8", 66, 0, 0},     {"F9", 67, 0, 0},     {"F10", 68, 0, 0},
    {"F11", 87, 0, 0},    {"F12", 88, 0, 0},    {"N0", 0, '0', 0},    {"N1", 0, '1', 0},
    {"N2", 0, '2', 0},    {"N3", 0, '3', 0},    {"N4", 0, '4', 0},    {"N5", 76, '5', 0},
    {"N6", 0, '6', 0},    {"N7", 0, '7', 0},    {"N8", 0, '8', 0},    {"N9", 0, '9', 0},
    {"NPls", 78, '+', 0}, {"NMns", 74, '-', 0}, {"NSta", 55, '*', 0}, {"NPer", 0, '/', 0},
    {"NPnt", 0, '.', 0},  {"NEnt", 0, 0, 0},
};

namespace {

constexpr int kTab = 52, kEnt = 50, kRap = 43, kPer = 44, kBsl = 45, kLSh = 65, kCapL = 71;

// The second character layer, reached by holding Caps Lock: key code, plain and shifted.
struct CapsChar {
  int key;
  uint8_t plain, shifted;
};
constexpr CapsChar kCapsLayer[] = {
    {10, 148, 153}, {39, 130, 144}, {40, 129, 154}, {41, 147, 167}, {42, 161, 141},
    {43, 160, 143}, {45, 150, 152}, {46, 162, 149}, {47, 163, 151},
};

struct Paste {
  std::string text;  // code page 437
  size_t next = 0;
};
Paste paste;

void Tap(std::vector<uint8_t>& out, int key) {
  out.push_back(kPcKeys[key].scan);
  out.push_back(uint8_t(kPcKeys[key].scan | 0x80));
}

// A key the keyboard lacks is typed by its name: Tab, the press-only or release-only choice,
// the name's characters (Rap before each one the shifted table gives) and Ent for a name
// shorter than four characters.
void ByName(std::vector<uint8_t>& out, int key, char how) {
  Tap(out, kTab);
  if (how == '+') Tap(out, kPer);
  if (how == '-') Tap(out, kBsl);
  std::string_view name = kPcKeys[key].name;
  for (char c : name) {
    int k = 0;
    bool shifted = false;
    PcKeyForChar(uint8_t(c), &k, &shifted);
    if (shifted) Tap(out, kRap);
    Tap(out, k);
  }
  if (name.size() < 4) Tap(out, kEnt);
}

// The fields of "Mouse:dx,dy,b": two signed 16-bit motions and a button state of 0 to 7.
bool MouseItem(std::string_view fields, PcKeyItem& item) {
  int32_t v[3];
  for (int f = 0; f < 3; f++) {
    const size_t comma = f < 2 ? fields.find(',') : fields.size();
    if (comma == std::string_view::npos) return false;
    std::string_view n = fields.substr(0, comma);
    fields.remove_prefix(f < 2 ? comma + 1 : comma);
    const bool negative = !n.empty() && n[0] == '-';
    if (!n.empty() && (n[0] == '-' || n[0] == '+')) n.remove_prefix(1);
    if (n.empty()) return false;
    int32_t x = 0;
    for (char c : n) {
      if (c < '0' || c > '9' || x > 99999) return false;
      x = x * 10 + (c - '0');
    }
    v[f] = negative ? -x : x;
  }
  if (v[0] < -32768 || v[0] > 32767 || v[1] < -32768 || v[1] > 32767 || v[2] < 0 || v[2] > 7)
    return false;
  item.mouse = true;
  item.dx = int16_t(v[0]), item.dy = int16_t(v[1]), item.buttons = uint8_t(v[2]);
  return true;
}

}  // namespace

bool PcKeyForChar(uint8_t c, int* key, bool* shifted, bool* caps) {
  if (!c) return false;
  for (int pass = 0; pass < 2; pass++)
    for (int k = 1; k < 102; k++) {
      const PcKey& e = kPcKeys[k];
      if (e.scan && uint8_t(pass == 0 ? e.plain : e.shifted) == c) {
        *key = k, *shifted = pass == 1;
        if (caps) *caps = false;
        return true;
      }
    }
  if (caps)
    for (int pass = 0; pass < 2; pass++)
      for (const CapsChar& e : kCapsLayer)
        if ((pass == 0 ? e.plain : e.shifted) == c) {
          *key = e.key, *shifted = pass == 1, *caps = true;
          return true;
        }
  return false;
}

bool PcCharCodes(uint8_t c, bool capsLockOn, std::vector<uint8_t>& codes) {
  int key = 0;
  bool shifted = false, caps = false;
  if (c == '\n') {
    key = kEnt;
  } else if (!PcKeyForChar(c, &key, &shifted, &caps)) {
    return false;
  }
  // Caps Lock on turns a letter's case round, unless Caps Lock is held.
  if (capsLockOn && !caps && key >= 11 && key <= 36) shifted = !shifted;
  if (caps) codes.push_back(kPcKeys[kCapL].scan);
  if (shifted) codes.push_back(kPcKeys[kLSh].scan);
  Tap(codes, key);
  if (shifted) codes.push_back(uint8_t(kPcKeys[kLSh].scan | 0x80));
  if (caps) codes.push_back(uint8_t(kPcKeys[kCapL].scan | 0x80));
  return true;
}

std::string PcCp437FromUtf8(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const uint8_t b = uint8_t(s[i]);
    uint32_t u = b;
    size_t len = 1;
    if (b >= 0x80) {
      len = b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xF0 && b < 0xF5 ? 4 : 0;
      u = len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
      size_t n = 1;
      while (len && n < len && i + n < s.size() && (uint8_t(s[i + n]) & 0xC0) == 0x80)
        u = u << 6 | (uint8_t(s[i + n]) & 0x3F), n++;
      // A broken sequence is dropped up to the next byte that may start a character.
      if (!len || n < len) {
        i += n;
        continue;
      }
    }
    i += len;
    if ((len == 3 && u < 0x800) || (len == 4 && (u < 0x10000 || u > 0x10FFFF))) continue;  // overlong
    if (u == '\r') {
      out += '\n';
      if (i < s.size() && s[i] == '\n') i++;
      continue;
    }
    const int c = PcCp437FromUnicode(u);
    if (c >= 0) out += char(c);
  }
  return out;
}

void PcPasteAdd(std::string_view utf8) {
  if (paste.next) paste.text.erase(0, paste.next), paste.next = 0;
  paste.text += PcCp437FromUtf8(utf8);
}

void PcPasteStop() { paste = Paste{}; }

bool PcPasteActive() { return paste.next < paste.text.size(); }

bool PcPasteNext(bool capsLockOn, std::vector<uint8_t>& codes) {
  while (paste.next < paste.text.size())
    if (PcCharCodes(uint8_t(paste.text[paste.next++]), capsLockOn, codes)) return true;
  PcPasteStop();
  return false;
}

int PcKeyByName(std::string_view name) {
  for (int k = 1; k < 102; k++)
    if (name == kPcKeys[k].name) return k;
  return -1;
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
      Tap(item.codes, kEnt);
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
      const int key = PcKeyByName(name);
      if (key < 0) return Fail(i, "unknown key name");
      const uint8_t scan = kPcKeys[key].scan;
      if (!scan)
        ByName(item.codes, key, how);
      else if (how == '+')
        item.codes.push_back(scan);
      else if (how == '-')
        item.codes.push_back(uint8_t(scan | 0x80));
      else
        Tap(item.codes, key);
      at_ = end + 1;
      return true;
    }
    if (c < 32 || c > 126) return Fail(i, "not a printable ASCII character");
    PcCharCodes(uint8_t(c), false, item.codes);
    at_ = i + 1;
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
