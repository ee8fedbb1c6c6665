// The VGA/VBE adapter: video memory (colour text screen, four planes, linear memory behind the
// banked windows), the sequencer, graphics controller, attribute controller, DAC and CRT
// controller registers, and the memory map from A0000h to FFFFFh.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/pc_machine.h"
#include "platform/vga_regs.h"
#include "runtime/mem.h"

// Keeps the register and memory state of a simulated display adapter in one global object that
// every routine here shares. Port writes land in plain register arrays, and the planar byte paths
// consult those arrays on each access. A linear address is sorted by region first (ROM, text cells
// or graphics window); a window then gives an offset, which the adapter kind applies to the four
// planes or to linear memory. PcVgaReset has to come before graphics use, since it sizes that
// memory, while PcVgaSetMode only clears what is already there.
PcAdapter pcVga;

namespace {

// Bytes written to a window beyond the adapter's memory land here and are lost.
uint8_t sink[0x10000];

// The EGA's 64 colours as the DAC holds them after a mode set: bits 0-2 two thirds of blue,
// green and red, bits 3-5 one third.
void DefaultDac() {
  for (int i = 0; i < 256; i++) {
    // Only 64 colours exist, so the table repeats four times over the 256 entries.
    int n = i & 63;
    // The two weights add up to 63, the top of a six-bit DAC component. Entry 14h has bits 2 and 4
    // set, giving red 42, green 21, blue 0: brown.
    pcVga.dac[i][0] = uint8_t(((n >> 2) & 1) * 42 + ((n >> 5) & 1) * 21);
    pcVga.dac[i][1] = uint8_t(((n >> 1) & 1) * 42 + ((n >> 4) & 1) * 21);
    pcVga.dac[i][2] = uint8_t((n & 1) * 42 + ((n >> 3) & 1) * 21);
  }
}

void DefaultAttributes(bool text) {
  static const uint8_t kPalette[16] = {0, 1, 2, 3, 4, 5, 0x14, 7,
                                       0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  std::memcpy(pcVga.attr, kPalette, 16);
  pcVga.attr[kAttrModeControl] = text ? kAttrBlink | kAttrLineGraphics : kAttrGraphics;
  pcVga.attr[kAttrOverscan] = 0;
  pcVga.attr[kAttrPlaneEnable] = 0x0F;
  pcVga.attr[kAttrHPan] = text ? 8 : 0;
  pcVga.attr[kAttrColourSelect] = 0;
  pcVga.attrIndex = kAttrPaletteSource;
  pcVga.attrData = false;
}

// The made-up description of a mode that is not VBE's: one read/write window at A000h.
PcModeInfo VgaInfo(uint16_t width, uint16_t height, uint16_t pitch, uint8_t bpp) {
  PcModeInfo m;
  m.number = 0;
  m.XResolution = width, m.YResolution = height, m.BytesPerScanLine = pitch;
  m.BitsPerPixel = bpp, m.NumberOfPlanes = bpp == 4 ? 4 : 1, m.MemoryModel = bpp == 4 ? kVbeModelPlanar : 0;
  return m;
}

// What the memory accesses read of the registers, decoded when a register is written or a
// mode set puts them back, so that each byte costs no decoding: the windows as linear ranges,
// and the graphics controller and map mask as the planar reads and writes use them.
struct Window {
  uint32_t base = 0, size = 0;  // the range of linear addresses it covers
  uint32_t start = 0;           // the video-memory offset that its first byte shows
  uint8_t attrs = 0;
};
Window windows[2];

struct Planar {
  uint8_t* plane[4] = {};
  uint8_t writeMode = 0, rotate = 0, func = 0, bitMask = 0xFF;
  uint8_t planes = 0;       // map mask: the planes a write reaches
  uint8_t useSetReset = 0;  // planes that take set/reset in write mode 0
  uint8_t setReset[4] = {}; // each plane's set/reset bit as 00h or FFh
  bool compare = false;     // read mode 1
  uint8_t readMap = 0, care = 0;
  uint8_t compareWith[4] = {};
  bool plainFill = false;   // write mode 2, every bit, no function: each plane takes 00h or FFh
};
Planar planar;

uint8_t Spread(uint8_t bits, int p) { return (bits >> p) & 1 ? 0xFF : 0; }

void DecodeWindows() {
  const PcModeInfo& m = pcVga.info;
  const uint8_t attrs[2] = {m.WinAAttributes, m.WinBAttributes};
  const uint16_t segs[2] = {m.WinASegment, m.WinBSegment};
  const uint32_t size = (m.WinSize ? m.WinSize : 64) * 1024u;
  const uint32_t gran = (m.WinGranularity ? m.WinGranularity : 1) * 1024u;
  for (int w = 0; w < 2; w++)
    windows[w] = {uint32_t(segs[w]) << 4, size, pcVga.pos[w] * gran, attrs[w]};
}

void DecodeGc(uint8_t index) {
  const uint8_t v = pcVga.gc[index];
  Planar& d = planar;
  switch (index) {
    case kGcSetReset:
      for (int p = 0; p < 4; p++) d.setReset[p] = Spread(v, p);
      break;
    case kGcEnableSetReset: d.useSetReset = v & 15; break;
    case kGcColourCompare:
      for (int p = 0; p < 4; p++) d.compareWith[p] = Spread(v, p);
      break;
    case kGcDataRotate:
      d.rotate = v & kGcRotateCount;
      d.func = uint8_t((v & kGcFunction) >> kGcFunctionShift);
      break;
    case kGcReadMap: d.readMap = v & kGcReadMapMask; break;
    case kGcMode:
      d.writeMode = v & kGcWriteMode;
      d.compare = v & kGcReadCompare;
      break;
    case kGcColourDontCare: d.care = v & 15; break;
    case kGcBitMask: d.bitMask = v; break;
    default: return;
  }
  d.plainFill = d.writeMode == kGcWrite2 && d.bitMask == 0xFF && d.func == kGcFuncNone;
}

void DecodeSeq(uint8_t index) {
  if (index == kSeqMapMask) planar.planes = pcVga.seq[kSeqMapMask] & 15;
}

void DecodeAll() {
  for (int p = 0; p < 4; p++) planar.plane[p] = pcVga.planes[p].data();
  for (uint8_t i = 0; i < kGcCount; i++) DecodeGc(i);
  DecodeSeq(kSeqMapMask);
  DecodeWindows();
}

// The bytes of video memory that the screen of the mode shows, from offset 0: the last row
// ends at (rows - 1) * pitch + the bytes of a row, within the memory there is.
void ShownBytes() {
  PcAdapter& a = pcVga;
  const PcScreenLayout l = PcVgaLayout();
  uint64_t end = l.rows ? uint64_t(l.rows - 1) * l.pitch + l.span : 0;
  const uint64_t memory = a.kind == PcKind::Text ? kTextSize : a.kind == PcKind::Planar ? kPlaneSize : a.vram.size();
  if (end > memory) end = memory;
  a.shownBytes = uint32_t(end);
  a.stamps.assign((end >> kPcPageShift) + 1, 0);
  PcVgaRepaint();
}

// Where a graphics-window address falls: the window (0 or 1) and the offset in video memory.
// Reads prefer a readable window, writes a writable one; the pointer lookup takes A first.
enum Use { kAny = kVbeWinExists, kRead = kVbeWinReadable, kWrite = kVbeWinWritable };
bool WindowAt(uint32_t lin, int use, uint32_t* offset, uint32_t* left) {
  for (int pass = 0; pass < 2; pass++)
    for (const Window& w : windows) {
      if (!(w.attrs & kVbeWinExists)) continue;
      // First pass: a window that may be used that way; second: any window that is there.
      if (pass == 0 && use != kAny && !(w.attrs & use)) continue;
      if (lin < w.base || lin - w.base >= w.size) continue;
      *offset = w.start + (lin - w.base);
      *left = w.size - (lin - w.base);
      return true;
    }
  return false;
}

// Masking the left shift with 7 makes a count of 0 return the byte unchanged. 81h rotated by 1
// gives 40h | 80h = C0h.
uint8_t Rotate(uint8_t v, int n) { return uint8_t((v >> n) | (v << ((8 - n) & 7))); }

uint8_t Logic(uint8_t v, uint8_t latch, uint8_t func) {
  switch (func) {
    case kGcFuncAnd: return v & latch;
    case kGcFuncOr: return v | latch;
    case kGcFuncXor: return v ^ latch;
    default: return v;
  }
}

uint8_t PlanarRead(uint32_t off) {
  if (off >= kPlaneSize) return 0xFF;
  const Planar& d = planar;
  uint8_t latch[4];
  for (int p = 0; p < 4; p++) latch[p] = d.plane[p][off];
  std::memcpy(pcVga.latch, latch, 4);
  if (d.compare) {
    uint8_t eq = 0xFF;
    for (int p = 0; p < 4; p++)
      if (d.care & (1 << p)) eq &= uint8_t(~(latch[p] ^ d.compareWith[p]));
    return eq;
  }
  return latch[d.readMap];
}

void PlanarWrite(uint32_t off, uint8_t data) {
  if (off >= kPlaneSize) return;
  PcVgaTouch1(off);
  // A copy, so that the stores into the planes leave the decoded registers in registers.
  const Planar d = planar;
  uint8_t latch[4];
  std::memcpy(latch, pcVga.latch, 4);
  if (d.writeMode == kGcWrite1) {
    for (int p = 0; p < 4; p++)
      if (d.planes & (1 << p)) d.plane[p][off] = latch[p];
    return;
  }
  const uint8_t rotated = Rotate(data, d.rotate);
  const uint8_t mask = d.writeMode == kGcWrite3 ? uint8_t(d.bitMask & rotated) : d.bitMask;
  for (int p = 0; p < 4; p++) {
    if (!(d.planes & (1 << p))) continue;
    uint8_t v;
    switch (d.writeMode) {
      case kGcWrite0: v = d.useSetReset & (1 << p) ? d.setReset[p] : rotated; break;
      case kGcWrite2: v = Spread(data, p); break;
      default: v = d.setReset[p]; break;
    }
    v = Logic(v, latch[p], d.func);
    d.plane[p][off] = uint8_t((v & mask) | (latch[p] & ~mask));
  }
}

bool InGraphicsHole(uint32_t lin) { return lin >= 0xA0000 && lin < 0xC0000; }

}  // namespace

void PcVgaReset() {
  // The configured memory is counted in 64 KB units, and zero is raised to one unit so that the
  // memory is never empty.
  pcVga.vram.assign(size_t(PcConfigGet().totalMemory ? PcConfigGet().totalMemory : 1) << 16, 0);
  if (pcVga.vram.size() > (64u << 20)) pcVga.vram.resize(64u << 20);
  for (auto& p : pcVga.planes) p.assign(kPlaneSize, 0);
  std::memset(pcVga.text, 0, sizeof pcVga.text);
  std::memset(pcVga.seq, 0, sizeof pcVga.seq);
  std::memset(pcVga.gc, 0, sizeof pcVga.gc);
  std::memset(pcVga.crtc, 0, sizeof pcVga.crtc);
  pcVga.layer = nullptr;
  pcVga.layerCols = pcVga.layerRows = 0;
  pcVga.dacMask = 0xFF;
  pcVga.dacWrite = pcVga.dacRead = pcVga.dacStep = 0;
  PcBuildRom();
  PcVgaSetMode(PcConfigGet().startMode, nullptr, true);
}

void PcVgaSetMode(uint16_t mode, const PcModeInfo* vbe, bool clear) {
  PcAdapter& a = pcVga;
  a.pos[0] = a.pos[1] = 0;
  a.vbe = vbe != nullptr;
  if (vbe) {
    a.mode = vbe->number;
    a.info = *vbe;
    a.kind = vbe->MemoryModel == kVbeModelPlanar ? PcKind::Planar
             : vbe->BitsPerPixel <= 8 ? PcKind::Packed : PcKind::Direct;
  } else if (mode == kBiosMode12) {
    a.mode = mode;
    a.info = VgaInfo(640, 480, 80, 4);
    a.kind = PcKind::Planar;
  } else {
    a.mode = kBiosModeText;  // every other BIOS mode number gives the 80 x 25 colour text screen
    a.info = VgaInfo(640, 400, 160, 0);
    a.info.WinAAttributes = 0;
    a.kind = PcKind::Text;
  }
  const bool text = a.kind == PcKind::Text;
  if (clear) {
    if (text)
      for (uint32_t i = 0; i < kTextSize; i += 2) a.text[i] = ' ', a.text[i + 1] = 7;
    for (auto& p : a.planes) std::fill(p.begin(), p.end(), 0);
    std::fill(a.vram.begin(), a.vram.end(), 0);
  }
  std::memset(a.font, 0, sizeof a.font);
  for (int c = 0; c < 256; c++) std::memcpy(a.font + 32 * c, kPcFont8x16 + 16 * c, 16);
  a.fontHeight = 16;
  std::memset(a.gc, 0, sizeof a.gc);
  a.gc[kGcMode] = text ? kGcOddEven : 0;
  a.gc[kGcMisc] = text ? kGcMiscMapB8000 | kGcMiscChain : kGcMiscMapA0000 | kGcMiscGraphics;
  a.gc[kGcColourDontCare] = 0x0F;
  a.gc[kGcBitMask] = 0xFF;
  a.seq[kSeqMapMask] = text ? 3 : 0x0F;
  a.seq[kSeqMemoryMode] = text ? kSeqExtMemory : kSeqExtMemory | kSeqNoOddEven;
  DefaultAttributes(text);
  DefaultDac();
  a.crtc[kCrtcCursorStart] = 13, a.crtc[kCrtcCursorEnd] = 14;
  a.crtc[kCrtcCursorHigh] = 0, a.crtc[kCrtcCursorLow] = 0;
  a.cursorRow = a.cursorCol = 0;
  a.textCols = 80;
  a.textRows = text ? 25 : uint16_t(a.info.YResolution / 16);
  DecodeAll();
  ShownBytes();
}

PcScreenLayout PcVgaLayout() {
  const PcAdapter& a = pcVga;
  const PcModeInfo& m = a.info;
  switch (a.kind) {
    case PcKind::Text: return {uint32_t(a.textCols) * 2, uint32_t(a.textCols) * 2, a.textRows};
    case PcKind::Planar: return {m.BytesPerScanLine, (m.XResolution + 7u) / 8, m.YResolution};
    default: return {m.BytesPerScanLine, uint32_t(m.XResolution) * ((m.BitsPerPixel + 7u) / 8), m.YResolution};
  }
}

void PcVgaTouch(uint32_t off, uint32_t n) {
  PcAdapter& a = pcVga;
  if (!n || off >= a.shownBytes) return;
  const uint32_t last = n > a.shownBytes - off ? a.shownBytes - 1 : off + n - 1;
  std::fill(a.stamps.begin() + (off >> kPcPageShift), a.stamps.begin() + (last >> kPcPageShift) + 1, a.epoch);
}

void PcVgaRepaint() { pcVga.repaint = pcVga.epoch; }

void PcVgaWindow(uint8_t w, uint32_t position) {
  if (w > 1) return;
  pcVga.pos[w] = position;
  DecodeWindows();
}

uint8_t PcVgaIn(uint16_t port) {
  PcAdapter& a = pcVga;
  switch (port) {
    case kVgaAttrPort: return a.attrIndex;
    case kVgaAttrRead: return a.attr[a.attrIndex & kAttrIndexMask];
    case kVgaSeqIndex: return a.seqIndex;
    case kVgaSeqData: return a.seq[a.seqIndex & (kSeqCount - 1)];
    case kVgaDacMask: return a.dacMask;
    case kVgaDacReadIndex: return a.dacReading ? kDacStateRead : kDacStateWrite;
    case kVgaDacWriteIndex: return a.dacWrite;
    case kVgaDacData: {
      uint8_t v = a.dac[a.dacRead][a.dacStep];
      if (++a.dacStep == 3) a.dacStep = 0, a.dacRead++;
      return v;
    }
    case kVgaGcIndex: return a.gcIndex;
    case kVgaGcData: return a.gc[a.gcIndex & (kGcCount - 1)];
    case kVgaCrtcIndex: return a.crtcIndex;
    case kVgaCrtcData: return a.crtc[a.crtcIndex & (kCrtcCount - 1)];
    case kVgaStatus1:
      a.attrData = false;
      a.status ^= kStatusNoDisplay | kStatusRetrace;  // they come and go with the beam
      return a.status;
    default: return 0xFF;
  }
}

void PcVgaOut(uint16_t port, uint8_t v) {
  PcAdapter& a = pcVga;
  switch (port) {
    case kVgaAttrPort:
      if (a.attrData) {
        uint8_t& reg = a.attr[a.attrIndex & kAttrIndexMask];
        if ((a.attrIndex & kAttrIndexMask) < kAttrRegisters && reg != v) reg = v, PcVgaRepaint();
      } else {
        a.attrIndex = v & kAttrIndexBits;
      }
      a.attrData = !a.attrData;
      break;
    case kVgaSeqIndex: a.seqIndex = v; break;
    case kVgaSeqData:
      a.seq[a.seqIndex & (kSeqCount - 1)] = v;
      DecodeSeq(a.seqIndex & (kSeqCount - 1));
      break;
    case kVgaDacMask:
      if (a.dacMask != v) a.dacMask = v, PcVgaRepaint();
      break;
    case kVgaDacReadIndex: a.dacRead = v, a.dacStep = 0, a.dacReading = true; break;
    case kVgaDacWriteIndex: a.dacWrite = v, a.dacStep = 0, a.dacReading = false; break;
    case kVgaDacData: {
      uint8_t& e = a.dac[a.dacWrite][a.dacStep];
      if (e != (v & 63)) e = v & 63, PcVgaRepaint();
      if (++a.dacStep == 3) a.dacStep = 0, a.dacWrite++;
    }
      break;
    case kVgaGcIndex: a.gcIndex = v; break;
    case kVgaGcData:
      a.gc[a.gcIndex & (kGcCount - 1)] = v;
      DecodeGc(a.gcIndex & (kGcCount - 1));
      break;
    case kVgaCrtcIndex: a.crtcIndex = v; break;
    case kVgaCrtcData: a.crtc[a.crtcIndex & (kCrtcCount - 1)] = v; break;
    default: return;
  }
}

namespace {

// The host byte at lin and how many follow it (as PcPhys), with the offset in video memory
// that it is (or no offset, for other memory).
uint8_t* Reach(uint32_t lin, uint32_t* avail, uint32_t* video) {
  *avail = 0;
  *video = UINT32_MAX;
  if (lin < 0xA0000 || lin >= 0x100000) {
    *avail = uint32_t(kVpSpace - lin > 0xFFFFFFFFu ? 0xFFFFFFFFu : kVpSpace - lin);
    return static_cast<uint8_t*>(LinToPtr(lin));
  }
  if (lin >= kRomBase) {
    if (lin - kRomBase >= kRomSize) return nullptr;
    if (pcVga.rom[0] != 0x55) PcBuildRom();  // read before any reset (the font mode in batch)
    *avail = kRomSize - (lin - kRomBase);
    return pcVga.rom + (lin - kRomBase);
  }
  PcAdapter& a = pcVga;
  if (a.kind == PcKind::Text) {
    if (lin < kTextBase) return nullptr;
    *avail = kTextSize - (lin - kTextBase);
    *video = lin - kTextBase;
    return a.text + (lin - kTextBase);
  }
  uint32_t off, left;
  if (a.kind == PcKind::Planar || !WindowAt(lin, kAny, &off, &left)) return nullptr;
  if (off >= a.vram.size()) {
    *avail = left < sizeof sink ? left : uint32_t(sizeof sink);
    return sink;
  }
  *avail = uint32_t(a.vram.size() - off) < left ? uint32_t(a.vram.size() - off) : left;
  *video = off;
  return a.vram.data() + off;
}

}  // namespace

uint8_t* PcPhys(uint32_t lin, uint32_t* avail) {
  uint32_t dummy, video;
  if (!avail) avail = &dummy;
  uint8_t* p = Reach(lin, avail, &video);
  if (video != UINT32_MAX) PcVgaTouch(video, *avail);
  return p;
}

const uint8_t* PcPhysRead(uint32_t lin, uint32_t* avail) {
  uint32_t dummy, video;
  return Reach(lin, avail ? avail : &dummy, &video);
}

uint8_t* PcPhysWrite(uint32_t lin, uint32_t* span) {
  uint32_t avail, video;
  uint8_t* p = Reach(lin, &avail, &video);
  if (*span > avail) *span = avail;
  if (video != UINT32_MAX) PcVgaTouch(video, *span);
  return p;
}

uint8_t PcRead8(uint32_t lin) {
  if (!InGraphicsHole(lin) || pcVga.kind == PcKind::Text) {
    const uint8_t* p = PcPhysRead(lin);
    return p ? *p : 0xFF;
  }
  uint32_t off, left;
  if (!WindowAt(lin, kRead, &off, &left)) return 0xFF;
  if (pcVga.kind == PcKind::Planar) return PlanarRead(off);
  return off < pcVga.vram.size() ? pcVga.vram[off] : 0xFF;
}

void PcWrite8(uint32_t lin, uint8_t value) {
  if (lin >= kRomBase && lin < 0x100000) return;  // the ROM keeps its bytes
  if (!InGraphicsHole(lin) || pcVga.kind == PcKind::Text) {
    uint32_t one = 1;
    uint8_t* p = PcPhysWrite(lin, &one);
    if (p && one) *p = value;
    return;
  }
  uint32_t off, left;
  if (!WindowAt(lin, kWrite, &off, &left)) return;
  if (pcVga.kind == PcKind::Planar) {
    PlanarWrite(off, value);
  } else if (off < pcVga.vram.size()) {
    pcVga.vram[off] = value;
    PcVgaTouch1(off);
  }
}

void PcFill8(uint32_t lin, uint8_t value, uint32_t count) {
  uint32_t off, left;
  // Each plane takes 00h or FFh whatever the latches hold: a plain fill.
  if (count && planar.plainFill && pcVga.kind == PcKind::Planar && InGraphicsHole(lin) &&
      WindowAt(lin, kWrite, &off, &left) && count <= left && off + count <= kPlaneSize) {
    for (int p = 0; p < 4; p++)
      if (planar.planes & (1 << p)) std::memset(planar.plane[p] + off, Spread(value, p), count);
    PcVgaTouch(off, count);
    return;
  }
  for (uint32_t i = 0; i < count; i++) PcWrite8(lin + i, value);
}

// The BIOS pixel services address the whole of video memory by coordinates, whatever the
// windows show.
void PcVgaPutPixel(uint16_t x, uint16_t y, uint8_t colour) {
  PcAdapter& a = pcVga;
  if (x >= a.info.XResolution || y >= a.info.YResolution) return;
  if (a.kind == PcKind::Planar) {
    const uint32_t off = uint32_t(y) * a.info.BytesPerScanLine + x / 8;
    if (off >= kPlaneSize) return;
    const uint8_t bit = uint8_t(0x80 >> (x & 7));
    PcVgaTouch1(off);
    for (int p = 0; p < 4; p++) {
      uint8_t& b = a.planes[p][off];
      const bool on = (colour >> p) & 1;
      if (colour & kBiosPixelXor) {
        if (on) b ^= bit;
      } else {
        b = on ? uint8_t(b | bit) : uint8_t(b & ~bit);
      }
    }
  } else if (a.kind == PcKind::Packed) {
    const uint32_t off = uint32_t(y) * a.info.BytesPerScanLine + x;
    if (off < a.vram.size()) a.vram[off] = colour, PcVgaTouch1(off);
  }
}

uint8_t PcVgaGetPixel(uint16_t x, uint16_t y) {
  const PcAdapter& a = pcVga;
  if (x >= a.info.XResolution || y >= a.info.YResolution) return 0;
  if (a.kind == PcKind::Planar) {
    const uint32_t off = uint32_t(y) * a.info.BytesPerScanLine + x / 8;
    if (off >= kPlaneSize) return 0;
    uint8_t c = 0;
    // Plane p supplies bit p of the result, so a pixel set in planes 0 and 2 reads as colour 5.
    for (int p = 0; p < 4; p++) c |= uint8_t(((a.planes[p][off] >> (7 - (x & 7))) & 1) << p);
    return c;
  }
  if (a.kind == PcKind::Packed) {
    const uint32_t off = uint32_t(y) * a.info.BytesPerScanLine + x;
    return off < a.vram.size() ? a.vram[off] : 0;
  }
  return 0;
}

// Only the pointer is kept, so the cells must outlive their use as the layer. Passing null removes
// the layer and zeroes its size.
void PcSetTextLayer(const uint8_t* cells, uint16_t cols, uint16_t rows) {
  pcVga.layer = cells;
  pcVga.layerCols = cells ? cols : 0;
  pcVga.layerRows = cells ? rows : 0;
}
