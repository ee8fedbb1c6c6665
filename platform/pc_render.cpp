// What the screen shows, for every front end: the frame drawn from video memory through the
// attribute controller and the DAC (or the direct-colour fields), the text layer as UTF-8 from
// code page 437, and the screen dumps (PNG and text) of the headless front end.
#include "platform/pc_render.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/pc_machine.h"
#include "platform/vga_regs.h"
#include "runtime/file.h"

namespace {

// A dump is written under a temporary name and put in place whole, so that a full disk or a
// stop leaves no empty or partial dump behind; errno says why it failed.
bool WriteWhole(const char* path, const void* data, size_t n) {
  const int32_t h = FileOutBegin(path);
  if (h < 0) return false;
  // Cleared first so that a failure that sets no errno, such as a short write, is told apart and
  // reported as ENOSPC. A size above INT32_MAX never reaches FileWrite, because the count that
  // comes back is signed 32-bit.
  errno = 0;
  if (n > INT32_MAX || FileWrite(0, h, data, static_cast<uint32_t>(n)) != static_cast<int32_t>(n)) {
    // Kept before the drop, whose own calls may change errno, and put back for the caller's
    // message.
    const int err = errno ? errno : ENOSPC;
    FileOutDrop(h);
    errno = err;
    return false;
  }
  return FileOutClose(0, h) == 0;
}

// Code page 437 as Unicode, with code 0 shown as a blank and 1-31 and 127 as their glyphs.
constexpr uint16_t kCp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// DAC components must stay within 0-63: times 4, 63 becomes 252, so full white is FCFCFCh, while
// 64 would carry into the next channel. The mask is applied to the index, before the lookup.
uint32_t Dac(uint8_t index) {
  const uint8_t* e = pcVga.dac[index & pcVga.dacMask];
  return uint32_t(e[0] * 4) << 16 | uint32_t(e[1] * 4) << 8 | uint32_t(e[2] * 4);
}

// Cuts a field of size bits at bit pos out of a direct-colour pixel and aligns it to the top of a
// byte. With size 5 and pos 11, F800h gives 31 and then 248; the low bits stay 0. A field of size
// 0 gives 0 and avoids a shift by 8.
uint8_t Widen(uint32_t pixel, uint8_t size, uint8_t pos) {
  if (!size) return 0;
  const uint32_t field = (pixel >> pos) & ((1u << size) - 1);
  return uint8_t(size >= 8 ? field >> (size - 8) : field << (8 - size));
}

}  // namespace

uint32_t PcAttrColour(uint8_t colour) {
  const uint8_t* attr = pcVga.attr;
  const uint8_t pal = attr[colour & 15];
  const uint8_t select = attr[kAttrColourSelect];
  // With palette entry 3Ah and colour select 0Eh, P54 set takes four bits from each and gives EAh;
  // P54 clear keeps six palette bits and gives FAh.
  const uint8_t index = attr[kAttrModeControl] & kAttrP54 ? uint8_t((pal & 0x0F) | (select & 0x0F) << 4)
                                                          : uint8_t((pal & 0x3F) | (select & 0x0C) << 4);
  return Dac(index);
}

void PcCellColours(uint8_t attribute, uint32_t* fg, uint32_t* bg) {
  // Blinking is never drawn: with it on, bit 7 only stops the background from being bright.
  const uint8_t back = pcVga.attr[kAttrModeControl] & kAttrBlink ? (attribute >> 4) & 7 : attribute >> 4;
  *fg = PcAttrColour(attribute & 15);
  *bg = PcAttrColour(back);
}

// The pointer leads into the adapter's live memory, two bytes a cell and 2 * cols bytes a row, so
// later writes show through it. On false, cells is null and must not be read.
bool PcTextCells(const uint8_t** cells, uint16_t* cols, uint16_t* rows) {
  if (pcVga.kind == PcKind::Text) {
    *cells = pcVga.text, *cols = pcVga.textCols, *rows = pcVga.textRows;
    return true;
  }
  *cells = pcVga.layer, *cols = pcVga.layerCols, *rows = pcVga.layerRows;
  return pcVga.layer != nullptr;
}

// Text cells count as 8 x 16 whatever the loaded font's height, so 80 x 25 is always 640 x 400.
void PcFrameSize(int* width, int* height) {
  const PcAdapter& a = pcVga;
  if (a.kind == PcKind::Text)
    *width = a.textCols * 8, *height = a.textRows * 16;
  else
    *width = a.info.XResolution, *height = a.info.YResolution;
}

// The frame must already have the size that PcFrameSize gives, since neither the row nor the
// columns are checked here.
void PcDrawCells(int row, int from, int to, PcFrame& f) {
  const PcAdapter& a = pcVga;
  for (int col = from; col < to; col++) {
    const uint8_t* cell = a.text + 2 * (row * a.textCols + col);
    uint32_t fg, bg;
    PcCellColours(cell[1], &fg, &bg);
    const uint8_t* glyph = a.font + 32 * cell[0];
    for (int y = 0; y < 16; y++) {
      // Glyphs lie 32 bytes apart. An 8-row font leaves the lower 8 rows of the cell in the
      // background colour; rows past 16 are cut off.
      const uint8_t bits = y < a.fontHeight ? glyph[y] : 0;
      uint32_t* out = &f.px[size_t(row * 16 + y) * f.width + col * 8];
      for (int x = 0; x < 8; x++) out[x] = bits & (0x80 >> x) ? fg : bg;
    }
  }
}

void PcDrawScanline(int y, uint32_t* out) {
  const PcAdapter& a = pcVga;
  const PcModeInfo& m = a.info;
  const int width = m.XResolution;
  if (a.kind == PcKind::Planar) {
    uint32_t colours[16];
    // Worked out once a line, not once a pixel. The plane enable mask acts before the palette:
    // with mask 7, pixel value 12 shows as colour 4.
    for (int c = 0; c < 16; c++) colours[c] = PcAttrColour(uint8_t(c & a.attr[kAttrPlaneEnable]));
    for (int x = 0; x < width; x++) out[x] = colours[PcVgaGetPixel(uint16_t(x), uint16_t(y))];
    return;
  }
  // Rounded up to whole bytes, so that 15 bits a pixel take 2.
  const int bytes = (m.BitsPerPixel + 7) / 8;
  const size_t line = size_t(y) * m.BytesPerScanLine;
  for (int x = 0; x < width; x++) {
    const size_t off = line + size_t(x) * bytes;
    // A line that runs past the end of video memory is black from the first pixel that does not
    // fit whole.
    if (off + bytes > a.vram.size()) {
      std::fill(out + x, out + width, 0u);
      return;
    }
    uint32_t p = 0;
    // Video memory holds the low byte first.
    for (int k = 0; k < bytes; k++) p |= uint32_t(a.vram[off + k]) << (8 * k);
    if (a.kind == PcKind::Packed)
      out[x] = Dac(uint8_t(p));
    else
      out[x] = uint32_t(Widen(p, m.RedMaskSize, m.RedFieldPosition)) << 16 |
               uint32_t(Widen(p, m.GreenMaskSize, m.GreenFieldPosition)) << 8 |
               Widen(p, m.BlueMaskSize, m.BlueFieldPosition);
  }
}

void PcRenderFrame(PcFrame& f) {
  PcFrameSize(&f.width, &f.height);
  // Sizes the buffer before either drawing path writes into it through raw pointers.
  f.px.assign(size_t(f.width) * f.height, 0);
  if (pcVga.kind == PcKind::Text) {
    for (int row = 0; row < pcVga.textRows; row++) PcDrawCells(row, 0, pcVga.textCols, f);
    return;
  }
  for (int y = 0; y < f.height; y++) PcDrawScanline(y, &f.px[size_t(y) * f.width]);
}

// Three bytes are enough because the table's entries are 16 bits wide. Code 80h is U+00C7 and
// gives C3 87; code DBh is U+2588 and gives E2 96 88.
void PcUtf8(uint8_t code, std::string& out) {
  const uint32_t u = kCp437[code];
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    out += char(0xC0 | (u >> 6)), out += char(0x80 | (u & 63));
  } else {
    out += char(0xE0 | (u >> 12)), out += char(0x80 | ((u >> 6) & 63)), out += char(0x80 | (u & 63));
  }
}

int PcCp437FromUnicode(uint32_t u) {
  if (u == '\n' || (u >= 0x20 && u < 0x7F)) return int(u);
  // Starts at 1 because code 0 is only shown as a blank, and passes over the printable ASCII
  // answered above. Code 10 can come from a line feed or from its glyph U+25D9.
  for (int c = 1; c < 256; c++)
    if ((c < 0x20 || c >= 0x7F) && kCp437[c] == u) return c;
  return -1;
}

std::string PcTextLayer() {
  std::string out;
  const uint8_t* cells;
  uint16_t cols, rows;
  if (!PcTextCells(&cells, &cols, &rows)) return out;
  for (int row = 0; row < rows; row++) {
    std::string line;
    size_t keep = 0;
    for (int col = 0; col < cols; col++) {
      const uint8_t c = cells[2 * (row * cols + col)];
      PcUtf8(c, line);
      // Counts bytes, not columns, as a cell takes one to three; taken after a whole character, it
      // never lets the resize split one. Code 255 is not a blank here and is kept.
      if (c != 0 && c != ' ') keep = line.size();
    }
    line.resize(keep);
    out += line;
    out += '\n';
  }
  return out;
}

bool PcWritePng(const char* path, const PcFrame& f) {
  if (f.width <= 0 || f.height <= 0) return false;
  // Sized from width and height but filled by the count of px, so the two must agree.
  std::vector<uint8_t> rgb(size_t(f.width) * f.height * 3);
  for (size_t i = 0; i < f.px.size(); i++) {
    rgb[3 * i] = uint8_t(f.px[i] >> 16), rgb[3 * i + 1] = uint8_t(f.px[i] >> 8), rgb[3 * i + 2] = uint8_t(f.px[i]);
  }
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = png_uint_32(f.width), img.height = png_uint_32(f.height);
  img.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // Without a buffer, libpng only works out the size needed; the second call encodes into memory
  // of that size and sets size to the bytes really used.
  if (!png_image_write_to_memory(&img, nullptr, &size, 0, rgb.data(), 0, nullptr)) return false;
  std::vector<uint8_t> png(size);
  if (!png_image_write_to_memory(&img, png.data(), &size, 0, rgb.data(), 0, nullptr)) return false;
  return WriteWhole(path, png.data(), size);
}

bool PcReadPng(const char* path, PcFrame& f) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path)) return false;
  // Must come between the two read calls: it decides both the buffer size computed below and the
  // conversion that libpng makes.
  img.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return false;
  // The caller's frame is changed only from here on, so a file that cannot be decoded leaves it as
  // it was.
  f.width = int(img.width), f.height = int(img.height);
  f.px.resize(size_t(f.width) * f.height);
  for (size_t i = 0; i < f.px.size(); i++)
    f.px[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  return true;
}

bool PcWriteText(const char* path) {
  const std::string s = PcTextLayer();
  return WriteWhole(path, s.data(), s.size());
}
