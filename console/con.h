// The console: character output with bell, line feed and carriage return, line input, and the
// opening and closing of display, keyboard and mouse together. With the standard streams
// (batch mode) every call goes to stdout and stdin.
#pragma once
#include <cstdint>

void ConOpen();
// The console clears itself whenever the display sets a mode or a new text window. ConOpen does
// this; code that drives the display without opening the console calls it.
void ConWatchDisp();
void ConClose();
void ConBell();
void ConPutChar(uint8_t c);
void ConPutRaw(uint8_t c);
void ConPutStr(const char* text);
void ConPutBuf(const void* text, uint32_t count);
void ConNewLine();
void ConAdvance();
int32_t ConBackSpace();
uint8_t ConAttrGet();
void ConAttrSet(uint8_t attr);
void ConClear(uint16_t x, uint16_t y, uint16_t w, uint16_t h);
void ConScroll(int16_t n, uint16_t x, uint16_t y, uint16_t w, uint16_t h);
void ConRedraw();
int32_t ConGetChar();
uint32_t ConGetLine(uint8_t* buffer, uint32_t size);
// True while console, keyboard and display go through the standard streams: in batch mode, and
// whenever no simulated screen is attached.
bool ConStreams();
void ConFlush();  // pushes buffered standard output out (before waits and at exit)
