// A VP machine with an evaluator behind it, for the system-function tests: a call helper that
// pushes arguments and runs one entry as ":" would, and a clean top of the space, so that
// tests can see that nothing reaches past it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "eval/state.h"
#include "runtime/mem.h"
#include "vp/sys/systable.h"
#include "vp/vp.h"
#include "vp_fixture.h"

// The last 256 bytes of the space; kTop + 16 is the top.
constexpr uint32_t kEdge = 0xFFFFFF00;
constexpr uint32_t kTop = 0xFFFFFFF0;

inline void Put(uint32_t at, const std::string& bytes) {
  std::memcpy(VpMem + at, bytes.data(), bytes.size());
}
inline std::string Get(uint32_t at, uint32_t n) {
  return std::string(reinterpret_cast<const char*>(VpMem + at), n);
}
inline std::string Le(std::initializer_list<uint32_t> words) {
  std::string s;
  for (uint32_t w : words) s.append(reinterpret_cast<const char*>(&w), 4);
  return s;
}
// Nothing beyond the top of the space has been written.
inline bool GuardClean() {
  for (uint32_t i = 0; i < kVpGuard; ++i)
    if (VpMem[kVpSpace + i]) return false;
  return true;
}
// Calls entry n with the arguments pushed first to last on an empty stack at kStackTop, as
// ":" n at kCode would; the result is the 4 bytes on top.
inline uint32_t Call(uint8_t n, const std::vector<uint32_t>& args) {
  uint32_t sp = kStackTop;
  for (uint32_t v : args) VpSt32(sp -= 4, v);
  VpRegSet(kVpSP, sp);
  VpRegSet(kVpIP, kCode);
  VpRun(2, n);
  EXPECT_EQ(VpReg(kVpIP), kCode + 2) << "system function " << int{n};
  return VpLd32(VpReg(kVpSP));
}

class SysMachine : public VpMachine {
 protected:
  void SetUp() override {
    VpMachine::SetUp();
    std::memset(VpMem + kEdge, 0, 0x100 + kVpGuard);
    EvalInit(65000);
  }
  void TearDown() override { EvalDone(); }
};
