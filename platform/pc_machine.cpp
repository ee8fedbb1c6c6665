// The machine as a whole: ports by address, software interrupts, start and end with the
// front end that QEL_SCREEN picks, and the key hooks through which host events reach it.
#include "platform/pc_machine.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kbd_regs.h"
#include "platform/keytable.h"
#include "platform/mouse.h"
#include "platform/pc_surface.h"
#include "runtime/alive.h"
#include "runtime/msg.h"
#include "runtime/timer.h"

namespace {

PcFrontEnd* front = nullptr;
bool active = false;
bool headless = false;
bool gone = false;
bool mouseUsed = false;  // the front end was told that the program uses the mouse
unsigned afterGone = 0;
PcSurface surface;
std::chrono::steady_clock::time_point shown{};

struct PortRange {
  uint16_t first, last;
  uint8_t (*in)(uint16_t);
  void (*out)(uint16_t, uint8_t);
};
// Every port the machine answers; the rest read FFh and ignore writes.
constexpr PortRange kPorts[] = {
    {kPicCommand, kPicMask, PcPicIn, PcPicOut},
    {kPitChannel0, kPitControl, PcSpeakerIn, PcSpeakerOut},
    {kKbcData, kKbcData, PcKbdIn, PcKbdOut},
    {kSysControl, kSysControl, PcSpeakerIn, PcSpeakerOut},
    {kKbcStatus, kKbcStatus, PcKbdIn, PcKbdOut},
    {0x3C0, 0x3DF, PcVgaIn, PcVgaOut},
};

const PortRange* Port(uint16_t port) {
  for (const PortRange& r : kPorts)
    if (port >= r.first && port <= r.last) return &r;
  return nullptr;
}

// Brings the surface up to date and shows it; without force at most 60 times a second.
void Present(bool force) {
  if (!front || !front->Watched()) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - shown < std::chrono::microseconds(16667)) return;
  shown = now;
  const bool changed = PcSurfaceUpdate(surface, front->TextAsPixels());
  front->Show(surface, changed);
}

}  // namespace

uint64_t pcFramesDrawn = 0;

void PcMachineReset() {
  PcKbdReset();
  PcPicReset();
  PcSpeakerReset();
  PcVgaReset();
  PcMouseReset();
}

uint8_t PcIn8(uint16_t port) {
  const PortRange* r = Port(port);
  return r ? r->in(port) : 0xFF;
}

void PcOut8(uint16_t port, uint8_t value) {
  if (const PortRange* r = Port(port)) r->out(port, value);
}

uint16_t PcIn16(uint16_t port) { return uint16_t(PcIn8(port) | PcIn8(uint16_t(port + 1)) << 8); }

void PcOut16(uint16_t port, uint16_t value) {
  PcOut8(port, uint8_t(value));
  PcOut8(uint16_t(port + 1), uint8_t(value >> 8));
}

void PcInt(uint8_t n, PcRegs& regs) {
  if (n == 0x10) PcVideoBios(regs);
  if (n == 0x33) PcMouseInt(regs);
}

void PcOpen() {
  if (active) return;
  PcMachineReset();
  gone = false, afterGone = 0;
  mouseUsed = false;
  headless = false;
  const char* screen = std::getenv("QEL_SCREEN");
  std::string want = screen && *screen ? screen : (isatty(0) && isatty(1) ? "terminal" : "headless");
  if (want == "terminal")
    front = PcTerminalOpen();
  else if (want == "window")
    front = PcWindowOpen();
  else {
    headless = true;
    if (want != "headless") std::fprintf(stderr, "QEL : QEL_SCREEN=%s is not a front end; running headless\n", want.c_str());
    front = PcHeadlessOpen();
  }
  surface = PcSurface{};
  shown = {};
  active = true;
  // A screen that a person watches is drawn and read while the program runs without looking.
  if (front->Heard()) AliveStart([] {
      if (!front) return;
      front->Busy();
      Present(false);
    });
}

void PcClose() {
  if (!active) return;
  active = false;
  AliveStop();
  if (front) front->Close();
  delete front;
  front = nullptr;
}

bool PcActive() { return active; }

bool PcHeadless() { return active && headless; }

// A screen kept alive by the timer is drawn and read at a look only when the timer says so or
// keys wait to be fed: a loop that looks at the keyboard at every step (the evaluator's) pays no
// more for the screen than one that never looks.
void PcKeyLook() {
  if (!front) return;
  if (AliveRunning() && !AliveTake() && !front->Pending()) return;
  Present(false);
  front->Pump(false);
}

void PcKeyWait() {
  if (!front) return;
  if (gone) {
    // The screen has gone (window closed, terminal hung up, key script used up) and the exit
    // path still waits for keys of its own: the keys still held are let go (a Shift held
    // would leave the blank without its character), as many as the empty queue takes beside
    // the blank, and a blank answers. A run that keeps asking (its tables give the blank no
    // character) goes on to the end of the exit path from here.
    if (++afterGone > 1000) MsgExit(-1);
    PcKbdLetGo(14);
    PcKbdFeed(KeyScan(kKeySpc)), PcKbdFeed(KeyScan(kKeySpc) | kScanBreak);
    return;
  }
  Present(true);
  front->Pump(true);
}

void PcPresent() { Present(false); }

void PcHangUp(const char* why) {
  gone = true;
  MsgError(why, -1);
}

void PcScreenGone(const char* why) {
  gone = true;
  SigStopNow(SIGHUP, why);
}

void PcInterruptKey() {
  using namespace std::chrono;
  static steady_clock::time_point last{};
  static bool before = false;
  const auto now = steady_clock::now();
  if (before && now - last <= seconds(1)) SigStopNow(SIGINT, nullptr);
  before = true, last = now;
}

void PcRingBell() {
  if (front) front->Bell();
}

void PcMouseUsed() {
  if (!front || mouseUsed) return;
  mouseUsed = true;
  front->MouseUsed();
}

bool PcSpeakerHeard() { return !front || front->Heard(); }

void PcFinalShot() {
  if (front) front->Final();
}
