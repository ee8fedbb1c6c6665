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
