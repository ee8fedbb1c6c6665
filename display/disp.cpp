// Display modes and state: start and end of the display, the mode set with its VBE checks, the
// program palette and the conversions between RGB colours and 4- and 8-bit colour codes.
#include "display/disp.h"

#include <cstring>

#include "display/disp_state.h"
#include "platform/pc.h"
#include "platform/vga_regs.h"
#include "runtime/con.h"
#include "runtime/libmain.h"
#include "runtime/mem.h"
#include "runtime/msg.h"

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

constexpr uint16_t kWidth[4] = {640, 800, 1024, 1280};
constexpr uint16_t kHeight[4] = {480, 600, 768, 1024};
constexpr uint16_t kModeNumber[4][5] = {{kBiosMode12, 0x101, 0x110, 0x111, 0x112},
                                        {0x102, 0x103, 0x113, 0x114, 0x115},
                                        {0x104, 0x105, 0x116, 0x117, 0x118},
                                        {0x106, 0x107, 0x119, 0x11A, 0x11B}};
constexpr uint8_t kMap[17] = {0, 2, 8, 10, 32, 34, 40, 42, 21, 23, 29, 31, 53, 55, 61, 63, 0};

// ModeInfoBlock fields by offset.
constexpr uint32_t kModeAttributes = 0, kWinAAttributes = 2, kWinBAttributes = 3,
                   kWinGranularity = 4, kWinSize = 6, kWinASegment = 8, kWinBSegment = 10,
                   kWinFuncPtr = 12, kBytesPerScanLine = 16, kMemoryModel = 27,
                   kRedMaskSize = 31, kRedFieldPosition = 32, kGreenMaskSize = 33,
                   kGreenFieldPosition = 34, kBlueMaskSize = 35, kBlueFieldPosition = 36,
                   kRsvdMaskSize = 37, kRsvdFieldPosition = 38;

void SegOff(uint32_t lin, uint16_t& seg, uint32_t& off) {
  seg = uint16_t(lin >> 4);
  off = lin & 15;
}

void Int10(PcRegs& r) { PcInt(kIntVideo, r); }

// A BIOS call on a buffer of the low area named by ES:DX.
void BiosBuffer(uint16_t ax, uint16_t bx, uint16_t cx, uint32_t at) {
  PcRegs r;
  r.eax = ax, r.ebx = bx, r.ecx = cx;
  uint32_t off;
  SegOff(at, r.es, off);
  r.edx = off;
  r.edi = off;
  Int10(r);
}

void Fail(uint8_t stop, const char* message, int32_t code) {
  if (stop) MsgError(message, code);
}

void AttrPorts(const uint8_t* regs) {
  PcIn8(kVgaStatus1);
  for (uint8_t i = 0; i < kAttrPalettes; i++) {
    PcOut8(kVgaAttrPort, i);
    PcOut8(kVgaAttrPort, regs[i]);
  }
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
  PcOut8(kVgaDacWriteIndex, 0);
  for (int i = 0; i < 256; i++)
    for (int k = 0; k < 3; k++) PcOut8(kVgaDacData, dac[i][k]);
  AttrPorts(attr);
}

// log2 of a granularity; false when it is not a power of two (0 counts as 2^0).
bool Granularity(uint16_t kb, uint8_t* g) {
  if (kb == 0) {
    *g = 0;
    return true;
  }
  if (kb & (kb - 1)) return false;
  uint8_t n = 0;
  while (kb > 1) kb >>= 1, ++n;
  *g = n;
  return true;
}

// Whether PcPhys reaches window w itself: window B shares its addresses with an existing A
// only through PcRead8/PcWrite8, which choose by readability and writability.
bool PhysReaches(uint8_t w, const uint8_t* mi) {
  if (w == 0) return true;
  if (!(mi[kWinAAttributes] & kVbeWinExists)) return true;
  const uint32_t a = uint32_t(Ld16(mi + kWinASegment)) << 4;
  const uint32_t b = uint32_t(Ld16(mi + kWinBSegment)) << 4;
  uint32_t size = uint32_t(Ld16(mi + kWinSize)) * 1024;
  if (size == 0) size = 0x10000;
  return b + 0x10000 <= a || a + size <= b;
}

void ReleaseTextBuffer(DispState& s) {
  if (s.textBuf && s.textBuf != kVgaTextScreen) MemFree(LinToPtr(s.textBuf));
  s.textBuf = 0;
}

}  // namespace

bool DispBatch() { return ConStreams(); }

uint32_t DispBiosArea() {
  if (!biosArea) {
    // Taken once, early, so that it lies below the adapter's addresses where ES:DI reaches it.
    void* p = MemGet(0, kBiosAreaSize);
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
  if (dispState.fontData) MemFree(LinToPtr(dispState.fontData));
  ReleaseTextBuffer(dispState);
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
  DispPalSave();
  _DispModSet(0, kDispText | kDispRom, 0, 0);
  DispPalLoad();
  ConClear(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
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
      ReleaseTextBuffer(dispState);
      PcSetTextLayer(nullptr, 0, 0);
    }
    DispPalRestore();
    PcRegs r;
    r.eax = startMode;
    Int10(r);
  }
  dispState.flags = 0;
}

// ---- modes

int32_t DispModSet(uint8_t stop, uint16_t flags, uint8_t res, uint8_t color) {
  if (DispBatch()) return 0;
  const int32_t rc = _DispModSet(stop, flags, res, color);
  if (rc) return rc;
  DispPalLoad();
  ConClear(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
  dispState.flags |= kDispInit;
  return 0;
}

int32_t _DispModSet(uint8_t s, uint16_t f, uint8_t r, uint8_t c) {
  // A graphics request with the text marker 4 has no mode either; neither is ever attempted.
  if (r > 4 || c > 4 || (!(f & kDispText) && r == 4)) {
    Fail(s, "_DispModSet : Invalid mode parameters", -4);
    return 1;
  }
  if (!(dispState.flags & kDispText) && !dispState.fontData) {
    const int32_t rc = DispFontSet(s, nullptr, 0, nullptr);
    if (rc) return rc;
  }
  DispState n = dispState;
  n.flags = f & 7;
  n.curCol = n.curRow = 0;
  n.orgX = n.orgY = 0;
  n.readBank = n.writeBank = 0;
  n.readWinNo = n.writeWinNo = 0;
  n.attr = 0x1B;
  n.curShape = 1, n.curStart = 13, n.curEnd = 14;
  n.cellW = 8, n.cellH = 16;
  n.readPhys = n.writePhys = 1;
  n.winFunc = 0;
  n.redMask = n.greenMask = n.blueMask = 0;
  n.redShift = n.greenShift = n.blueShift = 0;
  n.redPos = n.greenPos = n.bluePos = 0;
  n.granShift = 0;
  uint16_t mode;
  bool newBuffer = false;
  if (f & kDispText) {
    n.res = 4, n.colour = 0, n.model = 0;
    n.cols = 80, n.rows = 25;
    n.xRes = 640, n.yRes = 400;
    n.textBuf = kVgaTextScreen;
    n.readWin = n.writeWin = 0;
    n.pitch = 0;
    mode = kBiosModeText;
  } else {
    n.res = r, n.colour = c, n.model = 2;
    n.xRes = kWidth[r], n.yRes = kHeight[r];
    n.cols = uint16_t(n.xRes / 8), n.rows = uint16_t(n.yRes / 16);
    n.readWin = n.writeWin = kVgaGraphicsWindow;
    mode = kModeNumber[r][c];
    if (n.xRes != dispState.xRes || n.yRes != dispState.yRes || dispState.textBuf == kVgaTextScreen ||
        !dispState.textBuf) {
      void* buf = MemGet(0, uint32_t(n.cols) * n.rows * 2);
      if (!buf) {
        Fail(s, "_DispModSet : Not enough memory", -5);
        return 2;
      }
      n.textBuf = PtrToLin(buf);
      newBuffer = true;
    }
    static constexpr uint8_t kPitch[5] = {0, 1, 2, 2, 3};
    n.pitch = c == 0 ? uint16_t(n.xRes / 8) : uint16_t(n.xRes * kPitch[c]);
  }
  // A failure from here on keeps the mode in force and gives back the buffer just taken.
  auto refuse = [&](const char* message, int32_t code) {
    if (newBuffer) MemFree(LinToPtr(n.textBuf));
    Fail(s, message, -4);
    return code;
  };
  n.modeNumber = mode;
  if (mode >= kVbeFirstMode) {
    n.flags |= kDispVesa;
    const uint32_t area = DispBiosArea();
    if (!area) return refuse("_DispModSet : VESA not detected", 4);
    uint8_t* info = static_cast<uint8_t*>(LinToPtr(area + kBiosVbeInfo));
    std::memset(info, 0, 512);
    PcRegs q;
    q.eax = VbeAx(kVbeInfo);
    uint32_t off;
    SegOff(area + kBiosVbeInfo, q.es, off);
    q.edi = off;
    Int10(q);
    if (q.ax() != kVbeOk || std::memcmp(info, "VESA", 4) != 0)
      return refuse("_DispModSet : VESA not detected", 4);
    n.vbeVersion = Ld16(info + 4);
    uint8_t* mi = static_cast<uint8_t*>(LinToPtr(area + kBiosModeInfo));
    std::memset(mi, 0, 256);
    q = PcRegs{};
    q.eax = VbeAx(kVbeModeInfo);
    q.ecx = mode;
    SegOff(area + kBiosModeInfo, q.es, off);
    q.edi = off;
    Int10(q);
    const uint16_t attrs = Ld16(mi + kModeAttributes);
    if (q.ax() != kVbeOk || !(attrs & kVbeModeSupported))
      return refuse("_DispModSet : VESA Mode not available", 5);
    n.pitch = Ld16(mi + kBytesPerScanLine);
    if (attrs & kVbeModeExtInfo) {
      const uint8_t mm = mi[kMemoryModel];
      uint8_t model = 0;
      if (mm == kVbeModelPlanar && c == 0) model = 2;
      else if (mm == kVbeModelPacked && c == 1) model = 3;
      else if (mm == kVbeModelDirect && c >= 2) model = uint8_t(2 + c);
      if (!model) return refuse("_DispModSet : Not supported Memory mode", 6);
      n.model = model;
    } else {
      static constexpr uint8_t kByColour[5] = {2, 3, 4, 5, 6};
      n.model = kByColour[c];
    }
    if (Ld16(mi + kWinSize) < 64) return refuse("_DispModSet : Not supported Window size", 7);
    uint8_t g;
    if (!Granularity(Ld16(mi + kWinGranularity), &g) || g > 6)
      return refuse("_DispModSet : Not supported Window granularity", 8);
    n.granShift = uint8_t(6 - g);
    n.readWin = n.writeWin = 0;
    const uint8_t wa = mi[kWinAAttributes], wb = mi[kWinBAttributes];
    if (wa & kVbeWinExists) {
      const uint32_t ref = uint32_t(Ld16(mi + kWinASegment)) << 4;
      if (wa & kVbeWinReadable) n.readWin = ref, n.readWinNo = 0;
      if (wa & kVbeWinWritable) n.writeWin = ref, n.writeWinNo = 0;
    }
    if (wb & kVbeWinExists) {
      const uint32_t ref = uint32_t(Ld16(mi + kWinBSegment)) << 4;
      if (!n.readWin && (wb & kVbeWinReadable)) n.readWin = ref, n.readWinNo = 1;
      if (!n.writeWin && (wb & kVbeWinWritable)) n.writeWin = ref, n.writeWinNo = 1;
    }
    n.readPhys = PhysReaches(n.readWinNo, mi);
    n.writePhys = PhysReaches(n.writeWinNo, mi);
    n.winFunc = Ld32(mi + kWinFuncPtr);
    if (c >= 2) {
      if (n.vbeVersion < 0x0102) return refuse("_DispModSet : Not supported Color mode (RGB)", 9);
      const uint8_t rs = mi[kRedMaskSize], rp = mi[kRedFieldPosition];
      const uint8_t gs = mi[kGreenMaskSize], gp = mi[kGreenFieldPosition];
      const uint8_t bs = mi[kBlueMaskSize], bp = mi[kBlueFieldPosition];
      const uint8_t xs = mi[kRsvdMaskSize], xp = mi[kRsvdFieldPosition];
      auto mask = [](uint8_t size, uint8_t pos) {
        const uint64_t m = ((uint64_t{1} << (size & 63)) - 1) << (pos & 63);
        return uint32_t(m);
      };
      n.redMask = mask(rs, rp), n.greenMask = mask(gs, gp), n.blueMask = mask(bs, bp);
      n.redPos = rp, n.greenPos = gp, n.bluePos = bp;
      int shR = 16, shG = 8, shB = 0;
      if ((xs == 0 || xp > rp) && rp > gp && gp > bp) {
        n.flags |= kDispRgb;
        shR = 16 - rp, shG = 8 - gp, shB = 0;
      }
      shR += 8 - rs, shG += 8 - gs, shB += 8 - bs;
      n.redShift = uint8_t(shR), n.greenShift = uint8_t(shG), n.blueShift = uint8_t(shB);
      if (c == 4 && xs == 8) n.model = 7;
    }
    PcRegs q2;
    q2.eax = VbeAx(kVbeSetMode);
    q2.ebx = mode;
    Int10(q2);
  } else {
    PcRegs q;
    q.eax = mode;
    Int10(q);
  }
  if (dispState.textBuf != n.textBuf) ReleaseTextBuffer(dispState);
  dispState = n;
  if ((dispState.flags & kDispRom) && dispState.model == 2 && dispState.xRes < 1024)
    dispState.model = 1;
  dispState.prims = DispPrims(dispState.model);
  if (dispState.model == 2) DispGcPlanar();
  if (dispState.flags & kDispText) {
    PcSetTextLayer(nullptr, 0, 0);
    if (dispState.flags & kDispRom) {
      PcRegs q;
      q.eax = BiosAx(kBiosPalette, kPalBlink);
      Int10(q);
    } else {
      PcIn8(kVgaStatus1);
      PcOut8(kVgaAttrPort, kAttrModeControl);
      const uint8_t v = PcIn8(kVgaAttrRead);
      PcIn8(kVgaStatus1);
      PcOut8(kVgaAttrPort, kAttrModeControl);
      PcOut8(kVgaAttrPort, uint8_t(v & ~kAttrBlink));
      PcOut8(kVgaAttrPort, kAttrPaletteSource);
    }
  } else {
    PcSetTextLayer(DispCells(), dispState.cols, dispState.rows);
  }
  return 0;
}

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
    const int i = n >> 6, j = (n >> 4) & 3, k = (n >> 2) & 3, l = n & 3;
    dispPalette[n][0] = uint8_t(18 * j + 9 * (i / 2));
    dispPalette[n][1] = uint8_t(18 * k + 9 * (i % 2));
    dispPalette[n][2] = uint8_t(18 * l);
  }
  std::memcpy(dispAttrMap, kMap, sizeof kMap);
}

void DispPalLoad() {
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
  return uint32_t(4 * e[0]) << 16 | uint32_t(4 * e[1]) << 8 | uint32_t(4 * e[2]);
}

uint32_t DispAttrRgb(uint8_t a) { return DispPalRgb(dispAttrMap[a & 15]); }

uint8_t DispRgbTo4(uint32_t c) {
  const uint8_t r = uint8_t(c >> 16), g = uint8_t(c >> 8), b = uint8_t(c);
  const int bright = ((r >> 6) & 1) + ((g >> 6) & 1) + ((b >> 6) & 1);
  return uint8_t((bright >= 2) * 8 + (r >= 128) * 4 + (g >= 128) * 2 + (b >= 128));
}

uint8_t DispRgbTo8(uint32_t c) {
  const uint8_t r = uint8_t(c >> 16), g = uint8_t(c >> 8), b = uint8_t(c);
  return uint8_t(((r >> 5) & 1) << 7 | ((g >> 5) & 1) << 6 | (r >> 6) << 4 | (g >> 6) << 2 | b >> 6);
}

uint8_t DispAttrPal(uint8_t a) { return dispAttrMap[a & 15]; }

uint8_t Disp8To4(uint8_t k) {
  return uint8_t(((k >> 7) & 1) << 3 | ((k >> 5) & 1) << 2 | ((k >> 3) & 1) << 1 | ((k >> 1) & 1));
}
