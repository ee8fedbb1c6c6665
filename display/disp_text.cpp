// Fonts and the text layer: loading a font file or the adapter's built-in 8 x 16 font, the grid
// and its window, cells in the text buffer (drawn in graphics modes), the cursor, and the
// display information line.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "display/disp.h"
#include "display/disp_state.h"
#include "platform/pc.h"
#include "platform/vga_regs.h"
#include "runtime/file.h"
#include "runtime/mem.h"
#include "runtime/msg.h"
#include "text/str.h"

namespace {

DispState& S = dispState;
// Zero until DispFontRom has made its copy; later calls reuse that block instead of asking the
// BIOS again.
uint32_t romFont = 0;  // VP address of the built-in font's copy

bool TextMode() { return S.flags & kDispText; }

// Returns the result either way, so callers can hand it straight back; a nonzero stop reports the
// message through MsgError first.
int32_t FontFail(uint8_t stop, const char* message, int32_t code, int32_t result) {
  if (stop) MsgError(message, code);
  return result;
}

// Character generator: 256 glyphs of 16 rows from ES:BP.
void LoadCharGen(uint32_t data) {
  uint32_t at = data;
  // ES:BP can only name low memory, so a font block that reaches into or past the graphics window
  // is first copied to the area from DispBiosArea.
  if (at + 4096 > kVgaGraphicsWindow) {  // out of the BIOS's reach: through the low area
    const uint32_t area = DispBiosArea();
    if (!area) return;
    at = area + kBiosFont;
    std::memcpy(LinToPtr(at), LinToPtr(data), 4096);
  }
  PcRegs r;
  r.eax = BiosAx(kBiosCharGen, kFontLoad);
  // BH holds the bytes per glyph, BL = 0 the font block to load; CX counts the glyphs and DX is
  // the first character.
  r.ebx = 16 << 8;
  r.ecx = 256;
  r.edx = 0;
  // Splitting at the paragraph keeps the offset below 16: 12345h becomes 1234h:0005h, so all 4096
  // bytes fit in the segment.
  r.es = uint16_t(at >> 4);
  r.ebp = at & 15;
  PcInt(kIntVideo, r);
}

void DrawCursor() {
  const uint32_t colour = DispAttrRgb(14);
  const uint32_t x0 = uint32_t(S.orgX) + 8u * S.curCol, y0 = uint32_t(S.orgY) + 16u * S.curRow;
  for (uint32_t line = S.curStart; line <= S.curEnd; line++)
    for (uint32_t i = 0; i < S.cellW; i++) {
      const uint32_t px = x0 + i, py = y0 + line;
      // Pixels past the 16-bit range are dropped; the casts would otherwise wrap them to the
      // opposite edge.
      if (px <= 0xFFFF && py <= 0xFFFF) DispPutPixel(uint16_t(px), uint16_t(py), colour);
    }
}

}  // namespace

uint8_t* DispCells() {
  if (!S.textBuf) return nullptr;
  if (S.textBuf == kVgaTextScreen) return PcPhys(kVgaTextScreen);
  return static_cast<uint8_t*>(LinToPtr(S.textBuf));
}

// ---- fonts

const uint8_t* DispFontRom() {
  if (!romFont) {
    void* p = MemGet(0, 4096);
    if (!p) return nullptr;
    romFont = PtrToLin(p);
    PcRegs r;
    r.eax = BiosAx(kBiosCharGen, kFontInfo);
    r.ebx = kFontInfoRom8x16 << 8;
    PcInt(kIntVideo, r);
    // Segment times 16 plus offset: C000h:1234h gives C1234h.
    const uint32_t from = (uint32_t(r.es) << 4) + r.bp();
    uint8_t* to = static_cast<uint8_t*>(p);
    for (uint32_t i = 0; i < 4096; i++) to[i] = PcRead8(from + i);
  }
  return static_cast<const uint8_t*>(LinToPtr(romFont));
}

// Picks the source from the arguments: a name with data takes the data, a name alone is read as a
// file, and neither means the built-in font. Data without a name is refused. Returns 0 on success
// (and in batch mode), 2 when memory runs out, 3 for a bad name or file.
int32_t DispFontSet(uint8_t s, const char* name, uint32_t length, const uint8_t* data) {
  if (DispBatch()) return 0;
  const bool named = name && length;
  if (!named) {
    if (data) return FontFail(s, "DispFontSet : Invalid font", -1, 3);
    data = DispFontRom();
    if (!data) return FontFail(s, "DispFontSet : Not enough memory", -5, 2);
  } else if (length > 256) {
    return FontFail(s, "DispFontSet : Font file", -6, 3);
  }
  // The block is taken once and reused for each later font.
  if (!S.fontData) {
    void* p = MemGet(0, 4096);
    if (!p) return FontFail(s, "DispFontSet : Not enough memory", -5, 2);
    S.fontData = PtrToLin(p);
  }
  uint8_t* font = static_cast<uint8_t*>(LinToPtr(S.fontData));
  if (data) {
    // memmove, because the caller's data may overlap the font block itself, for instance when it
    // came from DispFontData.
    std::memmove(font, data, 4096);
  } else {
    // A font is a file of 4096 bytes: a FIFO would block the start for ever, a device give
    // whatever it gives.
    const int32_t h = FileOpenRegular(0, name, length);
    if (h < 0) return FontFail(s, "DispFontSet : Font file", -6, 3);
    const int32_t got = FileRead(0, h, font, 4096);
    FileClose(h);
    if (got != 4096) return FontFail(s, "DispFontSet : Font file", -6, 3);
  }
  if (named) std::memcpy(S.fontName, name, length);
  // Length 0 marks the built-in font, so DispFontChk then matches no name.
  S.fontLen = named ? length : 0;
  // Text modes show characters from the adapter's own generator, so the new glyphs must be loaded
  // there too.
  if (TextMode()) LoadCharGen(S.fontData);
  return 0;
}

// Answers 1 when the named font is already set, and also when there is nothing to load: in batch
// mode, or in text mode if skip is set. Lengths are compared first, so StrComp only sees names of
// equal length; its -1 counts as a match.
int32_t DispFontChk(uint8_t skip, const char* name, uint32_t length) {
  if (DispBatch() || (skip && TextMode())) return 1;
  if (!name || !length || length != S.fontLen) return 0;
  return StrComp(name, S.fontName, length) == -1;
}

// Copies the name without a terminator and returns its length, 0 for the built-in font, or -1 if
// the buffer is too small.
int32_t DispFontName(char* buffer, uint32_t size) {
  if (DispBatch()) return 0;
  if (size < S.fontLen) return -1;
  if (S.fontLen) std::memcpy(buffer, S.fontName, S.fontLen);
  return int32_t(S.fontLen);
}

// ---- grid, window and cursor

void DispGridGet(uint32_t* cols, uint32_t* rows) {
  const bool batch = DispBatch();
  if (cols) *cols = batch ? 80 : S.cols;
  if (rows) *rows = batch ? 25 : S.rows;
}

void DispWinGet(uint32_t* x, uint32_t* y, uint32_t* cols, uint32_t* rows) {
  const bool batch = DispBatch();
  if (x) *x = batch ? 0 : S.orgX;
  if (y) *y = batch ? 0 : S.orgY;
  DispGridGet(cols, rows);
}

void DispWinSet(uint16_t x, uint16_t y, uint16_t c, uint16_t r) {
  if (DispBatch()) return;
  const uint16_t C = S.cols, R = S.rows;
  if (!C || !R) return;
  // The start is clamped before the size, so C - x is at least 1. On 80 columns, x = 70 with c =
  // 20 leaves c = 10.
  if (x >= C) x = uint16_t(C - 1);
  if (y >= R) y = uint16_t(R - 1);
  if (c > C - x) c = uint16_t(C - x);
  if (r > R - y) r = uint16_t(R - y);
  // An empty grid would leave the console no cell to write to.
  if (!c) c = 1;
  if (!r) r = 1;
  if (!TextMode()) {
    S.orgX = x, S.orgY = y, S.cols = c, S.rows = r;
    // The flag refers to a cursor drawn in the old window; left set, the next DispCurSet would
    // redraw a cell at the new origin to erase it.
    S.flags &= uint16_t(~kDispCursor);
    PcSetTextLayer(DispCells(), S.cols, S.rows);
  }
  DispWindowChanged();
}

void DispCurGet(uint32_t* col, uint32_t* row) {
  const bool batch = DispBatch();
  if (col) *col = batch ? 0 : S.curCol;
  if (row) *row = batch ? 0 : S.curRow;
}

void DispCurSet(uint32_t col, uint32_t row) {
  // An empty grid must return here, since cols - 1u would wrap to a huge column.
  if (DispBatch() || !S.cols || !S.rows) return;
  if (col >= S.cols) col = S.cols - 1u;
  if (row >= S.rows) row = S.rows - 1u;
  if (TextMode()) {
    if (S.flags & kDispRom) {
      PcRegs r;
      r.eax = BiosAx(kBiosCursorPos);
      // DH is the row and DL the column: row 2, column 10 gives 020Ah.
      r.edx = row << 8 | col;
      PcInt(kIntVideo, r);
    } else {
      // The CRTC wants a cell index split over two registers: row 10, column 10 on 80 columns is
      // 810 = 32Ah, so 2Ah goes low and 3 high.
      const uint32_t at = row * S.cols + col;
      PcOut8(kVgaCrtcIndex, kCrtcCursorLow);
      PcOut8(kVgaCrtcData, uint8_t(at));
      PcOut8(kVgaCrtcIndex, kCrtcCursorHigh);
      PcOut8(kVgaCrtcData, uint8_t(at >> 8));
    }
  } else {
    // Erases the drawn cursor by repainting its cell from the text buffer. This has to come before
    // curCol and curRow change, as they still name the old cell.
    if (S.flags & kDispCursor) {
      uint8_t ch = 0, attr = 0;
      DispCellGet(S.curCol, S.curRow, &ch, &attr);
      DispCellPut(S.curCol, S.curRow, ch, attr);
    }
    // Stored before DrawCursor, which takes its position from these fields.
    S.curCol = uint16_t(col), S.curRow = uint16_t(row);
    DrawCursor();
    S.flags |= kDispCursor;
  }
  S.curCol = uint16_t(col), S.curRow = uint16_t(row);
}

uint8_t DispCurShapeGet() { return DispBatch() ? 1 : S.curShape; }

void DispCurShapeSet(uint8_t code) {
  static constexpr uint8_t kStart[3] = {15, 13, 0}, kEnd[3] = {0, 14, 15};
  if (code > 2 || DispBatch()) return;
  S.curShape = code, S.curStart = kStart[code], S.curEnd = kEnd[code];
  if (!TextMode()) {
    // Setting the same position again erases the old shape and draws the new one.
    DispCurSet(S.curCol, S.curRow);
  } else if (S.flags & kDispRom) {
    PcRegs r;
    r.eax = BiosAx(kBiosCursorShape);
    r.ecx = uint32_t(S.curStart) << 8 | S.curEnd;
    PcInt(kIntVideo, r);
  } else {
    PcOut8(kVgaCrtcIndex, kCrtcCursorStart);
    PcOut8(kVgaCrtcData, uint8_t(S.curStart | (S.curStart > S.curEnd ? kCrtcCursorOff : 0)));
    PcOut8(kVgaCrtcIndex, kCrtcCursorEnd);
    PcOut8(kVgaCrtcData, S.curEnd);
  }
}

// ---- cells

void DispCellGet(uint32_t col, uint32_t row, uint8_t* ch, uint8_t* attr) {
  // Batch mode reports a blank in attribute 7; a missing buffer or a position outside the grid
  // gives 0 for both.
  uint8_t c = 32, a = 7;
  if (!DispBatch()) {
    const uint8_t* cells = !S.textBuf                    ? nullptr
                           : S.textBuf == kVgaTextScreen ? PcPhysRead(kVgaTextScreen)
                                                         : static_cast<const uint8_t*>(LinToPtr(S.textBuf));
    c = a = 0;
    if (cells && col < S.cols && row < S.rows) {
      const uint8_t* cell = cells + 2 * (row * S.cols + col);
      c = cell[0], a = cell[1];
    }
  }
  if (ch) *ch = c;
  if (attr) *attr = a;
}

void DispCellPut(uint32_t col, uint32_t row, uint8_t ch, uint8_t attr) {
  if (DispBatch() || !S.cols || !S.rows) return;
  if (!S.textBuf) return;
  // Unlike DispCellGet, a position outside the grid is moved to the last column or row.
  if (col >= S.cols) col = S.cols - 1u;
  if (row >= S.rows) row = S.rows - 1u;
  const uint32_t at = S.textBuf + 2 * (row * S.cols + col);
  uint32_t two = 2;
  uint8_t* cell = S.textBuf == kVgaTextScreen ? PcPhysWrite(at, &two) : static_cast<uint8_t*>(LinToPtr(at));
  // Both bytes of the cell must be reachable, or neither is written.
  if (!cell || two < 2) return;
  cell[0] = ch, cell[1] = attr;
  // In text mode the buffer is the screen itself; under hold only the buffer changes, and the
  // pixels stay as they were.
  if (TextMode() || (S.flags & kDispHold)) return;
  const uint32_t x = S.orgX + 8 * col, y = S.orgY + 16 * row;
  if (x <= 0xFFFF && y <= 0xFFFF) DispPutCell(uint16_t(x), uint16_t(y), ch, attr);
  // Painting the cell has wiped the cursor, so DispCurSet has nothing left to erase.
  if (col == S.curCol && row == S.curRow) S.flags &= uint16_t(~kDispCursor);
}

uint8_t DispAttrGet() { return DispBatch() ? 7 : S.attr; }

void DispAttrSet(uint8_t attr) {
  if (!DispBatch()) S.attr = attr;
}

// Releasing the hold does not repaint the cells written meanwhile.
void DispCellHold(uint8_t hold) {
  if (DispBatch()) return;
  if (hold) S.flags |= kDispHold;
  else S.flags &= uint16_t(~kDispHold);
}

// ---- the information line

const char* DispInfo() {
  if (DispBatch()) return "!Disp: Batch\n";
  // Static, so the returned text lasts only until the next call rewrites it.
  static char line[128];
  int n;
  if (TextMode()) {
    n = std::snprintf(line, sizeof line, "!Disp: Text (%ux%ux4)%s", unsigned(S.cols),
                      unsigned(S.rows), S.flags & kDispRom ? ", ROM" : "");
  } else {
    static const char* const kRes[4] = {"(640x480", "(800x600", "(1024x768", "(1280x1024"};
    static const char* const kDepth[5] = {"x4)", "x8)", "x15)", "x16)", "x24)"};
    // Colour 4 means 24 bits, except in model 7, where it is 32; the remainder keeps the index
    // inside the table.
    const char* depth = S.colour == 4 && S.model == 7 ? "x32)" : kDepth[S.colour % 5];
    n = std::snprintf(line, sizeof line, "!Disp: Graph %s%s%s", kRes[S.res & 3], depth,
                      S.flags & kDispRom ? ", ROM" : "");
    // The version has the major number in its high byte: 0102h prints as 1.2.
    if (S.flags & kDispVesa)
      n += std::snprintf(line + n, sizeof line - size_t(n), ", Vesa [%u.%u]",
                         unsigned(S.vbeVersion >> 8), unsigned(S.vbeVersion & 0xFF));
    if (S.flags & kDispRgb) n += std::snprintf(line + n, sizeof line - size_t(n), ", RGB");
    if (S.flags & kDispGsc) n += std::snprintf(line + n, sizeof line - size_t(n), ", Gsc");
  }
  std::snprintf(line + n, sizeof line - size_t(n), "\n");
  return line;
}

// Null until DispFontSet has taken a block; the cell drawing in xdraw.cpp then paints background
// only.
const uint8_t* DispFontData() {
  return dispState.fontData ? static_cast<const uint8_t*>(LinToPtr(dispState.fontData)) : nullptr;
}
