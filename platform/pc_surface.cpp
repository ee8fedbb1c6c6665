// The renderer of the front ends: turns the pages that video memory writes marked into the rows
// to draw again, draws only those, and reports as changed only the pixels (and cells) that
// came out different, so that a write of what was there already costs a front end nothing.
#include "platform/pc_surface.h"

#include <algorithm>
#include <cstring>

#include "platform/pc_machine.h"
#include "platform/vga_regs.h"

namespace {

// Beyond this many rectangles a front end does better with their bounding box.
constexpr size_t kMaxRects = 32;

void AddRect(std::vector<PcRect>& rects, int x, int y, int w, int h) {
  if (!rects.empty()) {
    PcRect& last = rects.back();
    // The row below the last rectangle, overlapping or touching it across: one rectangle.
    if (last.y + last.h == y && x <= last.x + last.w && last.x <= x + w) {
      const int right = std::max(last.x + last.w, x + w);
      last.x = std::min(last.x, x), last.w = right - last.x, last.h += h;
      return;
    }
  }
  if (rects.size() == kMaxRects) {
    PcRect box = rects.front();
    for (const PcRect& r : rects) {
      const int right = std::max(box.x + box.w, r.x + r.w), bottom = std::max(box.y + box.h, r.y + r.h);
      box.x = std::min(box.x, r.x), box.y = std::min(box.y, r.y);
      box.w = right - box.x, box.h = bottom - box.y;
    }
    rects.assign(1, box);
    AddRect(rects, x, y, w, h);
    return;
  }
  rects.push_back({x, y, w, h});
}

// The rows (cell rows or scan lines) that show a byte of a page stamped at or after since.
void TouchedRows(uint64_t since, std::vector<uint8_t>& rows) {
  const PcAdapter& a = pcVga;
  const PcScreenLayout l = PcVgaLayout();
  rows.assign(l.rows, 0);
  const size_t pages = a.stamps.size();
  for (size_t p = 0; p < pages; p++) {
    if (a.stamps[p] < since) continue;
    size_t q = p;
    while (q + 1 < pages && a.stamps[q + 1] >= since) q++;
    const uint64_t first = uint64_t(p) << kPcPageShift, end = uint64_t(q + 1) << kPcPageShift;
    // Row y shows the bytes [y * pitch, y * pitch + span).
    uint64_t y0 = 0, y1 = l.rows;
    if (l.pitch) {
      y0 = first < l.span ? 0 : (first - l.span) / l.pitch + 1;
      y1 = std::min<uint64_t>(y1, (end - 1) / l.pitch + 1);
    }
    for (uint64_t y = y0; y < y1; y++) rows[y] = 1;
    p = q;
  }
}

// Copies the pixels [from, to) of n rows from src into dst where they differ; the columns that
// did, or an empty range.
void CopyChanged(const uint32_t* src, uint32_t* dst, int stride, int n, int from, int to, int* x0, int* x1) {
  *x0 = to, *x1 = from;
  for (int y = 0; y < n; y++) {
    const uint32_t* s = src + size_t(y) * stride;
    uint32_t* d = dst + size_t(y) * stride;
    int a = from, b = to;
    while (a < b && s[a] == d[a]) a++;
    while (b > a && s[b - 1] == d[b - 1]) b--;
    if (a < b) std::memcpy(d + a, s + a, size_t(b - a) * 4), *x0 = std::min(*x0, a), *x1 = std::max(*x1, b);
  }
}

PcCursor CrtcCursor(uint16_t cols) {
  const uint8_t* crtc = pcVga.crtc;
  const uint8_t start = crtc[kCrtcCursorStart], end = crtc[kCrtcCursorEnd];
  PcCursor c;
  c.top = start & kCrtcCursorLines, c.bottom = end & kCrtcCursorLines;
  if (start & kCrtcCursorOff || c.top > c.bottom || !cols) return {};
  const uint16_t at = uint16_t(crtc[kCrtcCursorHigh] << 8 | crtc[kCrtcCursorLow]);
  c.shown = true, c.col = uint16_t(at % cols), c.row = uint16_t(at / cols);
  return c;
}

void UpdateText(PcSurface& s, bool all, bool force) {
  const PcAdapter& a = pcVga;
  const int cols = a.textCols;
  if (s.pixels && all && !force) PcRenderFrame(s.scratch);
  for (int row = 0; row < a.textRows; row++) {
    if (!all && !s.touched[row]) continue;
    int c0 = force ? 0 : cols, c1 = force ? cols : 0;
    PcCell* cells = &s.cells[size_t(row) * cols];
    for (int col = 0; col < cols; col++) {
      const uint8_t* at = a.text + 2 * (row * cols + col);
      PcCell c{at[0], at[1], 0, 0};
      PcCellColours(c.attr, &c.fg, &c.bg);
      if (cells[col] == c) continue;
      cells[col] = c;
      c0 = std::min(c0, col), c1 = std::max(c1, col + 1);
    }
    if (s.pixels) {
      if (force) {
        PcDrawCells(row, 0, cols, s.frame);
      } else if (all) {
        // The font or the colours changed: the pixels say which cells look different.
        int x0, x1;
        const size_t top = size_t(row) * 16 * s.width;
        CopyChanged(&s.scratch.px[top], &s.frame.px[top], s.width, 16, 0, s.width, &x0, &x1);
        if (x0 < x1) c0 = std::min(c0, x0 / 8), c1 = std::max(c1, (x1 + 7) / 8);
      } else if (c0 < c1) {
        PcDrawCells(row, c0, c1, s.frame);
      }
    }
    if (c0 < c1) AddRect(s.changed, c0 * 8, row * 16, (c1 - c0) * 8, 16);
  }
}

void UpdateGraphics(PcSurface& s, bool all, bool force) {
  s.line.resize(size_t(s.width));
  for (int y = 0; y < s.height; y++) {
    if (!all && !s.touched[y]) continue;
    uint32_t* row = &s.frame.px[size_t(y) * s.width];
    int x0 = 0, x1 = s.width;
    if (force) {
      PcDrawScanline(y, row);
    } else {
      PcDrawScanline(y, s.line.data());
      CopyChanged(s.line.data(), row, s.width, 1, 0, s.width, &x0, &x1);
    }
    if (x0 < x1) AddRect(s.changed, x0, y, x1 - x0, 1);
  }
}

}  // namespace

bool PcSurfaceUpdate(PcSurface& s, bool pixels) {
  PcAdapter& a = pcVga;
  const uint64_t since = s.since;
  const bool text = a.kind == PcKind::Text;
  int width, height;
  PcFrameSize(&width, &height);
  const bool resized = since == 0 || text != s.text || width != s.width || height != s.height;
  const bool keepPixels = !text || pixels;
  // Everything is drawn again (and compared) after a change of the whole picture; what was
  // not drawn before is drawn without comparing.
  const bool all = resized || a.repaint >= since || (keepPixels && !s.pixels);
  const bool force = resized || (keepPixels && !s.pixels);
  if (!all) TouchedRows(since, s.touched);
  s.since = ++a.epoch;
  s.text = text, s.width = width, s.height = height, s.resized = resized;
  s.changed.clear();
  s.pixels = keepPixels;
  if (!keepPixels) {
    s.frame = PcFrame{};
  } else if (force) {
    s.frame.width = width, s.frame.height = height;
    s.frame.px.assign(size_t(width) * height, 0);
  }
  if (text) {
    s.cols = a.textCols, s.rows = a.textRows;
    if (resized) s.cells.assign(size_t(s.cols) * s.rows, PcCell{});
    UpdateText(s, all, force);
  } else {
    s.cols = s.rows = 0;
    s.cells.clear();
    UpdateGraphics(s, all, force);
  }
  const PcCursor cursor = text ? CrtcCursor(s.cols) : PcCursor{};
  const bool moved = !(cursor == s.cursor);
  s.cursor = cursor;
  return resized || moved || !s.changed.empty();
}
