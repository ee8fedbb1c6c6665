// The front ends' surface: after every kind of change it is what a whole frame drawn afresh is,
// its changed rectangles hold every pixel that changed (and a small write gives a small one),
// the cells and cursor of text modes are what the adapter shows, and readers keep their own marks.
#include <functional>
#include <string>

#include "pc_fixture.h"
#include "platform/pc_render.h"
#include "platform/pc_surface.h"

namespace {

class SurfaceTest : public PcTest {
 protected:
  static void SetVbe(uint16_t mode) {
    PcRegs set;
    set.eax = VbeAx(kVbeSetMode), set.ebx = mode;
    PcInt(kIntVideo, set);
  }
  static void Bank(uint16_t position) {
    PcRegs bank;
    bank.eax = VbeAx(kVbeWindow), bank.edx = position;
    PcInt(kIntVideo, bank);
  }
  static void Attr(uint8_t index, uint8_t value) {
    PcIn8(kVgaStatus1);
    PcOut8(kVgaAttrPort, index), PcOut8(kVgaAttrPort, value), PcOut8(kVgaAttrPort, kAttrPaletteSource);
  }
  static void Dac(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    PcOut8(kVgaDacWriteIndex, index);
    PcOut8(kVgaDacData, r), PcOut8(kVgaDacData, g), PcOut8(kVgaDacData, b);
  }
  static bool Inside(const std::vector<PcRect>& rects, int x, int y) {
    for (const PcRect& r : rects)
      if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
    return false;
  }
  // Brings s up to date and checks it against a frame drawn whole: the same pixels, and every
  // pixel that differs from before inside a changed rectangle. Gives Update's answer.
  static bool Check(PcSurface& s, const std::string& step) {
    const PcFrame before = s.frame;
    const bool changed = PcSurfaceUpdate(s, true);
    PcFrame whole;
    PcRenderFrame(whole);
    EXPECT_EQ(s.frame.width, whole.width) << step;
    EXPECT_EQ(s.frame.height, whole.height) << step;
    EXPECT_TRUE(s.frame.px == whole.px) << step << ": the surface is not what the adapter shows";
    if (!s.resized && before.px.size() == whole.px.size()) {
      int missed = 0;
      for (int y = 0; y < whole.height; y++)
        for (int x = 0; x < whole.width; x++)
          if (before.px[size_t(y) * whole.width + x] != whole.px[size_t(y) * whole.width + x] && !Inside(s.changed, x, y))
            missed++;
      EXPECT_EQ(missed, 0) << step << ": changed pixels outside every rectangle";
    }
    return changed;
  }
};

// Each step changes the picture in its own way (video memory through every path, the colours,
// the font, the mode): the surface follows. The steps run in order on one surface, as a front
// end sees them.
TEST_F(SurfaceTest, FollowsEveryKindOfChange) {
  const uint32_t glyphs = 0x30000;
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"a cell through PcPhys", [] { PcPhys(0xB8000)[2 * 81] = 'A'; }},
      {"an attribute through PcPhysWrite", [] {
         uint32_t n = 1;
         PcPhysWrite(0xB8000 + 2 * (80 * 24 + 79) + 1, &n)[0] = 0xCF;  // bright background
       }},
      {"a cell through PcWrite8", [] { PcWrite8(0xB8000 + 2 * 160, 'x'); }},
      {"a glyph loaded", [&] {
         uint8_t* g = static_cast<uint8_t*>(LinToPtr(glyphs));
         for (int i = 0; i < 16; i++) g[i] = uint8_t(0x81 + i);
         PcRegs r = AtBuffer(glyphs, PcRegs{});
         r.eax = BiosAx(kBiosCharGen, kFontLoad), r.ebx = 16 << 8, r.ecx = 1, r.edx = 'A';
         PcInt(kIntVideo, r);
       }},
      {"a palette register", [] { Attr(7, 0x3F); }},
      {"a DAC entry shown", [] { Dac(0x3F, 10, 20, 30); }},
      {"blinking off", [] { Int10(BiosAx(kBiosPalette, kPalBlink), 0); }},
      {"mode 12h", [] { Int10(kBiosMode12); }},
      {"a BIOS pixel", [] { Int10(BiosAx(kBiosPutPixel, 12), 0, 639, 479); }},
      {"planar bytes through the map mask", [] {
         PcOut16(kVgaSeqIndex, uint16_t(0x05 << 8 | kSeqMapMask));
         for (uint32_t i = 0; i < 40; i++) PcWrite8(0xA0000 + 80 * 100 + i, 0xF0);
       }},
      {"a plain fill", [] {
         Gc(kGcMode, kGcWrite2);
         PcOut16(kVgaSeqIndex, uint16_t(0x0F << 8 | kSeqMapMask));
         PcFill8(0xA0000 + 80 * 300 + 10, 9, 200);
         Gc(kGcMode, kGcWrite0);
       }},
      {"the plane enable", [] { Attr(kAttrPlaneEnable, 0x07); }},
      {"VBE 101h", [] { SetVbe(0x101); }},
      {"a packed byte", [] { PcPhys(0xA0000)[640 * 7 + 5] = 200; }},
      {"a packed byte in bank 3", [] {
         Bank(3);
         PcWrite8(0xA0000 + 123, 0x21);
         Bank(0);
       }},
      {"the DAC entry of that byte", [] { Dac(200, 63, 1, 2); }},
      {"the DAC mask", [] { PcOut8(kVgaDacMask, 0x7F); }},
      {"VBE 111h", [] { SetVbe(0x111); }},
      {"a 16-bit pixel", [] {
         uint32_t n = 2;
         uint8_t* p = PcPhysWrite(0xA0000 + 2 * 641, &n);
         p[0] = 0xE0, p[1] = 0x07;
       }},
      {"the text mode again", [] { Int10(kBiosModeText); }},
  };
  PcSurface s;
  EXPECT_TRUE(Check(s, "the first look"));
  EXPECT_FALSE(Check(s, "a second look")) << "nothing changed";
  for (const Step& step : steps) {
    step.change();
    EXPECT_TRUE(Check(s, step.what)) << step.what;
    EXPECT_FALSE(Check(s, std::string("after ") + step.what)) << step.what;
  }
}

// What the old change check saw, now from the marks: memory, cursor, DAC, modes, the last bank
// of a large screen, a pixel in the last corner of mode 12h; and what shows nothing draws nothing.
TEST_F(SurfaceTest, ChangesThatShowAndChangesThatDoNot) {
  PcSurface s;
  EXPECT_TRUE(PcSurfaceUpdate(s, true));
  EXPECT_FALSE(PcSurfaceUpdate(s, true));
  PcPhys(0xB8000)[2 * 80 * 24 + 1] = 0x4F;  // last row's attribute
  EXPECT_TRUE(PcSurfaceUpdate(s, true));
  EXPECT_EQ(s.changed, (std::vector<PcRect>{{0, 24 * 16, 8, 16}})) << "the one cell";
  EXPECT_FALSE(PcSurfaceUpdate(s, true));
  Int10(BiosAx(kBiosCursorPos), 0, 0, 0x0101);
  EXPECT_TRUE(PcSurfaceUpdate(s, true));
  EXPECT_TRUE(s.changed.empty()) << "the cursor is drawn by the front end";
  Dac(7, 1, 2, 3);  // the grey of the blank cells
  EXPECT_TRUE(PcSurfaceUpdate(s, true));
  Dac(3, 1, 2, 3);  // a colour nothing on the screen has
  EXPECT_FALSE(PcSurfaceUpdate(s, true));
  PcPhys(0xB8000)[0] = ' ';  // what was there already
  EXPECT_FALSE(PcSurfaceUpdate(s, true));
  EXPECT_EQ(PcPhysRead(0xB8000)[0], ' ');
  EXPECT_FALSE(PcSurfaceUpdate(s, true)) << "reading marks nothing";
  SetVbe(0x117);
  EXPECT_TRUE(PcSurfaceUpdate(s, true));
  EXPECT_TRUE(s.resized);
  EXPECT_FALSE(PcSurfaceUpdate(s, true));
  Bank(23);  // the last bank of 1024 x 768 x 2 bytes
  PcWrite8(0xA0000 + 0xFFFF, 1);
  EXPECT_TRUE(PcSurfaceUpdate(s, true)) << "a change in the last bank of the screen";
  EXPECT_EQ(s.changed, (std::vector<PcRect>{{1023, 767, 1, 1}}));
  Int10(kBiosMode12);
  PcSurfaceUpdate(s, true);
  Int10(BiosAx(kBiosPutPixel, 1), 0, 639, 479);
  EXPECT_TRUE(PcSurfaceUpdate(s, true));
  EXPECT_EQ(s.changed, (std::vector<PcRect>{{639, 479, 1, 1}}));
}

// Text modes as cells (what the terminal draws): characters, attributes and their colours, no
// pixels; the cursor where and as the CRT controller has it, hidden by its off bit or a shape
// whose top is below its bottom.
TEST_F(SurfaceTest, TextCellsAndTheCursor) {
  uint8_t* t = PcPhys(0xB8000);
  t[2 * (80 * 2 + 3)] = 0x82, t[2 * (80 * 2 + 3) + 1] = 0x1E;
  Int10(BiosAx(kBiosCursorPos), 0, 0, 0x0205);
  Int10(BiosAx(kBiosCursorShape), 0, 0x0407);
  PcSurface s;
  ASSERT_TRUE(PcSurfaceUpdate(s, false));
  EXPECT_TRUE(s.text);
  EXPECT_TRUE(s.frame.px.empty()) << "no pixels asked for";
  ASSERT_EQ(s.cells.size(), 80u * 25);
  const PcCell& c = s.cells[80 * 2 + 3];
  EXPECT_EQ(c.ch, 0x82);
  EXPECT_EQ(c.attr, 0x1E);
  EXPECT_EQ(c.fg, 0xFCFC54u) << "yellow";
  EXPECT_EQ(c.bg, 0x0000A8u) << "on blue";
  EXPECT_EQ(s.cursor, (PcCursor{true, 5, 2, 4, 7}));
  struct Shape {
    uint16_t cx;
    bool shown;
  };
  for (const Shape& shape : {Shape{0x2007, false}, Shape{0x0000, true}, Shape{0x0803, false}}) {
    Int10(BiosAx(kBiosCursorShape), 0, shape.cx);
    EXPECT_TRUE(PcSurfaceUpdate(s, false)) << std::hex << shape.cx;
    EXPECT_EQ(s.cursor.shown, shape.shown) << std::hex << shape.cx;
  }
  PcSurfaceUpdate(s, true);
  EXPECT_EQ(s.frame.px.size(), 640u * 400) << "pixels once they are asked for";
}

// Every reader (the front end, the screen dumps) sees each write once, whatever the others took.
TEST_F(SurfaceTest, ReadersKeepTheirOwnMarks) {
  PcSurface a, b;
  PcSurfaceUpdate(a, true), PcSurfaceUpdate(b, false);
  PcPhys(0xB8000)[2 * 10] = 'Q';
  EXPECT_TRUE(PcSurfaceUpdate(a, true));
  EXPECT_TRUE(PcSurfaceUpdate(b, false));
  EXPECT_EQ(b.cells[10].ch, 'Q');
  EXPECT_FALSE(PcSurfaceUpdate(a, true));
  EXPECT_FALSE(PcSurfaceUpdate(b, false));
}

}  // namespace
