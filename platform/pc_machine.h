// Inside the simulated PC: the devices' shared state and the hooks between the adapter, the
// BIOS, the keyboard controller and the front ends. Not for the display or keyboard code, which
// reach the machine only through platform/pc.h.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/pc.h"
#include "platform/pc_config.h"

// Everything back to a machine just switched on (in the start-up mode of the configuration).
void PcMachineReset();

// The VGA/VBE adapter.
constexpr uint32_t kPlaneSize = 256 * 1024;
constexpr uint32_t kTextBase = 0xB8000, kTextSize = 0x8000;
constexpr uint32_t kRomBase = 0xC0000, kRomSize = 0x8000;
constexpr uint16_t kRomFontOff = 0x1000, kRomModesOff = 0x2000, kRomOemOff = 0x2200;
constexpr uint16_t kRomWinFuncOff = 0x2400;  // entry of the VBE window function

enum class PcKind : uint8_t { Text, Planar, Packed, Direct };

struct PcAdapter {
  // The mode in force: BIOS mode number (3, 12h; or the VBE number for VBE modes) and how
  // video memory is laid out.
  uint16_t mode = 3;
  bool vbe = false;
  PcKind kind = PcKind::Text;
  PcModeInfo info;  // the row in force (for mode 12h and text a row made up to match)
  uint32_t pos[2] = {0, 0};  // window A and B positions, in granularity units
  uint16_t textCols = 80, textRows = 25;

  std::vector<uint8_t> vram;      // packed and direct-colour modes, linear
  std::vector<uint8_t> planes[4]; // the planar modes
  uint8_t text[kTextSize];        // the colour text screen at B8000h
  uint8_t rom[kRomSize];          // the video BIOS ROM at C0000h
  uint8_t font[256 * 32];         // character generator: 32 bytes a glyph, rows used as loaded
  uint8_t fontHeight = 16;
  uint8_t latch[4] = {0, 0, 0, 0};

  uint8_t seq[8] = {}, gc[16] = {}, attr[32] = {}, crtc[32] = {};
  uint8_t seqIndex = 0, gcIndex = 0, attrIndex = 0, crtcIndex = 0;
  bool attrData = false;  // the attribute controller's flip-flop: next write is data
  uint8_t dac[256][3] = {};
  uint8_t dacWrite = 0, dacRead = 0, dacStep = 0, dacMask = 0xFF;
  bool dacReading = false;
  uint8_t status = 0;  // input status toggles on each read
  uint8_t cursorRow = 0, cursorCol = 0;  // the BIOS's own copy

  // The display's text buffer in graphics modes (cells of character and attribute).
  const uint8_t* layer = nullptr;
  uint16_t layerCols = 0, layerRows = 0;

  // What was written since a reader of the screen last looked, so that it redraws only that:
  // the displayed bytes (of the text screen, the planes or linear memory, from offset 0) in
  // pages of 1 << kPcPageShift, each stamped with the epoch of its last write, and the epoch
  // of the last change of the whole picture (mode, DAC, attributes, font). A reader takes
  // the stamps from the epoch after its last look; each look starts a new epoch.
  std::vector<uint64_t> stamps;
  uint32_t shownBytes = 0;
  uint64_t epoch = 1, repaint = 1;
};
extern PcAdapter pcVga;
constexpr uint32_t kPcPageShift = 7;

// How the shown bytes of video memory make up the screen: row y (a cell row in text modes, a
// scan line otherwise) is the span bytes from y * pitch.
struct PcScreenLayout {
  uint32_t pitch, span, rows;
};
PcScreenLayout PcVgaLayout();
// n bytes of video memory from offset off were written (those that are not shown are ignored).
void PcVgaTouch(uint32_t off, uint32_t n);
inline void PcVgaTouch1(uint32_t off) {
  if (off < pcVga.shownBytes) pcVga.stamps[off >> kPcPageShift] = pcVga.epoch;
}
// The whole picture may look different (its colours, its font, its mode).
void PcVgaRepaint();

void PcVgaReset();
void PcVgaSetMode(uint16_t mode, const PcModeInfo* vbe, bool clear);
uint8_t PcVgaIn(uint16_t port);
void PcVgaOut(uint16_t port, uint8_t value);
// Move window w (0 = A, 1 = B) to a position in granularity units.
void PcVgaWindow(uint8_t w, uint32_t position);
// Pixel services of the BIOS (functions 0Ch and 0Dh) in planar and packed modes.
void PcVgaPutPixel(uint16_t x, uint16_t y, uint8_t colour);
uint8_t PcVgaGetPixel(uint16_t x, uint16_t y);
// The built-in 8 x 16 font (code page 437), made at build time.
extern const uint8_t kPcFont8x16[4096];

// The BIOS services.
void PcVideoBios(PcRegs& r);
void PcBuildRom();

// The devices are joined through the port table (pc_machine.cpp): each answers its own ports,
// and reaches the others only through their ports and the interrupt line between them.

// The keyboard controller (60h, 64h).
void PcKbdReset();
uint8_t PcKbdIn(uint16_t port);
void PcKbdOut(uint16_t port, uint8_t value);
// Its IRQ 1 line: up while a scan code (not an answer) is at the head of the output buffer.
bool PcKbdIrqLine();
// The line's rise for the code at the head, once: true and taken, or false when that code has
// been offered already (or there is none).
bool PcKbdIrqTake();
// A scan code from the keyboard: enters the controller's output buffer and raises IRQ 1.
void PcKbdFeed(uint8_t code);
// The break codes of up to most keys that are held down (their make code came last).
void PcKbdLetGo(unsigned most);
bool PcKbdPending();  // scan codes wait in the controller
uint8_t PcKbdLeds();  // bit 0 Scroll Lock, bit 1 Num Lock, bit 2 Caps Lock
uint8_t PcKbdRepeat();  // the last repeat rate and delay byte

// The interrupt controller (20h, 21h) with the vector table and interrupts off and on.
void PcPicReset();
uint8_t PcPicIn(uint16_t port);
void PcPicOut(uint16_t port, uint8_t value);
// Offers IRQ 1 to vector 9 when the line has risen and nothing holds it: interrupts off, the
// mask, an interrupt in service. Called by whatever may have lifted one of these.
void PcPicUpdate();

// Timer channel 2 and port 61h: the speaker (PcSound in platform/pc.h is its routine).
void PcSpeakerReset();
uint8_t PcSpeakerIn(uint16_t port);
void PcSpeakerOut(uint16_t port, uint8_t value);
bool PcSpeakerOn();     // both gate bits of port 61h set
uint32_t PcSpeakerHz();  // from the divisor of channel 2

// The BIOS keyboard service: the handler vector 9 holds until a program installs its own.
void PcBiosKeyboard();

// Front ends: they take host events and show the surface that the machine's renderer gives
// them; none of them reads the adapter's registers.
struct PcSurface;
struct PcFrontEnd {
  virtual ~PcFrontEnd() = default;
  // Take host events (keys, resize, close) and feed scan codes; with wait, block until one came.
  virtual void Pump(bool wait) = 0;
  // Whether anybody sees the screen (the machine renders nothing for a front end that says no),
  // and whether text modes are drawn as pixels or as cells only.
  virtual bool Watched() const { return true; }
  virtual bool TextAsPixels() const { return true; }
  // Show the surface, just brought up to date (at most 60 times a second but at a wait);
  // changed: whether anything in it changed since the last call. The surface stays valid and
  // unchanged until the next call, for redraws of the front end's own.
  virtual void Show(const PcSurface& s, bool changed) = 0;
  // The program runs without looking at the keyboard (the live screen's timer, about 40 times a
  // second): read host input (the machine shows what changed), keeping keys in the front end's own queue
  // for the next look or wait (the program's 16-entry queue would lose them), but acting on
  // the ways out (a second Ctrl+C, a closed window, a hung-up terminal) at once.
  virtual void Busy() {}
  // Keys (typed ahead, pasted, held while busy) wait to be fed at the coming looks.
  virtual bool Pending() const { return false; }
  virtual void Bell() {}
  // The program uses the mouse (it reads it, shows or places the pointer): a front end that
  // shares its host's pointer with other uses takes it now.
  virtual void MouseUsed() {}
  // Whether a person hears the speaker and watches the screen: a tone for nobody need not
  // last, a screen for nobody is not kept alive while the program is busy.
  virtual bool Heard() const { return true; }
  virtual void Close() {}
  // Just before the start-up mode comes back at the end of the run.
  virtual void Final() {}
};
// Frames a front end has put on the screen (for the redraw-rate benchmark).
extern uint64_t pcFramesDrawn;
PcFrontEnd* PcHeadlessOpen();
PcFrontEnd* PcTerminalOpen();
PcFrontEnd* PcWindowOpen();
// Ends the program through the exit path with the framed message (a key script that cannot
// be read or is used up).
[[noreturn]] void PcHangUp(const char* why);
// The screen has gone (a closed window, a hung-up terminal): ends the program at once with
// status 129, as a hang-up does, and why on standard error.
[[noreturn]] void PcScreenGone(const char* why);
// The user pressed Ctrl+C on the screen: the first one is the program's key; a second one
// within a second ends the program at once with status 130, as an interrupt does.
void PcInterruptKey();
void PcRingBell();
// Called by the mouse driver at each call that uses the mouse (the reset at console start alone
// does not).
void PcMouseUsed();
