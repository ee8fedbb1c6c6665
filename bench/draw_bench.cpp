// Times the drawing library: the area fill of a maze through the screen record on the simulated
// PC's headless screen at 1024 x 768 in 8, 16 and 24 bits; and through a fast host pixel store
// of the same size: the area fill of a maze (with the queue blocks it needed at most), lines, the
// polygon fill of a 1000-point star, and one call of a VP pixel routine beyond the VP
// instructions it runs. Prints medians of 9 rounds. Built with the project, run by hand:
//   build/bench/draw_bench
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/con.h"
#include "display/disp.h"
#include "display/xdraw.h"
#include "platform/pc.h"
#include "eval/eval.h"
#include "runtime/mem.h"
#include "vp/sys/systable.h"
#include "vp/vp.h"

namespace {

constexpr int kRounds = 9;
constexpr uint32_t kW = 1024, kH = 768;

template <class F>
double MedianSeconds(F f) {
  std::vector<double> t;
  for (int r = 0; r < kRounds; ++r) {
    const auto a = std::chrono::steady_clock::now();
    f();
    const auto b = std::chrono::steady_clock::now();
    t.push_back(std::chrono::duration<double>(b - a).count());
  }
  std::sort(t.begin(), t.end());
  return t[kRounds / 2];
}

// The frame buffer: out-of-range pixels read 0 and are not kept, as on the screen.
struct Frame {
  struct ReadCell {
    DispXRead cell;
    Frame* f;
  };
  struct WriteCell {
    DispXWrite cell;
    Frame* f;
  };
  std::vector<uint32_t> px = std::vector<uint32_t>(kW * kH, 0);
  uint64_t writes = 0;
  ReadCell rc{{[](uint16_t x, uint16_t y, DispXRead* c) {
                const Frame* f = reinterpret_cast<ReadCell*>(c)->f;
                return x < kW && y < kH ? f->px[y * kW + x] : 0u;
              }},
              this};
  WriteCell wc{{[](uint16_t x, uint16_t y, uint32_t v, DispXWrite* c) {
                 Frame* f = reinterpret_cast<WriteCell*>(c)->f;
                 ++f->writes;
                 if (x < kW && y < kH) f->px[y * kW + x] = v;
               }},
               this};
  DispXRecord rec{&rc.cell, &wc.cell};
};

// A field of obstacles: 3 x 3 blocks and short walls on a staggered grid. None of them closes
// a pocket, and none stands at the edges of the text mode's 640 x 400, which a fill crosses
// only leftwards and upwards (see below).
void Maze(Frame& f) {
  std::fill(f.px.begin(), f.px.end(), 0);
  auto near = [](uint32_t v, uint32_t edge) { return v + 8 > edge && v < edge + 8; };
  for (uint32_t y0 = 4, row = 0; y0 + 8 < kH; y0 += 12, ++row)
    for (uint32_t x0 = 5 + (row % 3) * 5; x0 + 8 < kW; x0 += 16) {
      if (near(x0, 640) || near(y0, 400)) continue;
      const uint32_t w = row % 2 ? 3 : 7, h = row % 2 ? 3 : 1;
      for (uint32_t y = y0; y < y0 + h; ++y)
        for (uint32_t x = x0; x < x0 + w; ++x) f.px[y * kW + x] = 1;
    }
}

volatile uint32_t sink;

// The maze on the screen itself: random walls and rings that close pockets, so that the fill
// has to find its way around them and leaves the pockets alone.
void ScreenMaze(uint32_t w, uint32_t h) {
  DispFillRect(0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0);
  uint32_t r = 12345;
  auto next = [&] { return r = r * 1103515245u + 12345u, r >> 8; };
  for (int i = 0; i < 1500; ++i) {
    const uint16_t x = next() % w, y = next() % h, len = 8 + next() % 60;
    if (next() & 1)
      DispFillRect(x, y, len, 2, 0xFFFFFF);
    else
      DispFillRect(x, y, 2, len, 0xFFFFFF);
  }
  for (int i = 0; i < 60; ++i)
    DispXEllipse(static_cast<uint16_t>(next() % w), static_cast<uint16_t>(next() % h), 6 + next() % 20,
                 6 + next() % 20, 0xFFFFFF, nullptr);
}

// The area fill through the screen record in a 1024 x 768 mode of colour index c.
void ScreenFill(uint8_t c, const char* name) {
  if (DispModSet(0, 0, 2, c)) {
    std::printf("screen fill %s: mode not set\n", name);
    return;
  }
  const uint32_t w = 1024, h = 768;
  DispPutPixel(0, 0, 0xFFFFFF);
  const uint32_t wall = DispGetPixel(0, 0);
  uint64_t filled = 0;
  std::vector<double> t;
  for (int round = 0; round < kRounds; ++round) {
    ScreenMaze(w, h);
    uint16_t sx = 512, sy = 384;
    while (DispGetPixel(sx, sy) != 0) ++sx;  // start in the open
    uint64_t walls = 0;
    for (uint16_t y = 0; y < h; y += 1)
      for (uint16_t x = 0; x < w; x += 1) walls += DispGetPixel(x, y) == wall;
    const auto a = std::chrono::steady_clock::now();
    DispXFill(0, wall, wall, sx, sy, static_cast<uint16_t>(w), static_cast<uint16_t>(h), nullptr);
    const auto b = std::chrono::steady_clock::now();
    t.push_back(std::chrono::duration<double>(b - a).count());
    filled = 0;
    for (uint16_t y = 0; y < h; y += 1)
      for (uint16_t x = 0; x < w; x += 1) filled += DispGetPixel(x, y) == wall;
    filled -= walls;
  }
  std::sort(t.begin(), t.end());
  const double s = t[kRounds / 2];
  std::printf("screen fill %-8s %8.2f Mpixel/s  (%llu of %u pixels filled, %.2f ms a fill)\n", name,
              static_cast<double>(filled) / s / 1e6, static_cast<unsigned long long>(filled), w * h,
              s * 1e3);
}

}  // namespace

int main() {
  MemInit();
  Frame f;

  // ---- the area fill through the screen record, on the simulated PC's headless screen
  setenv("QEL_SCREEN", "headless", 1);
  unsetenv("QEL_KEYS");
  unsetenv("QEL_SHOTS");
  PcOpen();
  ConWatchDisp();
  DispOpen();
  ScreenFill(1, "8-bit");
  ScreenFill(3, "16-bit");
  ScreenFill(4, "24-bit");
  DispModSet(0, 1, 0, 0);

  // ---- fill of a maze, mode 0 against the wall colour 1 with fill colour 1. It starts at the
  // far corner: a fill from inside the screen stops at its edges, and until the display modes
  // are in the screen is the text mode's 640 x 400.
  Maze(f);
  const uint64_t free0 = std::count(f.px.begin(), f.px.end(), 0u);
  DispXFillStats = {0, 0};
  const double fill = MedianSeconds([&] {
    Maze(f);
    f.writes = 0;
    DispXFill(0, 1, 1, kW - 1, kH - 1, kW, kH, &f.rec);
  });
  std::printf("fill   %8.2f Mpixel/s  (%llu of %llu open pixels, peak queue %u blocks = %u KiB)\n",
              f.writes / fill / 1e6, static_cast<unsigned long long>(f.writes),
              static_cast<unsigned long long>(free0), DispXFillStats.peak, DispXFillStats.peak * 4);

  // ---- lines: a fan across the frame
  uint64_t linePixels = 0;
  const double line = MedianSeconds([&] {
    f.writes = 0;
    for (uint32_t i = 0; i < 2000; ++i) {
      const uint16_t x = static_cast<uint16_t>(i * 7 % kW), y = static_cast<uint16_t>(i * 13 % kH);
      DispXLine(x, 0, static_cast<uint16_t>(kW - 1 - x), static_cast<uint16_t>(kH - 1), i, &f.rec);
      DispXLine(0, y, static_cast<uint16_t>(kW - 1), static_cast<uint16_t>(kH - 1 - y), i, &f.rec);
    }
    linePixels = f.writes;
  });
  std::printf("line   %8.2f Mpixel/s  (%llu pixels a round)\n", linePixels / line / 1e6,
              static_cast<unsigned long long>(linePixels));

  // ---- a 1000-point star covering the frame, non-zero winding
  std::vector<uint8_t> star;
  for (int i = 0; i < 1000; ++i) {
    const double a = 2 * 3.141592653589793 * i / 1000, r = i % 2 ? 380 : 700;
    const int x = static_cast<int>(512 + r * std::cos(a)), y = static_cast<int>(384 + r * std::sin(a));
    const uint16_t ux = static_cast<uint16_t>(std::clamp(x, 0, 1023)), uy = static_cast<uint16_t>(std::clamp(y, 0, 767));
    star.insert(star.end(), {static_cast<uint8_t>(ux), static_cast<uint8_t>(ux >> 8),
                             static_cast<uint8_t>(uy), static_cast<uint8_t>(uy >> 8)});
  }
  constexpr int kStars = 50;
  uint64_t starPixels = 0;
  const double poly = MedianSeconds([&] {
    f.writes = 0;
    for (int i = 0; i < kStars; ++i) DispXPolyFill(2, 1, 1000, star.data(), i, &f.rec);
    starPixels = f.writes / kStars;
  });
  std::printf("star   %8.1f fills/s   (%llu pixels a fill)\n", kStars / poly,
              static_cast<unsigned long long>(starPixels));

  // ---- one VP pixel routine call: a rectangle through a write routine of 4 instructions
  // ("$>" 02, "+" 10, "$<" 02 drop the four items; "\" 00 stops), against the same 4
  // instructions run as a loop body in the VP alone.
  EvalInit(65000);
  constexpr uint32_t kCode = 0x40000000, kStack = 0x40100000, kPair = 0x40200000;
  const uint16_t drop4[] = {0x0202, 0x100F, 0x0203, 0x0000};
  std::memcpy(VpMem + kCode, drop4, sizeof drop4);
  VpSt32(kPair, kPair + 8);
  VpSt32(kPair + 4, kPair + 8);
  VpSt32(kPair + 8, kCode);
  constexpr uint32_t kCalls = 1u << 20;  // 1024 x 1024 pixels
  const double call = MedianSeconds([&] {
    VpStateSet(VpState{0, kCode + 0x100, kStack, 0, 0, 0, 0, 0});
    for (uint32_t v : {0u, 0u, 1024u, 1024u, 7u, kPair}) VpPush32(v);
    VpRun(2, 178);
  });
  // The VP alone: a loop whose body is four pushes and the same drop (7 instructions) and
  // whose counting takes 9 more ("-" 01, a copy of the counter, the target, "?@" 00): the cost
  // of one instruction, of which the routine runs 4.
  const std::vector<uint16_t> body = {0x0105, 0x0105, 0x0105, 0x0105, 0x0202, 0x100F, 0x0203};
  const uint32_t top = kCode + 0x200;
  std::vector<uint16_t> prog;
  auto constant = [&prog](uint32_t v) {
    for (uint32_t shift : {24u, 16u, 8u, 0u})
      prog.push_back(static_cast<uint16_t>((shift == 24 ? 0x04 : 0x06) | ((v >> shift) & 0xFF) << 8));
  };
  constant(kCalls);
  const uint32_t loopAt = top + 2 * static_cast<uint32_t>(prog.size());
  prog.insert(prog.end(), body.begin(), body.end());
  prog.insert(prog.end(), {0x0110, 0x0202, 0x040F, 0x0409});
  constant(loopAt);
  prog.insert(prog.end(), {0x000D, 0x0000});
  std::memcpy(VpMem + top, prog.data(), 2 * prog.size());
  const double alone = MedianSeconds([&] {
    VpStateSet(VpState{0, top, kStack, 0, 0, 0, 0, 0});
    VpRun(0, 0);
  });
  sink = VpReg(kVpSP);
  const double perInstruction = alone / kCalls / 16;
  std::printf("call   %8.1f ns a pixel routine call through system function 178 (4 VP instructions\n"
              "                of %.2f ns each): %.1f ns beyond the instructions it runs\n",
              call / kCalls * 1e9, perInstruction * 1e9, (call / kCalls - 4 * perInstruction) * 1e9);
  EvalDone();
  return 0;
}
