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

// ---- what the console reaches (cells, window, colours, and two slots of the primitive table)
void DispCellGet(uint32_t col, uint32_t row, uint8_t* ch, uint8_t* attr);
void DispCellPut(uint32_t col, uint32_t row, uint8_t ch, uint8_t attr);
void DispWinGet(uint32_t* x, uint32_t* y, uint32_t* cols, uint32_t* rows);
uint32_t DispAttrRgb(uint8_t attr);
// The state's text attribute (27 after every mode set).
uint8_t DispAttrGet();
void DispAttrSet(uint8_t attr);
// Flags bit 13: while set, cell writes go to the text buffer only and are not drawn.
void DispCellHold(uint8_t hold);
// Slots 3 (FillRect) and 4 (CopyRect) of the installed primitive table.
void DispFillRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint32_t colour);
void DispCopyRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t tx, uint16_t ty);
