// The video BIOS (interrupt 10h) and its VBE functions, one table of services by function
// number, and the ROM that holds the 8 x 16 font, the VBE mode list and the OEM strings.
#include <cstddef>
#include <cstring>
#include <iterator>

#include "platform/pc_machine.h"
#include "platform/vbe_info.h"
#include "platform/vga_regs.h"

namespace {

// Answers interrupt 10h by looking the function number up in one of two tables and running the
// matching handler on the caller's registers, which carry both arguments and results. The handlers
// share the adapter state pcVga: BIOS services read or change its registers, font and colours
// directly, while mode sets, pixels and window moves go through the PcVga functions. VBE answers
// point into the ROM image, so the information call rebuilds that image before handing out its
// addresses. The ROM's segment, C000h, is the linear address C0000h.
constexpr uint16_t kRomSeg = 0xC000;
constexpr uint16_t kOk = kVbeOk, kFailed = kVbeFailed;

// Caller buffers are copied byte by byte through PcWrite8, and in Load through PcRead8, so they
// may lie in VP memory or in the adapter's own range without a host pointer being taken.
void Store(uint32_t lin, const void* data, uint32_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (uint32_t i = 0; i < n; i++) PcWrite8(lin + i, p[i]);
}
void Load(uint32_t lin, void* data, uint32_t n) {
  uint8_t* p = static_cast<uint8_t*>(data);
  for (uint32_t i = 0; i < n; i++) p[i] = PcRead8(lin + i);
}
// Real-mode addressing: 1234h:0010h gives 12350h. The sum is kept in 32 bits and does not wrap at
// 1 MB.
uint32_t EsDi(const PcRegs& r) { return (uint32_t(r.es) << 4) + r.di(); }
uint32_t EsDx(const PcRegs& r) { return (uint32_t(r.es) << 4) + r.dx(); }
uint32_t EsBp(const PcRegs& r) { return (uint32_t(r.es) << 4) + r.bp(); }
void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
// The segment:offset form that PcFarCall takes and VBE blocks store, not a linear address: offset
// 0100h becomes C0000100h.
uint32_t Far(uint16_t off) { return uint32_t(kRomSeg) << 16 | off; }

// Function 00h: set a BIOS mode (bit 7 of AL keeps video memory).
void SetMode(PcRegs& r) {
  PcVgaSetMode(r.al() & kBiosModeMask, nullptr, !(r.al() & kBiosModeKeep));
}

// CH and CL are stored whole, with no bits masked off, so CursorGet hands back exactly what was
// set.
void CursorShape(PcRegs& r) {
  pcVga.crtc[kCrtcCursorStart] = r.ch(), pcVga.crtc[kCrtcCursorEnd] = r.cl();
}

void CursorPos(PcRegs& r) {
  pcVga.cursorRow = r.dh(), pcVga.cursorCol = r.dl();
  // The CRTC wants a cell index split over two registers: row 2, column 5 on an 80-column screen
  // is 165, high byte 0 and low byte A5h. Row and column are also kept apart, so that CursorGet
  // need not divide.
  const uint16_t at = uint16_t(r.dh() * pcVga.textCols + r.dl());
  pcVga.crtc[kCrtcCursorHigh] = uint8_t(at >> 8), pcVga.crtc[kCrtcCursorLow] = uint8_t(at);
}

void CursorGet(PcRegs& r) {
  PcRegs::SetHi(r.edx, pcVga.cursorRow), PcRegs::SetLo(r.edx, pcVga.cursorCol);
  PcRegs::SetHi(r.ecx, pcVga.crtc[kCrtcCursorStart]), PcRegs::SetLo(r.ecx, pcVga.crtc[kCrtcCursorEnd]);
}

void PutPixel(PcRegs& r) { PcVgaPutPixel(r.cx(), r.dx(), r.al()); }
void GetPixel(PcRegs& r) { PcRegs::SetLo(r.eax, PcVgaGetPixel(r.cx(), r.dx())); }

void GetMode(PcRegs& r) {
  PcRegs::SetLo(r.eax, uint8_t(pcVga.vbe ? kBiosModeVbe : pcVga.mode));
  PcRegs::SetHi(r.eax, uint8_t(pcVga.textCols));
  PcRegs::SetHi(r.ebx, 0);
}

// Function 10h: attribute registers and DAC.
void Palette(PcRegs& r) {
  // Cases that change colours leave the switch by break and reach the repaint at the end; those
  // that only read, and unknown subfunctions, return before it. A new case must choose its exit
  // accordingly.
  PcAdapter& a = pcVga;
  switch (r.al()) {
    case kPalSetAttr: if (r.bl() < kAttrPalettes) a.attr[r.bl()] = r.bh(); break;
    case kPalSetOverscan: a.attr[kAttrOverscan] = r.bh(); break;
    case kPalSetAll: {
      uint8_t regs[kAttrPalettes + 1];
      Load(EsDx(r), regs, sizeof regs);
      // In the caller's block the overscan colour follows directly after the palette registers,
      // but on the adapter it has its own index, hence the separate copy.
      std::memcpy(a.attr, regs, kAttrPalettes), a.attr[kAttrOverscan] = regs[kAttrPalettes];
      break;
    }
    case kPalBlink: {
      uint8_t& mode = a.attr[kAttrModeControl];
      mode = uint8_t(r.bl() ? mode | kAttrBlink : mode & ~kAttrBlink);
      break;
    }
    // Reading reaches all the attribute registers, whereas setting is limited to the palette ones.
    // An index out of range leaves BH as it came.
    case kPalGetAttr: if (r.bl() < kAttrRegisters) PcRegs::SetHi(r.ebx, a.attr[r.bl()]); return;
    case kPalGetOverscan: PcRegs::SetHi(r.ebx, a.attr[kAttrOverscan]); return;
    case kPalGetAll: {
      uint8_t regs[kAttrPalettes + 1];
      std::memcpy(regs, a.attr, kAttrPalettes), regs[kAttrPalettes] = a.attr[kAttrOverscan];
      Store(EsDx(r), regs, sizeof regs);
      return;
    }
    case kPalSetDac: {
      uint8_t* e = a.dac[r.bx() & 0xFF];
      // DAC entries hold red, green, blue in 6 bits each, taken from DH, CH and CL. Larger values
      // are masked, not scaled: 64 becomes 0.
      e[0] = r.dh() & 63, e[1] = r.ch() & 63, e[2] = r.cl() & 63;
      break;
    }
    case kPalSetDacBlock: {
      const uint32_t first = r.bx(), count = r.cx();
      // A block that runs past the last entry is cut there: first 250 with count 10 sets entries
      // 250 to 255 and ignores the other four.
      for (uint32_t i = 0; i < count && first + i < 256; i++) {
        uint8_t rgb[3];
        Load(EsDx(r) + 3 * i, rgb, 3);
        for (int k = 0; k < 3; k++) a.dac[first + i][k] = rgb[k] & 63;
      }
      break;
    }
    case kPalGetDac: {
      const uint8_t* e = a.dac[r.bx() & 0xFF];
      PcRegs::SetHi(r.edx, e[0]), PcRegs::SetHi(r.ecx, e[1]), PcRegs::SetLo(r.ecx, e[2]);
      return;
    }
    case kPalGetDacBlock: {
      const uint32_t first = r.bx(), count = r.cx();
      for (uint32_t i = 0; i < count && first + i < 256; i++) Store(EsDx(r) + 3 * i, a.dac[first + i], 3);
      return;
    }
    default: return;
  }
  PcVgaRepaint();  // the colours of the whole picture may have changed
}

// Function 11h: the character generator.
void CharGen(PcRegs& r) {
  PcAdapter& a = pcVga;
  switch (r.al()) {
    case kFontLoad:
    case kFontLoadMode: {
      const uint8_t height = r.bh() ? (r.bh() > 32 ? 32 : r.bh()) : 16;
      for (uint32_t i = 0; i < r.cx() && r.dx() + i < 256; i++) {
        // Each character owns 32 bytes of font memory whatever the height, so the slot is cleared
        // first, lest rows of a taller earlier glyph remain. The source advances by BH itself:
        // with BH = 40 the glyphs lie 40 bytes apart and the first 32 rows of each are taken.
        uint8_t* glyph = a.font + 32 * (r.dx() + i);
        std::memset(glyph, 0, 32);
        Load(EsBp(r) + i * r.bh(), glyph, height);
      }
      a.fontHeight = height;
      break;
    }
    case kFontRom8x16:
    case kFontRom8x16Mode:
      // The ROM font is packed at 16 bytes a character and spreads into the 32-byte slots:
      // character 65 goes from offset 1040 to 2080.
      for (int c = 0; c < 256; c++) std::memcpy(a.font + 32 * c, kPcFont8x16 + 16 * c, 16);
      a.fontHeight = 16;
      break;
    case kFontInfo:
      // Only the 8 x 16 font is in this ROM; the others are answered with a null pointer.
      r.es = r.bh() == kFontInfoRom8x16 ? kRomSeg : 0;
      PcRegs::Set16(r.ebp, r.bh() == kFontInfoRom8x16 ? kRomFontOff : 0);
      PcRegs::Set16(r.ecx, 16);
      // DL is the number of the last row, 24 on a 25-row screen.
      PcRegs::SetLo(r.edx, uint8_t(pcVga.textRows - 1));
      return;
    default: return;
  }
  PcVgaRepaint();  // every character on the text screen may look different
}

// Function 1Ah: display combination code, a VGA with colour display.
void Combination(PcRegs& r) {
  // Only the query is answered. Other subfunctions leave AL as it was, and a caller recognises the
  // service by the value put there.
  if (r.al() != 0) return;
  PcRegs::SetLo(r.eax, kBiosCombination);
  PcRegs::Set16(r.ebx, kCombinationVga);
}

// The VBE functions.
void VbeInfo(PcRegs& r) {
  const PcConfig& c = PcConfigGet();
  if (!c.vbePresent) {
    PcRegs::Set16(r.eax, kFailed);
    return;
  }
  uint8_t sig[4];
  // The signature must be read before the answer is stored, because both use the same buffer.
  Load(EsDi(r), sig, 4);
  const bool vbe2 = std::memcmp(sig, "VBE2", 4) == 0;
  PcBuildRom();
  VbeInfoBlock b{};
  std::memcpy(b.VbeSignature, c.signature, 4);
  b.VbeVersion = c.vbeVersion;
  b.OemStringPtr = Far(kRomOemOff);
  b.Capabilities = 0;  // a fixed 6-bit DAC
  b.VideoModePtr = Far(kRomModesOff);
  b.TotalMemory = c.totalMemory;
  if (vbe2) {
    b.OemSoftwareRev = 0x0100;
    // These offsets are the 32-byte string slots that PcBuildRom fills; the two must change
    // together.
    b.OemVendorNamePtr = Far(kRomOemOff + 0x20);
    b.OemProductNamePtr = Far(kRomOemOff + 0x40);
    b.OemProductRevPtr = Far(kRomOemOff + 0x60);
  }
  // Without "VBE2" the caller's buffer may hold only the first 256 bytes.
  Store(EsDi(r), &b, vbe2 ? uint32_t(sizeof b) : uint32_t(offsetof(VbeInfoBlock, OemData)));
  PcRegs::Set16(r.eax, kOk);
}

// Strips the flag bits from a VBE mode number before the lookup; a mode listed but not present
// counts as unknown.
const PcModeInfo* FindMode(uint16_t number) {
  const PcModeInfo* m = PcConfigMode(number & kVbeModeMask);
  return m && m->present ? m : nullptr;
}

void VbeModeInfo(PcRegs& r) {
  const PcModeInfo* m = PcConfigGet().vbePresent ? FindMode(r.cx()) : nullptr;
  if (!m) {
    PcRegs::Set16(r.eax, kFailed);
    return;
  }
  VbeModeInfoBlock b{};
  b.ModeAttributes = m->ModeAttributes;
  b.WinAAttributes = m->WinAAttributes, b.WinBAttributes = m->WinBAttributes;
  b.WinGranularity = m->WinGranularity, b.WinSize = m->WinSize;
  b.WinASegment = m->WinASegment, b.WinBSegment = m->WinBSegment;
  b.WinFuncPtr = Far(kRomWinFuncOff);
  b.BytesPerScanLine = m->BytesPerScanLine;
  b.XResolution = m->XResolution, b.YResolution = m->YResolution;
  b.XCharSize = m->XCharSize, b.YCharSize = m->YCharSize;
  b.NumberOfPlanes = m->NumberOfPlanes, b.BitsPerPixel = m->BitsPerPixel;
  b.NumberOfBanks = 1;
  b.MemoryModel = m->MemoryModel;
  b.BankSize = 0;
  // TotalMemory counts 64 KiB units. The field holds the images beyond the first, capped at 255:
  // 16 units are 1048576 bytes, a 640 x 480 mode at one byte a pixel needs 307200, three fit, so
  // the answer is 2. The test of page avoids a division by zero for a mode without a size.
  const uint32_t page = uint32_t(m->BytesPerScanLine) * m->YResolution;
  const uint32_t total = uint32_t(PcConfigGet().totalMemory) << 16;
  b.NumberOfImagePages = uint8_t(page && total / page > 1 ? (total / page - 1 > 255 ? 255 : total / page - 1) : 0);
  b.Reserved1 = 1;
  b.RedMaskSize = m->RedMaskSize, b.RedFieldPosition = m->RedFieldPosition;
  b.GreenMaskSize = m->GreenMaskSize, b.GreenFieldPosition = m->GreenFieldPosition;
  b.BlueMaskSize = m->BlueMaskSize, b.BlueFieldPosition = m->BlueFieldPosition;
  b.RsvdMaskSize = m->RsvdMaskSize, b.RsvdFieldPosition = m->RsvdFieldPosition;
  Store(EsDi(r), &b, sizeof b);
  PcRegs::Set16(r.eax, kOk);
}

void VbeSetMode(PcRegs& r) {
  const uint16_t bx = r.bx();
  if (!PcConfigGet().vbePresent) {
    PcRegs::Set16(r.eax, kFailed);
    return;
  }
  // Numbers below the VBE range are plain BIOS modes and need no entry in the mode list. The
  // keep-memory flag is bit 15 of BX here, not bit 7 as in function 00h.
  if ((bx & kVbeModeMask) < kVbeFirstMode) {
    PcVgaSetMode(bx & kBiosModeMask, nullptr, !(bx & kVbeKeepMemory));
    PcRegs::Set16(r.eax, kOk);
    return;
  }
  const PcModeInfo* m = FindMode(bx);
  // No linear frame buffer on this adapter: a request for one fails like an absent mode.
  if (!m || !(m->ModeAttributes & kVbeModeSupported) || (bx & kVbeLinear)) {
    PcRegs::Set16(r.eax, kFailed);
    return;
  }
  PcVgaSetMode(m->number, m, !(bx & kVbeKeepMemory));
  PcRegs::Set16(r.eax, kOk);
}

void VbeGetMode(PcRegs& r) {
  PcRegs::Set16(r.ebx, pcVga.mode);
  PcRegs::Set16(r.eax, kOk);
}

// 4F05h and the window function: BH 0 sets window BL to DX, BH 1 reads it back.
void VbeWindow(PcRegs& r) {
  const uint8_t attrs = r.bl() == 0 ? pcVga.info.WinAAttributes : pcVga.info.WinBAttributes;
  // Everything is checked before the window moves: a VBE mode must be in force, BL must name
  // window A or B, that window must exist, and BH must be set or get.
  if (!pcVga.vbe || r.bl() > 1 || !(attrs & kVbeWinExists) || r.bh() > kVbeWinGet) {
    PcRegs::Set16(r.eax, kFailed);
    return;
  }
  if (r.bh() == kVbeWinSet)
    PcVgaWindow(r.bl(), r.dx());
  else
    PcRegs::Set16(r.edx, uint16_t(pcVga.pos[r.bl()]));
  PcRegs::Set16(r.eax, kOk);
}

using Service = void (*)(PcRegs&);
struct Row {
  uint8_t number;
  Service fn;
};
// Video BIOS services by AH, and VBE's by AL of 4Fxxh.
constexpr Row kVideo[] = {{kBiosSetMode, SetMode},       {kBiosCursorShape, CursorShape},
                          {kBiosCursorPos, CursorPos},   {kBiosCursorGet, CursorGet},
                          {kBiosPutPixel, PutPixel},     {kBiosGetPixel, GetPixel},
                          {kBiosGetMode, GetMode},       {kBiosPalette, Palette},
                          {kBiosCharGen, CharGen},       {kBiosCombination, Combination}};
constexpr Row kVbe[] = {{kVbeInfo, VbeInfo},       {kVbeModeInfo, VbeModeInfo},
                        {kVbeSetMode, VbeSetMode}, {kVbeGetMode, VbeGetMode},
                        {kVbeWindow, VbeWindow}};

// The first row with the number wins. The result tells the caller whether a handler ran, not
// whether the service succeeded; handlers report that in AX.
bool Dispatch(const Row* rows, size_t n, uint8_t number, PcRegs& r) {
  for (size_t i = 0; i < n; i++)
    if (rows[i].number == number) {
      rows[i].fn(r);
      return true;
    }
  return false;
}

}  // namespace

void PcVideoBios(PcRegs& r) {
  if (r.ah() == kBiosVbe) {
    // An unknown VBE function gets the failure status, while an unknown BIOS service below leaves
    // the registers untouched.
    if (!Dispatch(kVbe, std::size(kVbe), r.al(), r)) PcRegs::Set16(r.eax, kFailed);
    return;
  }
  Dispatch(kVideo, std::size(kVideo), r.ah(), r);
}

// The address alone selects the routine, the one VbeModeInfo gives as WinFuncPtr; no ROM code is
// run. Other addresses do nothing.
void PcFarCall(uint32_t segoff, PcRegs& regs) {
  if (segoff == Far(kRomWinFuncOff)) VbeWindow(regs);
}

void PcBuildRom() {
  uint8_t* rom = pcVga.rom;
  std::memset(rom, 0, kRomSize);
  // The standard mark of an adapter ROM: 55h, AAh, then the length in 512-byte blocks.
  rom[0] = 0x55, rom[1] = 0xAA, rom[2] = kRomSize / 512;
  std::memcpy(rom + kRomFontOff, kPcFont8x16, 4096);
  uint8_t* list = rom + kRomModesOff;
  // The list is packed, skipping absent modes and number 0, and must end with FFFFh, by which
  // readers of VideoModePtr find its end.
  for (const PcModeInfo& m : PcConfigGet().modes)
    if (m.present && m.number) Put16(list, m.number), list += 2;
  Put16(list, 0xFFFF);
  static const char* const kOem[4] = {"QEL simulated VGA", "QEL", "Simulated PC adapter", "1.0"};
  // A string and its closing zero must fit in 32 bytes, or it would run into the next slot.
  for (int i = 0; i < 4; i++) std::strcpy(reinterpret_cast<char*>(rom + kRomOemOff + 0x20 * i), kOem[i]);
  rom[kRomWinFuncOff] = 0xCB;  // a far return, for anyone who reads the code
}
