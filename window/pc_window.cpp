// The window front end (SDL2), a module that the program loads only when the window is chosen:
// the machine's surface of any mode, scaled by a whole factor, with only its changed rectangles
// put into the texture; real key presses and releases as set-1 codes
// (extended keys with their E0h prefix, as the keyboard sends them); the host mouse into the
// mouse driver; the clipboard typed in with Shift+Insert or the middle button, and the text
// layer copied out with Ctrl+Shift+C; closing the window ends the program (status 129), and so
// does a second Ctrl+C within a second (130). While the program runs without looking at the
// keyboard, the window is drawn and its events read, their scan codes kept for the next look.
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kbd_regs.h"
#include "platform/keytable.h"
#include "platform/pc_window_host.h"

namespace {

// The program's side, given at the opening; the module reaches the machine only through it.
const PcWindowHost* host = nullptr;

[[noreturn]] void HangUp(const char* why) {
  host->screenGone(why);
  std::abort();  // never comes back
}

// Host keys by the key of the key table they stand for; the codes they send come from its rows.
// The right-hand twins and the separate navigation keys of larger keyboards send the XT key's
// code behind an E0h prefix; the keys beyond the XT keyboard send a key's second code.
enum Send : uint8_t { kCode = 0, kExtended = 1, kSecondCode = 2 };

struct KeyMap {
  SDL_Scancode sdl;
  uint8_t key;
  uint8_t send;  // Send bits
  constexpr bool Extended() const { return send & kExtended; }
  constexpr uint8_t Scan() const { return send & kSecondCode ? kKeys[key].scan2 : kKeys[key].scan; }
};

constexpr KeyMap kHostKeys[] = {
    {SDL_SCANCODE_ESCAPE, kKeyEsc, kCode}, {SDL_SCANCODE_1, kKey1, kCode}, {SDL_SCANCODE_2, kKey2, kCode},
    {SDL_SCANCODE_3, kKey3, kCode}, {SDL_SCANCODE_4, kKey4, kCode}, {SDL_SCANCODE_5, kKey5, kCode},
    {SDL_SCANCODE_6, kKey6, kCode}, {SDL_SCANCODE_7, kKey7, kCode}, {SDL_SCANCODE_8, kKey8, kCode},
    {SDL_SCANCODE_9, kKey9, kCode}, {SDL_SCANCODE_0, kKey0, kCode}, {SDL_SCANCODE_MINUS, kKeyMns, kCode},
    {SDL_SCANCODE_EQUALS, kKeyEqu, kCode}, {SDL_SCANCODE_BACKSPACE, kKeyBsp, kCode}, {SDL_SCANCODE_TAB, kKeyTab, kCode},
    {SDL_SCANCODE_Q, kKeyQ, kCode}, {SDL_SCANCODE_W, kKeyW, kCode}, {SDL_SCANCODE_E, kKeyE, kCode},
    {SDL_SCANCODE_R, kKeyR, kCode}, {SDL_SCANCODE_T, kKeyT, kCode}, {SDL_SCANCODE_Y, kKeyY, kCode},
    {SDL_SCANCODE_U, kKeyU, kCode}, {SDL_SCANCODE_I, kKeyI, kCode}, {SDL_SCANCODE_O, kKeyO, kCode},
    {SDL_SCANCODE_P, kKeyP, kCode}, {SDL_SCANCODE_LEFTBRACKET, kKeyLp2, kCode}, {SDL_SCANCODE_RIGHTBRACKET, kKeyRp2, kCode},
    {SDL_SCANCODE_RETURN, kKeyEnt, kCode}, {SDL_SCANCODE_LCTRL, kKeyLCtl, kCode}, {SDL_SCANCODE_A, kKeyA, kCode},
    {SDL_SCANCODE_S, kKeyS, kCode}, {SDL_SCANCODE_D, kKeyD, kCode}, {SDL_SCANCODE_F, kKeyF, kCode},
    {SDL_SCANCODE_G, kKeyG, kCode}, {SDL_SCANCODE_H, kKeyH, kCode}, {SDL_SCANCODE_J, kKeyJ, kCode},
    {SDL_SCANCODE_K, kKeyK, kCode}, {SDL_SCANCODE_L, kKeyL, kCode}, {SDL_SCANCODE_SEMICOLON, kKeyScl, kCode},
    {SDL_SCANCODE_APOSTROPHE, kKeyRap, kCode}, {SDL_SCANCODE_GRAVE, kKeyLap, kCode}, {SDL_SCANCODE_LSHIFT, kKeyLSh, kCode},
    {SDL_SCANCODE_BACKSLASH, kKeyBsl, kCode}, {SDL_SCANCODE_Z, kKeyZ, kCode}, {SDL_SCANCODE_X, kKeyX, kCode},
    {SDL_SCANCODE_C, kKeyC, kCode}, {SDL_SCANCODE_V, kKeyV, kCode}, {SDL_SCANCODE_B, kKeyB, kCode},
    {SDL_SCANCODE_N, kKeyN, kCode}, {SDL_SCANCODE_M, kKeyM, kCode}, {SDL_SCANCODE_COMMA, kKeyCma, kCode},
    {SDL_SCANCODE_PERIOD, kKeyPnt, kCode}, {SDL_SCANCODE_SLASH, kKeyPer, kCode}, {SDL_SCANCODE_RSHIFT, kKeyRSh, kCode},
    {SDL_SCANCODE_KP_MULTIPLY, kKeyNSta, kCode}, {SDL_SCANCODE_LALT, kKeyLAlt, kCode}, {SDL_SCANCODE_SPACE, kKeySpc, kCode},
    {SDL_SCANCODE_CAPSLOCK, kKeyCapL, kCode}, {SDL_SCANCODE_F1, kKeyF1, kCode}, {SDL_SCANCODE_F2, kKeyF2, kCode},
    {SDL_SCANCODE_F3, kKeyF3, kCode}, {SDL_SCANCODE_F4, kKeyF4, kCode}, {SDL_SCANCODE_F5, kKeyF5, kCode},
    {SDL_SCANCODE_F6, kKeyF6, kCode}, {SDL_SCANCODE_F7, kKeyF7, kCode}, {SDL_SCANCODE_F8, kKeyF8, kCode},
    {SDL_SCANCODE_F9, kKeyF9, kCode}, {SDL_SCANCODE_F10, kKeyF10, kCode}, {SDL_SCANCODE_NUMLOCKCLEAR, kKeyNumL, kCode},
    {SDL_SCANCODE_SCROLLLOCK, kKeyScrL, kCode}, {SDL_SCANCODE_KP_7, kKeyHom, kCode}, {SDL_SCANCODE_KP_8, kKeyUp, kCode},
    {SDL_SCANCODE_KP_9, kKeyPup, kCode}, {SDL_SCANCODE_KP_MINUS, kKeyNMns, kCode}, {SDL_SCANCODE_KP_4, kKeyLft, kCode},
    {SDL_SCANCODE_KP_5, kKeyN5, kCode}, {SDL_SCANCODE_KP_6, kKeyRgt, kCode}, {SDL_SCANCODE_KP_PLUS, kKeyNPls, kCode},
    {SDL_SCANCODE_KP_1, kKeyEnd, kCode}, {SDL_SCANCODE_KP_2, kKeyDn, kCode}, {SDL_SCANCODE_KP_3, kKeyPdn, kCode},
    {SDL_SCANCODE_KP_0, kKeyIns, kCode}, {SDL_SCANCODE_KP_PERIOD, kKeyDel, kCode}, {SDL_SCANCODE_SYSREQ, kKeySys, kCode},
    {SDL_SCANCODE_NONUSBACKSLASH, kKeyLSh, kSecondCode}, {SDL_SCANCODE_F11, kKeyF11, kCode}, {SDL_SCANCODE_F12, kKeyF12, kCode},
    {SDL_SCANCODE_KP_ENTER, kKeyEnt, kExtended}, {SDL_SCANCODE_RCTRL, kKeyLCtl, kExtended},
    {SDL_SCANCODE_KP_DIVIDE, kKeyPer, kExtended}, {SDL_SCANCODE_PRINTSCREEN, kKeyNSta, kExtended},
    {SDL_SCANCODE_RALT, kKeyLAlt, kExtended}, {SDL_SCANCODE_HOME, kKeyHom, kExtended},
    {SDL_SCANCODE_UP, kKeyUp, kExtended}, {SDL_SCANCODE_PAGEUP, kKeyPup, kExtended},
    {SDL_SCANCODE_LEFT, kKeyLft, kExtended}, {SDL_SCANCODE_RIGHT, kKeyRgt, kExtended},
    {SDL_SCANCODE_END, kKeyEnd, kExtended}, {SDL_SCANCODE_DOWN, kKeyDn, kExtended},
    {SDL_SCANCODE_PAGEDOWN, kKeyPdn, kExtended}, {SDL_SCANCODE_INSERT, kKeyIns, kExtended},
    {SDL_SCANCODE_DELETE, kKeyDel, kExtended}, {SDL_SCANCODE_LGUI, kKeyLAlt, kExtended | kSecondCode},
    {SDL_SCANCODE_RGUI, kKeyRAlt, kExtended}, {SDL_SCANCODE_APPLICATION, kKeyRCtl, kExtended},
};

class Window final : public PcFrontEnd {
 public:
  bool Open() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    window_ = SDL_CreateWindow("QEL", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 400, 0);
    if (!window_) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    return renderer_ != nullptr;
  }

  void Close() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr, renderer_ = nullptr, window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void Pump(bool wait) override {
    const auto now = std::chrono::steady_clock::now();
    if (!wait && now - lastPoll_ < std::chrono::microseconds(250)) return;
    lastPoll_ = now;
    SDL_Event e;
    bool keys = Feed();
    while (SDL_PollEvent(&e)) keys |= Handle(e);
    keys |= Feed();
    if (keys || PasteKey(wait) || !wait) return;
    // Waiting: a pasted character ends the wait as a key does. A paste waits for the modifier
    // keys to be let go, so the wait is woken now and then to see whether they are.
    while (!keys) {
      const bool got = host->pasteActive() ? SDL_WaitEventTimeout(&e, 10) : SDL_WaitEvent(&e);
      if (got) {
        keys = Handle(e);
        while (SDL_PollEvent(&e)) keys |= Handle(e);
        keys |= Feed();
      }
      if (!keys) keys = PasteKey(true);
    }
  }

  void Show(const PcSurface& s, bool changed) override {
    screen_ = &s;
    if (changed || !texture_) Draw(false);
  }

  bool Pending() const override { return !held_.empty() || host->pasteActive(); }

  void Busy() override {
    busy_ = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e);
    busy_ = false;
  }

 private:
  // Scan codes of keys read while the program was busy, fed at the next look or wait; true
  // when there were any.
  bool Feed() {
    if (held_.empty()) return false;
    for (uint8_t c : held_) host->kbdFeed(c);
    held_.clear();
    return true;
  }

  void Send(uint8_t code) {
    if (busy_) held_.push_back(code);
    else host->kbdFeed(code);
  }

  // True when the event gave scan codes.
  bool Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT: HangUp("the window was closed");
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) HangUp("the window was closed");
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) pointerIn_ = false;  // no jump on the way back
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) heldMods_ = 0;  // their releases go elsewhere
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          if (screen_) Draw(true);
        return false;
      case SDL_MOUSEMOTION: {
        // Positions are in pixels of the screen shown (the renderer's logical size): one
        // mickey a pixel, across and down.
        int32_t dx = 0, dy = 0;
        if (pointerIn_) dx = e.motion.x - pointerX_, dy = e.motion.y - pointerY_;
        pointerX_ = e.motion.x, pointerY_ = e.motion.y, pointerIn_ = true;
        if (dx || dy) host->mouseEvent(dx, dy, buttons_);
        return false;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.button == SDL_BUTTON_MIDDLE) {
          if (e.type == SDL_MOUSEBUTTONDOWN) PasteClipboard();
          return false;
        }
        const uint8_t bit = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 2 : 0;
        if (!bit) return false;
        buttons_ = e.type == SDL_MOUSEBUTTONDOWN ? uint8_t(buttons_ | bit) : uint8_t(buttons_ & ~bit);
        host->mouseEvent(0, 0, buttons_);
        return false;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        Held(e.key);
        if (Clipboard(e.key)) return false;
        if (e.type == SDL_KEYDOWN && !e.key.repeat) host->pasteStop();
        if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_C &&
            (e.key.keysym.mod & KMOD_CTRL) && !(e.key.keysym.mod & (KMOD_SHIFT | KMOD_ALT | KMOD_GUI)))
          host->interruptKey();
        for (const KeyMap& k : kHostKeys)
          if (k.sdl == e.key.keysym.scancode) {
            if (k.Extended()) Send(kScanExtended);
            Send(uint8_t(k.Scan() | (e.type == SDL_KEYUP ? kScanBreak : 0)));
            return !busy_;
          }
        return false;
      default: return false;
    }
  }

  // Shift+Insert pastes, Ctrl+Shift+C copies the text layer; the program sees neither Insert
  // nor C (press, repeats and release), only the modifiers around them.
  bool Clipboard(const SDL_KeyboardEvent& k) {
    const SDL_Scancode sc = k.keysym.scancode;
    const uint16_t mod = k.keysym.mod & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_GUI);
    const bool paste = sc == SDL_SCANCODE_INSERT && (mod & KMOD_SHIFT) && !(mod & ~KMOD_SHIFT);
    const bool copy = sc == SDL_SCANCODE_C && (mod & KMOD_SHIFT) && (mod & KMOD_CTRL) && !(mod & (KMOD_ALT | KMOD_GUI));
    if (k.type == SDL_KEYUP) {
      if (swallowed_ != sc) return false;
      swallowed_ = SDL_SCANCODE_UNKNOWN;
      return true;
    }
    if (swallowed_ == sc) return true;  // held down: the repeats
    if (!paste && !copy) return false;
    swallowed_ = sc;
    if (paste) PasteClipboard();
    if (copy) SDL_SetClipboardText(host->textLayer().c_str());
    return true;
  }

  void PasteClipboard() {
    if (!SDL_HasClipboardText()) return;
    if (char* text = SDL_GetClipboardText()) {
      host->pasteAdd(text);
      SDL_free(text);
    }
  }

  // The modifier keys held as the program has been told: their releases, not the host's own
  // modifier state, which can run ahead of the events still queued.
  void Held(const SDL_KeyboardEvent& k) {
    static constexpr SDL_Scancode kMods[] = {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL,
                                             SDL_SCANCODE_RCTRL,  SDL_SCANCODE_LALT,   SDL_SCANCODE_RALT,
                                             SDL_SCANCODE_LGUI,   SDL_SCANCODE_RGUI};
    for (unsigned i = 0; i < sizeof kMods / sizeof kMods[0]; ++i)
      if (k.keysym.scancode == kMods[i])
        heldMods_ = k.type == SDL_KEYDOWN ? heldMods_ | 1u << i : heldMods_ & ~(1u << i);
  }

  // The next pasted character, once no modifier key is held (a held Shift or Ctrl would change
  // what the character gives): at each wait, and at a look once a millisecond has passed.
  bool PasteKey(bool wait) {
    if (!host->pasteActive() || heldMods_) return false;
    const auto now = std::chrono::steady_clock::now();
    if (!wait && now - lastPaste_ < std::chrono::milliseconds(1)) return false;
    std::vector<uint8_t> codes;
    if (!host->pasteNext(host->kbdLeds() & 4, codes)) return false;
    lastPaste_ = now;
    for (uint8_t c : codes) host->kbdFeed(c);
    return true;
  }

  // Puts what changed into the texture (everything after a resize, with always, or on a new
  // texture) and the cursor over it, and shows the texture when anything was put.
  void Draw(bool always) {
    const PcSurface& s = *screen_;
    const PcFrame& f = s.frame;
    if (f.width <= 0 || f.height <= 0 || f.px.size() != size_t(f.width) * f.height) return;
    bool put = false;
    if (!texture_ || f.width != texW_ || f.height != texH_) {
      Resize(f.width, f.height);
      always = true;
    }
    if (always) {
      SDL_UpdateTexture(texture_, nullptr, f.px.data(), f.width * 4);
      put = true;
    } else {
      for (const PcRect& r : s.changed) Put(r);
      put = !s.changed.empty();
    }
    // The cursor's cell as the frame has it where the cursor was, then the cursor where it is.
    const PcCursor& c = s.cursor;
    if (!always && drawn_.shown && (!(c == drawn_) || Covered(s, drawn_))) Put({drawn_.col * 8, drawn_.row * 16, 8, 16}), put = true;
    drawn_ = {};
    if (c.shown && c.row < s.rows && c.col < s.cols) {
      if (always || put || !(c == cursorWas_)) Cursor(s), put = true;
      drawn_ = c;
    }
    cursorWas_ = c;
    if (!put) return;
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    ++*host->framesDrawn;
  }

  static bool Covered(const PcSurface& s, const PcCursor& c) {
    const int x = c.col * 8, y = c.row * 16;
    for (const PcRect& r : s.changed)
      if (r.x < x + 8 && x < r.x + r.w && r.y < y + 16 && y < r.y + r.h) return true;
    return false;
  }

  void Put(const PcRect& r) {
    const PcFrame& f = screen_->frame;
    const SDL_Rect at = {r.x, r.y, r.w, r.h};
    SDL_UpdateTexture(texture_, &at, &f.px[size_t(r.y) * f.width + r.x], f.width * 4);
  }

  // The text cursor, steady (not blinking): its scan lines of the cell in the cell's colour.
  void Cursor(const PcSurface& s) {
    const PcCursor& c = s.cursor;
    const PcFrame& f = s.frame;
    uint32_t cell[16 * 8];
    for (int y = 0; y < 16; y++)
      std::memcpy(cell + 8 * y, &f.px[size_t(c.row * 16 + y) * f.width + c.col * 8], 8 * 4);
    const uint32_t fg = s.cells[size_t(c.row) * s.cols + c.col].fg;
    for (int y = c.top; y <= c.bottom && y < 16; y++)
      for (int x = 0; x < 8; x++) cell[8 * y + x] = fg;
    const SDL_Rect at = {c.col * 8, c.row * 16, 8, 16};
    SDL_UpdateTexture(texture_, &at, cell, 8 * 4);
  }

  void Resize(int width, int height) {
    if (texture_) SDL_DestroyTexture(texture_);
    SDL_DisplayMode desk;
    int scale = 1;
    if (SDL_GetDesktopDisplayMode(0, &desk) == 0)
      while (width * (scale + 1) <= desk.w * 9 / 10 && height * (scale + 1) <= desk.h * 9 / 10) scale++;
    SDL_SetWindowSize(window_, width * scale, height * scale);
    SDL_RenderSetLogicalSize(renderer_, width, height);
    SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    texW_ = width, texH_ = height;
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texW_ = 0, texH_ = 0;
  const PcSurface* screen_ = nullptr;  // the surface last shown
  PcCursor drawn_;                     // the cursor as the texture has it (hidden: none there)
  PcCursor cursorWas_;                 // the surface's cursor at the last draw
  std::chrono::steady_clock::time_point lastPoll_{}, lastPaste_{};
  uint32_t heldMods_ = 0;
  bool pointerIn_ = false;  // the last pointer position is known
  int pointerX_ = 0, pointerY_ = 0;
  uint8_t buttons_ = 0;  // left and right, as the mouse driver gets them
  SDL_Scancode swallowed_ = SDL_SCANCODE_UNKNOWN;  // Insert or C of a clipboard key, until released
  bool busy_ = false;             // events are read while the program does not look
  std::vector<uint8_t> held_;     // their scan codes, for the next look
};

}  // namespace

// The one symbol the module exports. A table of another shape (a module of another build) is
// refused; a window that cannot be opened gives SDL's reason.
extern "C" __attribute__((visibility("default"))) PcFrontEnd* QelWindowOpen(const PcWindowHost* h, std::string* why) {
  if (h->abi != kPcWindowAbi || h->size != sizeof(PcWindowHost) || h->surfaceSize != sizeof(PcSurface)) {
    *why = "the window module is of another build";
    return nullptr;
  }
  host = h;
  auto* w = new Window;
  if (w->Open()) return w;
  *why = SDL_GetError();
  w->Close();
  delete w;
  return nullptr;
}
