// A simulated machine with the keyboard driver hooked, and scan codes typed into its keyboard
// controller, which raises IRQ 1 through vector 9 as the hardware does.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>

#include "platform/kbd_regs.h"
#include "platform/pc.h"
#include "platform/pc_config.h"
#include "platform/pc_machine.h"
#include "console/kbd.h"
#include "runtime/mem.h"
#include "headless_env.h"

class KbdMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessEnv();
    PcOpen();
    KbdOpen();
  }
  void TearDown() override {
    KbdClose();
    PcClose();
  }

  static void Codes(std::initializer_list<int> codes) {
    for (int c : codes) PcKbdFeed(static_cast<uint8_t>(c));
  }

 public:
  static void Press(uint8_t scan) { PcKbdFeed(scan); }
  static void Release(uint8_t scan) { PcKbdFeed(static_cast<uint8_t>(scan | kScanBreak)); }
  static void Tap(uint8_t scan) {
    Press(scan);
    Release(scan);
  }
};

// The next key event (or none) as KbdEvent gives it.
struct Ev {
  int32_t got;
  uint8_t ch, key;
  uint16_t state;
};
inline Ev Next(uint8_t remove = 1) {
  Ev e{};
  e.got = KbdEvent(remove, &e.ch, &e.key, &e.state);
  return e;
}

// Scan codes of set 1 used by the tests.
namespace scan {
constexpr uint8_t kEsc = 1, k1 = 2, k0 = 11, kMinus = 12, kBsp = 14, kTab = 15, kQ = 16, kE = 18,
                  kRap = 40, kEnt = 28, kLCtl = 29, kA = 30, kS = 31, kF = 33, kLSh = 42, kX = 45,
                  kC = 46, kRSh = 54, kLAlt = 56, kSpc = 57, kCapL = 58, kNumL = 69, kScrL = 70,
                  kIns = 82, kLap = 41, kPer = 53, kBsl = 43, kScl = 39, kPnt = 52;
}  // namespace scan
