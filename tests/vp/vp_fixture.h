// A VP machine set up at fixed places in VP memory for the instruction and scheduler tests:
// code, a stack and a data area, with helpers to write programs by mnemonic and read results.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/mem.h"
#include "vp/asm.h"
#include "vp/vp.h"

// The flat space has no owner at these addresses, so tests may use them freely.
constexpr uint32_t kCode = 0x40000000;
constexpr uint32_t kStackTop = 0x40100000;
constexpr uint32_t kData = 0x40200000;

// One instruction word from a mnemonic as the text form writes it (without padding).
inline uint16_t I(const char* mnemonic, uint8_t arg = 0) {
  uint8_t name[4] = {' ', ' ', ' ', ' '};
  std::memcpy(name, mnemonic, std::strlen(mnemonic) < 4 ? std::strlen(mnemonic) : 4);
  const int32_t op = VpMnemonicFind(name);
  EXPECT_GE(op, 0) << "no operation " << mnemonic;
  return static_cast<uint16_t>((op < 0 ? 0xFF : op) | arg << 8);
}
inline uint16_t End() { return I("\\", 0); }

class VpMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    MemInit();
    std::memset(VpMem + kCode, 0, 0x1000);
    std::memset(VpMem + kStackTop - 0x1000, 0, 0x1000);
    std::memset(VpMem + kData, 0, 0x1000);
    VpFlagsDrop();
    VpStateSet(VpState{0, kCode, kStackTop, 0x1111, 0x2222, 1000, 0, 0x4444});
  }

  static void Code(const std::vector<uint16_t>& words, uint32_t at = kCode) {
    for (size_t i = 0; i < words.size(); ++i) VpSt16(at + 2 * static_cast<uint32_t>(i), words[i]);
  }
  // Items bottom first: the last one ends on top.
  static void Stack(const std::vector<uint32_t>& items) {
    uint32_t sp = kStackTop;
    for (uint32_t v : items) {
      sp -= 4;
      VpSt32(sp, v);
    }
    VpRegSet(kVpSP, sp);
  }
  // The 4-byte words from SP up to the stack's top, top first.
  static std::vector<uint32_t> Items() {
    std::vector<uint32_t> v;
    for (uint32_t a = VpReg(kVpSP); a < kStackTop; a += 4) v.push_back(VpLd32(a));
    return v;
  }
  static uint32_t Cond() {
    VpFlagsSync();
    return VpReg(kVpFL) & kFlCond;
  }
};
