// The simulated PC as the display, keyboard and mouse code reach it: port input and output,
// software interrupts with a full register set, interrupt vectors, interrupts off and on, and
// the adapter's memory at the real-mode addresses A0000h-FFFFFh. Written from what that code
// expects of the hardware; nothing here exists in batch mode (PcOpen is never called).
#pragma once
#include <cstdint>

// Register set of a software interrupt or far call, in and out. The 16- and 8-bit views are
// the low parts of the 32-bit registers, as on the processor.
struct PcRegs {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0;
  uint16_t ds = 0, es = 0;
  uint16_t flags = 0;  // bit 0: carry

  uint16_t ax() const { return uint16_t(eax); }
  uint16_t bx() const { return uint16_t(ebx); }
  uint16_t cx() const { return uint16_t(ecx); }
  uint16_t dx() const { return uint16_t(edx); }
  uint16_t si() const { return uint16_t(esi); }
  uint16_t di() const { return uint16_t(edi); }
  uint16_t bp() const { return uint16_t(ebp); }
  uint8_t al() const { return uint8_t(eax); }
  uint8_t ah() const { return uint8_t(eax >> 8); }
  uint8_t bl() const { return uint8_t(ebx); }
  uint8_t bh() const { return uint8_t(ebx >> 8); }
  uint8_t cl() const { return uint8_t(ecx); }
  uint8_t ch() const { return uint8_t(ecx >> 8); }
  uint8_t dl() const { return uint8_t(edx); }
  uint8_t dh() const { return uint8_t(edx >> 8); }
  static void Set16(uint32_t& r, uint16_t v) { r = (r & 0xFFFF0000u) | v; }
  static void SetLo(uint32_t& r, uint8_t v) { r = (r & 0xFFFFFF00u) | v; }
  static void SetHi(uint32_t& r, uint8_t v) { r = (r & 0xFFFF00FFu) | uint32_t(v) << 8; }
};

// Start and end of the simulated machine (console start and end outside batch mode). PcOpen
// picks the front end from QEL_SCREEN (terminal, window, headless) and reads QEL_KEYS and
// QEL_SHOTS; PcClose restores the host terminal or closes the window.
void PcOpen();
void PcClose();
bool PcActive();
// True while the machine runs on the headless front end, whose screen nobody watches.
bool PcHeadless();

// Ports: 8- and 16-bit input and output (a 16-bit output to an index/data pair writes the
// low byte to port and the high byte to port + 1).
uint8_t PcIn8(uint16_t port);
void PcOut8(uint16_t port, uint8_t value);
uint16_t PcIn16(uint16_t port);
void PcOut16(uint16_t port, uint16_t value);

// Hardware interrupts off and on. An interrupt raised while they are off is held until PcSti.
void PcCli();
void PcSti();

// Interrupt vectors: a handler is a host routine; reading a vector nobody replaced gives the
// machine's own (the BIOS keyboard handler for 9).
using PcIsr = void (*)();
PcIsr PcGetVector(uint8_t n);
void PcSetVector(uint8_t n, PcIsr isr);

// Software interrupt: 10h (video BIOS and VBE 4Fxxh) and 33h (mouse driver). Buffers named by
// ES:DI (or ES:BP) are segmented addresses, seg * 16 + off, resolved through PcPhys.
void PcInt(uint8_t n, PcRegs& regs);
// Far call to a real-mode routine given as segment:offset (seg << 16 | off), such as the VBE
// window function named by WinFuncPtr.
void PcFarCall(uint32_t segoff, PcRegs& regs);

// Memory as the processor sees it at a linear real-mode address. Addresses A0000h-FFFFFh belong
// to the adapter: the graphics window at A0000h (the bank that the window shows), the text screen
// at B8000h, the video BIOS ROM at C0000h (fonts, mode lists, OEM strings); everything else is
// VP memory (LinToPtr). PcPhys gives a host pointer to that byte and, in *avail, how many bytes
// follow it up to the end of the 64 KiB window, text screen or ROM (or of VP memory), so that a
// row may be written in one go. It gives null for the graphics window in the planar mode, whose
// bytes must go through PcRead8/PcWrite8 (latches, map mask, bit mask, write mode).
// The bytes it makes reachable in video memory count as written (the screen shows them again)
// until the screen is next shown: a pointer kept longer must be taken again for later writes.
uint8_t* PcPhys(uint32_t lin, uint32_t* avail = nullptr);
// The same for reading only, which leaves the screen as it is.
const uint8_t* PcPhysRead(uint32_t lin, uint32_t* avail = nullptr);
// The same for writing *span bytes at lin: *span is cut to what follows in one go, and only
// those bytes count as written, so that the screen redraws no more than they change.
uint8_t* PcPhysWrite(uint32_t lin, uint32_t* span);
uint8_t PcRead8(uint32_t lin);
void PcWrite8(uint32_t lin, uint8_t value);
// count writes of one value at lin, lin + 1, ..., with the effect of as many PcWrite8 calls (in
// the planar mode the bit mask, map mask, function and write mode apply to each byte); one
// call for a run of a row, where a write mode that needs no latches makes it a plain fill.
void PcFill8(uint32_t lin, uint8_t value, uint32_t count);

// Key hooks of the front ends. PcKeyLook is called at every look at the keyboard (it may
// deliver a queued key-script item marked for it, or host key events that arrived); PcKeyWait
// is called when the program is about to wait for a key and the key queue is empty: it takes a
// screen dump when QEL_SHOTS is set, delivers the next key-script item, or blocks until the
// front end has an event, and raises IRQ 1 through vector 9 for each scan code. When a key
// script is used up it ends the program with "KbdWait : No more keys" (255).
void PcKeyLook();
void PcKeyWait();
// Called once at the end, before the start-up mode is restored: the last screen dump.
void PcFinalShot();
// Ask the front end to show what changed (at most 60 times a second; the looks at the keyboard
// show it too).
void PcPresent();

// The text layer in graphics modes, for screen dumps and the terminal: the display's buffer of
// cols x rows cells (character, attribute). Null in text mode, where the text screen is the
// layer. The buffer must stay valid until the next call.
void PcSetTextLayer(const uint8_t* cells, uint16_t cols, uint16_t rows);
// The speaker: a tone of hz (through timer channel 2 and port 61h), 0 for silence. A front end
// shows the start of a tone as the terminal's bell.
void PcSound(uint32_t hz);
// False when nobody hears the speaker (the headless front end): a beep there takes no time.
bool PcSpeakerHeard();
