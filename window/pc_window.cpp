// The window front end (SDL2), a module that the program loads only when the window is chosen:
// the machine's surface of any mode, opened centred at the largest whole scale that the desktop
// holds and drawn to fit the window with its shape kept, with only its changed rectangles put
// into the texture; the characters the host's layout gives typed by the keys that give them on
// the program's keyboard, the other keys' presses and releases as set-1 codes (extended keys
// with their E0h prefix, as the keyboard sends them); the title; Ctrl+F5 writes a screen dump;
// the host mouse into the mouse driver; the clipboard typed in with Shift+Insert, the selection
// with the middle button, and the text layer copied out with Ctrl+Shift+C; Alt+Enter for full
// screen; closing the window ends the program (status 129), and so does a second Ctrl+C within
// a second (130). While the program runs without looking at the keyboard, the window is drawn
// and its events read, their scan codes kept for the next look.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kbd_regs.h"
#include "platform/keytable.h"
#include "platform/pc_keys.h"
#include "platform/pc_window_host.h"
#include "window/fit.h"

namespace {

// The program's side, given at the opening; the module reaches the machine only through it.
const PcWindowHost* host = nullptr;

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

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

// The keys of the main block whose character depends on the host's layout: these type what the
// layout gives (SDL's text input), the rest go by their place on the keyboard.
constexpr bool TextKey(SDL_Scancode sc) {
  return (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_0) || (sc >= SDL_SCANCODE_MINUS && sc <= SDL_SCANCODE_SLASH) ||
         sc == SDL_SCANCODE_NONUSBACKSLASH;
}

// The first character of UTF-8 text, 0 for none.
uint32_t FirstChar(const char* s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s);
  if (p[0] < 0x80) return p[0];
  const int len = p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : 2;
  uint32_t u = p[0] & (0x7F >> len);
  for (int i = 1; i < len && (p[i] & 0xC0) == 0x80; i++) u = u << 6 | (p[i] & 0x3F);
  return u;
}

class Window final : public PcFrontEnd {
 public:
  // False with the reason in why; a why that begins with kPcWindowNoDisplay when there is no
  // desktop to show a window on (SDL would otherwise draw it off-screen, where nobody can type).
  bool Open(std::string* why) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!(driver && *driver) && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
      *why = std::string(kPcWindowNoDisplay) + ": DISPLAY and WAYLAND_DISPLAY are not set";
      return false;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return *why = SDL_GetError(), false;
    const char* current = SDL_GetCurrentVideoDriver();
    for (const char* offScreen : {"offscreen", "dummy"})
      if (current && std::strcmp(current, offScreen) == 0) {
        *why = std::string(kPcWindowNoDisplay) + ": SDL has only its " + current + " video driver";
        return false;
      }
    if (!ParseAspect(std::getenv("QEL_ASPECT"), &aspect_))
      std::fprintf(stderr, "QEL : QEL_ASPECT=%s is not W:H; square pixels\n", std::getenv("QEL_ASPECT"));
    // Hidden until the first screen gives its size, so that it appears where it stays.
    window_ = SDL_CreateWindow("QEL", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 400,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) *why = SDL_GetError();
    if (renderer_) SDL_StartTextInput();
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
    Title();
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
        if (e.window.event == SDL_WINDOWEVENT_SHOWN) Framed();
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          if (screen_) Draw(true);
        return false;
      case SDL_MOUSEMOTION: {
        // The pointer's motion in the window taken back through the picture's scale: one
        // mickey for each pixel of the screen shown, however large the window, with the
        // fractions kept for the next motion. A window moved, resized or put full screen
        // under a pointer that stays put gives it another place in the window, which is no
        // motion: the first place after that only starts the count again.
        SDL_Rect at;
        SDL_GetWindowPosition(window_, &at.x, &at.y);
        SDL_GetWindowSize(window_, &at.w, &at.h);
        if (pointerIn_ && SDL_RectEquals(&at, &pointerWindow_)) {
          double across = 1, down = 1;
          Scale(&across, &down);
          restX_ += (e.motion.x - pointerX_) * across, restY_ += (e.motion.y - pointerY_) * down;
        } else {
          restX_ = restY_ = 0;
        }
        pointerX_ = e.motion.x, pointerY_ = e.motion.y, pointerWindow_ = at, pointerIn_ = true;
        const auto dx = int32_t(restX_), dy = int32_t(restY_);
        restX_ -= dx, restY_ -= dy;
        if (dx || dy) host->mouseEvent(dx, dy, buttons_);
        return false;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.button == SDL_BUTTON_MIDDLE) {
          if (e.type == SDL_MOUSEBUTTONDOWN) PasteSelection();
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
        if (OwnKey(e.key) || Dump(e.key)) return false;
        if (e.type == SDL_KEYDOWN && !e.key.repeat) host->pasteStop();
        if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_C &&
            (e.key.keysym.mod & KMOD_CTRL) && !(e.key.keysym.mod & (KMOD_SHIFT | KMOD_ALT | KMOD_GUI)))
          host->interruptKey();
        return Key(e.key) && !busy_;
      // Text without a key press of its own: a key SDL does not know, or one that a tool maps
      // for a moment.
      case SDL_TEXTINPUT: return Type(e.text.text) && !busy_;
      default: return false;
    }
  }

  // A key of the main block types the character that the host's layout gives, which SDL's
  // text input puts right behind the key's press; the other keys, and every key with Ctrl,
  // the left Alt or the logo key held, go by their place, and the text behind them is dropped.
  // A right Alt that leaves the key's own character is Alt (as on a US layout), one that
  // changes it is AltGr. A key that went by place stays so until it is let go (its repeats and
  // release), and one that typed sends no release: its character was pressed and let go whole.
  bool Key(const SDL_KeyboardEvent& k) {
    const SDL_Scancode sc = k.keysym.scancode;
    if (sc < 0 || sc >= SDL_NUM_SCANCODES) return false;
    const bool down = k.type == SDL_KEYDOWN;
    const KeyMap* place = nullptr;
    for (const KeyMap& m : kHostKeys)
      if (m.sdl == sc) place = &m;
    std::string text;
    SDL_Event next;
    if (down && SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
        next.type == SDL_TEXTINPUT && SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1)
      text = next.text.text;
    // Keys that the table lacks (a layout's own) type too.
    const bool typing = TextKey(sc) || !place;
    if (down && !byPlace_[sc] && typing && !(k.keysym.mod & (KMOD_CTRL | KMOD_LALT | KMOD_GUI))) {
      const uint32_t u = text.empty() ? 0 : FirstChar(text.c_str());
      const bool altOnly = (k.keysym.mod & KMOD_RALT) && u < 0x80 && (u == uint32_t(k.keysym.sym) ||
                                                                      u == uint32_t(SDL_toupper(k.keysym.sym)));
      if (!altOnly) return Type(text);  // nothing for a dead key, whose character comes later
    }
    if (!place || (!down && !byPlace_[sc])) return false;  // its press typed, or went to another window
    byPlace_[sc] = down;
    const uint8_t scan = place->Scan();
    TrackModifier(scan, place->Extended(), down);
    if (place->Extended()) Send(kScanExtended);
    Send(uint8_t(scan | (down ? 0 : kScanBreak)));
    return true;
  }

  // The characters of typed text, each by the keys that give it, around the modifiers held;
  // one that no key gives is said once in the title.
  bool Type(const std::string& utf8) {
    bool typed = false;
    for (size_t i = 0; i < utf8.size();) {
      size_t n = 1;
      while (i + n < utf8.size() && (uint8_t(utf8[i + n]) & 0xC0) == 0x80) n++;
      const std::string one = utf8.substr(i, n);
      i += n;
      const std::string cp = host->cp437FromUtf8(one);
      std::vector<uint8_t> codes;
      if (cp.size() == 1 && host->charCodes(uint8_t(cp[0]), host->kbdLeds() & 4, codes, downMods_)) {
        for (uint8_t c : codes) Send(c);
        typed = true;
      } else if (untypeable_.find(one) == std::string::npos) {
        untypeable_ += one;
        host->titleNote("\u201C" + one + "\u201D: no key of this keyboard gives it");
        Title();
      }
    }
    return typed;
  }

  // The modifier keys down on the program's keyboard, as their make codes, for the typing of
  // characters around them.
  void TrackModifier(uint8_t scan, bool extended, bool down) {
    if (!host->modifierScan(scan)) return;
    const uint16_t h = uint16_t(scan | (extended ? kPcHeldExtended : 0));
    std::erase(downMods_, h);
    if (down) downMods_.push_back(h);
  }

  // Ctrl+F5 writes a screen dump; the program sees neither F5 (press, repeats and release)
  // nor the dump, only the Ctrl around it.
  bool Dump(const SDL_KeyboardEvent& k) {
    const SDL_Scancode sc = k.keysym.scancode;
    if (k.type == SDL_KEYUP) {
      if (dumpKey_ != sc) return false;
      dumpKey_ = SDL_SCANCODE_UNKNOWN;
      return true;
    }
    if (dumpKey_ == sc) return true;
    const uint16_t mod = k.keysym.mod & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_GUI);
    if (sc != SDL_SCANCODE_F5 || !(mod & KMOD_CTRL) || (mod & ~KMOD_CTRL)) return false;
    dumpKey_ = sc;
    host->dumpKey();
    Title();
    return true;
  }

  void Title() {
    const std::string t = host->title();
    if (t == title_) return;
    title_ = t;
    // X11 converts the title to the desktop's UTF-8 name through the character type of the
    // locale, which is C in this program: a UTF-8 one is lent for the call.
    const std::string was = setlocale(LC_CTYPE, nullptr);
    const bool lent = setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    SDL_SetWindowTitle(window_, t.c_str());
    if (lent) setlocale(LC_CTYPE, was.c_str());
  }

  // The window's own keys: Shift+Insert pastes, Ctrl+Shift+C copies the text layer, Alt+Enter
  // switches full screen; the program sees neither Insert, C nor Enter (press, repeats and
  // release), only the modifiers around them.
  bool OwnKey(const SDL_KeyboardEvent& k) {
    const SDL_Scancode sc = k.keysym.scancode;
    const uint16_t mod = k.keysym.mod & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_GUI);
    const bool paste = sc == SDL_SCANCODE_INSERT && (mod & KMOD_SHIFT) && !(mod & ~KMOD_SHIFT);
    const bool copy = sc == SDL_SCANCODE_C && (mod & KMOD_SHIFT) && (mod & KMOD_CTRL) && !(mod & (KMOD_ALT | KMOD_GUI));
    const bool full = (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (mod & KMOD_ALT) && !(mod & ~KMOD_ALT);
    if (k.type == SDL_KEYUP) {
      if (swallowed_ != sc) return false;
      swallowed_ = SDL_SCANCODE_UNKNOWN;
      return true;
    }
    if (swallowed_ == sc) return true;  // held down: the repeats
    if (!paste && !copy && !full) return false;
    swallowed_ = sc;
    if (paste) PasteClipboard();
    if (copy) SDL_SetClipboardText(host->textLayer().c_str());
    if (full) FullScreen(!(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN));
    return true;
  }

  void PasteClipboard() {
    if (!SDL_HasClipboardText()) return;
    if (char* text = SDL_GetClipboardText()) {
      host->pasteAdd(text);
      SDL_free(text);
    }
  }

  // The middle button: the selection made elsewhere (X11's PRIMARY), as X programs paste it;
  // where nothing is selected, or the desktop has no such selection, the clipboard.
  void PasteSelection() {
    if (!SDL_HasPrimarySelectionText()) return PasteClipboard();
    if (char* text = SDL_GetPrimarySelectionText()) {
      if (*text) host->pasteAdd(text);
      SDL_free(text);
    }
  }

  // The desktop's full screen (no change of the host's mode), and back to the window as it was.
  void FullScreen(bool on) {
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (screen_) Draw(true);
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
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);  // the bars beside the picture
    SDL_RenderClear(renderer_);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    const SDL_Rect to = Picture(w, h);
    SDL_RenderCopy(renderer_, texture_, nullptr, &to);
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

  // A new size of screen: a texture of that size, and the window fitted to it again unless the
  // person has given it a size of their own or full screen (then the picture fits what is there).
  void Resize(int width, int height) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    texW_ = width, texH_ = height;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
    if (!shown_ || (!full && w == fitW_ && h == fitH_)) Fit();
    if (!shown_) SDL_ShowWindow(window_), shown_ = true;
  }

  // The window at the largest whole scale of the picture that the desktop's usable area (less
  // the panels and the window's frame) holds, below 1 where even 1 does not fit, and centred
  // in that area.
  void Fit() {
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    SDL_Rect area;
    if (SDL_GetDisplayUsableBounds(display, &area) != 0) area = {0, 0, 0, 0};
    int top = 0, left = 0, bottom = 0, right = 0;
    if (shown_ && SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0)
      area.w -= left + right, area.h -= top + bottom;
    const PcSize size = FitSize(texW_, texH_, aspect_, area.w, area.h);
    fitW_ = size.w, fitH_ = size.h;
    SDL_SetWindowSize(window_, fitW_, fitH_);
    if (area.w > 0 && area.h > 0)
      SDL_SetWindowPosition(window_, area.x + left + (area.w - fitW_) / 2, area.y + top + (area.h - fitH_) / 2);
  }

  // Once shown, the desktop has put its frame around the window: placed again with the frame
  // counted, unless it has been given another size or full screen since.
  void Framed() {
    if (framed_) return;
    framed_ = true;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w == fitW_ && h == fitH_ && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN)) Fit();
  }

  // Where the picture goes in w x h pixels of the window: as large as they hold with its shape
  // kept, centred, with black bars on the two sides left over.
  SDL_Rect Picture(int w, int h) const {
    const PcRectF r = FitPicture(texW_, texH_, aspect_, w, h);
    return {int(std::lround(r.x)), int(std::lround(r.y)), int(std::lround(r.w)), int(std::lround(r.h))};
  }

  // Pixels of the screen shown for each point of the desktop (a high-density desktop draws a
  // point with more pixels; the pointer moves in points), across and down.
  void Scale(double* across, double* down) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const PcRectF r = FitPicture(texW_, texH_, aspect_, w, h);
    if (r.w > 0 && r.h > 0) *across = texW_ / r.w, *down = texH_ / r.h;
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texW_ = 0, texH_ = 0;
  int fitW_ = 0, fitH_ = 0;  // the size Fit gave the window
  bool shown_ = false;
  bool framed_ = false;      // placed again with the desktop's frame counted
  PcAspect aspect_;          // the shape the picture is shown in
  const PcSurface* screen_ = nullptr;  // the surface last shown
  PcCursor drawn_;                     // the cursor as the texture has it (hidden: none there)
  PcCursor cursorWas_;                 // the surface's cursor at the last draw
  std::chrono::steady_clock::time_point lastPoll_{}, lastPaste_{};
  uint32_t heldMods_ = 0;
  bool pointerIn_ = false;  // the last pointer position is known
  int pointerX_ = 0, pointerY_ = 0;  // in the window
  SDL_Rect pointerWindow_{};          // where the window was then
  double restX_ = 0, restY_ = 0;      // motion not yet a whole pixel of the screen
  uint8_t buttons_ = 0;  // left and right, as the mouse driver gets them
  SDL_Scancode swallowed_ = SDL_SCANCODE_UNKNOWN;  // Insert, C or Enter of the window's own keys, until released
  SDL_Scancode dumpKey_ = SDL_SCANCODE_UNKNOWN;    // F5 of Ctrl+F5, until released
  bool busy_ = false;                              // events are read while the program does not look
  std::vector<uint8_t> held_;                      // their scan codes, for the next look
  bool byPlace_[SDL_NUM_SCANCODES] = {};           // keys down that went by their place
  std::vector<uint16_t> downMods_;                 // modifier make codes the program has down
  std::string untypeable_;                         // characters said in the title already
  std::string title_;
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
  if (w->Open(why)) return w;
  w->Close();
  delete w;
  return nullptr;
}
