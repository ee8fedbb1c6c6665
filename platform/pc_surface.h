// The screen as every front end gets it: the text cells with their colours and the cursor in
// text modes, the pixels of any mode, and the rectangles that changed since the last look,
// found from the pages that writes to video memory marked (never by comparing video memory).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/pc_render.h"

struct PcRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PcRect&) const = default;
};

struct PcCell {
  uint8_t ch = 0, attr = 0;
  uint32_t fg = 0, bg = 0;  // 0x00RRGGBB, as the screen shows the attribute
  bool operator==(const PcCell&) const = default;
};

// The text cursor as the CRT controller shows it, steady: its cell and the scan lines top to
// bottom of that cell. All zero while it is hidden (and in graphics modes, whose programs draw
// their own).
struct PcCursor {
  bool shown = false;
  uint16_t col = 0, row = 0;
  uint8_t top = 0, bottom = 0;
  bool operator==(const PcCursor&) const = default;
};

struct PcSurface {
  bool text = true;
  int width = 0, height = 0;     // the screen in pixels (a text cell is 8 x 16)
  uint16_t cols = 0, rows = 0;   // text modes: the cells
  std::vector<PcCell> cells;     // text modes: cols x rows, row after row
  PcFrame frame;                 // the pixels; in text modes only when they were asked for
  PcCursor cursor;
  std::vector<PcRect> changed;   // in pixels, since the last update
  bool resized = false;          // a new size or kind of screen: all of it is new

  // The renderer's own.
  uint64_t since = 0;            // the first epoch of the adapter not yet seen; 0: none seen
  bool pixels = false;           // whether frame is kept up to date in text modes
  std::vector<uint8_t> touched;  // rows to look at
  std::vector<uint32_t> line;
  PcFrame scratch;
};

// Brings s up to what the adapter shows now (with the pixels of text modes too when pixels is
// set): only the rows that writes marked, or all of them after a change of mode, colours or
// font. True when anything is to be drawn: a changed rectangle, the cursor, a new size.
bool PcSurfaceUpdate(PcSurface& s, bool pixels);
