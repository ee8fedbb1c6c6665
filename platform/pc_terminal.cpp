// The terminal front end: text modes as cells (code page 437 as UTF-8, the cursor where the
// program put it; centred on a larger terminal, following the cursor on a smaller one),
// graphics modes as upper-half blocks scaled to the terminal, in the colours the terminal
// takes; raw input turned into set-1 make and break codes, the terminal's mouse reports (asked
// for once the program uses the mouse) into the mouse driver and bracketed pastes into the
// paste queue. The terminal (its modes, mouse reporting and bracketed paste included) is put
// back on every way out: normal end, exit, and the signals that end a program. An external stop
// (SIGTSTP) puts it back too, and the run takes it again and redraws when it is continued. A
// second Ctrl+C within a second ends the run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/kbd_regs.h"
#include "platform/keytable.h"
#include "platform/mouse.h"
#include "platform/pc_keys.h"
#include "platform/pc_machine.h"
#include "platform/pc_render.h"
#include "platform/pc_shots.h"
#include "platform/pc_surface.h"
#include "platform/pc_term_colour.h"
#include "platform/pc_title.h"
#include "platform/pc_term_input.h"
#include "platform/pc_terminfo.h"
#include "runtime/msg.h"
#include "runtime/timer.h"

namespace {

// The status of a run refused for its terminal: that of a screen that cannot be set (code -4).
constexpr int kPcNoTerminal = 252;

// The other screen, bracketed paste (2004); mouse reporting of every motion (1003) in the SGR
// form (1006) only once the program uses the mouse, so that until then the terminal's own
// selection works. Switching off what was never on does no harm. The terminal's own title is
// saved on its title stack (22 t) and put back at the end (23 t).
constexpr char kEnter[] = "\x1b[?1049h\x1b[22;0t\x1b[?25l\x1b[2J\x1b[?2004h";
constexpr char kMouseOn[] = "\x1b[?1003h\x1b[?1006h";
constexpr char kLeave[] = "\x1b[?2004l\x1b[?1006l\x1b[?1003l\x1b[0m\x1b[?25h\x1b[23;0t\x1b[?1049l";

termios saved;
bool raw = false;
int wakeFd[2] = {-1, -1};  // signal handlers wake the poll through this pipe
volatile sig_atomic_t resized = 0, hungUp = 0, stopAsked = 0, continued = 0;

// Ctrl+C as the key decoder gives it (the byte 03h of a raw terminal).
const PcKeyCodes kCtrlC = {KeyScan(kKeyLCtl), KeyScan(kKeyC), uint8_t(KeyScan(kKeyC) | kScanBreak),
                           uint8_t(KeyScan(kKeyLCtl) | kScanBreak)};

void Restore() {
  if (!raw) return;
  raw = false;
  (void)!write(1, kLeave, sizeof kLeave - 1);
  tcsetattr(0, TCSAFLUSH, &saved);
}

void OnEnd(int sig) {
  Restore();
  signal(sig, SIG_DFL);
  raise(sig);
}

void OnWake(int sig) {
  if (sig == SIGWINCH) resized = 1;
  if (sig == SIGHUP) hungUp = 1;
  if (sig == SIGTSTP) stopAsked = 1;
  if (sig == SIGCONT) continued = 1;
  const char c = 0;
  (void)!write(wakeFd[1], &c, 1);
}

struct Cell {
  uint32_t fg = 0xFFFFFFFF, bg = 0xFFFFFFFF;
  uint16_t ch = 0xFFFF;
  bool operator==(const Cell&) const = default;
};

class Terminal final : public PcFrontEnd {
 public:
  explicit Terminal(PcColours colours) : colours_(colours) {
    Grab();
    atexit(Restore);
    if (pipe(wakeFd) == 0) {
      fcntl(wakeFd[0], F_SETFL, O_NONBLOCK);
      fcntl(wakeFd[1], F_SETFL, O_NONBLOCK);
    }
    // The stop signals keep the program's own handler, which writes out what is buffered and
    // leaves output files whole: the terminal is put back there first. Faults too: a program
    // started with -e replaces these with its own handlers, which end through the exit path and
    // so put the terminal back as well.
    SigStopOpen();
    SigStopOnStop(Restore);
    for (int sig : {SIGQUIT, SIGABRT, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) signal(sig, OnEnd);
    for (int sig : {SIGWINCH, SIGHUP, SIGTSTP, SIGCONT}) signal(sig, OnWake);
    Size();
  }

  void Close() override {
    for (int sig : {SIGWINCH, SIGHUP, SIGTSTP, SIGCONT}) signal(sig, SIG_DFL);
    Restore();
  }

  // Keys read now wait in keys_ until the program looks; the screen is drawn as at a look.
  void Busy() override {
    Read(false);
  }

  // Keys go to the keyboard one at a time: one at each wait, and one at a look once a
  // millisecond has passed since the last, so that text pasted or typed ahead does not overrun
  // the program's key queue while it waits for keys. Keys typed go before pasted text.
  void Pump(bool wait) override {
    const auto now = std::chrono::steady_clock::now();
    if (!wait && !hungUp && !resized && !stopAsked && !continued && now - lastPoll_ < std::chrono::microseconds(250))
      return;
    lastPoll_ = now;
    PcKeyCodes codes;
    for (;;) {
      Read(wait && keys_.empty() && !PcPasteActive());
      if (!wait && now - lastKey_ < std::chrono::milliseconds(1)) return;
      if (!keys_.empty()) {
        codes.swap(keys_.front());
        keys_.pop_front();
        break;
      }
      if (PcPasteNext(PcKbdLeds() & 4, codes)) break;
      if (!wait) return;
    }
    lastKey_ = now;
    for (uint8_t c : codes) PcKbdFeed(c);
  }

  // Text modes are drawn as cells: their pixels are never needed.
  bool TextAsPixels() const override { return false; }

  void Show(const PcSurface& s, bool changed) override {
    screen_ = &s;
    Title();
    if (changed || full_) Draw();
  }

  void Bell() override { (void)!write(1, "\a", 1); }

  void MouseUsed() override {
    if (!mouseOn_ && raw) (void)!write(1, kMouseOn, sizeof kMouseOn - 1);
    mouseOn_ = true;
  }

  bool Pending() const override { return !keys_.empty() || PcPasteActive() || input_.Pending(); }

 private:
  // The terminal as the program wants it: raw, the alternate screen and bracketed paste, and
  // mouse reports once the program has used the mouse; as it was is kept in saved.
  void Grab() {
    tcgetattr(0, &saved);
    termios t = saved;
    cfmakeraw(&t);
    t.c_cc[VMIN] = 1, t.c_cc[VTIME] = 0;
    tcsetattr(0, TCSAFLUSH, &t);
    raw = true;
    (void)!write(1, kEnter, sizeof kEnter - 1);
    if (mouseOn_) (void)!write(1, kMouseOn, sizeof kMouseOn - 1);
  }

  // Stopped from outside (SIGTSTP): the terminal goes back as it was while the program stops, and
  // is taken again (and the whole screen drawn anew) once it is continued. Continued after a
  // stop that could not be caught, the terminal is taken again as well: the shell may have
  // reset it meanwhile.
  void StopAndContinue() {
    if (stopAsked) {
      stopAsked = 0;
      Restore();
      // SIGSTOP, not SIGTSTP again: the kernel drops a SIGTSTP for a process group without a
      // parent in the session (a program started by a shell script in a terminal multiplexer).
      raise(SIGSTOP);
      continued = 1;
    }
    if (continued) {
      continued = 0;
      if (raw) Restore();
      Grab();
      resized = 1;
    }
  }

  // Takes what the terminal sent; with block, waits until a key came (redrawing on a resize).
  void Read(bool block) {
    for (;;) {
      if (hungUp) PcScreenGone("the terminal hung up");
      StopAndContinue();
      if (resized) {
        resized = 0;
        Size();
        if (screen_) Draw();
      }
      pollfd fds[2] = {{0, POLLIN, 0}, {wakeFd[0], POLLIN, 0}};
      const int n = poll(fds, 2, block ? -1 : 0);
      if (n < 0 && errno == EINTR) continue;
      if (fds[1].revents & POLLIN) {
        char buf[64];
        while (read(wakeFd[0], buf, sizeof buf) > 0) {
        }
      }
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[256];
        const ssize_t got = read(0, buf, sizeof buf);
        if (got <= 0 && !(got < 0 && (errno == EINTR || errno == EAGAIN))) PcScreenGone("the terminal hung up");
        if (got > 0) {
          std::vector<PcTermEvent> events;
          input_.Feed(std::string_view(buf, size_t(got)), events);
          // Terminals send a key's sequence in one go: an Esc at the end of what came is the
          // Esc key; a sequence cut short gets a moment for its rest.
          if (input_.Pending() && (input_.LoneEsc() || !Readable(20))) input_.Flush(events);
          for (auto& e : events) Take(e);
          if (!keys_.empty() || PcPasteActive()) return;
        }
        continue;
      }
      if (!block || n == 0) return;
    }
  }

  // A key typed ends a paste in progress; a mouse report moves the mouse by the cells it went,
  // counted in pixels of the screen shown there (a text cell 8 x 16, in a graphics mode the
  // frame pixels under a cell), one mickey a pixel.
  void Take(PcTermEvent& e) {
    switch (e.kind) {
      case PcTermEvent::kKey:
        if (e.codes == kCtrlC) PcInterruptKey();
        PcPasteStop();
        keys_.push_back(std::move(e.codes));
        break;
      case PcTermEvent::kPaste: PcPasteAdd(e.text); break;
      case PcTermEvent::kShot:
        PcDumpKey();
        Title();
        break;
      case PcTermEvent::kMouse: {
        int32_t dx = 0, dy = 0;
        if (mouseCol_) {
          restX_ += (e.col - mouseCol_) * cellW_, restY_ += (e.row - mouseRow_) * cellH_;
          dx = int32_t(restX_), dy = int32_t(restY_);
          restX_ -= dx, restY_ -= dy;
        }
        mouseCol_ = e.col, mouseRow_ = e.row;
        PcMouseEvent(dx, dy, e.buttons);
        break;
      }
    }
  }

  // The title (OSC 2) when it has changed.
  void Title() {
    std::string t = PcTitle();
    if (t == title_) return;
    title_ = t;
    t = "\x1b]2;" + t + "\x07";
    for (size_t done = 0; done < t.size();) {
      const ssize_t n = write(1, t.data() + done, t.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += size_t(n);
    }
  }

  static bool Readable(int ms) {
    pollfd fd = {0, POLLIN, 0};
    return poll(&fd, 1, ms) > 0;
  }

  void Size() {
    winsize ws{};
    if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col && ws.ws_row)
      cols_ = ws.ws_col, rows_ = ws.ws_row;
    shadow_.assign(size_t(cols_) * rows_, Cell{});
    out_ = "\x1b[0m\x1b[2J";
    cursorAt_ = -2;
    full_ = true;
  }

  // Where a text screen of cols x rows sits on the terminal, in terminal cells: centred when
  // it fits; else shifted so that the cursor (the last place it was shown while it is hidden)
  // and the cells above and to its left are seen. True when that moved: all is drawn again.
  bool Fit(const PcSurface& s) {
    if (s.cursor.shown) anchorX_ = s.cursor.col, anchorY_ = s.cursor.row;
    const auto along = [](int term, int screen, int at) {
      if (term >= screen) return (term - screen) / 2;
      return -std::clamp(at - (term - 1), 0, screen - term);
    };
    const int ox = along(cols_, s.cols, anchorX_), oy = along(rows_, s.rows, anchorY_);
    const bool moved = ox != ox_ || oy != oy_;
    ox_ = ox, oy_ = oy;
    return moved;
  }

  void Put(int x, int y, const Cell& c, std::string& out, int& atX, int& atY, Cell& pen) {
    Cell& s = shadow_[size_t(y) * cols_ + x];
    if (s == c) return;
    s = c;
    if (atX != x || atY != y) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", y + 1, x + 1);
      out += buf;
    }
    if (pen.fg != c.fg) PcColourEscape(out, colours_, true, c.fg), pen.fg = c.fg;
    if (pen.bg != c.bg) PcColourEscape(out, colours_, false, c.bg), pen.bg = c.bg;
    if (c.ch == 0x2580)
      out += "\xE2\x96\x80";
    else
      PcUtf8(uint8_t(c.ch), out);
    atX = x + 1, atY = y;
  }

  // Draws the cells that the surface's changed rectangles reach (all of them after a resize or
  // a new screen); Put writes only those that differ from what the terminal shows.
  void Draw() {
    const PcSurface& s = *screen_;
    bool all = full_ || s.resized || s.text != drewText_;
    full_ = false, drewText_ = s.text;
    std::string out;
    out.swap(out_);
    int atX = -1, atY = -1;
    Cell pen;
    bool cursor = false;
    int curX = 0, curY = 0;
    if (s.text) {
      cellW_ = 8, cellH_ = 16;
      if (Fit(s)) all = true;
      // Terminal cell (x, y) shows the screen's cell (x - ox_, y - oy_); around the screen, black.
      const auto cell = [&](int x, int y) {
        Cell c{0, 0, ' '};
        const int sx = x - ox_, sy = y - oy_;
        if (sx >= 0 && sy >= 0 && sx < s.cols && sy < s.rows) {
          const PcCell& p = s.cells[size_t(sy) * s.cols + sx];
          c = Cell{p.fg, p.bg, p.ch};
        }
        Put(x, y, c, out, atX, atY, pen);
      };
      if (all) {
        for (int y = 0; y < rows_; y++)
          for (int x = 0; x < cols_; x++) cell(x, y);
      } else {
        for (const PcRect& r : s.changed)
          for (int y = std::max(0, r.y / 16 + oy_); y < std::min(rows_, (r.y + r.h + 15) / 16 + oy_); y++)
            for (int x = std::max(0, r.x / 8 + ox_); x < std::min(cols_, (r.x + r.w + 7) / 8 + ox_); x++) cell(x, y);
      }
      curX = s.cursor.col + ox_, curY = s.cursor.row + oy_;
      cursor = s.cursor.shown && curX >= 0 && curY >= 0 && curX < cols_ && curY < rows_;
    } else {
      // Two frame rows a terminal row; the scale keeps the frame's shape.
      const PcFrame& f = s.frame;
      const double sx = double(f.width) / cols_, sy = double(f.height) / (2.0 * rows_);
      const double sc = sx > sy ? sx : sy > 0 ? sy : 1;  // (a mode of no size draws nothing)
      cellW_ = sc, cellH_ = 2 * sc;
      const int w = int(f.width / sc), h = int(f.height / sc);
      const int ox = (cols_ - w) / 2, oy = (2 * rows_ - h) / 2;
      const auto cell = [&](int x, int y) {
        Cell c{Sample(f, x - ox, 2 * y - oy, sc, w, h), Sample(f, x - ox, 2 * y + 1 - oy, sc, w, h), 0x2580};
        Put(x, y, c, out, atX, atY, pen);
      };
      if (all) {
        for (int y = 0; y < rows_; y++)
          for (int x = 0; x < cols_; x++) cell(x, y);
      } else {
        // The cells whose half cells take a pixel of the rectangle, with one to spare around
        // for the rounding of the scale.
        for (const PcRect& r : s.changed) {
          const int x0 = std::max(0, int(r.x / sc) - 1 + ox), x1 = std::min(cols_, int((r.x + r.w) / sc) + 2 + ox);
          const int y0 = std::max(0, (int(r.y / sc) - 1 + oy) / 2), y1 = std::min(rows_, (int((r.y + r.h) / sc) + 2 + oy) / 2 + 1);
          for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) cell(x, y);
        }
      }
    }
    // Nothing changed: nothing is written.
    const int cursorAt = cursor ? curY * cols_ + curX : -1;
    if (out.empty() && cursorAt == cursorAt_) return;
    cursorAt_ = cursorAt;
    if (cursor) {
      char buf[48];
      std::snprintf(buf, sizeof buf, "\x1b[%d;%dH\x1b[?25h", curY + 1, curX + 1);
      out += buf;
    } else {
      out += "\x1b[?25l";
    }
    pcFramesDrawn++;
    for (size_t done = 0; done < out.size();) {
      const ssize_t n = write(1, out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += size_t(n);
    }
  }

  // The mean colour of the frame pixels under one half cell.
  static uint32_t Sample(const PcFrame& frame_, int x, int y, double s, int w, int h) {
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    const int x0 = int(x * s), y0 = int(y * s);
    int x1 = int((x + 1) * s), y1 = int((y + 1) * s);
    if (x1 <= x0) x1 = x0 + 1;
    if (y1 <= y0) y1 = y0 + 1;
    if (x1 > frame_.width) x1 = frame_.width;
    if (y1 > frame_.height) y1 = frame_.height;
    uint32_t r = 0, g = 0, b = 0, n = 0;
    for (int yy = y0; yy < y1; yy++)
      for (int xx = x0; xx < x1; xx++) {
        const uint32_t p = frame_.px[size_t(yy) * frame_.width + xx];
        r += p >> 16 & 255, g += p >> 8 & 255, b += p & 255, n++;
      }
    return n ? (r / n) << 16 | (g / n) << 8 | (b / n) : 0;
  }

  const PcColours colours_;
  bool mouseOn_ = false;  // mouse reporting asked of the terminal
  int cols_ = 80, rows_ = 25;
  int ox_ = 0, oy_ = 0;            // where the text screen's first cell is on the terminal
  int anchorX_ = 0, anchorY_ = 0;  // the cursor's cell when it was last shown
  int cursorAt_ = -2;  // cell of the cursor last shown, -1 hidden
  std::vector<Cell> shadow_;
  std::string out_;
  std::string title_;                  // the title last sent
  const PcSurface* screen_ = nullptr;  // the surface last shown
  bool full_ = true;                   // the terminal's cells are all to be drawn again
  bool drewText_ = true;               // the screen last drawn was a text mode
  PcTermInput input_;
  std::chrono::steady_clock::time_point lastPoll_{}, lastKey_{};
  std::deque<PcKeyCodes> keys_;  // keys read and not yet handed to the keyboard
  int mouseCol_ = 0, mouseRow_ = 0;  // the cell of the last mouse report, 0 before the first
  double cellW_ = 8, cellH_ = 16;    // screen pixels a terminal cell shows
  double restX_ = 0, restY_ = 0;     // motion not yet worth a mickey
};

}  // namespace

PcFrontEnd* PcTerminalOpen() {
  if (!isatty(0) || !isatty(1)) return PcHeadlessOpen();
  // The screen is drawn by placing the cursor: a terminal that cannot is refused before it is
  // touched, with the ways that need no terminal at all.
  const char* term = std::getenv("TERM");
  const PcTermCaps caps = PcTermCapsFind(term ? term : "");
  if (!caps.cup) {
    const bool qel = std::strcmp(MsgProgram(), "qel") == 0;
    std::fprintf(stderr, "%s: the terminal '%s' cannot place the cursor; %schoose QEL_SCREEN=headless\n", MsgProgram(),
                 term ? term : "", qel ? "run with -b, or " : "");
    std::exit(kPcNoTerminal);
  }
  return new Terminal(PcColoursChoose(std::getenv("QEL_COLORS"), std::getenv("COLORTERM"), caps.colors));
}
