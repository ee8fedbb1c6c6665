// ZUVA's main routine: sets the display mode named by its three numbers and shows the colour
// bars, the 16 attribute colours, the font, the 256 palette colours and the colour ramps, with
// a prompt before each next screen.
#include <cstdint>

#include "display/disp.h"
#include "console/con.h"
#include "console/kbd.h"
#include "runtime/libmain.h"
#include "runtime/msg.h"
#include "text/num.h"
#include "text/str.h"

namespace {

const char kUsage[] =
    "Run : ZUVA <mod> <col> <flg>\n"
    "  <mod> = 0 : 640*480\n"
    "        = 1 : 800*600\n"
    "        = 2 : 1024*768\n"
    "        = 3 : 1280*1024\n\n"
    "  <col> = 0 :  4 bit colors\n"
    "        = 1 :  8 bit colors\n"
    "        = 2 : 15 bit colors\n"
    "        = 3 : 16 bit colors\n"
    "        = 4 : 24 bit colors\n\n"
    "  <flg> = bit0 : Text mode\n"
    "        = bit1 : ROM based\n"
    "        = bit2 : Graphics scroll\n";

constexpr uint8_t kTextAttr = 27;

// True when the text is a number as NumIn reads it (blanks, a sign, a base prefix, then at
// least one digit of that base and nothing else) whose size fits in 32 bits. NumIn itself
// reads anything, so "x" would otherwise become a mode.
bool IsNumber(const char* text) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  while (*p == ' ') ++p;
  if (*p == '+' || *p == '-') ++p;
  uint32_t base = 10;
  if (p[0] == '0' && (p[1] == 'b' || p[1] == 'd' || p[1] == 'h' || p[1] == 'x')) {
    base = p[1] == 'b' ? 2 : p[1] == 'd' ? 10 : 16;
    p += 2;
  }
  if (!*p) return false;
  uint64_t v = 0;
  for (; *p; ++p) {
    const uint32_t d = *p >= '0' && *p <= '9'   ? *p - '0'
                       : *p >= 'a' && *p <= 'f' ? *p - 'a' + 10
                       : *p >= 'A' && *p <= 'F' ? *p - 'A' + 10
                                                : 99;
    if (d >= base) return false;
    v = v * base + d;
    if (v > 0xFFFFFFFFu) return false;
  }
  return true;
}

uint32_t Number(const char* text) {
  return NumIn(reinterpret_cast<const uint8_t*>(text), StrLen(text), 10);
}

// A prompt; only the space bar goes on to the next screen.
bool Prompt() {
  ConPutStr("Press SPACE to continue...");
  return KbdWaitChar() == ' ';
}

void ClearText() {
  ConClear(0, 0, 65535, 65535);
  DispCurSet(0, 24);
}

void ColourBars() {
  for (uint32_t i = 0; i < 16; ++i) {
    ConAttrSet(static_cast<uint8_t>(i * 16));
    ConPutStr("     ");
    if (i % 8 == 7) ConPutStr("\n");
  }
  ConPutStr("\n");
  ConAttrSet(kTextAttr);
  DispCurSet(0, 24);
}

void AttributeColours() {
  for (uint16_t r = 0; r < 2; ++r)
    for (uint16_t k = 0; k < 8; ++k)
      DispFillRect(static_cast<uint16_t>(50 * k), static_cast<uint16_t>(100 + 50 * r), 50, 50,
                   DispAttrRgb(static_cast<uint8_t>(8 * r + k)));
}

void FontTable() {
  for (uint32_t r = 0; r < 16; ++r)
    for (uint32_t k = 0; k < 15; ++k) DispCellPut(k, r, static_cast<uint8_t>(15 * r + k), kTextAttr);
}

void PaletteColours() {
  for (uint16_t r = 0; r < 16; ++r)
    for (uint16_t k = 0; k < 16; ++k)
      DispFillRect(static_cast<uint16_t>(25 * k), static_cast<uint16_t>(25 * r), 25, 25,
                   DispPalRgb(static_cast<uint8_t>(16 * r + k)));
}

// Red fixed per square, green across and blue down.
void Ramp(uint32_t red) {
  for (uint32_t y = 0; y < 256; ++y)
    for (uint32_t x = 0; x < 256; ++x)
      DispPutPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y), red << 16 | x << 8 | y);
}

}  // namespace

int32_t AppMain(int32_t argc, char** argv) {
  // As GNU tools answer them, wherever they stand: the usage text or the version, and a normal
  // end.
  for (int32_t i = 1; i < argc; ++i) {
    if (StrComp(argv[i], "--help", 7) == -1) {
      ConPutStr(kUsage);
      return 0;
    }
    if (StrComp(argv[i], "--version", 10) == -1) {
      ConPutStr("zuva ");
      ConPutStr(kLibVersion);
      ConPutStr("\n");
      return 0;
    }
  }
  if (argc != 4 || !IsNumber(argv[1]) || !IsNumber(argv[2]) || !IsNumber(argv[3])) {
    ConPutStr(kUsage);
    return 1;
  }
  const uint32_t flg = Number(argv[3]), mod = Number(argv[1]), col = Number(argv[2]);
  // Checked here as the mode set would, so that batch mode, where the mode set does nothing,
  // refuses the same requests; 4 is the text marker, no resolution of its own.
  if (mod > 3 || col > 4) MsgError("_DispModSet : Invalid mode parameters", -4);
  DispModSet(1, static_cast<uint16_t>(flg), static_cast<uint8_t>(mod), static_cast<uint8_t>(col));
  ConPutStr(DispInfo());
  ConPutStr(KbdInfo());
  ConPutStr("\n");

  ColourBars();
  AttributeColours();
  if (!Prompt()) return 0;
  ClearText();

  FontTable();
  if (!Prompt()) return 0;
  ClearText();

  PaletteColours();
  if (!Prompt()) return 0;
  ClearText();
  ConPutStr("Press SPACE to continue...");

  for (uint32_t red = 0; red < 256; red += 8) {
    Ramp(red);
    if (KbdWaitChar() != ' ') return 0;
  }
  return 0;
}
