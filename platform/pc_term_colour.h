// The colour escapes the terminal front end sends: 24-bit where the terminal says it takes
// them, else the nearest of the 256-colour palette, else the 16 ANSI colours onto which the VGA
// attribute colours fall.
#pragma once
#include <cstdint>
#include <string>

enum class PcColours : uint8_t { k16, k256, k24 };

// The form for the environment: QEL_COLORS (24, 256 or 16) first, then COLORTERM naming
// truecolor or 24bit, then the terminal's terminfo colour count (-1 for none).
PcColours PcColoursChoose(const char* qelColors, const char* colorTerm, int terminfoColors);

// The palette index that shows rgb (0x00RRGGBB): of the 16 ANSI colours, or of the colour cube
// and grey ramp (16 to 255) of the 256.
int PcAnsi16(uint32_t rgb);
int PcAnsi256(uint32_t rgb);

// Appends the escape that sets the foreground (fg) or background to rgb in the form given.
void PcColourEscape(std::string& out, PcColours form, bool fg, uint32_t rgb);
