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

void PcRenderFrame(PcFrame& f);
// Whether what the screen shows (the displayed video memory, font, DAC, attribute and CRT
// controller registers, the mode) may differ from the snapshot, which is brought up to date.
// Much cheaper than drawing a frame: front ends ask it before they draw.
bool PcScreenChanged(std::vector<uint8_t>& snapshot);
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
