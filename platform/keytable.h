// The keyboard's 102 keys, a row each: key code, set-1 scan codes, name and the character of
// every layer. The one truth of the layout: the tables VP programs read, the front ends'
// lookups, the key-script reader and the tests' key constants are all built from it.
#pragma once
#include <cstdint>
#include <string_view>

// KEY(code, name, scan, scan2, plain, shifted, caps, capsShifted)
//   code     the key code, a plain decimal token (the row's place, checked below)
//   name     the key's name as a token: kKey<name> is its code, "<name>" its name unpadded
//   scan     the set-1 make code that gives the key, 0 for keys the XT keyboard lacks (typed
//            by name); scan2 a second code that larger keyboards send for it, 0 for none
//   plain .. the characters (code page 437) of the four layers, 0 for none: without and with
//            Shift, then with Caps Lock held, without and with Shift
// The keypad's digits and point have no scan code of their own: on the XT keyboard they send
// the navigation keys' codes.
#define PC_KEYS(KEY) \
  KEY(0,   Nul,  0,  0,  0,    0,   0,   0)   \
  KEY(1,   1,    2,  0,  '1',  '!', 0,   0)   \
  KEY(2,   2,    3,  0,  '2',  '@', 0,   0)   \
  KEY(3,   3,    4,  0,  '3',  '#', 0,   0)   \
  KEY(4,   4,    5,  0,  '4',  '$', 0,   0)   \
  KEY(5,   5,    6,  0,  '5',  '%', 0,   0)   \
  KEY(6,   6,    7,  0,  '6',  '^', 0,   0)   \
  KEY(7,   7,    8,  0,  '7',  '&', 0,   0)   \
  KEY(8,   8,    9,  0,  '8',  '*', 0,   0)   \
  KEY(9,   9,    10, 0,  '9',  '(', 0,   0)   \
  KEY(10,  0,    11, 0,  '0',  ')', 148, 153) \
  KEY(11,  A,    30, 0,  'a',  'A', 0,   0)   \
  KEY(12,  B,    48, 0,  'b',  'B', 0,   0)   \
  KEY(13,  C,    46, 0,  'c',  'C', 0,   0)   \
  KEY(14,  D,    32, 0,  'd',  'D', 0,   0)   \
  KEY(15,  E,    18, 0,  'e',  'E', 0,   0)   \
  KEY(16,  F,    33, 0,  'f',  'F', 0,   0)   \
  KEY(17,  G,    34, 0,  'g',  'G', 0,   0)   \
  KEY(18,  H,    35, 0,  'h',  'H', 0,   0)   \
  KEY(19,  I,    23, 0,  'i',  'I', 0,   0)   \
  KEY(20,  J,    36, 0,  'j',  'J', 0,   0)   \
  KEY(21,  K,    37, 0,  'k',  'K', 0,   0)   \
  KEY(22,  L,    38, 0,  'l',  'L', 0,   0)   \
  KEY(23,  M,    50, 0,  'm',  'M', 0,   0)   \
  KEY(24,  N,    49, 0,  'n',  'N', 0,   0)   \
  KEY(25,  O,    24, 0,  'o',  'O', 0,   0)   \
  KEY(26,  P,    25, 0,  'p',  'P', 0,   0)   \
  KEY(27,  Q,    16, 0,  'q',  'Q', 0,   0)   \
  KEY(28,  R,    19, 0,  'r',  'R', 0,   0)   \
  KEY(29,  S,    31, 0,  's',  'S', 0,   0)   \
  KEY(30,  T,    20, 0,  't',  'T', 0,   0)   \
  KEY(31,  U,    22, 0,  'u',  'U', 0,   0)   \
  KEY(32,  V,    47, 0,  'v',  'V', 0,   0)   \
  KEY(33,  W,    17, 0,  'w',  'W', 0,   0)   \
  KEY(34,  X,    45, 0,  'x',  'X', 0,   0)   \
  KEY(35,  Y,    21, 0,  'y',  'Y', 0,   0)   \
  KEY(36,  Z,    44, 0,  'z',  'Z', 0,   0)   \
  KEY(37,  Pnt,  52, 0,  '.',  '>', 0,   0)   \
  KEY(38,  Cma,  51, 0,  ',',  '<', 0,   0)   \
  KEY(39,  Scl,  39, 0,  ';',  ':', 130, 144) \
  KEY(40,  Mns,  12, 0,  '-',  '_', 129, 154) \
  KEY(41,  Equ,  13, 0,  '=',  '+', 147, 167) \
  KEY(42,  Lap,  41, 0,  '`',  '~', 161, 141) \
  KEY(43,  Rap,  40, 0,  '\'', '"', 160, 143) \
  KEY(44,  Per,  53, 0,  '/',  '?', 0,   0)   \
  KEY(45,  Bsl,  43, 0,  '\\', '|', 150, 152) \
  KEY(46,  Lp2,  26, 0,  '[',  '{', 162, 149) \
  KEY(47,  Rp2,  27, 0,  ']',  '}', 163, 151) \
  KEY(48,  Spc,  57, 0,  ' ',  0,   0,   0)   \
  KEY(49,  Bsp,  14, 0,  0,    0,   0,   0)   \
  KEY(50,  Ent,  28, 0,  0,    0,   0,   0)   \
  KEY(51,  Esc,  1,  0,  0,    0,   0,   0)   \
  KEY(52,  Tab,  15, 0,  0,    0,   0,   0)   \
  KEY(53,  Ins,  82, 0,  0,    0,   0,   0)   \
  KEY(54,  Del,  83, 0,  0,    0,   0,   0)   \
  KEY(55,  Hom,  71, 0,  0,    0,   0,   0)   \
  KEY(56,  End,  79, 0,  0,    0,   0,   0)   \
  KEY(57,  Pup,  73, 0,  0,    0,   0,   0)   \
  KEY(58,  Pdn,  81, 0,  0,    0,   0,   0)   \
  KEY(59,  Brk,  0,  0,  0,    0,   0,   0)   \
  KEY(60,  Sys,  84, 0,  0,    0,   0,   0)   \
  KEY(61,  Up,   72, 0,  0,    0,   0,   0)   \
  KEY(62,  Dn,   80, 0,  0,    0,   0,   0)   \
  KEY(63,  Lft,  75, 0,  0,    0,   0,   0)   \
  KEY(64,  Rgt,  77, 0,  0,    0,   0,   0)   \
  KEY(65,  LSh,  42, 86, 0,    0,   0,   0)   \
  KEY(66,  RSh,  54, 0,  0,    0,   0,   0)   \
  KEY(67,  LAlt, 56, 91, 0,    0,   0,   0)   \
  KEY(68,  RAlt, 92, 0,  0,    0,   0,   0)   \
  KEY(69,  LCtl, 29, 0,  0,    0,   0,   0)   \
  KEY(70,  RCtl, 93, 0,  0,    0,   0,   0)   \
  KEY(71,  CapL, 58, 0,  0,    0,   0,   0)   \
  KEY(72,  NumL, 69, 0,  0,    0,   0,   0)   \
  KEY(73,  ScrL, 70, 0,  0,    0,   0,   0)   \
  KEY(74,  F1,   59, 0,  0,    0,   0,   0)   \
  KEY(75,  F2,   60, 0,  0,    0,   0,   0)   \
  KEY(76,  F3,   61, 0,  0,    0,   0,   0)   \
  KEY(77,  F4,   62, 0,  0,    0,   0,   0)   \
  KEY(78,  F5,   63, 0,  0,    0,   0,   0)   \
  KEY(79,  F6,   64, 0,  0,    0,   0,   0)   \
  KEY(80,  F7,   65, 0,  0,    0,   0,   0)   \
  KEY(81,  F8,   66, 0,  0,    0,   0,   0)   \
  KEY(82,  F9,   67, 0,  0,    0,   0,   0)   \
  KEY(83,  F10,  68, 0,  0,    0,   0,   0)   \
  KEY(84,  F11,  87, 0,  0,    0,   0,   0)   \
  KEY(85,  F12,  88, 0,  0,    0,   0,   0)   \
  KEY(86,  N0,   0,  0,  '0',  0,   0,   0)   \
  KEY(87,  N1,   0,  0,  '1',  0,   0,   0)   \
  KEY(88,  N2,   0,  0,  '2',  0,   0,   0)   \
  KEY(89,  N3,   0,  0,  '3',  0,   0,   0)   \
  KEY(90,  N4,   0,  0,  '4',  0,   0,   0)   \
  KEY(91,  N5,   76, 0,  '5',  0,   0,   0)   \
  KEY(92,  N6,   0,  0,  '6',  0,   0,   0)   \
  KEY(93,  N7,   0,  0,  '7',  0,   0,   0)   \
  KEY(94,  N8,   0,  0,  '8',  0,   0,   0)   \
  KEY(95,  N9,   0,  0,  '9',  0,   0,   0)   \
  KEY(96,  NPls, 78, 0,  '+',  0,   0,   0)   \
  KEY(97,  NMns, 74, 0,  '-',  0,   0,   0)   \
  KEY(98,  NSta, 55, 0,  '*',  0,   0,   0)   \
  KEY(99,  NPer, 0,  0,  '/',  0,   0,   0)   \
  KEY(100, NPnt, 0,  0,  '.',  0,   0,   0)   \
  KEY(101, NEnt, 0,  0,  0,    0,   0,   0)

struct KeyRow {
  const char* name;  // without padding
  uint8_t code, scan, scan2;
  uint8_t chars[4];  // by layer: plain, shifted, Caps Lock held, held and shifted
};

enum KeyCode : uint8_t {
#define PC_KEY_CODE(code, name, ...) kKey##name = code,
  PC_KEYS(PC_KEY_CODE)
#undef PC_KEY_CODE
};

constexpr uint8_t kKeyCount = 102;
constexpr uint8_t kKeyLayers = 4;

constexpr KeyRow kKeys[kKeyCount] = {
#define PC_KEY_ROW(code, name, scan, scan2, plain, shifted, caps, capsShifted) \
  {#name, code, scan, scan2, {uint8_t(plain), uint8_t(shifted), caps, capsShifted}},
    PC_KEYS(PC_KEY_ROW)
#undef PC_KEY_ROW
};

constexpr bool KeyRowsInOrder() {
  for (uint8_t k = 0; k < kKeyCount; ++k)
    if (kKeys[k].code != k) return false;
  return true;
}
static_assert(KeyRowsInOrder(), "a row's code is its place in the table");

constexpr uint8_t KeyScan(uint8_t key) { return kKeys[key].scan; }
constexpr bool KeyIsLetter(uint8_t key) { return key >= kKeyA && key <= kKeyZ; }

// The key of a name (unpadded), or -1. Key 0 (Nul) is no key and has no name to type.
constexpr int KeyByName(std::string_view name) {
  for (int k = 1; k < kKeyCount; ++k)
    if (name == kKeys[k].name) return k;
  return -1;
}
