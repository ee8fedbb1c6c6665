// The display state record and what the display's own modules share: the primitive table, the
// palette, the video-memory access behind the banked windows. Outside display/ only the tests
// and the system functions look in here.
#pragma once
#include <cstddef>
#include <cstdint>

// The seven primitives of a memory model, in their fixed order.
struct DispPrimTable {
  uint32_t (*GetPixel)(uint16_t x, uint16_t y);
  void (*PutPixel)(uint16_t x, uint16_t y, uint32_t colour);
  void (*PutCell)(uint16_t x, uint16_t y, uint8_t ch, uint8_t attr);
  void (*FillRect)(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint32_t colour);
  void (*CopyRect)(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t tx, uint16_t ty);
  void (*GetRect)(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint32_t* buffer);
  void (*PutRect)(uint16_t x, uint16_t y, uint16_t w, uint16_t h, const uint32_t* buffer);
};

// Flags bits beyond the three of a mode request.
constexpr uint16_t kDispText = 1, kDispRom = 2, kDispGsc = 4;
constexpr uint16_t kDispRgb = 1 << 11, kDispVesa = 1 << 12, kDispHold = 1 << 13,
                   kDispCursor = 1 << 14, kDispInit = 1 << 15;

// References are real-mode linear addresses: B8000h for the text screen, A0000h-style window
// addresses, and VP addresses for the blocks from MemGet (text buffer in graphics, font data).
#pragma pack(push, 1)
struct DispState {
  uint16_t flags;
  uint8_t res, colour, model;
  uint16_t cols, rows;
  uint16_t curCol, curRow;
  uint8_t attr, curShape, curStart, curEnd;
  uint32_t textBuf;
  uint16_t xRes, yRes;
  uint16_t pitch;
  uint8_t cellW, cellH;
  uint16_t orgX, orgY;
  uint32_t readWin, writeWin;
  uint32_t fontData;
  uint8_t fontName[256];
  uint32_t fontLen;
  DispPrimTable prims;
  uint16_t vbeVersion;
  uint32_t readBank, writeBank;
  uint8_t readWinNo, writeWinNo;
  uint8_t granShift;
  uint32_t redMask, greenMask, blueMask;
  uint8_t redShift, greenShift, blueShift;
  // Kept from the mode information for the conversions and the bank switch.
  uint8_t redPos, greenPos, bluePos;
  uint32_t winFunc;  // WinFuncPtr, segment << 16 | offset
  uint16_t modeNumber;
  // Whether each window's bytes may be reached through PcPhys (false when an earlier window
  // covers the same addresses, so that only PcRead8/PcWrite8 pick the right one).
  uint8_t readPhys, writePhys;
};
#pragma pack(pop)
static_assert(offsetof(DispState, model) == 4 && offsetof(DispState, cols) == 5);
static_assert(offsetof(DispState, attr) == 13 && offsetof(DispState, textBuf) == 17);
static_assert(offsetof(DispState, xRes) == 21 && offsetof(DispState, pitch) == 25);
static_assert(offsetof(DispState, orgX) == 29 && offsetof(DispState, readWin) == 33);
static_assert(offsetof(DispState, fontData) == 41 && offsetof(DispState, fontName) == 45);
static_assert(offsetof(DispState, fontLen) == 301 && offsetof(DispState, prims) == 305);
static_assert(offsetof(DispState, vbeVersion) == 305 + sizeof(DispPrimTable));
static_assert(offsetof(DispState, granShift) == offsetof(DispState, vbeVersion) + 12);
static_assert(offsetof(DispState, blueShift) == offsetof(DispState, granShift) + 15);
static_assert(sizeof(DispState) == offsetof(DispState, blueShift) + 12);

extern DispState dispState;
// The program palette (256 DAC entries of 6-bit red, green, blue) and the attribute map (16
// palette indices and the overscan entry).
extern uint8_t dispPalette[256][3];
extern uint8_t dispAttrMap[17];

// True when nothing may touch the display (batch mode, or no simulated screen attached).
bool DispBatch();
// Tells the one who installed DispOnWindowSet.
void DispWindowChanged();
// The host cells of the text buffer (text screen or graphics buffer); null without one.
uint8_t* DispCells();
// The row of the primitive table for a memory model 0-7.
const DispPrimTable& DispPrims(uint8_t model);
// Graphics controller register through ports 3CEh/3CFh.
void DispGc(uint8_t index, uint8_t value);
// The planar primitives' graphics controller set-up: no set/reset, no rotation or function,
// write mode 2 (each plane takes its bit of the colour).
void DispGcPlanar();
// A low VP block that BIOS and VBE calls name by segment:offset (allocated by DispOpen).
uint32_t DispBiosArea();
constexpr uint32_t kBiosVbeInfo = 0, kBiosModeInfo = 512, kBiosDac = 768, kBiosAttr = 1536,
                   kBiosFont = 1600, kBiosAreaSize = 1600 + 4096;
// Gives back a text buffer taken for graphics (the text screen is the adapter's) and forgets it.
void DispTextBufRelease(DispState& s);
// Forgets everything (tests): the state as at program start, blocks released.
void DispReset();
