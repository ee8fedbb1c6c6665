// Fonts, the text layer and the colour conversions: font files (-f) and their refusals, the
// font mode's file, cells and the grid's limits, the graphics cursor, the window, and the
// conversions at their edges.
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/modes.h"
#include "disp_fixture.h"
#include "console/con.h"

namespace {

std::string TempFile(const std::string& name, size_t size, char fill) {
  const std::string path = testing::TempDir() + "disp_" + std::to_string(getpid()) + "_" + name;
  std::ofstream(path, std::ios::binary) << std::string(size, fill);
  return path;
}

int32_t LoadFont(uint8_t stop, const std::string& path) {
  return DispFontSet(stop, path.c_str(), uint32_t(path.size()), nullptr);
}

const uint8_t* Font() { return static_cast<const uint8_t*>(LinToPtr(dispState.fontData)); }

TEST_F(DispTest, FontFileOfExactlyOneFontLoads) {
  const std::string path = TempFile("font", 4096, '\x5A');
  EXPECT_EQ(LoadFont(0, path), 0);
  EXPECT_EQ(Font()[4095], 0x5A);
  EXPECT_EQ(DispFontChk(0, path.c_str(), uint32_t(path.size())), 1);
  EXPECT_EQ(DispFontChk(0, path.c_str(), uint32_t(path.size() - 1)), 0);
  // In text mode the font reaches the character generator.
  EXPECT_EQ(pcVga.font[32 * 'A' + 3], 0x5A);
  char name[300];
  EXPECT_EQ(DispFontName(name, sizeof name), int32_t(path.size()));
  EXPECT_EQ(std::string(name, path.size()), path);
  EXPECT_EQ(DispFontName(name, 3), -1);
}

TEST_F(DispTest, LongerFileGivesItsFirstFontOnly) {
  std::string path = TempFile("long", 4096, '\x11');
  std::ofstream(path, std::ios::binary | std::ios::app) << std::string(100, '\x22');
  EXPECT_EQ(LoadFont(0, path), 0);
  EXPECT_EQ(Font()[4095], 0x11);
}

TEST_F(DispTest, FontRefusals) {
  const std::string good = TempFile("good", 4096, '\x01');
  ASSERT_EQ(LoadFont(0, good), 0);
  const std::string shortFile = TempFile("short", 4095, '\x7E');
  EXPECT_EQ(LoadFont(0, shortFile), 3);
  EXPECT_EQ(Font()[0], 0x7E);  // what was read stays, the name stays the old one
  EXPECT_EQ(DispFontChk(0, good.c_str(), uint32_t(good.size())), 1);
  EXPECT_EQ(LoadFont(0, good + ".missing"), 3);
  const std::string tooLong(257, 'a');
  EXPECT_EQ(DispFontSet(0, tooLong.c_str(), 257, nullptr), 3);
  EXPECT_EQ(DispFontSet(0, nullptr, 0, Font()), 3);  // data without a name
  EXPECT_EQ(DispFontChk(0, "", 0), 0);
  EXPECT_EQ(DispFontChk(1, "x", 1), 1);  // skipped in text mode
}

TEST_F(DispTest, FontMessagesWithTheStopFlag) {
  const std::string shortFile = TempFile("short2", 10, 'x');
  // The frame goes to the screen; the exit code tells the failure (-6 and -1).
  EXPECT_EXIT(
      {
        PcClose();
        DispReset();
        setenv("QEL_KEYS", TempFile("keys", 1, ' ').c_str(), 1);
        ConOpen();
        LoadFont(1, shortFile);
        std::exit(0);
      },
      ::testing::ExitedWithCode(250), "");
  EXPECT_EXIT(
      {
        PcClose();
        DispReset();
        setenv("QEL_KEYS", TempFile("keys2", 1, ' ').c_str(), 1);
        ConOpen();
        DispFontSet(1, nullptr, 0, Font());
        std::exit(0);
      },
      ::testing::ExitedWithCode(255), "");
}

TEST_F(DispTest, FontModeWritesTheBuiltInFont) {
  const std::string path = TempFile("made.fnt", 10000, 'z');  // replaced, not appended to
  DoFont(path.c_str(), uint32_t(path.size()));
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 4096u);
  EXPECT_EQ(std::memcmp(bytes.data(), DispFontRom(), 4096), 0);
  EXPECT_EQ(std::memcmp(bytes.data(), kPcFont8x16, 4096), 0);
  // Loaded again with -f it gives the same glyphs.
  ASSERT_EQ(LoadFont(0, path), 0);
  EXPECT_EQ(std::memcmp(Font(), kPcFont8x16, 4096), 0);
}

TEST_F(DispTest, CellsAtAndBeyondTheGrid) {
  uint8_t ch = 9, attr = 9;
  DispCellGet(80, 0, &ch, &attr);
  EXPECT_EQ(ch, 0);
  EXPECT_EQ(attr, 0);
  DispCellPut(85, 30, 'Z', 0x4F);
  DispCellGet(79, 24, &ch, &attr);
  EXPECT_EQ(ch, 'Z');
  EXPECT_EQ(attr, 0x4F);
  EXPECT_EQ(pcVga.text[2 * (24 * 80 + 79)], 'Z');  // the text screen is the buffer
}

TEST_F(DispTest, TextCursorThroughTheCrtController) {
  ASSERT_EQ(DispModSet(0, kDispText, 0, 0), 0);  // hardware handling
  DispCurSet(5, 2);
  EXPECT_EQ(pcVga.crtc[kCrtcCursorLow], 2 * 80 + 5);
  EXPECT_EQ(pcVga.crtc[kCrtcCursorHigh], 0);
  DispCurShapeSet(0);
  EXPECT_EQ(pcVga.crtc[kCrtcCursorStart], 15 | 0x20);
  EXPECT_EQ(pcVga.crtc[kCrtcCursorEnd], 0);
  DispCurShapeSet(3);
  EXPECT_EQ(DispCurShapeGet(), 0);
  DispCurSet(200, 200);
  uint32_t c = 0, r = 0;
  DispCurGet(&c, &r);
  EXPECT_EQ(c, 79u);
  EXPECT_EQ(r, 24u);
}

TEST_F(DispTest, GraphicsCursorComesAndGoes) {
  ASSERT_EQ(DispModSet(0, 0, 0, 1), 0);
  const uint32_t cursor = DispAttrRgb(14), back = DispAttrRgb(1);
  DispCellPut(2, 1, ' ', 0x1B);
  DispCurSet(2, 1);
  EXPECT_EQ(DispGetPixel(16, 16 + 13), cursor);
  EXPECT_EQ(DispGetPixel(23, 16 + 14), cursor);
  EXPECT_EQ(DispGetPixel(16, 16 + 12), back);
  DispCurSet(3, 1);  // the cell it leaves is drawn again
  EXPECT_EQ(DispGetPixel(16, 16 + 13), back);
  EXPECT_EQ(DispGetPixel(24, 16 + 13), cursor);
  DispCellPut(3, 1, ' ', 0x1B);  // writing the cursor's cell covers it
  EXPECT_EQ(DispGetPixel(24, 16 + 13), back);
  EXPECT_FALSE(dispState.flags & kDispCursor);
  DispCurShapeSet(2);
  EXPECT_EQ(DispGetPixel(24, 16), cursor);
}

TEST_F(DispTest, HeldCellsAreNotDrawn) {
  ASSERT_EQ(DispModSet(0, 0, 0, 1), 0);
  DispCellHold(1);
  DispCellPut(0, 0, 0xDB, 0x0F);
  EXPECT_EQ(DispGetPixel(0, 0), DispAttrRgb(1));
  DispCellHold(0);
  DispCellPut(0, 0, 0xDB, 0x0F);
  EXPECT_EQ(DispGetPixel(0, 0), DispAttrRgb(15));
}

TEST_F(DispTest, WindowIsClampedToTheGrid) {
  ASSERT_EQ(DispModSet(0, 0, 0, 1), 0);
  DispWinSet(100, 2, 200, 200);  // the origin is compared with the cell counts
  uint32_t x = 0, y = 0, c = 0, r = 0;
  DispWinGet(&x, &y, &c, &r);
  EXPECT_EQ(x, 79u);
  EXPECT_EQ(y, 2u);
  EXPECT_EQ(c, 1u);
  EXPECT_EQ(r, 28u);
  DispWinSet(8, 16, 0, 0);  // limits from the grid now in force; an empty window keeps one cell
  DispWinGet(&x, &y, &c, &r);
  EXPECT_EQ(x, 0u);
  EXPECT_EQ(y, 16u);
  EXPECT_EQ(c, 1u);
  EXPECT_EQ(r, 1u);
  DispCellPut(5, 5, 0xDB, 0x1E);  // the window's only cell, drawn at its origin
  EXPECT_EQ(DispGetPixel(1, 16 + 3), DispAttrRgb(14));
}

TEST_F(DispTest, InformationLineInTextMode) { EXPECT_EQ(Info(), "!Disp: Text (80x25x4), ROM"); }

struct Conv {
  uint32_t in;
  uint8_t to4, to8;
};

TEST(DispColour, Conversions) {
  DispPalInit();
  const Conv cases[] = {
      {0x808080, 7, 0x2A},   {0xFFFFFF, 15, 0xFF}, {0x000000, 0, 0},      {0x404040, 8, 0x15},
      {0x400000, 0, 0x10},   {0x404000, 8, 0x14},  {0x7F7F7F, 8, 0xD5},   {0x202020, 0, 0xC0},
      {0xFF0000, 4, 0xB0},   {0x0000FF, 1, 0x03},   {0xFF4040, 12, 0xB5},
  };
  for (const Conv& c : cases) {
    EXPECT_EQ(DispRgbTo4(c.in), c.to4) << std::hex << c.in;
    EXPECT_EQ(DispRgbTo8(c.in), c.to8) << std::hex << c.in;
  }
  EXPECT_EQ(DispAttrRgb(7), 0x909090u);
  EXPECT_EQ(DispAttrRgb(15), 0xD8D8D8u);
  EXPECT_EQ(DispAttrPal(9), 23);
  EXPECT_EQ(DispPalRgb(255), 0xFCFCD8u);
  EXPECT_EQ(DispPalRgb(0x40), 0x002400u);  // bit 6: half a step of green
  EXPECT_EQ(DispPalRgb(0x80), 0x240000u);  // bit 7: half a step of red
  EXPECT_EQ(Disp8To4(0xAA), 15);
  EXPECT_EQ(Disp8To4(0x55), 0);
  EXPECT_EQ(Disp8To4(0x80), 8);
  // Every palette colour comes back to its own code.
  for (int k = 0; k < 256; k++) EXPECT_EQ(DispRgbTo8(DispPalRgb(uint8_t(k))), k) << k;
}

}  // namespace
