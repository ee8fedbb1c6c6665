// The window's shape of the picture: QEL_ASPECT as read, the window's size at the largest whole
// scale that a desktop area holds, and where the picture goes in a window of any size.
#include <gtest/gtest.h>

#include <string>

#include "window/fit.h"

namespace {

struct AspectCase {
  const char* text;
  bool ok;
  int across, down;
};

TEST(WindowFit, AspectReadAsTwoWholeNumbers) {
  const AspectCase cases[] = {
      {nullptr, true, 0, 0}, {"", true, 0, 0},    {"4:3", true, 4, 3},   {"16:10", true, 16, 10},
      {"4", false, 0, 0},    {"4:", false, 0, 0}, {"4:0", false, 0, 0},  {"0:3", false, 0, 0},
      {"4:3x", false, 0, 0}, {"a:b", false, 0, 0}, {"4:-3", false, 0, 0}, {"101:1", false, 0, 0},
      {"4:+3", false, 0, 0}, {":3", false, 0, 0},
  };
  for (const AspectCase& c : cases) {
    PcAspect a{9, 9};
    EXPECT_EQ(ParseAspect(c.text, &a), c.ok) << (c.text ? c.text : "(unset)");
    EXPECT_EQ(a.across, c.across) << (c.text ? c.text : "(unset)");
    EXPECT_EQ(a.down, c.down) << (c.text ? c.text : "(unset)");
  }
}

struct SizeCase {
  int width, height;
  PcAspect aspect;
  int areaW, areaH;
  int w, h;
};

// Whole scales where they fit (never more than the area), a smaller picture of the same shape
// where even 1 does not, the 4:3 shape making a 640 x 400 screen 480 high.
TEST(WindowFit, LargestWholeScaleThatTheAreaHolds) {
  const SizeCase cases[] = {
      {640, 400, {}, 1600, 1000, 1280, 800},  // exactly twice
      {640, 400, {}, 1279, 1000, 640, 400},   // one pixel short of twice
      {640, 400, {}, 1024, 768, 640, 400},
      {320, 200, {}, 1920, 1040, 1600, 1000},
      {640, 480, {}, 600, 400, 533, 400},     // below 1, shape kept
      {1280, 1024, {}, 1024, 738, 923, 738},  // 922.5 rounded
      {640, 400, {4, 3}, 1920, 1040, 1280, 960},
      {640, 400, {4, 3}, 0, 0, 640, 480},     // nothing known of the desktop
      {640, 400, {}, 0, 0, 640, 400},
      {640, 480, {}, 1, 1, 1, 1},
  };
  for (const SizeCase& c : cases) {
    const PcSize s = FitSize(c.width, c.height, c.aspect, c.areaW, c.areaH);
    EXPECT_EQ(s.w, c.w) << c.width << "x" << c.height << " in " << c.areaW << "x" << c.areaH;
    EXPECT_EQ(s.h, c.h) << c.width << "x" << c.height << " in " << c.areaW << "x" << c.areaH;
  }
}

struct PictureCase {
  int width, height;
  PcAspect aspect;
  int w, h;
  PcRectF at;
};

TEST(WindowFit, PictureCentredWithItsShapeKept) {
  const PictureCase cases[] = {
      {640, 480, {}, 640, 480, {0, 0, 640, 480}},
      {640, 480, {}, 1280, 768, {128, 0, 1024, 768}},  // bars left and right
      {640, 480, {}, 1000, 480, {180, 0, 640, 480}},
      {640, 480, {}, 800, 900, {0, 150, 800, 600}},     // bars above and below
      {640, 400, {4, 3}, 640, 480, {0, 0, 640, 480}},
      {640, 400, {4, 3}, 640, 400, {53.3333333333, 0, 533.3333333333, 400}},
      {640, 400, {}, 0, 400, {}},
      {0, 0, {}, 640, 400, {}},
  };
  for (const PictureCase& c : cases) {
    const PcRectF r = FitPicture(c.width, c.height, c.aspect, c.w, c.h);
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " in " +
                             std::to_string(c.w) + "x" + std::to_string(c.h);
    EXPECT_NEAR(r.x, c.at.x, 1e-6) << what;
    EXPECT_NEAR(r.y, c.at.y, 1e-6) << what;
    EXPECT_NEAR(r.w, c.at.w, 1e-6) << what;
    EXPECT_NEAR(r.h, c.at.h, 1e-6) << what;
  }
}

}  // namespace
