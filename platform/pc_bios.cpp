// The video BIOS (interrupt 10h) and its VBE functions, one table of services by function
// number, and the ROM that holds the 8 x 16 font, the VBE mode list and the OEM strings.
#include <cstring>
#include <iterator>

#include "platform/pc_machine.h"

namespace {

constexpr uint16_t kRomSeg = 0xC000;
// In VBE answers AL = 4Fh says the function is supported, and AH holds 0 for success or 1 for
// failure.
constexpr uint16_t kOk = 0x004F, kFailed = 0x014F;

// Goes byte by byte through PcWrite8 rather than a PcPhys pointer, which is null for the graphics
// window in the planar mode, so the caller's buffer may lie there too.
void Store(uint32_t lin, const void* data, uint32_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (uint32_t i = 0; i < n; i++) PcWrite8(lin + i, p[i]);
}
void Load(uint32_t lin, void* data, uint32_t n) {
  uint8_t* p = static_cast<uint8_t*>(data);
  for (uint32_t i = 0; i < n; i++) p[i] = PcRead8(lin + i);
}
uint32_t EsDi(const PcRegs& r) { return (uint32_t(r.es) << 4) + r.di(); }
uint32_t EsDx(const PcRegs& r) { return (uint32_t(r.es) << 4) + r.dx(); }
uint32_t EsBp(const PcRegs& r) { return (uint32_t(r.es) << 4) + r.bp(); }
void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) { Put16(p, uint16_t(v)), Put16(p + 2, uint16_t(v >> 16)); }
// The segment sits in the high half, so Far(0x20) is C0000020h; Put32 then stores the offset word
// first, as a real-mode far pointer needs.
uint32_t Far(uint16_t off) { return uint32_t(kRomSeg) << 16 | off; }

// Function 00h: set a BIOS mode (bit 7 of AL keeps video memory).
void SetMode(PcRegs& r) { PcVgaSetMode(r.al() & 0x7F, nullptr, !(r.al() & 0x80)); }

void CursorShape(PcRegs& r) {
  pcVga.crtc[0x0A] = r.ch(), pcVga.crtc[0x0B] = r.cl();
}

void CursorPos(PcRegs& r) {
  pcVga.cursorRow = r.dh(), pcVga.cursorCol = r.dl();
  // The CRTC wants a linear cell number: row 2, column 5 on 80 columns is 165 = 00A5h, so 0Eh gets
  // 00h and 0Fh gets A5h.
  const uint16_t at = uint16_t(r.dh() * pcVga.textCols + r.dl());
  pcVga.crtc[0x0E] = uint8_t(at >> 8), pcVga.crtc[0x0F] = uint8_t(at);
}

void CursorGet(PcRegs& r) {
  PcRegs::SetHi(r.edx, pcVga.cursorRow), PcRegs::SetLo(r.edx, pcVga.cursorCol);
  PcRegs::SetHi(r.ecx, pcVga.crtc[0x0A]), PcRegs::SetLo(r.ecx, pcVga.crtc[0x0B]);
}

void PutPixel(PcRegs& r) { PcVgaPutPixel(r.cx(), r.dx(), r.al()); }
void GetPixel(PcRegs& r) { PcRegs::SetLo(r.eax, PcVgaGetPixel(r.cx(), r.dx())); }

void GetMode(PcRegs& r) {
  // AL has no room for a VBE number such as 101h, so 7Fh stands in for any of them; VbeGetMode
  // returns the full 16 bits.
  PcRegs::SetLo(r.eax, uint8_t(pcVga.vbe ? 0x7F : pcVga.mode));
  PcRegs::SetHi(r.eax, uint8_t(pcVga.textCols));
  PcRegs::SetHi(r.ebx, 0);
}

// Function 10h: attribute registers and DAC.
void Palette(PcRegs& r) {
  PcAdapter& a = pcVga;
  switch (r.al()) {
    // The bound keeps this call to the 16 palette entries; the mode control and border registers
    // further up the array have calls of their own.
    case 0x00: if (r.bl() < 16) a.attr[r.bl()] = r.bh(); break;
    case 0x01: a.attr[0x11] = r.bh(); break;
    case 0x02: {
      uint8_t regs[17];
      Load(EsDx(r), regs, 17);
      // The 17th byte of the caller's list is the border colour, which lives in register 11h and
      // not right after the palette.
      std::memcpy(a.attr, regs, 16), a.attr[0x11] = regs[16];
      break;
    }
    case 0x03:
      // Bit 3 of the mode control register chooses between blinking text and bright backgrounds.
      a.attr[0x10] = uint8_t(r.bl() ? a.attr[0x10] | 8 : a.attr[0x10] & ~8);
      break;
    case 0x07: if (r.bl() < 0x15) PcRegs::SetHi(r.ebx, a.attr[r.bl()]); break;
    case 0x08: PcRegs::SetHi(r.ebx, a.attr[0x11]); break;
    case 0x09: {
      uint8_t regs[17];
      std::memcpy(regs, a.attr, 16), regs[16] = a.attr[0x11];
      Store(EsDx(r), regs, 17);
      break;
    }
    case 0x10: {
      uint8_t* e = a.dac[r.bx() & 0xFF];
      // DAC entries hold 6 bits per colour in the order red, green, blue, so a DH of FFh is kept
      // as 63.
      e[0] = r.dh() & 63, e[1] = r.ch() & 63, e[2] = r.cl() & 63;
      break;
    }
    case 0x12: {
      const uint32_t first = r.bx(), count = r.cx();
      // A block running past the last entry is cut, not wrapped: first 250 with count 16 sets 250
      // to 255 and reads only 18 bytes.
      for (uint32_t i = 0; i < count && first + i < 256; i++) {
        uint8_t rgb[3];
        Load(EsDx(r) + 3 * i, rgb, 3);
        for (int k = 0; k < 3; k++) a.dac[first + i][k] = rgb[k] & 63;
      }
      break;
    }
    case 0x15: {
      const uint8_t* e = a.dac[r.bx() & 0xFF];
      PcRegs::SetHi(r.edx, e[0]), PcRegs::SetHi(r.ecx, e[1]), PcRegs::SetLo(r.ecx, e[2]);
      break;
    }
    case 0x17: {
      const uint32_t first = r.bx(), count = r.cx();
      for (uint32_t i = 0; i < count && first + i < 256; i++) Store(EsDx(r) + 3 * i, a.dac[first + i], 3);
      break;
    }
    default: return;
  }
}

// Function 11h: the character generator.
void CharGen(PcRegs& r) {
  PcAdapter& a = pcVga;
  switch (r.al()) {
    case 0x00:
    case 0x10: {
      // Each glyph has a 32-byte slot, so taller ones lose their lower rows. The source still
      // advances by the full BH: with BH = 40, 32 bytes are taken from every 40.
      const uint8_t height = r.bh() ? (r.bh() > 32 ? 32 : r.bh()) : 16;
      for (uint32_t i = 0; i < r.cx() && r.dx() + i < 256; i++) {
        uint8_t* glyph = a.font + 32 * (r.dx() + i);
        // Clears the whole slot first, or a short glyph would keep the lower rows of a taller one
        // loaded before it.
        std::memset(glyph, 0, 32);
        Load(EsBp(r) + i * r.bh(), glyph, height);
      }
      a.fontHeight = height;
      break;
    }
    case 0x04:
    case 0x14:
      // The ROM font is packed at 16 bytes a character but the slots are 32 apart: character 65
      // goes from offset 1040 to 2080.
      for (int c = 0; c < 256; c++) std::memcpy(a.font + 32 * c, kPcFont8x16 + 16 * c, 16);
      a.fontHeight = 16;
      break;
    case 0x30:
      // Only the 8 x 16 font is in this ROM; the others are answered with a null pointer.
      r.es = r.bh() == 6 ? kRomSeg : 0;
      PcRegs::Set16(r.ebp, r.bh() == 6 ? kRomFontOff : 0);
      PcRegs::Set16(r.ecx, 16);
      PcRegs::SetLo(r.edx, uint8_t(pcVga.textRows - 1));
      return;
    default: return;
  }
}

// Function 1Ah: display combination code, a VGA with colour display.
void Combination(PcRegs& r) {
  if (r.al() != 0) return;
  PcRegs::SetLo(r.eax, 0x1A);
  PcRegs::Set16(r.ebx, 0x0008);
}

// The VBE functions.
void VbeInfo(PcRegs& r) {
  const PcConfig& c = PcConfigGet();
  if (!c.vbePresent) {
    PcRegs::Set16(r.eax, kFailed);
    return;
  }
  uint8_t sig[4];
  // The signature must be read before the answer is stored, because both use the buffer at ES:DI.
  Load(EsDi(r), sig, 4);
  const bool vbe2 = std::memcmp(sig, "VBE2", 4) == 0;
  // Rebuilt at each query so that the mode list the answer points to matches the present
  // configuration.
  PcBuildRom();
  uint8_t b[512] = {};
  std::memcpy(b, c.signature, 4);
  Put16(b + 4, c.vbeVersion);
  Put32(b + 6, Far(kRomOemOff));
  Put32(b + 10, 0);  // capabilities: a fixed 6-bit DAC
  Put32(b + 14, Far(kRomModesOff));
  Put16(b + 18, c.totalMemory);
  if (vbe2) {
    Put16(b + 20, 0x0100);
    Put32(b + 22, Far(kRomOemOff + 0x20));
    Put32(b + 26, Far(kRomOemOff + 0x40));
    Put32(b + 30, Far(kRomOemOff + 0x60));
  }
  // A caller that did not ask for VBE 2 may have set aside only 256 bytes, so it gets no more than
  // that.
  Store(EsDi(r), b, vbe2 ? 512 : 256);
  PcRegs::Set16(r.eax, kOk);
}

const PcModeInfo* FindMode(uint16_t number) {
  // Drops the request flags in the high bits, so 8101h finds mode 101h. Modes listed but not
  // present count as unknown.
  const PcModeInfo* m = PcConfigMode(number & 0x1FF);
  return m && m->present ? m : nullptr;
}

void VbeModeInfo(PcRegs& r) {
  const PcModeInfo* m = PcConfigGet().vbePresent ? FindMode(r.cx()) : nullptr;
  if (!m) {
    PcRegs::Set16(r.eax, kFailed);
    return;
  }
  uint8_t b[256] = {};
  Put16(b + 0, m->ModeAttributes);
  b[2] = m->WinAAttributes, b[3] = m->WinBAttributes;
  Put16(b + 4, m->WinGranularity), Put16(b + 6, m->WinSize);
  Put16(b + 8, m->WinASegment), Put16(b + 10, m->WinBSegment);
  // PcFarCall recognises exactly this address, so the two must stay the same.
  Put32(b + 12, Far(kRomWinFuncOff));
  Put16(b + 16, m->BytesPerScanLine);
  Put16(b + 18, m->XResolution), Put16(b + 20, m->YResolution);
  b[22] = m->XCharSize, b[23] = m->YCharSize, b[24] = m->NumberOfPlanes, b[25] = m->BitsPerPixel;
  b[26] = 1;  // banks
  b[27] = m->MemoryModel;
  b[28] = 0;  // bank size
  const uint32_t page = uint32_t(m->BytesPerScanLine) * m->YResolution;
  const uint32_t total = uint32_t(PcConfigGet().totalMemory) << 16;
  // Holds the number of pages less one, at most 255: 640 bytes by 480 lines is 307200, which fits
  // 3 times in 1 MiB, giving 2. The test of page avoids dividing by zero.
  b[29] = uint8_t(page && total / page > 1 ? (total / page - 1 > 255 ? 255 : total / page - 1) : 0);
  b[30] = 1;
  b[31] = m->RedMaskSize, b[32] = m->RedFieldPosition;
  b[33] = m->GreenMaskSize, b[34] = m->GreenFieldPosition;
  b[35] = m->BlueMaskSize, b[36] = m->BlueFieldPosition;
  b[37] = m->RsvdMaskSize, b[38] = m->RsvdFieldPosition;
  Store(EsDi(r), b, 256);
  PcRegs::Set16(r.eax, kOk);
}

void VbeSetMode(PcRegs& r) {
  const uint16_t bx = r.bx();
  if (!PcConfigGet().vbePresent) {
    PcRegs::Set16(r.eax, kFailed);
    return;
  }
  // Numbers below 100h are plain BIOS modes and skip the VBE mode list; bit 15 keeps video memory,
  // as bit 7 of AL does in function 00h.
  if ((bx & 0x1FF) < 0x100) {
    PcVgaSetMode(bx & 0x7F, nullptr, !(bx & 0x8000));
    PcRegs::Set16(r.eax, kOk);
    return;
  }
  const PcModeInfo* m = FindMode(bx);
  // No linear frame buffer on this adapter: a request for one fails like an absent mode.
  if (!m || !(m->ModeAttributes & 1) || (bx & 0x4000)) {
    PcRegs::Set16(r.eax, kFailed);
    return;
  }
  PcVgaSetMode(m->number, m, !(bx & 0x8000));
  PcRegs::Set16(r.eax, kOk);
}

void VbeGetMode(PcRegs& r) {
  PcRegs::Set16(r.ebx, pcVga.mode);
  PcRegs::Set16(r.eax, kOk);
}

// 4F05h and the window function: BH 0 sets window BL to DX, BH 1 reads it back.
void VbeWindow(PcRegs& r) {
  const uint8_t attrs = r.bl() == 0 ? pcVga.info.WinAAttributes : pcVga.info.WinBAttributes;
  // BL must be checked before it indexes the window positions below; bit 0 of the attributes tells
  // whether that window exists.
  if (!pcVga.vbe || r.bl() > 1 || !(attrs & 1) || r.bh() > 1) {
    PcRegs::Set16(r.eax, kFailed);
    return;
  }
  if (r.bh() == 0)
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
constexpr Row kVideo[] = {{0x00, SetMode},     {0x01, CursorShape}, {0x02, CursorPos},
                          {0x03, CursorGet},   {0x0C, PutPixel},    {0x0D, GetPixel},
                          {0x0F, GetMode},     {0x10, Palette},     {0x11, CharGen},
                          {0x1A, Combination}};
constexpr Row kVbe[] = {{0x00, VbeInfo}, {0x01, VbeModeInfo}, {0x02, VbeSetMode},
                        {0x03, VbeGetMode}, {0x05, VbeWindow}};

// Returns false with the registers untouched when no row matches, leaving the answer to the
// caller.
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
  if (r.ah() == 0x4F) {
    // An unknown VBE function is refused in AX, while an unknown video service below leaves every
    // register as it came.
    if (!Dispatch(kVbe, std::size(kVbe), r.al(), r)) PcRegs::Set16(r.eax, kFailed);
    return;
  }
  Dispatch(kVideo, std::size(kVideo), r.ah(), r);
}

void PcFarCall(uint32_t segoff, PcRegs& regs) {
  // The routine is known by its address alone and the ROM bytes there are not run. It takes BH, BL
  // and DX as 4F05h does.
  if (segoff == Far(kRomWinFuncOff)) VbeWindow(regs);
}

void PcBuildRom() {
  uint8_t* rom = pcVga.rom;
  std::memset(rom, 0, kRomSize);
  // An adapter ROM starts with 55h, AAh and its length in 512-byte blocks.
  rom[0] = 0x55, rom[1] = 0xAA, rom[2] = kRomSize / 512;
  std::memcpy(rom + kRomFontOff, kPcFont8x16, 4096);
  uint8_t* list = rom + kRomModesOff;
  for (const PcModeInfo& m : PcConfigGet().modes)
    if (m.present && m.number) Put16(list, m.number), list += 2;
  // FFFFh ends the list. Modes 101h and 103h would give the bytes 01 01 03 01 FF FF.
  Put16(list, 0xFFFF);
  static const char* const kOem[4] = {"QEL simulated VGA", "QEL", "Simulated PC adapter", "1.0"};
  // VbeInfo points at these same 20h steps, so each string must fit in 32 bytes with its final
  // zero, and their order must not change.
  for (int i = 0; i < 4; i++) std::strcpy(reinterpret_cast<char*>(rom + kRomOemOff + 0x20 * i), kOem[i]);
  rom[kRomWinFuncOff] = 0xCB;  // a far return, for anyone who reads the code
}
