// The screen as front ends and screen dumps see it: an RGB frame drawn from video memory, the
// text layer's cells and their colours, code page 437 as UTF-8, PNG and text dump files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PcFrame {
  int width = 0, height = 0;
  std::vector<uint32_t> px;  // 0x00RRGGBB, row after row
};

// The whole frame, as the screen dumps have it.
void PcRenderFrame(PcFrame& f);
// Its parts, for a renderer that draws only what changed: the size of the frame of the mode,
// the cells from..to-1 of cell row row of the text screen into f, and scan line y of a
// graphics mode into out (the width of the mode).
void PcFrameSize(int* width, int* height);
void PcDrawCells(int row, int from, int to, PcFrame& f);
void PcDrawScanline(int y, uint32_t* out);
// The colour of attribute colour 0-15 through the attribute map and the DAC.
uint32_t PcAttrColour(uint8_t colour);
// Foreground and background of a text attribute as the screen shows them (no blinking).
void PcCellColours(uint8_t attribute, uint32_t* fg, uint32_t* bg);
// The text layer: the text screen in text modes, the display's buffer in graphics modes.
bool PcTextCells(const uint8_t** cells, uint16_t* cols, uint16_t* rows);
void PcUtf8(uint8_t code, std::string& out);
// The code page 437 character of a Unicode code point: printable ASCII and line feed as
// themselves, 128-255 (and the glyphs of 1-31 and 127) by the table; -1 when there is none.
int PcCp437FromUnicode(uint32_t u);
std::string PcTextLayer();  // one line a row, trailing blanks removed, each ended by LF
bool PcWritePng(const char* path, const PcFrame& f);
bool PcReadPng(const char* path, PcFrame& f);
bool PcWriteText(const char* path);
