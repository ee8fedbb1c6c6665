// The screen back end of the console: the cells live in the display's text layer, a long
// output can be broken off with Esc, the bell is the speaker, and line input is edited in
// place with keys from the keyboard driver.
#include <algorithm>
#include <cstring>

#include "console/con_back.h"
#include "console/kbd.h"
#include "display/disp.h"
#include "display/disp_state.h"
#include "platform/pc.h"
#include "runtime/timer.h"

namespace {

constexpr uint16_t kAll = 0xFFFF;
constexpr uint16_t kHeldMods = 0x3FF0;
// Text handed over in one call is written in runs of at most this many bytes (see WriteRun).
constexpr uint32_t kRun = 1u << 20;

void Bell();
void PutRaw(uint8_t c);
void NewLine();
void Advance();
void Scroll(int16_t n, uint16_t x, uint16_t y, uint16_t w, uint16_t h);

struct Win {
  uint32_t w = 0, h = 0;
};
Win Grid() {
  Win g;
  DispGridGet(&g.w, &g.h);
  return g;
}

struct Cur {
  uint32_t col = 0, row = 0;
};
Cur Cursor() {
  Cur c;
  DispCurGet(&c.col, &c.row);
  return c;
}

// Graphics scroll: a graphics mode with flags bit 2. Clearing and scrolling then move pixels
// in blocks with per-cell drawing held off.
bool GraphicsScroll() {
  uint16_t flags = 0;
  DispModGet(&flags, nullptr, nullptr);
  return (flags & 5) == 4;
}

struct PixelOrigin {
  uint32_t x = 0, y = 0;
};
PixelOrigin Origin() {
  PixelOrigin o;
  DispWinGet(&o.x, &o.y, nullptr, nullptr);
  return o;
}

uint16_t Px(uint32_t v) { return static_cast<uint16_t>(std::min<uint32_t>(v, 0xFFFF)); }

void Blank(uint32_t col, uint32_t row, uint8_t attr) { DispCellPut(col, row, ' ', attr); }

// A region of the grid, clipped to it.
struct Region {
  uint32_t x, y, w, h;
};
Region Clip(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const Win& g) {
  Region r{std::min(x, g.w), std::min(y, g.h), 0, 0};
  r.w = std::min(w, g.w - r.x);
  r.h = std::min(h, g.h - r.y);
  return r;
}

void MoveRow(uint32_t from, uint32_t to, const Region& r) {
  for (uint32_t c = r.x; c < r.x + r.w; ++c) {
    uint8_t ch = 0, attr = 0;
    DispCellGet(c, from, &ch, &attr);
    DispCellPut(c, to, ch, attr);
  }
}

// The host cells of the text buffer when cell writes there are not drawn (the text mode, or
// per-cell drawing held off): rows may then move as blocks of bytes, which is what the cell
// by cell copy does to them.
uint8_t* QuietCells(bool held) {
  uint16_t flags = 0;
  DispModGet(&flags, nullptr, nullptr);
  return (flags & 1) || held ? DispCells() : nullptr;
}

void MoveRows(uint8_t* cells, uint32_t cols, uint32_t from, uint32_t to, uint32_t count,
              const Region& r) {
  if (r.w == cols) {
    std::memmove(cells + 2 * to * cols, cells + 2 * from * cols, 2 * count * cols);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t a = from < to ? count - 1 - i : i;
    std::memmove(cells + 2 * ((to + a) * cols + r.x), cells + 2 * ((from + a) * cols + r.x), 2 * r.w);
  }
}

void BlankRows(uint8_t* cells, uint32_t cols, uint32_t row, uint32_t count, const Region& r,
               uint8_t attr) {
  for (uint32_t y = row; y < row + count; ++y)
    for (uint32_t c = r.x; c < r.x + r.w; ++c) {
      cells[2 * (y * cols + c)] = ' ';
      cells[2 * (y * cols + c) + 1] = attr;
    }
}

bool EscPressed() {
  uint8_t key = 0;
  return KbdKey(1, nullptr, &key, nullptr) && key == kKeyEsc;
}

// Writes a run without bells as PutChar would, character by character, but with the
// scrolling it causes done first and in one step: the rows that would scroll out of the window
// within the run are never drawn, and the cursor is set once at the end. The cells, the pixels
// and the cursor end as they would after the single steps.
void WriteRun(const uint8_t* p, uint32_t n) {
  const Win g = Grid();
  if (!g.w || !g.h || !n) return;
  const Cur start = Cursor();
  uint64_t row = start.row;
  uint32_t col = start.col;
  for (uint32_t i = 0; i < n; ++i) {
    if (p[i] == 10) {
      ++row;
      col = 0;
    } else if (p[i] == 13) {
      col = 0;
    } else if (++col == g.w) {
      col = 0;
      ++row;
    }
  }
  const uint64_t scrolled = row > g.h - 1 ? row - (g.h - 1) : 0;
  if (scrolled) Scroll(static_cast<int16_t>(std::min<uint64_t>(scrolled, g.h)), 0, 0, Px(g.w), Px(g.h));
  const uint8_t attr = DispAttrGet();
  int64_t r = static_cast<int64_t>(start.row) - static_cast<int64_t>(scrolled);
  col = start.col;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t b = p[i];
    if (b == 10) {
      ++r;
      col = 0;
    } else if (b == 13) {
      col = 0;
    } else {
      if (r >= 0) DispCellPut(col, static_cast<uint32_t>(r), b, attr);
      if (++col == g.w) {
        col = 0;
        ++r;
      }
    }
  }
  DispCurSet(col, static_cast<uint32_t>(r));
}

// The speaker at 880 Hz for 100 ms.
void Bell() {
  PcSound(880);
  if (PcSpeakerHeard()) TimeDelay(100);
  PcSound(0);
}

void PutChar(uint8_t c) {
  switch (c) {
    case 7: Bell(); break;
    case 10: NewLine(); break;
    case 13: DispCurSet(0, Cursor().row); break;
    default: PutRaw(c);
  }
}

void PutRaw(uint8_t c) {
  const Cur at = Cursor();
  DispCellPut(at.col, at.row, c, DispAttrGet());
  Advance();
}

// Long outputs can be broken off with Esc once 2001 characters are out: before each later
// character one key press is taken, and other keys taken that way are dropped.
void PutBuf(const uint8_t* p, uint32_t count) {
  uint32_t i = 0;
  while (i < count) {
    uint32_t j = i + 1;
    if (p[i] != 7)
      while (j < count && p[j] != 7 && j - i < kRun) ++j;
    // The key checks of a run come first; nothing is drawn between them, so the text written
    // is the same as with the checks between the characters.
    uint32_t end = j;
    for (uint32_t k = std::max<uint32_t>(i, 2001); k < j; ++k)
      if (EscPressed()) {
        end = k;
        break;
      }
    if (p[i] == 7) {
      if (end > i) Bell();
    } else {
      WriteRun(p + i, end - i);
    }
    if (end < j) return;
    i = j;
  }
}

void NewLine() {
  const Win g = Grid();
  uint32_t row = Cursor().row + 1;
  if (row >= g.h) {
    Scroll(1, 0, 0, Px(g.w), Px(g.h));
    row = g.h ? g.h - 1 : 0;
  }
  DispCurSet(0, row);
}

void Advance() {
  const Win g = Grid();
  Cur at = Cursor();
  if (++at.col >= g.w) {
    at.col = 0;
    if (++at.row >= g.h) {
      Scroll(1, 0, 0, Px(g.w), Px(g.h));
      at.row = g.h ? g.h - 1 : 0;
    }
  }
  DispCurSet(at.col, at.row);
}

int32_t BackSpace() {
  const Cur at = Cursor();
  if (at.col == 0) return 1;
  Blank(at.col - 1, at.row, DispAttrGet());
  DispCurSet(at.col - 1, at.row);
  return 0;
}

uint8_t AttrGet() { return DispAttrGet(); }

void AttrSet(uint8_t a) { DispAttrSet(a); }

void Clear(uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
  const Win g = Grid();
  const bool all = w == kAll && h == kAll;
  const Region r = all ? Region{0, 0, g.w, g.h} : Clip(x, y, w, h, g);
  const bool gsc = GraphicsScroll();
  if (gsc) DispCellHold(1);
  const uint8_t attr = DispAttrGet();
  for (uint32_t row = r.y; row < r.y + r.h; ++row)
    for (uint32_t col = r.x; col < r.x + r.w; ++col) Blank(col, row, attr);
  if (gsc) {
    const PixelOrigin o = Origin();
    DispFillRect(Px(8 * r.x + o.x), Px(16 * r.y + o.y), Px(8 * r.w), Px(16 * r.h), DispAttrRgb(1));
    DispCellHold(0);
  }
  if (all) DispCurSet(0, 0);
}

// A count beyond the region's height scrolls all of it out.
void Scroll(int16_t n, uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
  const Win g = Grid();
  const Region r = Clip(x, y, w, h, g);
  if (!r.w || !r.h) return;
  const bool up = n > 0;
  const uint32_t k = std::min<uint32_t>(up ? static_cast<uint32_t>(n) : static_cast<uint32_t>(-int32_t{n}), r.h);
  const bool gsc = GraphicsScroll();
  if (gsc) {
    const Cur at = Cursor();
    uint8_t ch = 0, attr = 0;
    DispCellGet(at.col, at.row, &ch, &attr);
    DispCellPut(at.col, at.row, ch, attr);
    DispCellHold(1);
  }
  const uint8_t attr = DispAttrGet();
  if (uint8_t* cells = QuietCells(gsc)) {
    if (up) {
      MoveRows(cells, g.w, r.y + k, r.y, r.h - k, r);
      BlankRows(cells, g.w, r.y + r.h - k, k, r, attr);
    } else {
      MoveRows(cells, g.w, r.y, r.y + k, r.h - k, r);
      BlankRows(cells, g.w, r.y, k, r, attr);
    }
  } else if (up) {
    for (uint32_t src = r.y + k; src < r.y + r.h; ++src) MoveRow(src, src - k, r);
    for (uint32_t row = r.y + r.h - k; row < r.y + r.h; ++row)
      for (uint32_t col = r.x; col < r.x + r.w; ++col) Blank(col, row, attr);
  } else {
    for (uint32_t dst = r.y + r.h; dst-- > r.y + k;) MoveRow(dst - k, dst, r);
    for (uint32_t row = r.y; row < r.y + k; ++row)
      for (uint32_t col = r.x; col < r.x + r.w; ++col) Blank(col, row, attr);
  }
  if (gsc) {
    const PixelOrigin o = Origin();
    const uint16_t px = Px(8 * r.x + o.x), py = Px(16 * r.y + o.y), pw = Px(8 * r.w),
                   ph = Px(16 * r.h), pn = Px(16 * k);
    const uint32_t fill = DispAttrRgb(1);
    if (up) {
      DispCopyRect(px, Px(py + pn), pw, Px(ph - pn), px, py);
      DispFillRect(px, Px(py + ph - pn), pw, pn, fill);
    } else {
      DispCopyRect(px, py, pw, Px(ph - pn), px, Px(py + pn));
      DispFillRect(px, py, pw, pn, fill);
    }
    DispCellHold(0);
  }
}

void Redraw() {
  const Win g = Grid();
  for (uint32_t row = 0; row < g.h; ++row) MoveRow(row, row, Region{0, 0, g.w, g.h});
}

int32_t GetChar() {
  const uint8_t c = KbdWaitChar();
  PutChar(c);
  return c;
}

// The line is edited in place; Bsp does not reach left of where the line
// began (or of the row a wrap brought it to). The line feed of Enter always stays inside the
// buffer, so at most size - 1 characters are taken before it.
uint32_t GetLine(uint8_t* buffer, uint32_t size) {
  if (size == 0) return 0;
  uint32_t limit = Cursor().col;
  uint32_t n = 0;
  for (;;) {
    limit = std::min(limit, Cursor().col);
    uint8_t ch = 0, key = 0;
    uint16_t state = 0;
    KbdWaitKey(&ch, &key, &state);
    const bool plain = !(state & kHeldMods);
    if (key == kKeyEsc && plain) return 0;
    if (key == kKeyBsp && plain) {
      if (Cursor().col > limit && n > 0) {
        BackSpace();
        --n;
      } else {
        Bell();
      }
    } else if (key == kKeyEnt && plain) {
      buffer[n++] = 10;
      NewLine();
      return n;
    } else if (n + 1 >= size) {
      Bell();
    } else if (ch) {
      buffer[n++] = ch;
      PutRaw(ch);
    }
  }
}

}  // namespace

const ConBack kConScreen = {
    .bell = Bell,
    .putChar = PutChar,
    .putRaw = PutRaw,
    .putBuf = PutBuf,
    .newLine = NewLine,
    .advance = Advance,
    .backSpace = BackSpace,
    .attrGet = AttrGet,
    .attrSet = AttrSet,
    .clear = Clear,
    .scroll = Scroll,
    .redraw = Redraw,
    .getChar = GetChar,
    .getLine = GetLine,
    .kbdHook = KbdScreenHook,
    .kbdUnhook = KbdScreenUnhook,
    .kbdRaw = KbdScreenRaw,
    .kbdLeds = KbdScreenLeds,
    .kbdInfo = "!Kbd: 84 keys (set XT)\n",
    .kbdEvent = KbdScreenEvent,
    .kbdHit = KbdScreenHit,
    .kbdKeyHit = KbdScreenKeyHit,
    .kbdWaitEvent = KbdScreenWaitEvent,
    .kbdWaitKey = KbdScreenWaitKey,
    .kbdWaitChar = KbdScreenWaitChar,
    .kbdFlush = KbdScreenFlush,
};
