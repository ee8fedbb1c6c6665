// Display modes and state: start and end of the display, the mode requests around the mode set
// (display/disp_modeset.cpp), the program palette and the conversions between RGB colours and
// 4- and 8-bit colour codes.
#include "display/disp.h"

#include <cstring>

#include "display/disp_state.h"
#include "platform/pc.h"
#include "platform/vga_regs.h"
#include "runtime/libmain.h"
#include "runtime/mem.h"

// Keeps the current display mode in dispState and moves the palette between the program's tables
// and the adapter, through the BIOS when kDispRom is set and through the VGA ports otherwise.
// Opening notes the BIOS mode and saves the adapter's palette before setting its own text mode,
// loading the program palette and telling the window callback; closing puts the saved palette and
// mode back. In batch mode, or without an active PC, no hardware is touched, but the palette
// tables are still built for the colour conversions.
DispState dispState = [] {
  DispState s{};
  s.prims = DispPrims(0);
  return s;
}();
uint8_t dispPalette[256][3];
uint8_t dispAttrMap[17];

namespace {

uint8_t startMode = 3;            // the BIOS mode found at start (low seven bits)
uint8_t savedDac[256][3];         // the adapter's palette as found at start
uint8_t savedAttr[17];            // its attribute registers and overscan
uint32_t biosArea = 0;

// The colour lookups mask with 15 and so reach the first sixteen entries; the seventeenth is the
// overscan in the BIOS's 17-byte block.
constexpr uint8_t kMap[17] = {0, 2, 8, 10, 32, 34, 40, 42, 21, 23, 29, 31, 53, 55, 61, 63, 0};

void Int10(PcRegs& r) { PcInt(kIntVideo, r); }

// A BIOS call on a buffer of the low area named by ES:DX.
void BiosBuffer(uint16_t ax, uint16_t bx, uint16_t cx, uint32_t at) {
  PcRegs r;
  r.eax = ax, r.ebx = bx, r.ecx = cx;
  // Segment and offset of a linear address: 12345h becomes 1234h:5. The segment fits 16 bits only
  // below 1 MB, which DispBiosArea sees to.
  r.es = uint16_t(at >> 4);
  r.edx = r.edi = at & 15;
  Int10(r);
}

void AttrPorts(const uint8_t* regs) {
  // Reading the status register resets the attribute port's flip-flop, so the next write is taken
  // as an index; after that, index and data alternate on the same port.
  PcIn8(kVgaStatus1);
  for (uint8_t i = 0; i < kAttrPalettes; i++) {
    PcOut8(kVgaAttrPort, i);
    PcOut8(kVgaAttrPort, regs[i]);
  }
  // Indexes written without the palette source bit cut the screen off from the palette; this last
  // write connects it again.
  PcOut8(kVgaAttrPort, kAttrPaletteSource);
}

// The palette and attribute registers into the adapter, the BIOS way or through the ports.
void PalPut(const uint8_t (*dac)[3], const uint8_t* attr) {
  if (dispState.flags & kDispRom) {
    const uint32_t area = DispBiosArea();
    if (!area) return;
    std::memcpy(LinToPtr(area + kBiosDac), dac, 768);
    std::memcpy(LinToPtr(area + kBiosAttr), attr, 17);
    BiosBuffer(BiosAx(kBiosPalette, kPalSetDacBlock), 0, 256, area + kBiosDac);
    BiosBuffer(BiosAx(kBiosPalette, kPalSetAll), 0, 0, area + kBiosAttr);
    return;
  }
  // The index is set once; the DAC steps on by itself after each three bytes.
  PcOut8(kVgaDacWriteIndex, 0);
  for (int i = 0; i < 256; i++)
    for (int k = 0; k < 3; k++) PcOut8(kVgaDacData, dac[i][k]);
  AttrPorts(attr);
}

}  // namespace

bool DispBatch() { return BatchMode != 0 || !PcActive(); }

namespace {
void (*onWindowSet)() = nullptr;
}  // namespace

void DispOnWindowSet(void (*fn)()) { onWindowSet = fn; }

void DispWindowChanged() {
  if (onWindowSet) onWindowSet();
}

uint32_t DispBiosArea() {
  if (!biosArea) {
    // Taken once, early, so that it lies below the adapter's addresses where ES:DI reaches it.
    void* p = MemGet(0, kBiosAreaSize);
    // A block that lies too high is given back and biosArea stays 0, so the next call tries again.
    // Callers must be ready for 0.
    if (p && PtrToLin(p) + kBiosAreaSize <= kVgaGraphicsWindow) biosArea = PtrToLin(p);
    else MemFree(p);
  }
  return biosArea;
}

void DispGc(uint8_t index, uint8_t value) {
  PcOut8(kVgaGcIndex, index);
  PcOut8(kVgaGcData, value);
}

void DispGcPlanar() {
  DispGc(kGcEnableSetReset, 0);
  DispGc(kGcDataRotate, 0);
  DispGc(kGcMode, kGcWrite2);
}

void DispReset() {
  // The font and text buffer must be released before the memset wipes the pointers to them; the
  // primitive table is wiped too and is put back after it.
  if (dispState.fontData) MemFree(LinToPtr(dispState.fontData));
  DispTextBufRelease(dispState);
  std::memset(&dispState, 0, sizeof dispState);
  dispState.prims = DispPrims(0);
  PcSetTextLayer(nullptr, 0, 0);
}

// ---- start and end

void DispOpen() {
  if (DispBatch()) {
    dispState.prims = DispPrims(0);
    dispState.flags = 0;
    DispPalInit();  // the colour conversions answer from the program palette even here
    return;
  }
  if (dispState.flags & kDispInit) return;
  DispBiosArea();
  PcRegs r;
  r.eax = BiosAx(kBiosGetMode);
  Int10(r);
  startMode = r.al() & kBiosModeMask;
  // This must come before the mode set and DispPalLoad, which replace the adapter's palette.
  DispPalSave();
  DispModSetRaw(0, kDispText | kDispRom, 0, 0);
  DispPalLoad();
  DispWindowChanged();
  dispState.flags |= kDispInit;
}

void DispClose() {
  if (DispBatch()) {
    dispState.flags = 0;
    return;
  }
  if (dispState.flags & kDispInit) {
    PcFinalShot();
    if (!(dispState.flags & kDispText)) {
      if (dispState.fontData) MemFree(LinToPtr(dispState.fontData));
      dispState.fontData = 0;
      dispState.fontLen = 0;
      DispTextBufRelease(dispState);
      PcSetTextLayer(nullptr, 0, 0);
    }
    DispPalRestore();
    PcRegs r;
    // With AH zero this is the BIOS call that sets a mode, AL being the mode found at start.
    r.eax = startMode;
    Int10(r);
  }
  dispState.flags = 0;
}

// ---- modes

int32_t DispModSet(uint8_t stop, uint16_t flags, uint8_t res, uint8_t color) {
  if (DispBatch()) return 0;
  const int32_t rc = DispModSetRaw(stop, flags, res, color);
  // A refused mode set leaves the palette alone and does not call the window callback.
  if (rc) return rc;
  DispPalLoad();
  DispWindowChanged();
  dispState.flags |= kDispInit;
  return 0;
}

// Gives 1 when the current mode already serves the request, or can be made to by changing flags,
// and 0 when a mode set is needed. Resolution, colour and text against graphics are never
// adjusted.
int32_t DispModChk(uint8_t adjust, uint16_t flags, uint8_t res, uint8_t color) {
  if (DispBatch()) return 1;
  DispState& s = dispState;
  if (res != s.res || color != s.colour) return 0;
  if ((flags & 7) == (s.flags & 7)) return 1;
  if (((flags ^ s.flags) & kDispText) || !adjust) return 0;
  s.flags = uint16_t((s.flags & ~kDispGsc) | (flags & kDispGsc));
  if (s.flags & kDispText) {
    s.flags = uint16_t((s.flags & ~kDispRom) | (flags & kDispRom));
  } else if (flags & kDispRom) {
    s.flags |= kDispRom;
    if (s.model == 2) DispGcPlanar();
  } else {
    s.flags &= uint16_t(~kDispRom);
  }
  return 1;
}

void DispModGet(uint16_t* flags, uint8_t* res, uint8_t* color) {
  const bool batch = DispBatch();
  if (flags) *flags = batch ? 0 : dispState.flags;
  if (res) *res = batch ? 0 : dispState.res;
  if (color) *color = batch ? 0 : dispState.colour;
}

void DispResGet(uint32_t* width, uint32_t* height) {
  const bool batch = DispBatch();
  if (width) *width = batch ? 640 : dispState.xRes;
  if (height) *height = batch ? 400 : dispState.yRes;
}

// ---- palette

void DispPalInit() {
  for (int n = 0; n < 256; n++) {
    // Bits 5-4, 3-2 and 1-0 are the red, green and blue levels; bits 7 and 6 add a half step to
    // red and green. B9h gives 3, 2 and 1 with the red half step: 63, 36, 18, within the DAC's
    // 0-63.
    const int i = n >> 6, j = (n >> 4) & 3, k = (n >> 2) & 3, l = n & 3;
    dispPalette[n][0] = uint8_t(18 * j + 9 * (i / 2));
    dispPalette[n][1] = uint8_t(18 * k + 9 * (i % 2));
    dispPalette[n][2] = uint8_t(18 * l);
  }
  std::memcpy(dispAttrMap, kMap, sizeof kMap);
}

void DispPalLoad() {
  // Rebuilds both tables first, so any change made to them is lost at each load.
  DispPalInit();
  if (DispBatch()) return;
  PalPut(dispPalette, dispAttrMap);
}

void DispPalSave() {
  if (DispBatch()) return;
  if (dispState.flags & kDispRom) {
    const uint32_t area = DispBiosArea();
    if (!area) return;
    BiosBuffer(BiosAx(kBiosPalette, kPalGetDacBlock), 0, 256, area + kBiosDac);
    BiosBuffer(BiosAx(kBiosPalette, kPalGetAll), 0, 0, area + kBiosAttr);
    std::memcpy(savedDac, LinToPtr(area + kBiosDac), 768);
    std::memcpy(savedAttr, LinToPtr(area + kBiosAttr), 17);
    return;
  }
  PcOut8(kVgaDacReadIndex, 0);
  for (int i = 0; i < 256; i++)
    for (int k = 0; k < 3; k++) savedDac[i][k] = PcIn8(kVgaDacData);
  PcIn8(kVgaStatus1);
  for (uint8_t i = 0; i < kAttrPalettes; i++) {
    PcOut8(kVgaAttrPort, i);
    savedAttr[i] = PcIn8(kVgaAttrRead);
    // Reading the data does not move the flip-flop on, so it is reset before the next index.
    PcIn8(kVgaStatus1);
  }
  PcOut8(kVgaAttrPort, kAttrPaletteSource);
}

void DispPalRestore() {
  if (DispBatch()) return;
  PalPut(savedDac, savedAttr);
}

// ---- colour conversions

uint32_t DispPalRgb(uint8_t p) {
  const uint8_t* e = dispPalette[p];
  // Six-bit levels are scaled by 4, so full 63 becomes 252, not 255.
  return uint32_t(4 * e[0]) << 16 | uint32_t(4 * e[1]) << 8 | uint32_t(4 * e[2]);
}

uint32_t DispAttrRgb(uint8_t a) { return DispPalRgb(dispAttrMap[a & 15]); }

uint8_t DispRgbTo4(uint32_t c) {
  const uint8_t r = uint8_t(c >> 16), g = uint8_t(c >> 8), b = uint8_t(c);
  // Bit 6 of a component marks the brighter half of its range; two such components set the
  // intensity bit. C0C0C0h gives 15, 808080h gives 7 and 404040h gives 8.
  const int bright = ((r >> 6) & 1) + ((g >> 6) & 1) + ((b >> 6) & 1);
  return uint8_t((bright >= 2) * 8 + (r >= 128) * 4 + (g >= 128) * 2 + (b >= 128));
}

uint8_t DispRgbTo8(uint32_t c) {
  const uint8_t r = uint8_t(c >> 16), g = uint8_t(c >> 8), b = uint8_t(c);
  // The inverse of DispPalInit's layout, cutting off lower bits: E08040h gives B9h, which
  // DispPalRgb turns into FC9048h. Blue has no third bit to keep.
  return uint8_t(((r >> 5) & 1) << 7 | ((g >> 5) & 1) << 6 | (r >> 6) << 4 | (g >> 6) << 2 | b >> 6);
}

uint8_t DispAttrPal(uint8_t a) { return dispAttrMap[a & 15]; }

uint8_t Disp8To4(uint8_t k) {
  // Keeps the top bit of each level and takes bit 7, red's half step, as intensity; bit 6 is
  // dropped. B9h gives 8 + 4 + 2 = 14.
  return uint8_t(((k >> 7) & 1) << 3 | ((k >> 5) & 1) << 2 | ((k >> 3) & 1) << 1 | ((k >> 1) & 1));
}
