// The seven primitives of every memory model, compared on small rectangles against a shadow
// of what each step must leave (placed across a 64 KiB bank boundary where the model banks),
// and the edge cases checked in video memory itself: a row across a bank boundary, a 24-bit
// pixel straddling one, the planar masks, conversions and clipping.
#include <functional>
#include <vector>

#include "disp_fixture.h"

namespace {

using Adapter = std::function<void(PcConfig&)>;

// One run of the suite: the adapter edits the mode table, flags, res and colour go to DispModSet,
// and model is what that call must then select. The origin is chosen so that, where the model
// banks, a 64 KiB boundary falls inside the ten by eight pixels.
struct PrimCase {
  const char* name;
  Adapter adapter;
  uint16_t flags;
  uint8_t res, colour, model;
  uint16_t ox, oy;  // the rectangle under test
};

// Edits the configuration in place through an unchecked pointer, so n must be a mode the
// configuration holds.
PcModeInfo& Mode(uint16_t n) { return *PcConfigMode(n); }
void Plain(PcConfig&) {}

// The origins follow from bytes per row. At 800 x 600 x 8, row 81 starts at 64800 and reaches
// 65536 at x = 736, so origin (732, 79) puts the boundary at column 4 of row 2. A case with
// another pitch or depth needs its origin worked out again.
std::vector<PrimCase> Cases() {
  return {
      {"model 1 bios", Plain, 2, 0, 0, 1, 8, 8},
      {"model 2 vga", Plain, 0, 0, 0, 2, 8, 8},
      {"model 2 banked planar", Plain, 0, 2, 0, 2, 16, 508},
      {"model 3 packed", Plain, 0, 1, 1, 3, 732, 79},
      {"model 3 through 4F05h", Plain, 2, 1, 1, 3, 732, 79},
      {"model 3 granularity 4 KB", [](PcConfig&) { Mode(0x103).WinGranularity = 4; }, 0, 1, 1, 3, 732, 79},
      {"model 3 read A write B on one address",
       [](PcConfig&) {
         // By the VBE attribute bits 3 is a window that can be read and 5 one that can be written.
         // With both at A000h, reads and writes at one address can reach different banks, so each
         // window has to be positioned for its own direction.
         Mode(0x103).WinAAttributes = 3, Mode(0x103).WinBAttributes = 5, Mode(0x103).WinBSegment = 0xA000;
       },
       0, 1, 1, 3, 732, 79},
      {"model 3 write A read B at B000h",
       [](PcConfig&) {
         Mode(0x103).WinAAttributes = 5, Mode(0x103).WinBAttributes = 3, Mode(0x103).WinBSegment = 0xB000;
       },
       0, 1, 1, 3, 732, 79},
      {"model 4 15 bits", Plain, 0, 0, 2, 4, 124, 48},
      {"model 4 15 bits BGR",
       [](PcConfig&) { Mode(0x110).RedFieldPosition = 0, Mode(0x110).BlueFieldPosition = 10; }, 0, 0, 2, 4, 124,
       48},
      {"model 5 16 bits", Plain, 0, 1, 3, 5, 764, 37},
      {"model 5 16 bits BGR",
       [](PcConfig&) { Mode(0x114).RedFieldPosition = 0, Mode(0x114).BlueFieldPosition = 11; }, 0, 1, 3, 5, 764,
       37},
      {"model 6 24 bits", Plain, 0, 0, 4, 6, 80, 31},
      {"model 6 24 bits BGR",
       [](PcConfig&) { Mode(0x112).RedFieldPosition = 0, Mode(0x112).BlueFieldPosition = 16; }, 0, 0, 4, 6, 80,
       31},
      {"model 7 32 bits",
       [](PcConfig&) {
         // Turns the 24-bit mode into a 32-bit one: a reserved byte on top of the three colours,
         // and 640 * 4 = 2560 bytes to a row.
         Mode(0x112).RsvdMaskSize = 8, Mode(0x112).RsvdFieldPosition = 24;
         Mode(0x112).BytesPerScanLine = 2560, Mode(0x112).BitsPerPixel = 32;
       },
       0, 0, 4, 7, 380, 22},
  };
}

constexpr int W = 10, H = 8;

// Each step is drawn twice, by the display and by Fill, Copy or At on the shadow, and Check then
// compares the two. Shadow coordinates are relative to the origin and run from -1 to W and -1 to
// H, without clipping.
class Prims : public DispTest, public ::testing::WithParamInterface<PrimCase> {
 protected:
  void SetUp() override {
    DispTest::SetUp();
    const PrimCase& c = GetParam();
    // Must come before the mode set, which chooses the model from the edited entry; the 32-bit
    // case depends on it.
    c.adapter(PcConfigGet());
    ASSERT_EQ(DispModSet(0, c.flags, c.res, c.colour), 0);
    ASSERT_EQ(+S().model, c.model);
    DispCellHold(1);  // nothing of the console's in the way
    ox = c.ox, oy = c.oy;
  }
  // What a colour becomes in this model, through a pixel far from the rectangles under test.
  uint32_t Reduce(uint32_t c) {
    const uint16_t x = uint16_t(S().xRes / 2), y = uint16_t(S().yRes - 1);
    // This really draws, so the pixel in the middle of the bottom row is lost and no test may
    // expect anything of it.
    DispPutPixel(x, y, c);
    return DispGetPixel(x, y);
  }
  // The sixteen attribute colours survive the planar models exactly, so there the expected value
  // is taken without a trip through the display; deeper models may drop bits.
  uint32_t AttrColour(uint8_t a) {
    return S().model <= 2 ? DispAttrRgb(a) : Reduce(DispAttrRgb(a));
  }
  // The shadow covers the rectangle and a border of one pixel around it.
  uint32_t& At(int x, int y) { return shadow[(y + 1) * (W + 2) + x + 1]; }
  void Fill(int x, int y, int w, int h, uint32_t c) {
    for (int j = 0; j < h; j++)
      for (int i = 0; i < w; i++) At(x + i, y + j) = c;
  }
  void Copy(int x, int y, int w, int h, int tx, int ty) {
    // The snapshot makes an overlapping copy read the old pixels whatever the loop order. Without
    // it, moving columns 1 to 6 one to the right would spread column 1 over them all.
    std::vector<uint32_t> from(shadow);
    auto src = [&](int i, int j) { return from[(y + j + 1) * (W + 2) + x + i + 1]; };
    for (int j = 0; j < h; j++)
      for (int i = 0; i < w; i++) At(tx + i, ty + j) = src(i, j);
  }
  // A failed ASSERT leaves just this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
  // stop there too. Reading the border as well shows a primitive that writes one pixel too far.
  void Check(const char* step) {
    std::vector<uint32_t> got((W + 2) * (H + 2));
    DispGetRect(uint16_t(ox - 1), uint16_t(oy - 1), W + 2, H + 2, got.data());
    for (int j = -1; j <= H; j++)
      for (int i = -1; i <= W; i++) {
        ASSERT_EQ(got[(j + 1) * (W + 2) + i + 1], At(i, j)) << step << " GetRect at " << i << "," << j;
        ASSERT_EQ(DispGetPixel(uint16_t(ox + i), uint16_t(oy + j)), At(i, j)) << step << " GetPixel at " << i << "," << j;
      }
  }
  uint16_t X(int i) { return uint16_t(ox + i); }
  uint16_t Y(int j) { return uint16_t(oy + j); }

  uint16_t ox = 0, oy = 0;
  // The parentheses matter: braces would give a single element of value 120 instead of 120 zeros.
  std::vector<uint32_t> shadow = std::vector<uint32_t>((W + 2) * (H + 2));
};

// The steps build on each other: each starts from the picture the last one left, so a new step has
// to update the shadow as well.
TEST_P(Prims, EveryPrimitiveOnASmallRectangle) {
  const uint32_t back = Reduce(DispAttrRgb(1)), ink = Reduce(DispAttrRgb(12));
  DispFillRect(X(-1), Y(-1), W + 2, H + 2, DispAttrRgb(1));
  Fill(-1, -1, W + 2, H + 2, back);
  ASSERT_NO_FATAL_FAILURE(Check("background"));

  DispFillRect(X(1), Y(1), 5, 3, DispAttrRgb(12));
  Fill(1, 1, 5, 3, ink);
  ASSERT_NO_FATAL_FAILURE(Check("FillRect"));

  std::vector<uint32_t> block(4 * 3);
  // Colours 2 to 13, all different, so that a pixel landing in the wrong place shows.
  for (size_t k = 0; k < block.size(); k++) block[k] = DispAttrRgb(uint8_t(2 + k));
  DispPutRect(X(3), Y(2), 4, 3, block.data());
  for (int j = 0; j < 3; j++)
    for (int i = 0; i < 4; i++) At(3 + i, 2 + j) = S().model <= 2 ? block[j * 4 + i] : Reduce(block[j * 4 + i]);
  ASSERT_NO_FATAL_FAILURE(Check("PutRect"));

  DispCopyRect(X(1), Y(1), 6, 4, X(2), Y(1));  // one to the right, over itself
  Copy(1, 1, 6, 4, 2, 1);
  ASSERT_NO_FATAL_FAILURE(Check("CopyRect right"));
  DispCopyRect(X(2), Y(2), 5, 3, X(1), Y(1));  // up and left
  Copy(2, 2, 5, 3, 1, 1);
  ASSERT_NO_FATAL_FAILURE(Check("CopyRect up left"));
  // Rows 0 to 2 go to rows 1 to 3, so the display has to copy from the bottom up or row 0 would be
  // repeated.
  DispCopyRect(X(0), Y(0), 8, 3, X(0), Y(1));  // one row down
  Copy(0, 0, 8, 3, 0, 1);
  ASSERT_NO_FATAL_FAILURE(Check("CopyRect down"));
  // Row 5 is both source and target here, and must be read before row 4 is written over it.
  DispCopyRect(X(3), Y(4), 5, 2, X(2), Y(5));  // down and left
  Copy(3, 4, 5, 2, 2, 5);
  ASSERT_NO_FATAL_FAILURE(Check("CopyRect down left"));

  DispPutPixel(X(9), Y(7), DispAttrRgb(15));
  At(9, 7) = AttrColour(15);
  ASSERT_NO_FATAL_FAILURE(Check("PutPixel"));
}

// Column 3 of the rectangle is not a multiple of 8 in any case (8 + 3 = 11), so in the planar
// models each glyph row is split between two bytes.
TEST_P(Prims, PutCellAtAnOddColumn) {
  DispFillRect(X(-1), Y(-1), 20, 20, 0);
  const uint8_t* glyph = DispFontRom() + 16 * 'A';
  DispPutCell(X(3), Y(0), 'A', 0x1E);
  const uint32_t fg = AttrColour(14), bg = AttrColour(1), none = S().model <= 2 ? DispAttrRgb(0) : Reduce(0);
  for (int r = -1; r <= 16; r++)
    for (int i = 1; i <= 12; i++) {
      uint32_t want = none;
      // The leftmost pixel is bit 7 of the glyph row: column 3 tests bit 7 and column 10 bit 0.
      // The columns and rows just outside the cell must keep the background.
      if (r >= 0 && r < 16 && i >= 3 && i < 11) want = (glyph[r] << (i - 3)) & 0x80 ? fg : bg;
      ASSERT_EQ(DispGetPixel(X(i), Y(r)), want) << "at " << i << "," << r;
    }
}

TEST_P(Prims, ClippedAtTheScreenEdges) {
  const uint16_t w = S().xRes, h = S().yRes;
  DispFillRect(uint16_t(w - 4), uint16_t(h - 4), 4, 4, 0);
  // Clipping must not add in 16 bits: at a width of 640, 638 + 65535 wraps to 637, left of the
  // start, and nothing would be drawn.
  DispFillRect(uint16_t(w - 2), uint16_t(h - 2), 0xFFFF, 0xFFFF, DispAttrRgb(15));
  const uint32_t white = AttrColour(15), black = S().model <= 2 ? DispAttrRgb(0) : Reduce(0);
  EXPECT_EQ(DispGetPixel(uint16_t(w - 1), uint16_t(h - 1)), white);
  EXPECT_EQ(DispGetPixel(uint16_t(w - 3), uint16_t(h - 1)), black);
  EXPECT_EQ(DispGetPixel(w, 0), 0u);  // off the screen
  // A rectangle partly off the screen reads zeros there and copies only what both ends hold.
  uint32_t got[4 * 2];
  // A value that is neither colour nor zero tells a zero that was written from an entry left
  // alone.
  std::fill(std::begin(got), std::end(got), 0xDEADu);
  DispGetRect(uint16_t(w - 2), uint16_t(h - 1), 4, 2, got);
  EXPECT_EQ(got[0], white);
  EXPECT_EQ(got[1], white);
  for (int k = 2; k < 8; k++) EXPECT_EQ(got[k], 0u) << k;
  // The source holds two by two pixels on the screen, so just that much arrives at the target,
  // whose own room is larger.
  DispCopyRect(uint16_t(w - 2), uint16_t(h - 2), 50, 50, uint16_t(w - 4), uint16_t(h - 4));
  EXPECT_EQ(DispGetPixel(uint16_t(w - 4), uint16_t(h - 4)), white);
  EXPECT_EQ(DispGetPixel(uint16_t(w - 3), uint16_t(h - 3)), white);
  DispPutCell(uint16_t(w - 3), uint16_t(h - 5), 0xDB, 0x0F);  // a full block, cut at the edge
  EXPECT_EQ(DispGetPixel(uint16_t(w - 1), uint16_t(h - 1)), white);
  // Both calls lie wholly off the screen at one end; they have no result to compare and just have
  // to return.
  DispPutRect(w, h, 2, 2, got);
  DispCopyRect(0, 0, 5, 5, w, 0);
}

INSTANTIATE_TEST_SUITE_P(Models, Prims, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<PrimCase>& i) {
                           std::string s;
                           // GoogleTest accepts letters, digits and underscores in these names,
                           // and they must stay unique after the replacement.
                           for (const char* p = i.param.name; *p; ++p) s += isalnum(*p) ? *p : '_';
                           return s;
                         });

// ---- in video memory itself

TEST_F(DispTest, RowAcrossTheBankBoundaryHasNoGap) {
  ASSERT_EQ(Graphics(1, 1), 0);  // 800 x 600 x 8: row 81 crosses 64 KiB at x = 736
  // This is byte 65500, so 36 pixels of the row fall in the first bank and 64 in the second. The
  // four bytes on either side catch an overrun.
  const uint32_t start = 81 * 800 + 700;
  std::fill(pcVga.vram.begin() + start - 4, pcVga.vram.begin() + start + 104, 0x55);
  DispFillRect(700, 81, 100, 1, 0xFFFFFF);
  for (uint32_t o = start - 4; o < start + 104; o++)
    ASSERT_EQ(pcVga.vram[o], o >= start && o < start + 100 ? 0xFF : 0x55) << o;
}

TEST_F(DispTest, TwentyFourBitPixelStraddlesTheBoundary) {
  ASSERT_EQ(Graphics(0, 4), 0);  // pixel 21845 = (85, 34) starts at byte 65535
  DispPutPixel(85, 34, 0x123456);
  EXPECT_EQ(pcVga.vram[65535], 0x56);
  EXPECT_EQ(pcVga.vram[65536], 0x34);
  EXPECT_EQ(pcVga.vram[65537], 0x12);
  EXPECT_EQ(DispGetPixel(85, 34), 0x123456u);
  // Pixels 84 to 86 take bytes 65532 to 65540, so the run has the split pixel in its middle.
  DispFillRect(84, 34, 3, 1, 0xABCDEF);
  EXPECT_EQ(pcVga.vram[65532], 0xEF);
  EXPECT_EQ(pcVga.vram[65535], 0xEF);
  EXPECT_EQ(pcVga.vram[65536], 0xCD);
  EXPECT_EQ(pcVga.vram[65540], 0xAB);
}

TEST_F(DispTest, PlanarFillOfThreePixelsAtTwo) {
  ASSERT_EQ(Graphics(0, 0), 0);
  DispFillRect(0, 0, 16, 2, 0);
  DispFillRect(2, 0, 3, 2, 0xFFFFFF);  // colour 15: all four planes
  for (int p = 0; p < 4; p++)
    for (int row = 0; row < 2; row++) {
      // Pixels 2 to 4 are bits 5, 4 and 3 of the first byte: 0x20 + 0x10 + 0x08 = 0x38.
      EXPECT_EQ(pcVga.planes[p][row * 80], 0x38) << "plane " << p;
      EXPECT_EQ(pcVga.planes[p][row * 80 + 1], 0) << "plane " << p;
    }
  // The row below keeps the blue of the cleared screen.
  EXPECT_EQ(pcVga.planes[0][2 * 80], 0xFF);
  EXPECT_EQ(pcVga.planes[1][2 * 80], 0);
}

TEST_F(DispTest, PlanarWideFillAcrossTheBankBoundary) {
  ASSERT_EQ(Graphics(2, 0), 0);  // 1024 x 768 x 4: row 512 starts the second bank
  DispFillRect(0, 511, 1024, 2, 0);
  // Columns 3 to 1020 leave a partial byte at both ends and whole bytes between, on the last row
  // of one bank and the first of the next.
  DispFillRect(3, 511, 1018, 2, 0xFF0000);
  for (uint16_t y = 511; y <= 512; y++)
    for (uint16_t x : {0, 2, 3, 8, 500, 1015, 1020, 1021, 1023})
      EXPECT_EQ(DispGetPixel(x, y), x >= 3 && x < 1021 ? DispAttrRgb(4) : DispAttrRgb(0)) << x << "," << y;
}

TEST_F(DispTest, PlanarPutRectSetsSixteenPixels) {
  ASSERT_EQ(Graphics(0, 0), 0);
  uint32_t in[16], out[16];
  for (uint8_t k = 0; k < 16; k++) in[k] = DispAttrRgb(k);
  DispPutRect(0, 3, 16, 1, in);
  DispGetRect(0, 3, 16, 1, out);
  for (int k = 0; k < 16; k++) EXPECT_EQ(out[k], in[k]) << k;
  // Plane 0 holds bit 0 of the colour, leftmost pixel in bit 7: pixel 9 is bit 6 of byte 1 and
  // reads 1.
  for (int k = 0; k < 16; k++) EXPECT_EQ(pcVga.planes[0][3 * 80 + k / 8] >> (7 - k % 8) & 1, k & 1) << k;
}

TEST_F(DispTest, PixelComesBackAsTheModelReducesIt) {
  ASSERT_EQ(Graphics(1, 3), 0);
  DispPutPixel(3, 3, 0xFFFFFF);
  // With 5, 6 and 5 bits kept, the dropped low bits come back as zeros, so white does not return
  // as 0xFFFFFF.
  EXPECT_EQ(DispGetPixel(3, 3), 0xF8FCF8u);
  ASSERT_EQ(Graphics(1, 2), 0);
  DispPutPixel(3, 3, 0xFFFFFF);
  EXPECT_EQ(DispGetPixel(3, 3), 0xF8F8F8u);
  ASSERT_EQ(Graphics(1, 1), 0);
  DispPutPixel(3, 3, 0x40A0E0);
  EXPECT_EQ(DispGetPixel(3, 3), DispPalRgb(DispRgbTo8(0x40A0E0)));
  ASSERT_EQ(Graphics(1, 4), 0);
  DispPutPixel(3, 3, 0x40A0E1);
  EXPECT_EQ(DispGetPixel(3, 3), 0x40A0E1u);
}

TEST_F(DispTest, TextModeDrawsNothing) {
  uint32_t buf[6];
  std::fill(std::begin(buf), std::end(buf), 7u);
  DispPutPixel(1, 1, 0xFFFFFF);
  EXPECT_EQ(DispGetPixel(1, 1), 0u);
  DispGetRect(0, 0, 3, 2, buf);
  for (uint32_t v : buf) EXPECT_EQ(v, 0u);
}

TEST_F(DispTest, WindowFunctionMovesTheBankWithoutTheRomFlag) {
  ASSERT_EQ(Graphics(1, 1), 0);
  DispPutPixel(0, 599, 0xFFFFFF);
  // Byte 479200 lies in bank 7. The window position counts 64 KiB steps, while writeBank holds the
  // byte offset of the bank, 458752.
  EXPECT_EQ(pcVga.pos[0], (599u * 800) >> 16);
  EXPECT_EQ(+S().writeBank, (599u * 800) & 0xFFFF0000u);
  EXPECT_EQ(pcVga.vram[599 * 800], 0xFF);
}

}  // namespace
