// A machine just switched on for each test, with helpers for the BIOS and the ports.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "platform/kbd_regs.h"
#include "platform/pc.h"
#include "platform/pc_config.h"
#include "platform/pc_machine.h"
#include "platform/vga_regs.h"
#include "runtime/mem.h"

class PcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MemInit();
    PcConfigReset();
  }
  void TearDown() override { PcConfigReset(); }

  static PcRegs Int10(uint32_t eax, uint32_t ebx = 0, uint32_t ecx = 0, uint32_t edx = 0) {
    PcRegs r;
    r.eax = eax, r.ebx = ebx, r.ecx = ecx, r.edx = edx;
    PcInt(kIntVideo, r);
    return r;
  }
  // A VP buffer below 1 MiB that a BIOS call may name by ES:DI.
  static PcRegs AtBuffer(uint32_t lin, PcRegs r) {
    r.es = uint16_t(lin >> 4);
    r.edi = lin & 15;
    r.edx = (r.edx & 0xFFFF0000u) | (lin & 15);
    r.ebp = lin & 15;
    return r;
  }
  static void Gc(uint8_t index, uint8_t value) { PcOut16(kVgaGcIndex, uint16_t(value << 8 | index)); }
  static uint8_t PixelAt(uint16_t x, uint16_t y) { return Int10(BiosAx(kBiosGetPixel), 0, x, y).al(); }
};
