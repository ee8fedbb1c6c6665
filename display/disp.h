// The display layer: modes and state, palette and colour conversions, the primitive table of
// the current memory model, fonts and the text layer. With the standard streams (batch mode)
// the display is never touched: queries answer fixed values and changes do nothing.
#pragma once
#include <cstdint>

// ---- modes
void DispOpen();
void DispClose();
int32_t DispModSet(uint8_t stop, uint16_t flags, uint8_t res, uint8_t color);
// The mode set alone, without the program palette and the cleared console that DispModSet adds
// (its refusals are framed as "_DispModSet : ...").
int32_t DispModSetRaw(uint8_t stop, uint16_t flags, uint8_t res, uint8_t color);
int32_t DispModChk(uint8_t adjust, uint16_t flags, uint8_t res, uint8_t color);
void DispModGet(uint16_t* flags, uint8_t* res, uint8_t* color);
void DispResGet(uint32_t* width, uint32_t* height);

// ---- palette and colours
void DispPalInit();
void DispPalLoad();
void DispPalSave();
void DispPalRestore();
uint32_t DispAttrRgb(uint8_t attr);
uint32_t DispPalRgb(uint8_t index);
uint8_t DispRgbTo4(uint32_t rgb);
uint8_t DispRgbTo8(uint32_t rgb);
uint8_t DispAttrPal(uint8_t attr);
uint8_t Disp8To4(uint8_t code);

// ---- primitives of the installed table
void DispBank(uint8_t window, uint32_t offset);
uint32_t DispGetPixel(uint16_t x, uint16_t y);
void DispPutPixel(uint16_t x, uint16_t y, uint32_t colour);
void DispPutCell(uint16_t x, uint16_t y, uint8_t ch, uint8_t attr);
void DispFillRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint32_t colour);
void DispCopyRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t tx, uint16_t ty);
void DispGetRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint32_t* buffer);
void DispPutRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, const uint32_t* buffer);

// ---- fonts
int32_t DispFontSet(uint8_t stop, const char* name, uint32_t length, const uint8_t* data);
int32_t DispFontChk(uint8_t skip, const char* name, uint32_t length);
int32_t DispFontName(char* buffer, uint32_t size);
const uint8_t* DispFontRom();

// ---- the text layer
// The information line ("!Disp: ...\n") for the program to print.
const char* DispInfo();
// Called after every change of the text window (the display opened, a mode set, a new window):
// the console installs it to clear itself. Null: nobody to tell.
void DispOnWindowSet(void (*fn)());
void DispGridGet(uint32_t* cols, uint32_t* rows);
void DispWinGet(uint32_t* x, uint32_t* y, uint32_t* cols, uint32_t* rows);
void DispWinSet(uint16_t x, uint16_t y, uint16_t cols, uint16_t rows);
void DispCurGet(uint32_t* col, uint32_t* row);
void DispCurSet(uint32_t col, uint32_t row);
uint8_t DispCurShapeGet();
void DispCurShapeSet(uint8_t code);
void DispCellGet(uint32_t col, uint32_t row, uint8_t* ch, uint8_t* attr);
void DispCellPut(uint32_t col, uint32_t row, uint8_t ch, uint8_t attr);
// The state's text attribute (27 after every mode set).
uint8_t DispAttrGet();
void DispAttrSet(uint8_t attr);
// Flags bit 13: while set, cell writes go to the text buffer only and are not drawn.
void DispCellHold(uint8_t hold);
// The loaded font as the drawing library reads it: 4096 bytes, 16 a glyph; null when none is.
const uint8_t* DispFontData();

// The -font mode: writes the built-in 8 x 16 font to the file named by out[0..outLen).
int32_t DoFont(const char* out, uint32_t outLen);
