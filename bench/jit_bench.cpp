// Times the compiling VP's compile step: 1000 different loops of 130 instructions (integer
// arithmetic, loads and stores, register access, a system function) run once with every block
// compiled at its first entry, and once more with the blocks already there; the difference is
// the cost of compiling, given per KiB of VP code compiled. The translation alone (VpJitCompile,
// without installing the code) is timed as well. Prints medians of 9 rounds. Built with the
// project, run by hand:
//   build/jit_bench
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/mem.h"
#include "vp/asm.h"
#include "vp/jit.h"
#include "vp/jit/compile.h"
#include "vp/sys/systable.h"
#include "vp/vp.h"

namespace {

constexpr int kRounds = 9;
constexpr uint32_t kLoops = 1000, kSpacing = 0x400;
constexpr uint32_t kCode = 0x40000000, kStack = 0x40800000, kData = 0x40900000;

uint16_t I(const char* mnemonic, uint8_t arg = 0) {
  uint8_t name[4] = {' ', ' ', ' ', ' '};
  std::memcpy(name, mnemonic, std::min<size_t>(std::strlen(mnemonic), 4));
  return static_cast<uint16_t>(VpMnemonicFind(name) | arg << 8);
}

// A loop of two passes whose body is snippets that each leave the stack as they found it, the
// counter on top; the body of loop i starts at snippet i, so that no two loops are the same.
std::vector<uint16_t> Loop(uint32_t i) {
  const uint16_t copy[] = {I("$>", 2), I("+", 4), I("#@", 4)};
  const uint16_t addr[] = {I("#4", kData >> 24), I("#1", kData >> 16 & 0xFF), I("#1", i >> 8 & 0xFF),
                           I("#1", i & 0xFF)};
  const std::vector<std::vector<uint16_t>> snippets = {
      {copy[0], copy[1], copy[2], I("*", 3), I("X>>", 1), I("^", 0x55), I("#4", 9), I("<"), I("#4", 1),
       I("=="), I("$<", 3)},
      {addr[0], addr[1], addr[2], addr[3], I("$>", 2), I("+", 8), I("#@", 4), I("=", 4)},
      {addr[0], addr[1], addr[2], addr[3], I("X@", 2), I("#4", 7), I("X%"), I("$<", 3)},
      {I("$>", 3), I("+", 1), I("$<", 3), I("$>", 7), I("$<", 7)},
      {I("X4", 7), I(":", 43), I("$<", 3)},
      {copy[0], copy[1], copy[2], I("~"), I("!"), I("?0"), I("$<", 3)},
  };
  std::vector<uint16_t> body;
  for (uint32_t k = i; body.size() < 120; ++k) {
    const auto& s = snippets[k % snippets.size()];
    body.insert(body.end(), s.begin(), s.end());
  }
  std::vector<uint16_t> p = {I("#4", 0), I("#1", 2), I("-", 1)};
  p.insert(p.end(), body.begin(), body.end());
  const uint32_t back = 2 * static_cast<uint32_t>(body.size() + 4);
  p.insert(p.end(), {I("$>", 2), I("+", 4), I("#@", 4), I("$>", 1), I("#4", back >> 8), I("#1", back & 0xFF),
                     I("-"), I("?@"), I("\\", 0)});
  return p;
}

double Seconds(void (*f)()) {
  const auto a = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

void RunAll() {
  for (uint32_t i = 0; i < kLoops; ++i) {
    VpStateSet(VpState{0, kCode + i * kSpacing, kStack, 0, 0, 0, 0, 0});
    VpFlagsDrop();
    VpRun(0, 0);
  }
}

uint64_t translated = 0;
void TranslateAll() {
  for (uint32_t i = 0; i < kLoops; ++i) {
    VpJitCode code;
    if (VpJitCompile(kCode + i * kSpacing + 4, 1, true, code))
      for (const VpJitSeg& s : code.segs) translated += s.len;
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  MemInit();
  for (uint32_t i = 0; i < kLoops; ++i) {
    const std::vector<uint16_t> p = Loop(i);
    std::memcpy(VpMem + kCode + i * kSpacing, p.data(), 2 * p.size());
  }
  std::vector<double> first, again, plain, translate;
  uint64_t bytes = 0, code = 0;
  for (int r = 0; r < kRounds; ++r) {
    VpJitSetMode(VpJitMode::kOff);
    plain.push_back(Seconds(RunAll));
    VpJitSetMode(VpJitMode::kForce);
    VpJitDrop();
    const VpJitStats before = VpJitGetStats();
    first.push_back(Seconds(RunAll));
    bytes = VpJitGetStats().vpBytes - before.vpBytes;
    code = VpJitGetStats().codeBytes - before.codeBytes;
    again.push_back(Seconds(RunAll));
    translated = 0;
    translate.push_back(Seconds(TranslateAll));
  }
  VpJitSetMode(VpJitMode::kOff);
  const double kib = bytes / 1024.0, compile = Median(first) - Median(again);
  std::printf("%u loops: %.0f KiB of VP code compiled into %.0f KiB of host code (%.1f times)\n", kLoops, kib,
              code / 1024.0, static_cast<double>(code) / bytes);
  std::printf("  first run, compiling %8.2f ms; again, compiled %8.2f ms; interpreter %8.2f ms\n",
              Median(first) * 1e3, Median(again) * 1e3, Median(plain) * 1e3);
  std::printf("  compiling: %.1f us per KiB of VP code (%.1f us a block of about %.0f bytes)\n",
              compile * 1e6 / kib, compile * 1e6 / (2.0 * kLoops), bytes / (2.0 * kLoops));
  std::printf("  translation alone: %.1f us per KiB (%.0f KiB)\n", Median(translate) * 1e6 / (translated / 1024.0),
              translated / 1024.0);
  return 0;
}
