// Display state queries and mode setting. With the standard streams the display is never
// touched: queries answer fixed values and changes do nothing.
#pragma once
#include <cstdint>

void DispOpen();
void DispClose();
int32_t DispModSet(uint8_t stop, uint16_t flags, uint8_t res, uint8_t color);
int32_t DispModChk(uint8_t adjust, uint16_t flags, uint8_t res, uint8_t color);
void DispModGet(uint16_t* flags, uint8_t* res, uint8_t* color);
void DispResGet(uint32_t* width, uint32_t* height);
int32_t DispFontChk(uint8_t skip, const char* name, uint32_t length);
int32_t DispFontSet(uint8_t stop, const char* name, uint32_t length, const uint8_t* data);
void DispInfo();
void DispGridGet(uint32_t* cols, uint32_t* rows);
void DispCurGet(uint32_t* col, uint32_t* row);
void DispCurSet(uint32_t col, uint32_t row);

// ---- pixels, attribute colours and the font as the drawing library reads them. Until the
// screen's modes and primitives are in, these answer as the text mode does (model 0): no pixel
// is kept, every pixel reads 0, no font is loaded.
uint32_t DispGetPixel(uint16_t x, uint16_t y);
void DispPutPixel(uint16_t x, uint16_t y, uint32_t colour);
uint32_t DispAttrRgb(uint8_t attr);  // the program palette's colour of attribute colour attr
const uint8_t* DispFontData();       // 4096 bytes, 16 a glyph; null when no font is loaded
