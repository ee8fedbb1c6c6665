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

void DispCellGet(uint32_t, uint32_t, uint8_t* ch, uint8_t* attr) {
  if (ch) *ch = 32;
  if (attr) *attr = 7;
}
void DispCellPut(uint32_t, uint32_t, uint8_t, uint8_t) {}
void DispWinGet(uint32_t* x, uint32_t* y, uint32_t* cols, uint32_t* rows) {
  if (x) *x = 0;
  if (y) *y = 0;
  DispGridGet(cols, rows);
}
uint32_t DispAttrRgb(uint8_t) { return 0; }
uint8_t DispAttrGet() { return 7; }
void DispAttrSet(uint8_t) {}
void DispCellHold(uint8_t) {}
void DispFillRect(uint16_t, uint16_t, uint16_t, uint16_t, uint32_t) {}
void DispCopyRect(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) {}
