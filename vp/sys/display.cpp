// System functions 18 to 46: the display layer for VP programs. Out-values are written back to
// VP memory as 16- or 8-bit cells; a rectangle's buffer that does not fit below the top of the
// space is used for the whole rows that do.
#include "vp/sys/display.h"

#include <cstring>

#include "display/disp.h"
#include "runtime/msg.h"

namespace {

// A 16-bit out-cell for a routine that writes 32-bit values.
struct Out16 {
  VpCell<uint16_t> cell;
  uint32_t v = 0;
  explicit Out16(A a) : cell(a) {}
  uint32_t* get() { return cell.get() ? &v : nullptr; }
  ~Out16() {
    if (cell.get()) *cell.get() = uint16_t(v);
  }
};

// How many rows of w colours fit in the buffer at a, at most h.
uint16_t RowsThatFit(A buffer, uint16_t w, uint16_t h) {
  if (!buffer.v) return 0;
  if (!w) return h;
  const uint64_t rows = VpRoom(buffer.v) / (uint64_t{w} * 4);
  return uint16_t(rows < h ? rows : h);
}

}  // namespace

void VpSysDispModGet(A flags, A res, A colour) {
  VpCell<uint16_t> f(flags);
  VpCell<uint8_t> r(res), c(colour);
  DispModGet(f.get(), r.get(), c.get());
}

W16 VpSysDispModSet(B8 fatal, W16 flags, B8 res, B8 colour) {
  return {uint16_t(DispModSet(fatal.v, flags.v, res.v, colour.v))};
}

W16 VpSysDispModChk(B8 adjust, W16 flags, B8 res, B8 colour) {
  return {uint16_t(DispModChk(adjust.v, flags.v, res.v, colour.v))};
}

D32 VpSysDispFontName(A buffer, D32 size) {
  const VpSpan s = VpSpanAt(buffer, size.v);
  return {uint32_t(DispFontName(reinterpret_cast<char*>(s.p), s.n))};
}

W16 VpSysDispFontSet(B8 fatal, A name, D32 length, A data) {
  const VpSpan n = VpSpanAt(name, length.v);
  // A name that runs past the top of the space names no file that could be read.
  const uint32_t len = n.n < length.v ? 257 : length.v;
  uint8_t font[4096] = {};
  const uint8_t* d = nullptr;
  if (data.v) {
    const VpSpan s = VpSpanAt(data, sizeof font);
    std::memcpy(font, s.p, s.n);
    d = font;
  }
  return {uint16_t(DispFontSet(fatal.v, reinterpret_cast<const char*>(n.p), len, d))};
}

W16 VpSysDispFontChk(B8 skip, A name, D32 length) {
  const VpSpan n = VpSpanAt(name, length.v);
  if (n.n < length.v) return {uint16_t(DispFontChk(skip.v, nullptr, 0))};
  return {uint16_t(DispFontChk(skip.v, reinterpret_cast<const char*>(n.p), n.n))};
}

void VpSysDispGridGet(A columns, A rows) {
  Out16 c(columns), r(rows);
  DispGridGet(c.get(), r.get());
}

B8 VpSysDispCurShapeGet() { return {DispCurShapeGet()}; }

void VpSysDispCurShapeSet(B8 shape) { DispCurShapeSet(shape.v); }

void VpSysDispCurGet(A column, A row) {
  Out16 c(column), r(row);
  DispCurGet(c.get(), r.get());
}

void VpSysDispCurSet(W16 column, W16 row) { DispCurSet(column.v, row.v); }

void VpSysDispCellGet(W16 column, W16 row, A ch, A attr) {
  VpCell<uint8_t> c(ch), a(attr);
  DispCellGet(column.v, row.v, c.get(), a.get());
}

void VpSysDispCellPut(W16 column, W16 row, B8 ch, B8 attr) {
  DispCellPut(column.v, row.v, ch.v, attr.v);
}

void VpSysDispResGet(A width, A height) {
  Out16 w(width), h(height);
  DispResGet(w.get(), h.get());
}

void VpSysDispWinGet(A x, A y, A columns, A rows) {
  Out16 ox(x), oy(y), c(columns), r(rows);
  DispWinGet(ox.get(), oy.get(), c.get(), r.get());
}

void VpSysDispWinSet(W16 x, W16 y, W16 columns, W16 rows) {
  DispWinSet(x.v, y.v, columns.v, rows.v);
}

D32 VpSysGetPixel(W16 x, W16 y) { return {DispGetPixel(x.v, y.v)}; }

void VpSysPutPixel(W16 x, W16 y, D32 colour) { DispPutPixel(x.v, y.v, colour.v); }

void VpSysPutCell(W16 x, W16 y, B8 ch, B8 attr) { DispPutCell(x.v, y.v, ch.v, attr.v); }

void VpSysFillRect(W16 x, W16 y, W16 width, W16 height, D32 colour) {
  DispFillRect(x.v, y.v, width.v, height.v, colour.v);
}

void VpSysCopyRect(W16 x, W16 y, W16 width, W16 height, W16 tox, W16 toy) {
  DispCopyRect(x.v, y.v, width.v, height.v, tox.v, toy.v);
}

void VpSysGetRect(W16 x, W16 y, W16 width, W16 height, A buffer) {
  const uint16_t h = RowsThatFit(buffer, width.v, height.v);
  if (h && width.v) DispGetRect(x.v, y.v, width.v, h, reinterpret_cast<uint32_t*>(VpMem + buffer.v));
}

void VpSysPutRect(W16 x, W16 y, W16 width, W16 height, A buffer) {
  const uint16_t h = RowsThatFit(buffer, width.v, height.v);
  if (h && width.v)
    DispPutRect(x.v, y.v, width.v, h, reinterpret_cast<const uint32_t*>(VpMem + buffer.v));
}

D32 VpSysDispAttrRgb(B8 attr) { return {DispAttrRgb(attr.v)}; }
D32 VpSysDispPalRgb(B8 index) { return {DispPalRgb(index.v)}; }
B8 VpSysDispRgbTo4(D32 rgb) { return {DispRgbTo4(rgb.v)}; }
B8 VpSysDispRgbTo8(D32 rgb) { return {DispRgbTo8(rgb.v)}; }
B8 VpSysDispAttrPal(B8 attr) { return {DispAttrPal(attr.v)}; }
B8 VpSysDisp8To4(B8 code) { return {Disp8To4(code.v)}; }
