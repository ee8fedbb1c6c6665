// System functions 18 to 46 on the screen: a VP program's arguments reach the display and its
// out-values come back as 16- and 8-bit cells; buffers at the top of the space are cut there.
#include "disp_fixture.h"
#include "vp/sys_fixture.h"

namespace {

class DispSys : public SysMachine {
 protected:
  void SetUp() override {
    SysMachine::SetUp();
    DispScreenOpen();
  }
  void TearDown() override {
    DispScreenClose();
    SysMachine::TearDown();
  }
};

constexpr uint32_t kD = kData;

TEST_F(DispSys, ModeSetAndQueries) {
  EXPECT_EQ(Call(19, {0x100, 0x104, 1, 3}), 0u);  // 800 x 600 x 16 with graphics scroll
  Put(kD, std::string(8, '\xFF'));
  EXPECT_EQ(Call(18, {kD, kD + 2, kD + 3}), 0u);
  EXPECT_EQ(Get(kD, 5), std::string("\x04\xD8\x01\x03\xFF", 5));  // initialised, cursor, VBE, RGB, scroll
  EXPECT_EQ(Call(31, {kD, kD + 2}), 0u);
  EXPECT_EQ(Get(kD, 4), std::string("\x20\x03\x58\x02", 4));
  EXPECT_EQ(Call(24, {kD, 0}), 0u);
  EXPECT_EQ(Get(kD, 2), std::string("\x64\x00", 2));
  EXPECT_EQ(Call(20, {0, 4, 1, 3}), 1u);
  EXPECT_EQ(Call(19, {0, 0, 1, 9}), 1u);  // refused, the code comes back
  EXPECT_EQ(Call(19, {0, 0, 9, 1}), 1u);
}

TEST_F(DispSys, PixelsAndRectangles) {
  ASSERT_EQ(Call(19, {0, 0, 0, 4}), 0u);  // 640 x 480 x 24
  EXPECT_EQ(Call(35, {0x10003, 4, 0x00ABCDEF}), 0u);  // x is read as 16 bits
  EXPECT_EQ(Call(34, {3, 4}), 0xABCDEFu);
  EXPECT_EQ(Call(37, {0, 0, 2, 2, 0x123456}), 0u);
  EXPECT_EQ(Call(39, {0, 0, 2, 2, kD}), 0u);
  EXPECT_EQ(Get(kD, 16), Le({0x123456, 0x123456, 0x123456, 0x123456}));
  // Three rows asked for, room for one below the top: one row comes back, nothing beyond.
  EXPECT_EQ(Call(39, {0, 0, 2, 3, kTop + 8}), 0u);
  EXPECT_EQ(Get(kTop + 8, 8), Le({0x123456, 0x123456}));
  EXPECT_TRUE(GuardClean());
  Put(kD, Le({0xFF0000, 0x00FF00}));
  EXPECT_EQ(Call(40, {10, 10, 2, 1, kD + 1}), 0u);  // any alignment
  Put(kD + 1, Le({0xFF0000, 0x00FF00}));
  EXPECT_EQ(Call(40, {10, 10, 2, 1, kD + 1}), 0u);
  EXPECT_EQ(Call(34, {11, 10}), 0x00FF00u);
  EXPECT_EQ(Call(38, {10, 10, 2, 1, 20, 10}), 0u);
  EXPECT_EQ(Call(34, {20, 10}), 0xFF0000u);
  EXPECT_EQ(Call(36, {0, 0, 0xDB, 0x1F}), 0u);
  EXPECT_EQ(Call(34, {0, 0}), Call(41, {15}));
}

TEST_F(DispSys, CellsCursorAndWindow) {
  EXPECT_EQ(Call(30, {3, 2, 'x', 0x4E}), 0u);
  Put(kD, "\xFF\xFF");
  EXPECT_EQ(Call(29, {3, 2, kD, kD + 1}), 0u);
  EXPECT_EQ(Get(kD, 2), "x\x4E");
  EXPECT_EQ(Call(28, {7, 9}), 0u);
  EXPECT_EQ(Call(27, {kD, kD + 2}), 0u);
  EXPECT_EQ(Get(kD, 4), std::string("\x07\0\x09\0", 4));
  EXPECT_EQ(Call(26, {2}), 0u);
  EXPECT_EQ(Call(25, {}), 2u);
  EXPECT_EQ(Call(32, {kD, kD + 2, kD + 4, kD + 6}), 0u);
  EXPECT_EQ(Get(kD, 8), std::string("\0\0\0\0\x50\0\x19\0", 8));
}

TEST_F(DispSys, FontsByAddress) {
  Put(kD, "no such font file");
  EXPECT_EQ(Call(22, {0, kD, 17, 0}), 3u);
  EXPECT_EQ(Call(22, {0, 0, 0, kD}), 3u);  // data without a name
  EXPECT_EQ(Call(22, {0, kTop + 8, 16, 0}), 3u);  // a name running past the top
  EXPECT_EQ(Call(22, {0, 0, 0, 0}), 0u);  // the built-in font
  EXPECT_EQ(Call(23, {0, kD, 17}), 0u);
  EXPECT_EQ(Call(21, {kD, 0}), 0u);
}

TEST_F(DispSys, Conversions) {
  EXPECT_EQ(Call(41, {0x107}), 0x909090u);  // the attribute is a byte
  EXPECT_EQ(Call(42, {255}), 0xFCFCD8u);
  EXPECT_EQ(Call(43, {0x808080}), 7u);
  EXPECT_EQ(Call(44, {0xFFFFFF}), 255u);
  EXPECT_EQ(Call(45, {15}), 63u);
  EXPECT_EQ(Call(46, {0x80}), 8u);
}

}  // namespace
