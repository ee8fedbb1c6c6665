// The display on a simulated PC just switched on: the headless front end, the adapter's
// answers at their defaults (tests change them through PcConfigGet before a mode set), and the
// display opened in text mode as the console opens it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/con.h"
#include "display/disp.h"
#include "display/disp_state.h"
#include "platform/pc.h"
#include "platform/pc_config.h"
#include "platform/pc_machine.h"
#include "platform/vga_regs.h"
#include "runtime/mem.h"

// The headless machine at its defaults and the display opened on it; and back.
inline void DispScreenOpen() {
  MemInit();
  if (!PcActive()) {
    setenv("QEL_SCREEN", "headless", 1);
    unsetenv("QEL_KEYS");
    unsetenv("QEL_SHOTS");
    PcOpen();
  }
  PcConfigReset();
  DispReset();
  ConWatchDisp();
  DispOpen();
}
inline void DispScreenClose() {
  DispClose();
  DispReset();
  PcConfigReset();
}

class DispTest : public ::testing::Test {
 protected:
  void SetUp() override { DispScreenOpen(); }
  void TearDown() override { DispScreenClose(); }

  static DispState& S() { return dispState; }
  // The characters of a row of the text layer, blanks at the end dropped.
  static std::string Row(uint32_t row) {
    std::string s;
    uint32_t cols = 0;
    DispGridGet(&cols, nullptr);
    for (uint32_t c = 0; c < cols; c++) {
      uint8_t ch = 0;
      DispCellGet(c, row, &ch, nullptr);
      s += char(ch ? ch : ' ');
    }
    return s.erase(s.find_last_not_of(' ') + 1);
  }
  static std::string Info();
  static void ConClearAll();
  // A graphics mode by resolution and colour index, hardware handling.
  static int32_t Graphics(uint8_t res, uint8_t colour, uint16_t flags = 0) {
    return DispModSet(0, flags, res, colour);
  }
};

inline void DispTest::ConClearAll() { ConClear(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF); }
inline std::string DispTest::Info() {
  ConClearAll();
  ConPutStr(DispInfo());
  return Row(0);
}
