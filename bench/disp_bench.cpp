// Figures of the display primitives on the simulated adapter: FillRect of the whole screen at
// 1024 x 768 in every direct-access memory model (banked windows included) and at 640 x 480
// through the BIOS pixel services, PutPixel in the packed and direct-colour models, and the
// planar model's pixels, cells and copies through the graphics controller.
// Medians of several rounds taken side by side in one run. Build and run:
//   cmake --build build --target disp_bench && build/disp_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/con.h"
#include "display/disp.h"
#include "display/disp_state.h"
#include "platform/pc.h"
#include "platform/pc_config.h"
#include "runtime/mem.h"

namespace {

constexpr int kRounds = 7;

template <class F>
double MedianPerSecond(int count, F f) {
  std::vector<double> rates;
  for (int r = 0; r < kRounds; r++) {
    const auto a = std::chrono::steady_clock::now();
    for (int i = 0; i < count; i++) f(i);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
    rates.push_back(count / s);
  }
  std::sort(rates.begin(), rates.end());
  return rates[kRounds / 2];
}

struct Mode {
  const char* name;
  uint16_t flags;
  uint8_t res, colour;
  bool rsvd;  // 24-bit colour in 32 bits
};

bool Set(const Mode& m) {
  PcConfigReset();
  if (m.rsvd) {
    PcModeInfo* i = PcConfigMode(0x118);
    i->RsvdMaskSize = 8, i->RsvdFieldPosition = 24, i->BitsPerPixel = 32;
    i->BytesPerScanLine = uint16_t(4 * i->XResolution);
  }
  DispReset();
  DispOpen();
  return DispModSet(0, m.flags, m.res, m.colour) == 0;
}

}  // namespace

int main() {
  MemInit();
  setenv("QEL_SCREEN", "headless", 1);
  unsetenv("QEL_KEYS");
  unsetenv("QEL_SHOTS");
  PcOpen();
  ConWatchDisp();
  const Mode fills[] = {
      {"model 2 planar 1024x768x4", 0, 2, 0, false}, {"model 3 packed 1024x768x8", 0, 2, 1, false},
      {"model 4 1024x768x15", 0, 2, 2, false},       {"model 5 1024x768x16", 0, 2, 3, false},
      {"model 6 1024x768x24", 0, 2, 4, false},       {"model 7 1024x768x32", 0, 2, 4, true},
      {"model 1 BIOS 640x480x4", 2, 0, 0, false},
  };
  std::printf("FillRect of the whole screen (fills per second, median of %d rounds)\n", kRounds);
  for (const Mode& m : fills) {
    if (!Set(m)) {
      std::printf("  %-28s mode set failed\n", m.name);
      continue;
    }
    uint32_t w = 0, h = 0;
    DispResGet(&w, &h);
    const int count = dispState.model == 1 ? 8 : 200;
    const double rate = MedianPerSecond(count, [&](int i) {
      DispFillRect(0, 0, uint16_t(w), uint16_t(h), i & 1 ? 0xFFFFFF : 0x204080);
    });
    std::printf("  %-28s model %d  %10.0f /s  (target %s)\n", m.name, dispState.model, rate,
                dispState.model == 1 ? ">= 20" : ">= 1000");
  }
  const Mode pixels[] = {
      {"model 3 packed 1024x768x8", 0, 2, 1, false}, {"model 4 1024x768x15", 0, 2, 2, false},
      {"model 5 1024x768x16", 0, 2, 3, false},       {"model 6 1024x768x24", 0, 2, 4, false},
      {"model 7 1024x768x32", 0, 2, 4, true},
  };
  std::printf("PutPixel over the whole screen (million pixels per second, median of %d rounds)\n", kRounds);
  for (const Mode& m : pixels) {
    if (!Set(m)) continue;
    const int n = 1024 * 768;
    const double rate = MedianPerSecond(n, [](int i) {
      DispPutPixel(uint16_t(i & 1023), uint16_t(i >> 10), uint32_t(i) * 2654435761u);
    });
    std::printf("  %-28s model %d  %10.1f M/s  (target >= 50)\n", m.name, dispState.model, rate / 1e6);
  }
  // The planar model reaches every byte through the graphics controller: latches, bit mask,
  // write mode. Pixels, cells and the screen-to-screen copy show what each access costs.
  const Mode planar = {"model 2 planar 1024x768x4", 0, 2, 0, false};
  std::printf("Planar byte-by-byte work at 1024x768x4 (median of %d rounds)\n", kRounds);
  if (Set(planar)) {
    const double dots = MedianPerSecond(1024 * 768, [](int i) {
      DispPutPixel(uint16_t(i & 1023), uint16_t(i >> 10), uint32_t(i) * 2654435761u);
    });
    std::printf("  %-28s %10.2f M pixels/s\n", "PutPixel", dots / 1e6);
    const double cells = MedianPerSecond(128 * 48, [](int i) {
      DispPutCell(uint16_t((i & 127) * 8), uint16_t((i >> 7) * 16), uint8_t(i), uint8_t(i * 7));
    });
    std::printf("  %-28s %10.0f cells/s\n", "PutCell", cells);
    const double copies = MedianPerSecond(4, [](int i) {
      DispCopyRect(uint16_t(i & 1), 0, 512, 384, uint16_t(1 + (i & 1) * 300), 200);
    });
    std::printf("  %-28s %10.1f copies/s\n", "CopyRect 512x384", copies);
  }
  DispClose();
  PcClose();
  return 0;
}
