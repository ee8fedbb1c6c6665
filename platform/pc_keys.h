// The keyboard's keys by their four-character names, and key scripts: the text of QEL_KEYS
// turned into items of set-1 make and break codes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PcKey {
  const char* name;  // without padding
  uint8_t scan;      // set-1 make code, 0 for keys the XT keyboard lacks
  char plain, shifted;
};
// Indexed by key code, 0-101.
extern const PcKey kPcKeys[102];
int PcKeyByName(std::string_view name);  // key code, or -1
// The key that gives character c, a plain one first (no Shift needed), then a shifted one;
// only keys the keyboard has count. False when none gives it.
bool PcKeyForChar(char c, int* key, bool* shifted);

struct PcKeyItem {
  std::vector<uint8_t> codes;  // make and break codes, in order
  bool onLook = false;         // delivered at the next look at the keyboard, not only at a wait
  // <Mouse:dx,dy,b>: one motion of dx, dy mickeys with the button state b, and no key codes.
  bool mouse = false;
  int16_t dx = 0, dy = 0;
  uint8_t buttons = 0;
};

// Parses a key script. On a fault gives false with "line L, column C: reason" in *error.
bool PcParseKeys(std::string_view text, std::vector<PcKeyItem>& items, std::string* error);
