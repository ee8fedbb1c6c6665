// The area fill on the screen, span by span, against the point-by-point walk through a record
// that reaches the same screen: the same pixels in every memory model, with holes, limits and
// the starts that fill nothing or never end.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "display/xdraw.h"
#include "tests/display/disp_fixture.h"

namespace {

uint32_t ScreenGet(uint16_t x, uint16_t y, DispXRead*) { return DispGetPixel(x, y); }
void ScreenPut(uint16_t x, uint16_t y, uint32_t c, DispXWrite*) { DispPutPixel(x, y, c); }

// The screen behind a record of its own, so that the fill walks it point by point.
DispXRead walkRead{&ScreenGet};
DispXWrite walkWrite{&ScreenPut};
DispXRecord walk{&walkRead, &walkWrite};

std::vector<uint32_t> Grab(uint32_t w, uint32_t h) {
  std::vector<uint32_t> px(w * h);
  DispGetRect(0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h), px.data());
  return px;
}

// Walls of colour `wall` on a background, with closed pockets, drawn the same way every time.
void Maze(uint32_t w, uint32_t h, uint32_t wall, uint32_t seed) {
  DispFillRect(0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0);
  std::mt19937 rng(seed);
  for (int i = 0; i < 60; ++i) {
    const uint16_t x = rng() % w, y = rng() % h, len = 5 + rng() % 120;
    if (rng() & 1)
      DispFillRect(x, y, len, 1 + rng() % 3, wall);
    else
      DispFillRect(x, y, 1 + rng() % 3, len, wall);
  }
  DispXEllipse(static_cast<uint16_t>(w / 2), static_cast<uint16_t>(h / 2), 40, 25, wall, nullptr);
}

// Mode 0 fills up to the border colour, which is the fill colour too: the walls' colour as the
// screen gives it back. Mode FFh fills the area of the background colour with `fill`.
struct FillCase {
  uint8_t res, colour;
  uint8_t mode;
  uint32_t fill;
  uint16_t x, y, xLimit, yLimit;
};

class ScreenFill : public DispTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(ScreenFill, SpansFillWhatTheWalkFills) {
  const FillCase& c = GetParam();
  ASSERT_EQ(Graphics(c.res, c.colour), 0);
  uint32_t w = 0, h = 0;
  DispResGet(&w, &h);
  DispPutPixel(0, 0, 0xFFFFFF);
  const uint32_t wall = DispGetPixel(0, 0);
  DispPutPixel(0, 0, 0);
  const uint32_t background = DispGetPixel(0, 0);
  const uint32_t fill = c.mode ? c.fill : wall, test = c.mode ? background : wall;
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    Maze(w, h, 0xFFFFFF, seed);
    DispXFill(c.mode, fill, test, c.x, c.y, c.xLimit, c.yLimit, &walk);
    const std::vector<uint32_t> walked = Grab(w, h);
    Maze(w, h, 0xFFFFFF, seed);
    DispXFill(c.mode, fill, test, c.x, c.y, c.xLimit, c.yLimit, nullptr);
    EXPECT_TRUE(Grab(w, h) == walked) << "seed " << seed;
  }
}

// Starts in the open, on a wall, outside the limits, and limits inside the screen.
INSTANTIATE_TEST_SUITE_P(
    Models, ScreenFill,
    ::testing::Values(FillCase{0, 0, 0, 0, 320, 100, 640, 480},             // planar
                      FillCase{0, 0, 0xFF, 0x00FF00, 5, 5, 640, 480},
                      FillCase{0, 1, 0, 0, 5, 5, 640, 480},                 // 8 bits
                      FillCase{0, 1, 0xFF, 0x00FF00, 600, 470, 640, 480},
                      FillCase{0, 1, 0xFF, 0x00FF00, 300, 200, 400, 300},   // limits
                      FillCase{0, 1, 0xFF, 0x00FF00, 500, 200, 400, 300},   // outside them
                      FillCase{0, 3, 0xFF, 0x123456, 0, 0, 65535, 65535},   // 16 bits
                      FillCase{0, 4, 0, 0, 639, 479, 640, 480},             // 24 bits
                      FillCase{1, 4, 0xFF, 0x808080, 400, 300, 800, 600},   // the ellipse's wall
                      FillCase{0, 1, 0xFF, 0x00FF00, 640, 0, 641, 1}));     // off the screen

}  // namespace
