// The seven primitives of every memory model, one table per model, and the bank switch of the
// windows through which video memory is seen. Every primitive clips to the screen of the mode
// in force: nothing outside it is read or written.
#include <algorithm>
#include <cstring>

#include "display/disp.h"
#include "display/disp_state.h"
#include "platform/pc.h"
#include "platform/vga_regs.h"
#include "runtime/mem.h"

namespace {

// Holds the drawing primitives and the bank switch behind them, all working on the shared mode
// state that S names. A mode set picks a table with DispPrims and stores it in that state, and the
// Disp calls at the end go through it. The direct-colour primitives clip, turn x and y into a byte
// offset and hand runs to VidRead, VidWrite and VidFill, which split them at 64 KB banks. The
// planar ones go through the graphics controller, which must already be in its planar set-up, and
// the BIOS ones make one video interrupt per pixel.
DispState& S = dispState;

// ---- video memory through the read and write windows

// Host bytes of the read or write window at offset off of its bank, with how many may be used
// in one go; null when the window is missing or only reachable byte by byte. Only the bytes to
// be written count as written, so that the screen redraws no more than they change.
inline const uint8_t* ReadBytes(uint32_t off, uint32_t* span) {
  // readPhys is false when window B overlaps an existing window A: the host pointer would then
  // reach A, so the caller must read byte by byte.
  if (!S.readWin || !S.readPhys) return nullptr;
  uint32_t avail = 0;
  const uint8_t* p = PcPhysRead(S.readWin + off, &avail);
  if (!p || !avail) return nullptr;
  *span = std::min(*span, avail);
  return p;
}

inline uint8_t* WriteBytes(uint32_t off, uint32_t* span) {
  if (!S.writeWin || !S.writePhys) return nullptr;
  uint32_t n = *span;
  uint8_t* p = PcPhysWrite(S.writeWin + off, &n);
  // Leaving *span as it was lets the caller's byte loop cover the whole run.
  if (!p || !n) return nullptr;
  *span = n;
  return p;
}

// n bytes from video offset o, crossing banks as needed.
void VidRead(uint32_t o, uint8_t* dst, uint32_t n) {
  while (n) {
    // The bank comes first, because the window shows only the bank selected last.
    DispBank(0, o);
    const uint32_t off = o & 0xFFFF;
    // A run ends at its bank. With o = 0x1FFF0 and n = 0x40, the first pass takes 0x10 bytes at
    // offset 0xFFF0, and the second takes 0x30 at offset 0 of the next bank.
    uint32_t span = std::min(n, 0x10000 - off);
    if (const uint8_t* p = ReadBytes(off, &span)) {
      std::memcpy(dst, p, span);
    } else if (S.readWin) {
      for (uint32_t i = 0; i < span; i++) dst[i] = PcRead8(S.readWin + off + i);
    } else {
      // Without a read window the caller gets zeros, not whatever its buffer held before.
      std::memset(dst, 0, span);
    }
    dst += span, o += span, n -= span;
  }
}

// The mirror of VidRead. With no write window the loop still advances and the bytes are dropped.
void VidWrite(uint32_t o, const uint8_t* src, uint32_t n) {
  while (n) {
    DispBank(1, o);
    const uint32_t off = o & 0xFFFF;
    uint32_t span = std::min(n, 0x10000 - off);
    if (uint8_t* p = WriteBytes(off, &span)) {
      std::memcpy(p, src, span);
    } else if (S.writeWin) {
      for (uint32_t i = 0; i < span; i++) PcWrite8(S.writeWin + off + i, src[i]);
    }
    src += span, o += span, n -= span;
  }
}

// A repeating pixel value as 96 bytes, so that any start within its first 48 (a multiple of
// every pixel size) is followed by 48 valid bytes.
struct Pattern {
  uint8_t b[96];
  bool uniform;
};
Pattern MakePattern(uint32_t v, uint32_t bytes) {
  Pattern p;
  // The low byte goes first: 0x112233 in 3 bytes gives 33 22 11 33 22 11 and so on.
  for (uint32_t i = 0; i < 96; i++) p.b[i] = uint8_t(v >> (8 * (i % bytes)));
  p.uniform = true;
  // A value whose bytes are all equal, such as 0xFFFF in 2 bytes, can be filled by one memset
  // whatever the phase.
  for (uint32_t i = 1; i < bytes; i++) p.uniform &= p.b[i] == p.b[0];
  return p;
}

void FillBytes(uint8_t* p, uint32_t n, const Pattern& pat, uint32_t phase) {
  if (pat.uniform) {
    std::memset(p, pat.b[0], n);
    return;
  }
  // phase must be below 48. The source need not move between blocks, since 48 bytes later the
  // pattern is at the same point again.
  const uint8_t* src = pat.b + phase;
  while (n >= 48) {
    std::memcpy(p, src, 48);
    p += 48, n -= 48;
  }
  std::memcpy(p, src, n);
}

void VidFill(uint32_t o, const Pattern& pat, uint32_t n) {
  uint32_t phase = 0;
  while (n) {
    DispBank(1, o);
    const uint32_t off = o & 0xFFFF;
    uint32_t span = std::min(n, 0x10000 - off);
    if (uint8_t* p = WriteBytes(off, &span)) {
      FillBytes(p, span, pat, phase);
    } else if (S.writeWin) {
      for (uint32_t i = 0; i < span; i++) PcWrite8(S.writeWin + off + i, pat.b[(phase + i) % 48]);
    }
    // The next run must go on in the middle of a pixel if this one stopped there. A span of 65536
    // bytes leaves phase 16, which is the second byte of a 3-byte pixel.
    phase = (phase + span) % 48;
    o += span, n -= span;
  }
}

// ---- clipping

bool ClipRect(uint16_t x, uint16_t y, uint16_t& w, uint16_t& h) {
  // Only the size is cut, never the origin. At 640 pixels across, x = 630 with w = 20 leaves w =
  // 10. Subtracting from the resolution avoids the 16-bit overflow that x + w could have.
  if (x >= S.xRes || y >= S.yRes || !w || !h) return false;
  w = uint16_t(std::min<uint32_t>(w, S.xRes - x));
  h = uint16_t(std::min<uint32_t>(h, S.yRes - y));
  return true;
}

// Source and destination both on the screen.
bool ClipCopy(uint16_t x, uint16_t y, uint16_t& w, uint16_t& h, uint16_t tx, uint16_t ty) {
  // The size is cut for the source and then again for the destination, so one w and h fits both.
  // At 640 across, x = 0, tx = 500 and w = 300 leave w = 140.
  if (tx >= S.xRes || ty >= S.yRes || !ClipRect(x, y, w, h)) return false;
  w = uint16_t(std::min<uint32_t>(w, S.xRes - tx));
  h = uint16_t(std::min<uint32_t>(h, S.yRes - ty));
  return true;
}

// Rows top to bottom when the destination lies above, or on the same row at or left of the
// source; otherwise bottom to top.
inline bool Downward(uint16_t x, uint16_t y, uint16_t tx, uint16_t ty) {
  return ty < y || (ty == y && tx <= x);
}

const uint8_t* Glyph(uint8_t ch) {
  static const uint8_t kBlank[16] = {};
  // A glyph is 16 bytes, one per row. With no font loaded the blank glyph makes a cell draw as
  // plain background.
  return S.fontData ? static_cast<const uint8_t*>(LinToPtr(S.fontData)) + 16 * ch : kBlank;
}

// ---- model 0: text mode and batch mode

uint32_t NoGet(uint16_t, uint16_t) { return 0; }
void NoPut(uint16_t, uint16_t, uint32_t) {}
void NoCell(uint16_t, uint16_t, uint8_t, uint8_t) {}
void NoFill(uint16_t, uint16_t, uint16_t, uint16_t, uint32_t) {}
void NoCopy(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) {}
// The caller's buffer is cleared even though there is no picture to read, so it never holds stale
// colours.
void NoGetRect(uint16_t, uint16_t, uint16_t w, uint16_t h, uint32_t* buf) {
  if (buf) std::memset(buf, 0, size_t(w) * h * 4);
}
void NoPutRect(uint16_t, uint16_t, uint16_t, uint16_t, const uint32_t*) {}

// ---- direct models 3-7: pixel formats

template <int M>
struct Fmt;
// Each format gives B, the bytes per pixel; Pixel, from 0xRRGGBB to the stored value; Colour, the
// way back; and Attr, from a 4-bit attribute to the stored value. Here one byte cannot hold 24
// bits, so a colour read back may differ from the one written.
template <>
struct Fmt<3> {
  static constexpr uint32_t B = 1;
  static uint32_t Pixel(uint32_t c) { return DispRgbTo8(c); }
  static uint32_t Colour(uint32_t p) { return DispPalRgb(uint8_t(p)); }
  static uint32_t Attr(uint8_t a) { return DispAttrPal(a); }
};
template <>
struct Fmt<4> {
  static constexpr uint32_t B = 2;
  // The arguments must already fit five bits, as nothing here masks them one by one. Masking the
  // positions with 31 keeps the shifts defined for any value in the mode record.
  static uint32_t Fields(uint32_t r5, uint32_t g5, uint32_t b5) {
    if (S.flags & kDispRgb) return r5 << 10 | g5 << 5 | b5;
    return (r5 << (S.redPos & 31) | g5 << (S.greenPos & 31) | b5 << (S.bluePos & 31)) & 0xFFFF;
  }
  // Keeps the top five bits of each channel. 0xFF8040 gives 31, 16 and 8, stored as 0x7E08 in the
  // usual order.
  static uint32_t Pixel(uint32_t c) { return Fields((c >> 19) & 31, (c >> 11) & 31, (c >> 3) & 31); }
  static uint32_t Colour(uint32_t p) {
    const bool o = S.flags & kDispRgb;
    const uint32_t r = (p >> (o ? 10 : S.redPos & 31)) & 31, g = (p >> (o ? 5 : S.greenPos & 31)) & 31,
                   b = (p >> (o ? 0 : S.bluePos & 31)) & 31;
    // The three lost bits come back as zeros: 0x7E08 reads as 0xF88040.
    return r << 19 | g << 11 | b << 3;
  }
  static uint32_t Attr(uint8_t a) {
    const uint8_t* e = dispPalette[DispAttrPal(a)];
    // Halving takes a palette level of up to 63 into the five bits that Fields expects.
    return Fields(e[0] >> 1, e[1] >> 1, e[2] >> 1);
  }
};
// A shift by 32 or more is undefined in C++, and the counts come from the mode record through a
// narrowing to 8 bits. Such counts give 0 here.
inline uint32_t Shr(uint32_t v, uint8_t n) { return n < 32 ? v >> n : 0; }
inline uint32_t Shl(uint32_t v, uint8_t n) { return n < 32 ? v << n : 0; }
template <>
struct Fmt<5> {
  static constexpr uint32_t B = 2;
  static uint32_t Pixel(uint32_t c) {
    // In this order one shift takes a channel straight to its field. With fields of 5, 6 and 5
    // bits at 11, 5 and 0 the shifts are 8, 5 and 3, so 0xFF8040 becomes 0xF800 | 0x400 | 8 =
    // 0xFC08.
    if (S.flags & kDispRgb)
      return (Shr(c, S.redShift) & S.redMask) | (Shr(c, S.greenShift) & S.greenMask) |
             (Shr(c, S.blueShift) & S.blueMask);
    // Otherwise a channel first goes down to bit 0 and then up to its position. The mask drops the
    // bits of higher channels that came along with the shift.
    return (Shl(Shr(c, S.redShift), S.redPos) & S.redMask) |
           (Shl(Shr(c, S.greenShift), S.greenPos) & S.greenMask) |
           (Shl(Shr(c, S.blueShift), S.bluePos) & S.blueMask);
  }
  static uint32_t Colour(uint32_t p) {
    // The same shifts run the other way: 0xFC08 gives 0xF88040, with the low bits of each channel
    // lost.
    if (S.flags & kDispRgb)
      return (Shl(p & S.redMask, S.redShift) | Shl(p & S.greenMask, S.greenShift) |
              Shl(p & S.blueMask, S.blueShift)) & 0xFFFFFF;
    return (Shl(Shr(p & S.redMask, S.redPos), S.redShift) |
            Shl(Shr(p & S.greenMask, S.greenPos), S.greenShift) |
            Shl(Shr(p & S.blueMask, S.bluePos), S.blueShift)) & 0xFFFFFF;
  }
  static uint32_t Attr(uint8_t a) { return Pixel(DispAttrRgb(a)); }
};
template <>
struct Fmt<6> {
  static constexpr uint32_t B = 3;
  static uint32_t Pixel(uint32_t c) {
    if (S.flags & kDispRgb) return c & 0xFFFFFF;
    return Shl((c >> 16) & 255, S.redPos) | Shl((c >> 8) & 255, S.greenPos) | Shl(c & 255, S.bluePos);
  }
  static uint32_t Colour(uint32_t p) {
    if (S.flags & kDispRgb) return p & 0xFFFFFF;
    // A position is rounded down to a whole byte, so each field is taken as a full byte.
    auto byte = [p](uint8_t pos) { return Shr(p, uint8_t(pos / 8 * 8)) & 255; };
    return byte(S.redPos) << 16 | byte(S.greenPos) << 8 | byte(S.bluePos);
  }
  static uint32_t Attr(uint8_t a) { return Pixel(DispAttrRgb(a)); }
};
// Same conversions as model 6, with a fourth byte per pixel. ColourFields chooses it when 8
// reserved bits are reported; in the kDispRgb order that byte is written as 0.
template <>
struct Fmt<7> : Fmt<6> {
  static constexpr uint32_t B = 4;
};

template <int M>
inline uint32_t Offset(uint16_t x, uint16_t y) {
  // pitch is in bytes and may be more than the visible row. With pitch 1280 and 2 bytes per pixel,
  // (10, 3) is at 3 * 1280 + 20 = 3860.
  return uint32_t(y) * S.pitch + uint32_t(x) * Fmt<M>::B;
}

template <int M>
uint32_t LoadPixel(uint32_t o) {
  constexpr uint32_t B = Fmt<M>::B;
  DispBank(0, o);
  const uint32_t off = o & 0xFFFF;
  uint8_t b[4] = {0, 0, 0, 0};
  uint32_t span = B;
  // A pixel that crosses a bank cannot be copied at once: 3 bytes at offset 0xFFFE need two banks.
  // That case, and a host span shorter than B, go through VidRead.
  const uint8_t* p = off + B <= 0x10000 ? ReadBytes(off, &span) : nullptr;
  if (p && span == B) std::memcpy(b, p, B);
  else VidRead(o, b, B);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

template <int M>
void StorePixel(uint32_t o, uint32_t v) {
  constexpr uint32_t B = Fmt<M>::B;
  DispBank(1, o);
  const uint32_t off = o & 0xFFFF;
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  uint32_t span = B;
  uint8_t* p = off + B <= 0x10000 ? WriteBytes(off, &span) : nullptr;
  if (p && span == B) std::memcpy(p, b, B);
  else VidWrite(o, b, B);  // a pixel across a bank boundary, or a window without host bytes
}

template <int M>
uint32_t GetPixel(uint16_t x, uint16_t y) {
  if (x >= S.xRes || y >= S.yRes) return 0;
  return Fmt<M>::Colour(LoadPixel<M>(Offset<M>(x, y)));
}

template <int M>
void PutPixel(uint16_t x, uint16_t y, uint32_t c) {
  if (x >= S.xRes || y >= S.yRes) return;
  StorePixel<M>(Offset<M>(x, y), Fmt<M>::Pixel(c));
}

// Low byte first by arithmetic, so the result does not depend on the byte order of the host.
void PutBytes(uint8_t* p, uint32_t v, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; i++) p[i] = uint8_t(v >> (8 * i));
}
uint32_t GetBytes(const uint8_t* p, uint32_t bytes) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < bytes; i++) v |= uint32_t(p[i]) << (8 * i);
  return v;
}

template <int M>
void PutCell(uint16_t x, uint16_t y, uint8_t ch, uint8_t attr) {
  constexpr uint32_t B = Fmt<M>::B;
  if (x >= S.xRes || y >= S.yRes) return;
  // The low four bits are the foreground and all the high four the background: 0x1B is colour 11
  // on colour 1.
  const uint32_t fg = Fmt<M>::Attr(attr & 15), bg = Fmt<M>::Attr(attr >> 4);
  // A width of 0 counts as 8, and 8 is the limit, since a glyph row has eight bits and row holds
  // eight pixels.
  const uint32_t cw = std::min<uint32_t>(S.cellW ? S.cellW : 8, 8);
  const uint32_t w = std::min<uint32_t>(cw, S.xRes - x);
  const uint32_t h = std::min<uint32_t>(S.cellH ? S.cellH : 16, std::min<uint32_t>(16, S.yRes - y));
  const uint8_t* g = Glyph(ch);
  uint8_t row[8 * 4];
  uint32_t o = Offset<M>(x, y);
  for (uint32_t r = 0; r < h; r++, o += S.pitch) {
    // Bit 7 is the leftmost pixel: a glyph row of 0xC0 draws two foreground pixels, then
    // background.
    for (uint32_t i = 0; i < w; i++) PutBytes(row + i * B, (g[r] << i) & 0x80 ? fg : bg, B);
    VidWrite(o, row, w * B);
  }
}

template <int M>
void FillRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint32_t c) {
  if (!ClipRect(x, y, w, h)) return;
  const Pattern pat = MakePattern(Fmt<M>::Pixel(c), Fmt<M>::B);
  const uint32_t bytes = uint32_t(w) * Fmt<M>::B;
  uint32_t o = Offset<M>(x, y);
  if (bytes == S.pitch) {  // whole scan lines: one run
    VidFill(o, pat, bytes * h);
    return;
  }
  // Rows are filled one at a time so that bytes outside the rectangle, including any padding in
  // the pitch, stay as they are.
  for (uint32_t r = 0; r < h; r++, o += S.pitch) VidFill(o, pat, bytes);
}

// Rows are at most 1280 pixels of 4 bytes. Rectangle buffers may sit at any VP address, so
// their colours are loaded and stored bytewise.
uint8_t rowBuf[1280 * 4];

template <int M>
void CopyRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t tx, uint16_t ty) {
  if (!ClipCopy(x, y, w, h, tx, ty)) return;
  const uint32_t bytes = uint32_t(w) * Fmt<M>::B;
  const bool down = Downward(x, y, tx, ty);
  for (uint32_t i = 0; i < h; i++) {
    // When the rectangle moves down, its last row goes first. Otherwise a source row could be
    // overwritten before it was read.
    const uint32_t r = down ? i : h - 1 - i;
    // Whole rows through a buffer: overlap within a row cannot smear.
    VidRead(Offset<M>(x, uint16_t(y + r)), rowBuf, bytes);
    VidWrite(Offset<M>(tx, uint16_t(ty + r)), rowBuf, bytes);
  }
}

template <int M>
void GetRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint32_t* buf) {
  constexpr uint32_t B = Fmt<M>::B;
  if (!buf) return;
  uint16_t cw = w, ch = h;
  // A rectangle with its origin off the screen still falls through to the loop, so the whole
  // buffer is cleared.
  if (!ClipRect(x, y, cw, ch)) cw = ch = 0;
  for (uint32_t r = 0; r < h; r++) {
    // Buffer rows stay w apart even when fewer pixels are on the screen.
    uint32_t* out = buf + size_t(r) * w;
    uint32_t done = 0;
    if (r < ch && cw) {
      VidRead(Offset<M>(x, uint16_t(y + r)), rowBuf, cw * B);
      for (; done < cw; done++) St32(out + done, Fmt<M>::Colour(GetBytes(rowBuf + done * B, B)));
    }
    // Clears what lies off the screen. At 640 across, x = 630 and w = 20 give ten colours and ten
    // zeros in each row.
    std::memset(out + done, 0, size_t(w - done) * 4);
  }
}

template <int M>
void PutRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, const uint32_t* buf) {
  constexpr uint32_t B = Fmt<M>::B;
  uint16_t cw = w, ch = h;
  if (!buf || !ClipRect(x, y, cw, ch)) return;
  for (uint32_t r = 0; r < ch; r++) {
    // Steps by the unclipped w, as the caller laid the buffer out; a step of cw would slant the
    // picture.
    const uint32_t* in = buf + size_t(r) * w;
    for (uint32_t i = 0; i < cw; i++) PutBytes(rowBuf + i * B, Fmt<M>::Pixel(Ld32(in + i)), B);
    VidWrite(Offset<M>(x, uint16_t(y + r)), rowBuf, cw * B);
  }
}

template <int M>
constexpr DispPrimTable Direct() {
  return {GetPixel<M>, PutPixel<M>, PutCell<M>, FillRect<M>, CopyRect<M>, GetRect<M>, PutRect<M>};
}

// ---- model 2: planar 16 colours through the graphics controller

// Graphics controller writes cost port calls: skip those that change nothing within one
// primitive (the cache starts unknown at each call).
struct Gc {
  // -1 equals no byte value, so the first call of each kind always reaches the port.
  int mask = -1, map = -1;
  void Mask(uint8_t m) {
    if (mask != m) DispGc(kGcBitMask, m), mask = m;
  }
  void Map(uint8_t p) {
    if (map != p) DispGc(kGcReadMap, p), map = p;
  }
};

uint8_t PlanarColour(Gc& gc, uint16_t x, uint16_t y) {
  const uint32_t o = uint32_t(y) * S.pitch + x / 8;
  DispBank(0, o);
  // Bit 7 is the leftmost of the eight pixels in a byte: x = 10 is bit 5 of byte 1.
  const uint8_t bit = uint8_t(7 - (x & 7));
  uint8_t c = 0;
  for (int p = 3; p >= 0; p--) {
    // A read returns one plane at a time, so the four bits of a colour take four reads, with plane
    // p giving bit p.
    gc.Map(uint8_t(p));
    c |= uint8_t(((PcRead8(S.readWin + (o & 0xFFFF)) >> bit) & 1) << p);
  }
  return c;
}

// The masked bits of byte o take colour c in all four planes (write mode 2).
inline void PlanarWrite(Gc& gc, uint32_t o, uint8_t mask, uint8_t c) {
  if (!mask || !S.writeWin) return;
  DispBank(1, o);
  // The mask must be in place before the write, because it decides which bits take the new colour
  // and which come from the latches.
  gc.Mask(mask);
  const uint32_t at = S.writeWin + (o & 0xFFFF);
  if (mask != 0xFF) PcRead8(at);  // loads the latches that keep the unmasked bits
  PcWrite8(at, c);
}

uint32_t PlanarGetPixel(uint16_t x, uint16_t y) {
  if (x >= S.xRes || y >= S.yRes) return 0;
  Gc gc;
  return DispAttrRgb(PlanarColour(gc, x, y));
}

void PlanarPut4(Gc& gc, uint16_t x, uint16_t y, uint8_t c) {
  PlanarWrite(gc, uint32_t(y) * S.pitch + x / 8, uint8_t(0x80 >> (x & 7)), c);
}

void PlanarPutPixel(uint16_t x, uint16_t y, uint32_t c) {
  if (x >= S.xRes || y >= S.yRes) return;
  Gc gc;
  PlanarPut4(gc, x, y, DispRgbTo4(c));
}

void PlanarPutCell(uint16_t x, uint16_t y, uint8_t ch, uint8_t attr) {
  if (x >= S.xRes || y >= S.yRes) return;
  Gc gc;
  const uint8_t fg = attr & 15, bg = attr >> 4;
  const uint8_t* g = Glyph(ch);
  const uint32_t s = x & 7;
  // False in the last byte column. At 640 across, x = 636 is in byte 79, and the spill into byte
  // 80 would otherwise appear at the left of the next row.
  const bool second = uint32_t(x / 8 + 1) < uint32_t(S.xRes + 7) / 8;
  const uint32_t h = std::min<uint32_t>(16, S.yRes - y);
  uint32_t o = uint32_t(y) * S.pitch + x / 8;
  for (uint32_t r = 0; r < h; r++, o += S.pitch) {
    const uint8_t gl = g[r], ng = uint8_t(~gl);
    if (!s) {
      PlanarWrite(gc, o, gl, fg);
      PlanarWrite(gc, o, ng, bg);
      continue;
    }
    // An unaligned glyph row is split over two bytes: with s = 3, 0xFF gives 0x1F here and 0xE0 in
    // the next byte. Both masks leave the neighbouring pixels out.
    PlanarWrite(gc, o, uint8_t(gl >> s), fg);
    PlanarWrite(gc, o, uint8_t(ng >> s), bg);
    if (second) {
      PlanarWrite(gc, o + 1, uint8_t(gl << (8 - s)), fg);
      PlanarWrite(gc, o + 1, uint8_t(ng << (8 - s)), bg);
    }
  }
}

void PlanarFillRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint32_t colour) {
  // writeWin is tested here as well because the PcFill8 run below does not pass through
  // PlanarWrite and its check.
  if (!ClipRect(x, y, w, h) || !S.writeWin) return;
  Gc gc;
  const uint8_t c = DispRgbTo4(colour);
  // The edge bytes are masked and those between are whole. For x = 5 and w = 14, first is 0 with
  // lead 0x07, last is 2 with tail 0xE0, and byte 1 is filled entirely: 3 + 8 + 3 pixels.
  const uint32_t first = x / 8, last = (uint32_t(x) + w - 1) / 8;
  const uint8_t lead = uint8_t(0xFF >> (x & 7));
  const uint32_t e = (uint32_t(x) + w) & 7;
  // An end on a byte boundary gives e = 0, and the last byte then takes all its bits.
  const uint8_t tail = e ? uint8_t(0xFF << (8 - e)) : 0xFF;
  uint32_t o = uint32_t(y) * S.pitch;
  for (uint32_t r = 0; r < h; r++, o += S.pitch) {
    // Both edges fall in one byte, so the masks are combined: x = 2 and w = 3 give 0x3F & 0xF8 =
    // 0x38, pixels 2 to 4.
    if (first == last) {
      PlanarWrite(gc, o + first, uint8_t(lead & tail), c);
      continue;
    }
    PlanarWrite(gc, o + first, lead, c);
    // The inner bytes take every bit: no latches needed, one run per bank.
    uint32_t at = o + first + 1;
    const uint32_t end = o + last;
    if (at < end) gc.Mask(0xFF);
    while (at < end) {
      DispBank(1, at);
      const uint32_t off = at & 0xFFFF;
      const uint32_t span = std::min(end - at, 0x10000 - off);
      PcFill8(S.writeWin + off, c, span);
      at += span;
    }
    PlanarWrite(gc, o + last, tail, c);
  }
}

void PlanarCopyRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t tx, uint16_t ty) {
  if (!ClipCopy(x, y, w, h, tx, ty)) return;
  Gc gc;
  const bool down = Downward(x, y, tx, ty);
  for (uint32_t j = 0; j < h; j++) {
    const uint32_t r = down ? j : h - 1 - j;
    for (uint32_t k = 0; k < w; k++) {
      // Columns reverse together with rows, as pixels are moved one by one. In a shift right by 4
      // within a row, the last pixel must be read before an earlier one lands on it.
      const uint32_t i = down ? k : w - 1 - k;
      const uint8_t c = PlanarColour(gc, uint16_t(x + i), uint16_t(y + r));
      PlanarPut4(gc, uint16_t(tx + i), uint16_t(ty + r), c);
    }
  }
}

void PlanarGetRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint32_t* buf) {
  if (!buf) return;
  Gc gc;
  for (uint32_t r = 0; r < h; r++)
    for (uint32_t i = 0; i < w; i++) {
      // Added in 32 bits, so a coordinate past 65535 counts as off the screen instead of wrapping
      // back to its left or top.
      const uint32_t px = x + i, py = y + r;
      St32(buf + size_t(r) * w + i,
           px < S.xRes && py < S.yRes ? DispAttrRgb(PlanarColour(gc, uint16_t(px), uint16_t(py))) : 0);
    }
}

void PlanarPutRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, const uint32_t* buf) {
  uint16_t cw = w, ch = h;
  if (!buf || !ClipRect(x, y, cw, ch)) return;
  Gc gc;
  for (uint32_t r = 0; r < ch; r++)
    for (uint32_t i = 0; i < cw; i++)
      PlanarPut4(gc, uint16_t(x + i), uint16_t(y + r), DispRgbTo4(Ld32(buf + size_t(r) * w + i)));
}

// ---- model 1: 16 colours through the BIOS pixel services

inline uint8_t BiosGet(uint16_t x, uint16_t y) {
  PcRegs r;
  // The BIOS takes the column in CX and the row in DX and returns the colour in AL.
  r.eax = BiosAx(kBiosGetPixel), r.ecx = x, r.edx = y;
  PcInt(kIntVideo, r);
  return r.al();
}
inline void BiosPut(uint16_t x, uint16_t y, uint8_t c) {
  PcRegs r;
  r.eax = BiosAx(kBiosPutPixel, c), r.ecx = x, r.edx = y;
  PcInt(kIntVideo, r);
}

uint32_t BiosGetPixel(uint16_t x, uint16_t y) {
  if (x >= S.xRes || y >= S.yRes) return 0;
  return DispAttrRgb(BiosGet(x, y));
}

void BiosPutPixel(uint16_t x, uint16_t y, uint32_t c) {
  if (x >= S.xRes || y >= S.yRes) return;
  BiosPut(x, y, DispRgbTo4(c));
}

void BiosPutCell(uint16_t x, uint16_t y, uint8_t ch, uint8_t attr) {
  const uint8_t* g = Glyph(ch);
  for (uint32_t r = 0; r < 16; r++)
    for (uint32_t i = 0; i < 8; i++) {
      const uint32_t px = x + i, py = y + r;
      // Each pixel is checked on its own, so a cell that hangs over the right or bottom edge is
      // drawn in part.
      if (px < S.xRes && py < S.yRes)
        BiosPut(uint16_t(px), uint16_t(py), (g[r] << i) & 0x80 ? attr & 15 : attr >> 4);
    }
}

void BiosFillRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint32_t colour) {
  if (!ClipRect(x, y, w, h)) return;
  const uint8_t c = DispRgbTo4(colour);
  for (uint32_t r = 0; r < h; r++)
    for (uint32_t i = 0; i < w; i++) BiosPut(uint16_t(x + i), uint16_t(y + r), c);
}

void BiosCopyRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t tx, uint16_t ty) {
  if (!ClipCopy(x, y, w, h, tx, ty)) return;
  const bool down = Downward(x, y, tx, ty);
  for (uint32_t j = 0; j < h; j++) {
    const uint32_t r = down ? j : h - 1 - j;
    for (uint32_t k = 0; k < w; k++) {
      // The same reversal as in the planar copy, since this too reads and writes pixel by pixel.
      const uint32_t i = down ? k : w - 1 - k;
      BiosPut(uint16_t(tx + i), uint16_t(ty + r), BiosGet(uint16_t(x + i), uint16_t(y + r)));
    }
  }
}

// Through the installed table's own pixel slots.
void PixelGetRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint32_t* buf) {
  if (!buf) return;
  for (uint32_t r = 0; r < h; r++)
    for (uint32_t i = 0; i < w; i++)
      St32(buf + size_t(r) * w + i, DispGetPixel(uint16_t(x + i), uint16_t(y + r)));
}

void PixelPutRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, const uint32_t* buf) {
  uint16_t cw = w, ch = h;
  if (!buf || !ClipRect(x, y, cw, ch)) return;
  for (uint32_t r = 0; r < ch; r++)
    for (uint32_t i = 0; i < cw; i++)
      DispPutPixel(uint16_t(x + i), uint16_t(y + r), Ld32(buf + size_t(r) * w + i));
}

// The index is the model number that the mode set stores, so the order of the rows must not
// change.
constexpr DispPrimTable kTables[8] = {
    {NoGet, NoPut, NoCell, NoFill, NoCopy, NoGetRect, NoPutRect},
    {BiosGetPixel, BiosPutPixel, BiosPutCell, BiosFillRect, BiosCopyRect, PixelGetRect, PixelPutRect},
    {PlanarGetPixel, PlanarPutPixel, PlanarPutCell, PlanarFillRect, PlanarCopyRect, PlanarGetRect,
     PlanarPutRect},
    Direct<3>(),
    Direct<4>(),
    Direct<5>(),
    Direct<6>(),
    Direct<7>(),
};

}  // namespace

// An unknown model gets table 0, which draws nothing and reads zeros.
const DispPrimTable& DispPrims(uint8_t model) { return kTables[model < 8 ? model : 0]; }

void DispBank(uint8_t w, uint32_t o) {
  const uint32_t base = w ? S.writeBank : S.readBank;
  // The unsigned subtraction tests both ends at once. With base 0x10000, offset 0x1FFFF gives
  // 0xFFFF and stays, while 0xFFFF wraps to 0xFFFFFFFF and switches.
  if (o - base <= 0xFFFF) return;
  const uint32_t bank = o & 0xFFFF0000u;
  const uint8_t no = w ? S.writeWinNo : S.readWinNo;
  if (w) S.writeBank = bank;
  else S.readBank = bank;
  // One window for both: moving it for one use moves it for the other too.
  if (S.readWinNo == S.writeWinNo) S.readBank = S.writeBank = bank;
  PcRegs r;
  r.ebx = no;
  // Turns the 64 KB bank number into granularity units. At 4 KB granularity granShift is 4, so
  // bank 3 becomes position 48, and 48 * 4 KB = 192 KB.
  r.edx = ((o >> 16) << S.granShift) & 0xFFFF;
  if (S.flags & kDispRom) {
    r.eax = VbeAx(kVbeWindow);
    PcInt(kIntVideo, r);
  } else {
    // The adapter's own window function takes the window number and position in the same registers
    // as the BIOS call.
    PcFarCall(S.winFunc, r);
  }
}

// This and the calls below use the table of the mode in force, so their effect changes with each
// mode set; clipping is left to the primitive.
uint32_t DispGetPixel(uint16_t x, uint16_t y) { return dispState.prims.GetPixel(x, y); }
void DispPutPixel(uint16_t x, uint16_t y, uint32_t c) { dispState.prims.PutPixel(x, y, c); }
void DispPutCell(uint16_t x, uint16_t y, uint8_t ch, uint8_t a) { dispState.prims.PutCell(x, y, ch, a); }
void DispFillRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint32_t c) {
  dispState.prims.FillRect(x, y, w, h, c);
}
void DispCopyRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t tx, uint16_t ty) {
  dispState.prims.CopyRect(x, y, w, h, tx, ty);
}
void DispGetRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint32_t* buf) {
  dispState.prims.GetRect(x, y, w, h, buf);
}
void DispPutRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, const uint32_t* buf) {
  dispState.prims.PutRect(x, y, w, h, buf);
}
