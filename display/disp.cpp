// Display state. Only the standard-stream answers exist so far; the simulated adapter's mode
// setting slots in behind the same calls.
#include "display/disp.h"

#include "runtime/con.h"
#include "runtime/libmain.h"

void DispOpen() {}
void DispClose() {}

int32_t DispModSet(uint8_t, uint16_t, uint8_t, uint8_t) { return 0; }
int32_t DispModChk(uint8_t, uint16_t, uint8_t, uint8_t) { return 1; }

void DispModGet(uint16_t* flags, uint8_t* res, uint8_t* color) {
  if (flags) *flags = 0;
  if (res) *res = 0;
  if (color) *color = 0;
}

void DispResGet(uint32_t* width, uint32_t* height) {
  if (width) *width = 640;
  if (height) *height = 400;
}

int32_t DispFontChk(uint8_t, const char*, uint32_t) { return 1; }
int32_t DispFontSet(uint8_t, const char*, uint32_t, const uint8_t*) { return 0; }

void DispInfo() { ConPutStr("!Disp: Batch\n"); }

void DispGridGet(uint32_t* cols, uint32_t* rows) {
  if (cols) *cols = 80;
  if (rows) *rows = 25;
}

void DispCurGet(uint32_t* col, uint32_t* row) {
  if (col) *col = 0;
  if (row) *row = 0;
}

void DispCurSet(uint32_t, uint32_t) {}

// ---- model 0 answers for the drawing library, until the screen's modes and primitives are in.

uint32_t DispGetPixel(uint16_t, uint16_t) { return 0; }
void DispPutPixel(uint16_t, uint16_t, uint32_t) {}

// Palette entry 64i + 16j + 4k + l has the 6-bit components 18j + 9(i div 2), 18k + 9(i mod 2)
// and 18l; the attribute map picks 16 of them.
uint32_t DispAttrRgb(uint8_t attr) {
  static constexpr uint8_t kMap[16] = {0, 2, 8, 10, 32, 34, 40, 42, 21, 23, 29, 31, 53, 55, 61, 63};
  const uint32_t n = kMap[attr & 15], i = n >> 6, j = (n >> 4) & 3, k = (n >> 2) & 3, l = n & 3;
  const uint32_t r = 18 * j + 9 * (i / 2), g = 18 * k + 9 * (i % 2), b = 18 * l;
  return (4 * r) << 16 | (4 * g) << 8 | 4 * b;
}

const uint8_t* DispFontData() { return nullptr; }
