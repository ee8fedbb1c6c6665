// Colour escapes in the form the terminal takes, and the nearest palette colour for the
// terminals that take no 24-bit colour.
#include "platform/pc_term_colour.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The 16 attribute colours as the VGA shows them, in ANSI order (red is bit 0, blue bit 2):
// black, red, green, brown as yellow, blue, magenta, cyan, light grey as white, then the bright
// ones with dark grey as bright black.
constexpr uint32_t kAnsi16[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
                                  0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
constexpr int kCube[6] = {0, 95, 135, 175, 215, 255};

int Distance(uint32_t a, uint32_t b) {
  const int dr = int(a >> 16 & 255) - int(b >> 16 & 255), dg = int(a >> 8 & 255) - int(b >> 8 & 255),
            db = int(a & 255) - int(b & 255);
  return dr * dr + dg * dg + db * db;
}

int CubeStep(int v) {
  int best = 0;
  for (int i = 1; i < 6; i++)
    if (std::abs(kCube[i] - v) < std::abs(kCube[best] - v)) best = i;
  return best;
}

}  // namespace

PcColours PcColoursChoose(const char* qelColors, const char* colorTerm, int terminfoColors) {
  if (qelColors) {
    if (std::strcmp(qelColors, "24") == 0) return PcColours::k24;
    if (std::strcmp(qelColors, "256") == 0) return PcColours::k256;
    if (std::strcmp(qelColors, "16") == 0) return PcColours::k16;
  }
  if (colorTerm && (std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0))
    return PcColours::k24;
  return terminfoColors >= 256 ? PcColours::k256 : PcColours::k16;
}

int PcAnsi16(uint32_t rgb) {
  int best = 0;
  for (int i = 1; i < 16; i++)
    if (Distance(rgb, kAnsi16[i]) < Distance(rgb, kAnsi16[best])) best = i;
  return best;
}

int PcAnsi256(uint32_t rgb) {
  const int r = int(rgb >> 16 & 255), g = int(rgb >> 8 & 255), b = int(rgb & 255);
  const int ri = CubeStep(r), gi = CubeStep(g), bi = CubeStep(b);
  const uint32_t cube = uint32_t(kCube[ri]) << 16 | uint32_t(kCube[gi]) << 8 | uint32_t(kCube[bi]);
  // The grey ramp: 8, 18, ... 238.
  int k = ((r + g + b) / 3 - 8 + 5) / 10;
  k = k < 0 ? 0 : k > 23 ? 23 : k;
  const uint32_t v = uint32_t(8 + 10 * k), grey = v << 16 | v << 8 | v;
  return Distance(rgb, grey) < Distance(rgb, cube) ? 232 + k : 16 + 36 * ri + 6 * gi + bi;
}

void PcColourEscape(std::string& out, PcColours form, bool fg, uint32_t rgb) {
  char buf[32];
  switch (form) {
    case PcColours::k24:
      std::snprintf(buf, sizeof buf, "\x1b[%d;2;%u;%u;%um", fg ? 38 : 48, rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255);
      break;
    case PcColours::k256: std::snprintf(buf, sizeof buf, "\x1b[%d;5;%dm", fg ? 38 : 48, PcAnsi256(rgb)); break;
    case PcColours::k16: {
      const int i = PcAnsi16(rgb);
      std::snprintf(buf, sizeof buf, "\x1b[%dm", (fg ? 30 : 40) + (i & 7) + (i & 8 ? 60 : 0));
      break;
    }
  }
  out += buf;
}
