// The characters each key types and key scripts: the text of QEL_KEYS turned into items of
// set-1 make and break codes. The keys themselves are the rows of platform/keytable.h.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The key that gives character c (code page 437), a plain one first (no Shift needed), then a
// shifted one, then (when caps is given) one of the layer that holding Caps Lock gives, plain
// before shifted; only keys the keyboard has count. False when none gives it.
bool PcKeyForChar(uint8_t c, int* key, bool* shifted, bool* caps = nullptr);
// Appends the make and break codes that type character c: Enter for a line feed, Shift around
// the key where the table needs it (with Caps Lock on, a letter takes the other case's Shift),
// Caps Lock held around a key of its layer. False, and nothing appended, when no key gives it.
// held names the modifier keys (Shift, Alt, Ctrl) that are down on the program's keyboard, as
// the make codes they were sent with (kPcHeldExtended for those behind E0h): they are let go
// before the character and pressed again after it, all but a Shift where the character needs
// one, which stays down and does the Shift's work.
constexpr uint16_t kPcHeldExtended = 0x100;
bool PcCharCodes(uint8_t c, bool capsLockOn, std::vector<uint8_t>& codes, const std::vector<uint16_t>& held = {});
// Whether a set-1 make code is that of a Shift, Alt or Ctrl key.
bool PcModifierScan(uint8_t scan);
// UTF-8 text as code page 437: CR LF and a lone CR become LF; characters the code page lacks,
// and bytes that are no UTF-8, are dropped.
std::string PcCp437FromUtf8(std::string_view utf8);

// Text pasted from the host (the window's clipboard, the terminal's bracketed paste), one queue
// for every front end, typed one character at a time as the front end hands out keys. Text added
// during a paste goes after it.
void PcPasteAdd(std::string_view utf8);
void PcPasteStop();  // a real key press ends the paste
bool PcPasteActive();
// The codes of the next pasted character that a key gives (the others are skipped); false when
// the paste is used up.
bool PcPasteNext(bool capsLockOn, std::vector<uint8_t>& codes);

struct PcKeyItem {
  std::vector<uint8_t> codes;  // make and break codes, in order
  bool onLook = false;         // delivered at the next look at the keyboard, not only at a wait
  // <Mouse:dx,dy,b>: one motion of dx, dy mickeys with the button state b, and no key codes.
  bool mouse = false;
  int16_t dx = 0, dy = 0;
  uint8_t buttons = 0;
};

// A key script read an item at a time, in one pass over its text, which it does not copy.
class PcKeyReader {
 public:
  explicit PcKeyReader(std::string_view text) : text_(text) {}
  // The next item; false at the end of the script, and at a fault, which Fault then names as
  // "line L, column C: reason" (and after which no item follows).
  bool Next(PcKeyItem& item);
  const std::string& Fault() const { return fault_; }
  // "line L, column C" of a byte at or after the reader's position.
  std::string Where(size_t at) const;

 private:
  bool Fail(size_t at, const char* why);
  std::string_view text_;
  size_t at_ = 0, line_ = 1, lineStart_ = 0;
  std::string fault_;
};

// The longest key script read: 16 MiB. A longer one (or a device that never ends) is refused
// at the first byte beyond.
constexpr size_t kPcKeyScriptMax = size_t{16} << 20;

// Parses a key script. On a fault gives false with "line L, column C: reason" in *error.
bool PcParseKeys(std::string_view text, std::vector<PcKeyItem>& items, std::string* error);
