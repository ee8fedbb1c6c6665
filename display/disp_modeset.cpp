// The mode set in its steps: check the request, start the new state and its text buffer, ask
// VBE for the mode and read its record, choose the memory model and the windows, work out the
// colour fields, then set the mode and program the adapter. Nothing changes until the last step.
#include <cstring>
#include <initializer_list>

#include "display/disp.h"
#include "display/disp_state.h"
#include "platform/pc.h"
#include "platform/vbe_info.h"
#include "platform/vga_regs.h"
#include "runtime/mem.h"
#include "runtime/msg.h"

namespace {

constexpr uint16_t kWidth[4] = {640, 800, 1024, 1280};
constexpr uint16_t kHeight[4] = {480, 600, 768, 1024};
constexpr uint16_t kModeNumber[4][5] = {{kBiosMode12, 0x101, 0x110, 0x111, 0x112},
                                        {0x102, 0x103, 0x113, 0x114, 0x115},
                                        {0x104, 0x105, 0x116, 0x117, 0x118},
                                        {0x106, 0x107, 0x119, 0x11A, 0x11B}};

// Why a mode is refused: the framed message and the code the mode set gives back.
struct Refusal {
  const char* message;
  int32_t code;
};
constexpr Refusal kNoVesa = {"_DispModSet : VESA not detected", 4};
constexpr Refusal kNoVesaMode = {"_DispModSet : VESA Mode not available", 5};
constexpr Refusal kNoMemoryModel = {"_DispModSet : Not supported Memory mode", 6};
constexpr Refusal kNoWindowSize = {"_DispModSet : Not supported Window size", 7};
constexpr Refusal kNoGranularity = {"_DispModSet : Not supported Window granularity", 8};
constexpr Refusal kNoRgb = {"_DispModSet : Not supported Color mode (RGB)", 9};

// A mode set under way: the state it will put in force and what it has taken so far.
struct ModeSet {
  uint8_t stop;
  uint8_t colour;
  DispState n;
  uint16_t mode = 0;
  bool newBuffer = false;
  VbeModeInfoBlock info{};
};

void Fail(uint8_t stop, const char* message, int32_t code) {
  if (stop) MsgError(message, code);
}

// A refusal keeps the mode in force and gives back the buffer just taken.
int32_t Refuse(ModeSet& m, const Refusal& why) {
  if (m.newBuffer) MemFree(LinToPtr(m.n.textBuf));
  Fail(m.stop, why.message, -4);
  return why.code;
}

// A call with a buffer of the low area named by ES:DI.
PcRegs VbeCall(uint8_t function, uint32_t at, uint16_t cx) {
  PcRegs q;
  q.eax = VbeAx(function);
  q.ecx = cx;
  q.es = uint16_t(at >> 4);
  q.edi = at & 15;
  PcInt(kIntVideo, q);
  return q;
}

// A graphics request with the text marker 4 has no mode either; neither is ever attempted.
bool ValidRequest(uint16_t f, uint8_t r, uint8_t c) {
  return r <= 4 && c <= 4 && ((f & kDispText) || r != 4);
}

// What every mode set starts from, whatever the mode: the cursor home, the first banks, the
// default attribute and cursor shape, no colour fields.
DispState FreshState(uint16_t f) {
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
  return n;
}

void LayOutText(ModeSet& m) {
  DispState& n = m.n;
  n.res = 4, n.colour = 0, n.model = 0;
  n.cols = 80, n.rows = 25;
  n.xRes = 640, n.yRes = 400;
  n.textBuf = kVgaTextScreen;
  n.readWin = n.writeWin = 0;
  n.pitch = 0;
  m.mode = kBiosModeText;
}

// A graphics mode keeps the text buffer of the same resolution; another one takes a new one.
bool LayOutGraphics(ModeSet& m, uint8_t r, uint8_t c) {
  DispState& n = m.n;
  n.res = r, n.colour = c, n.model = 2;
  n.xRes = kWidth[r], n.yRes = kHeight[r];
  n.cols = uint16_t(n.xRes / 8), n.rows = uint16_t(n.yRes / 16);
  n.readWin = n.writeWin = kVgaGraphicsWindow;
  m.mode = kModeNumber[r][c];
  if (n.xRes != dispState.xRes || n.yRes != dispState.yRes || dispState.textBuf == kVgaTextScreen ||
      !dispState.textBuf) {
    void* buf = MemGet(0, uint32_t(n.cols) * n.rows * 2);
    if (!buf) return false;
    n.textBuf = PtrToLin(buf);
    m.newBuffer = true;
  }
  static constexpr uint8_t kPitch[5] = {0, 1, 2, 2, 3};
  n.pitch = c == 0 ? uint16_t(n.xRes / 8) : uint16_t(n.xRes * kPitch[c]);
  return true;
}

// The controller information and the mode's record, read into m.info.
const Refusal* ProbeVbe(ModeSet& m) {
  const uint32_t area = DispBiosArea();
  if (!area) return &kNoVesa;
  uint8_t* block = static_cast<uint8_t*>(LinToPtr(area + kBiosVbeInfo));
  std::memset(block, 0, sizeof(VbeInfoBlock));
  PcRegs q = VbeCall(kVbeInfo, area + kBiosVbeInfo, 0);
  VbeInfoBlock vbe;
  std::memcpy(&vbe, block, sizeof vbe);
  if (q.ax() != kVbeOk || std::memcmp(vbe.VbeSignature, "VESA", 4) != 0) return &kNoVesa;
  m.n.vbeVersion = vbe.VbeVersion;
  uint8_t* record = static_cast<uint8_t*>(LinToPtr(area + kBiosModeInfo));
  std::memset(record, 0, sizeof(VbeModeInfoBlock));
  q = VbeCall(kVbeModeInfo, area + kBiosModeInfo, m.mode);
  std::memcpy(&m.info, record, sizeof m.info);
  if (q.ax() != kVbeOk || !(m.info.ModeAttributes & kVbeModeSupported)) return &kNoVesaMode;
  return nullptr;
}

// The memory model from the record's, when it gives one; else from the colour depth asked.
const Refusal* ChooseModel(ModeSet& m) {
  const VbeModeInfoBlock& mi = m.info;
  const uint8_t c = m.colour;
  m.n.pitch = mi.BytesPerScanLine;
  if (!(mi.ModeAttributes & kVbeModeExtInfo)) {
    static constexpr uint8_t kByColour[5] = {2, 3, 4, 5, 6};
    m.n.model = kByColour[c];
    return nullptr;
  }
  uint8_t model = 0;
  if (mi.MemoryModel == kVbeModelPlanar && c == 0) model = 2;
  else if (mi.MemoryModel == kVbeModelPacked && c == 1) model = 3;
  else if (mi.MemoryModel == kVbeModelDirect && c >= 2) model = uint8_t(2 + c);
  if (!model) return &kNoMemoryModel;
  m.n.model = model;
  return nullptr;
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
bool PhysReaches(uint8_t w, const VbeModeInfoBlock& mi) {
  if (w == 0) return true;
  if (!(mi.WinAAttributes & kVbeWinExists)) return true;
  const uint32_t a = uint32_t(mi.WinASegment) << 4;
  const uint32_t b = uint32_t(mi.WinBSegment) << 4;
  uint32_t size = uint32_t(mi.WinSize) * 1024;
  if (size == 0) size = 0x10000;
  return b + 0x10000 <= a || a + size <= b;
}

// Window A for each use it allows, B for what A does not; the bank step from the granularity.
const Refusal* ChooseWindows(ModeSet& m) {
  const VbeModeInfoBlock& mi = m.info;
  DispState& n = m.n;
  if (mi.WinSize < 64) return &kNoWindowSize;
  uint8_t g;
  if (!Granularity(mi.WinGranularity, &g) || g > 6) return &kNoGranularity;
  n.granShift = uint8_t(6 - g);
  n.readWin = n.writeWin = 0;
  if (mi.WinAAttributes & kVbeWinExists) {
    const uint32_t ref = uint32_t(mi.WinASegment) << 4;
    if (mi.WinAAttributes & kVbeWinReadable) n.readWin = ref, n.readWinNo = 0;
    if (mi.WinAAttributes & kVbeWinWritable) n.writeWin = ref, n.writeWinNo = 0;
  }
  if (mi.WinBAttributes & kVbeWinExists) {
    const uint32_t ref = uint32_t(mi.WinBSegment) << 4;
    if (!n.readWin && (mi.WinBAttributes & kVbeWinReadable)) n.readWin = ref, n.readWinNo = 1;
    if (!n.writeWin && (mi.WinBAttributes & kVbeWinWritable)) n.writeWin = ref, n.writeWinNo = 1;
  }
  n.readPhys = PhysReaches(n.readWinNo, mi);
  n.writePhys = PhysReaches(n.writeWinNo, mi);
  n.winFunc = mi.WinFuncPtr;
  return nullptr;
}

// The direct-colour fields: masks, positions, and the shifts that take a field to or from its
// byte of 0xRRGGBB (kDispRgb when the fields lie in that order and a copy needs no shifts).
const Refusal* ColourFields(ModeSet& m) {
  if (m.colour < 2) return nullptr;
  DispState& n = m.n;
  if (n.vbeVersion < 0x0102) return &kNoRgb;
  const VbeModeInfoBlock& mi = m.info;
  const uint8_t rs = mi.RedMaskSize, rp = mi.RedFieldPosition;
  const uint8_t gs = mi.GreenMaskSize, gp = mi.GreenFieldPosition;
  const uint8_t bs = mi.BlueMaskSize, bp = mi.BlueFieldPosition;
  const uint8_t xs = mi.RsvdMaskSize, xp = mi.RsvdFieldPosition;
  auto mask = [](uint8_t size, uint8_t pos) {
    const uint64_t f = ((uint64_t{1} << (size & 63)) - 1) << (pos & 63);
    return uint32_t(f);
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
  if (m.colour == 4 && xs == 8) n.model = 7;
  return nullptr;
}

// The VBE steps in their order; the first refusal ends the mode set.
const Refusal* CheckVbeMode(ModeSet& m) {
  m.n.flags |= kDispVesa;
  for (const Refusal* (*step)(ModeSet&) : {ProbeVbe, ChooseModel, ChooseWindows, ColourFields})
    if (const Refusal* why = step(m)) return why;
  return nullptr;
}

// The mode into the adapter and the new state into force: the primitive table of its model,
// the planar write set-up, the text layer, and bright backgrounds in place of blinking.
void Apply(ModeSet& m) {
  PcRegs q;
  if (m.mode >= kVbeFirstMode) {
    q.eax = VbeAx(kVbeSetMode);
    q.ebx = m.mode;
  } else {
    q.eax = m.mode;
  }
  PcInt(kIntVideo, q);
  if (dispState.textBuf != m.n.textBuf) DispTextBufRelease(dispState);
  dispState = m.n;
  if ((dispState.flags & kDispRom) && dispState.model == 2 && dispState.xRes < 1024)
    dispState.model = 1;
  dispState.prims = DispPrims(dispState.model);
  if (dispState.model == 2) DispGcPlanar();
  if (!(dispState.flags & kDispText)) {
    PcSetTextLayer(DispCells(), dispState.cols, dispState.rows);
    return;
  }
  PcSetTextLayer(nullptr, 0, 0);
  if (dispState.flags & kDispRom) {
    PcRegs b;
    b.eax = BiosAx(kBiosPalette, kPalBlink);
    PcInt(kIntVideo, b);
    return;
  }
  PcIn8(kVgaStatus1);
  PcOut8(kVgaAttrPort, kAttrModeControl);
  const uint8_t v = PcIn8(kVgaAttrRead);
  PcIn8(kVgaStatus1);
  PcOut8(kVgaAttrPort, kAttrModeControl);
  PcOut8(kVgaAttrPort, uint8_t(v & ~kAttrBlink));
  PcOut8(kVgaAttrPort, kAttrPaletteSource);
}

}  // namespace

void DispTextBufRelease(DispState& s) {
  if (s.textBuf && s.textBuf != kVgaTextScreen) MemFree(LinToPtr(s.textBuf));
  s.textBuf = 0;
}

int32_t DispModSetRaw(uint8_t stop, uint16_t f, uint8_t r, uint8_t c) {
  if (!ValidRequest(f, r, c)) {
    Fail(stop, "_DispModSet : Invalid mode parameters", -4);
    return 1;
  }
  if (!(dispState.flags & kDispText) && !dispState.fontData) {
    const int32_t rc = DispFontSet(stop, nullptr, 0, nullptr);
    if (rc) return rc;
  }
  ModeSet m{stop, c, FreshState(f)};
  if (f & kDispText) {
    LayOutText(m);
  } else if (!LayOutGraphics(m, r, c)) {
    Fail(stop, "_DispModSet : Not enough memory", -5);
    return 2;
  }
  m.n.modeNumber = m.mode;
  if (m.mode >= kVbeFirstMode)
    if (const Refusal* why = CheckVbeMode(m)) return Refuse(m, *why);
  Apply(m);
  return 0;
}
