// A simulated machine with the keyboard driver hooked, and scan codes typed into its keyboard
// controller, which raises IRQ 1 through vector 9 as the hardware does.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>

#include "platform/kbd_regs.h"
#include "platform/keytable.h"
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

// The set-1 scan codes of the keys the tests press, from the one key table.
namespace scan {
constexpr uint8_t kEsc = KeyScan(kKeyEsc);
constexpr uint8_t k1 = KeyScan(kKey1);
constexpr uint8_t k0 = KeyScan(kKey0);
constexpr uint8_t kMinus = KeyScan(kKeyMns);
constexpr uint8_t kBsp = KeyScan(kKeyBsp);
constexpr uint8_t kTab = KeyScan(kKeyTab);
constexpr uint8_t kQ = KeyScan(kKeyQ);
constexpr uint8_t kE = KeyScan(kKeyE);
constexpr uint8_t kRap = KeyScan(kKeyRap);
constexpr uint8_t kEnt = KeyScan(kKeyEnt);
constexpr uint8_t kLCtl = KeyScan(kKeyLCtl);
constexpr uint8_t kA = KeyScan(kKeyA);
constexpr uint8_t kS = KeyScan(kKeyS);
constexpr uint8_t kF = KeyScan(kKeyF);
constexpr uint8_t kLSh = KeyScan(kKeyLSh);
constexpr uint8_t kX = KeyScan(kKeyX);
constexpr uint8_t kC = KeyScan(kKeyC);
constexpr uint8_t kRSh = KeyScan(kKeyRSh);
constexpr uint8_t kLAlt = KeyScan(kKeyLAlt);
constexpr uint8_t kSpc = KeyScan(kKeySpc);
constexpr uint8_t kCapL = KeyScan(kKeyCapL);
constexpr uint8_t kNumL = KeyScan(kKeyNumL);
constexpr uint8_t kScrL = KeyScan(kKeyScrL);
constexpr uint8_t kIns = KeyScan(kKeyIns);
constexpr uint8_t kLap = KeyScan(kKeyLap);
constexpr uint8_t kPer = KeyScan(kKeyPer);
constexpr uint8_t kBsl = KeyScan(kKeyBsl);
constexpr uint8_t kScl = KeyScan(kKeyScl);
constexpr uint8_t kPnt = KeyScan(kKeyPnt);
}  // namespace scan
