// The adapter's registers and memory: text screen, attribute controller, DAC, CRT controller,
// the planar write modes with their latches, and the banked windows.
#include <cstring>

#include "pc_fixture.h"
#include "platform/pc_render.h"

using AdapterTest = PcTest;

TEST_F(AdapterTest, TextScreenIsAtB8000AndGraphicsWindowIsNotThereInTextMode) {
  uint32_t avail = 0;
  uint8_t* p = PcPhys(0xB8000, &avail);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(avail, 0x8000u);
  EXPECT_EQ(p[0], ' ');
  EXPECT_EQ(p[1], 7);
  PcWrite8(0xB8002, 'Q');
  EXPECT_EQ(PcRead8(0xB8002), 'Q');
  EXPECT_EQ(p[2], 'Q');
  EXPECT_EQ(PcPhys(0xA0000), nullptr);
  EXPECT_EQ(PcRead8(0xA0000), 0xFF);
  // The ROM does not change under writes.
  const uint8_t before = PcRead8(0xC0000);
  PcWrite8(0xC0000, uint8_t(before + 1));
  EXPECT_EQ(PcRead8(0xC0000), before);
  EXPECT_EQ(before, 0x55);
}

TEST_F(AdapterTest, VpMemoryOutsideTheAdapterIsReachedByAddress) {
  uint32_t avail = 0;
  uint8_t* p = PcPhys(0x30000, &avail);
  EXPECT_EQ(p, static_cast<uint8_t*>(LinToPtr(0x30000)));
  EXPECT_GT(avail, 0x10000u);
  PcWrite8(0x30001, 0x5A);
  EXPECT_EQ(VpLd8(0x30001), 0x5A);
}

// The mode set's switch from blinking to bright backgrounds, done through the ports with the
// flip-flop reset by reading 3DAh, as the display does it.
TEST_F(AdapterTest, AttributeModeControlSwitchesBlinkToBrightBackground) {
  uint32_t fg, bg;
  PcCellColours(0xF1, &fg, &bg);
  EXPECT_EQ(bg, 0xA8A8A8u) << "blinking on: bit 7 of the attribute is not part of the colour";
  PcIn8(kVgaStatus1);
  PcOut8(kVgaAttrPort, kAttrModeControl);
  const uint8_t mode = PcIn8(kVgaAttrRead);
  EXPECT_EQ(mode, 0x0C);
  PcIn8(kVgaStatus1);
  PcOut8(kVgaAttrPort, kAttrModeControl);
  PcOut8(kVgaAttrPort, mode & ~kAttrBlink);
  PcOut8(kVgaAttrPort, kAttrPaletteSource);
  PcCellColours(0xF1, &fg, &bg);
  EXPECT_EQ(bg, 0xFCFCFCu);
  EXPECT_EQ(fg, 0x0000A8u);
  // Without the reset, a write lands on the other side of the flip-flop.
  PcIn8(kVgaStatus1);
  PcOut8(kVgaAttrPort, 0x01);
  PcOut8(kVgaAttrPort, 0x3F);
  PcOut8(kVgaAttrPort, 0x02);  // an index again, not data for register 1
  PcOut8(kVgaAttrPort, 0x05);
  PcIn8(kVgaStatus1);
  PcOut8(kVgaAttrPort, 0x01);
  EXPECT_EQ(PcIn8(kVgaAttrRead), 0x3F);
  PcIn8(kVgaStatus1);
  PcOut8(kVgaAttrPort, 0x02);
  EXPECT_EQ(PcIn8(kVgaAttrRead), 0x05);
}

TEST_F(AdapterTest, DacWritesAndReadsWithAutoIncrement) {
  PcOut8(kVgaDacWriteIndex, 254);
  const uint8_t values[6] = {1, 2, 3, 0x44, 0x7F, 63};
  for (uint8_t v : values) PcOut8(kVgaDacData, v);
  PcOut8(kVgaDacReadIndex, 254);
  std::vector<uint8_t> got;
  for (int i = 0; i < 6; i++) got.push_back(PcIn8(kVgaDacData));
  EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3, 4, 63, 63}));  // six bits each
  // Entry 255 wraps to 0 for the next write.
  PcOut8(kVgaDacWriteIndex, 255);
  for (int i = 0; i < 6; i++) PcOut8(kVgaDacData, 9);
  PcOut8(kVgaDacReadIndex, 0);
  EXPECT_EQ(PcIn8(kVgaDacData), 9);
}

TEST_F(AdapterTest, CrtControllerCursorRegisters) {
  PcOut16(kVgaCrtcIndex, kCrtcCursorHigh | 0x07 << 8);
  PcOut16(kVgaCrtcIndex, kCrtcCursorLow | 0xD0 << 8);
  PcOut8(kVgaCrtcIndex, kCrtcCursorHigh);
  EXPECT_EQ(PcIn8(kVgaCrtcData), 0x07);
  PcOut8(kVgaCrtcIndex, kCrtcCursorLow);
  EXPECT_EQ(PcIn8(kVgaCrtcData), 0xD0);
  PcOut8(kVgaCrtcIndex, kCrtcCursorStart);
  EXPECT_EQ(PcIn8(kVgaCrtcData), 13);
  EXPECT_EQ(PcIn16(kVgaCrtcIndex) >> 8, 13);
}

class PlanarTest : public PcTest {
 protected:
  void SetUp() override {
    PcTest::SetUp();
    Int10(BiosAx(kBiosSetMode, kBiosMode12));
  }
  // What the display's planar writes do: bit mask, latch load, then the colour.
  static void Write2(uint32_t off, uint8_t mask, uint8_t colour) {
    Gc(kGcMode, kGcWrite2), Gc(kGcBitMask, mask);
    PcRead8(0xA0000 + off);
    PcWrite8(0xA0000 + off, colour);
  }
};

TEST_F(PlanarTest, WriteMode2WithBitMaskChangesOnlyMaskedPixels) {
  EXPECT_EQ(PcPhys(0xA0000), nullptr) << "planar memory goes through the registers";
  Write2(0, 0xFF, 9);
  Write2(0, 0x1C, 6);  // pixels 3, 4, 5
  const uint8_t want[8] = {9, 9, 9, 6, 6, 6, 9, 9};
  for (int x = 0; x < 8; x++) EXPECT_EQ(PixelAt(uint16_t(x), 0), want[x]) << x;
  EXPECT_EQ(PixelAt(8, 0), 0);
  EXPECT_EQ(PixelAt(0, 1), 0);
  // Read map select gives each plane's byte.
  const uint8_t planes[4] = {0xE3, 0x1C, 0x1C, 0xE3};
  for (int p = 0; p < 4; p++) {
    Gc(kGcReadMap, uint8_t(p));
    EXPECT_EQ(PcRead8(0xA0000), planes[p]) << p;
  }
}

TEST_F(PlanarTest, WriteMode0SetResetRotateFunctionAndMapMask) {
  // Set/reset on planes 0 and 2 with colour 5, data for the others.
  Gc(kGcMode, kGcWrite0), Gc(kGcBitMask, 0xFF), Gc(kGcEnableSetReset, 0x05), Gc(kGcSetReset, 0x05);
  PcWrite8(0xA0001, 0xF0);
  const uint8_t want[4] = {0xFF, 0xF0, 0xFF, 0xF0};
  for (int p = 0; p < 4; p++) {
    Gc(kGcReadMap, uint8_t(p));
    EXPECT_EQ(PcRead8(0xA0001), want[p]) << p;
  }
  // Rotate by 4 and XOR with the latches, plane 1 only.
  Gc(kGcEnableSetReset, 0), Gc(kGcDataRotate, kGcFuncXor << kGcFunctionShift | 4);
  PcOut16(kVgaSeqIndex, kSeqMapMask | 0x02 << 8);
  Gc(kGcReadMap, 1);
  PcRead8(0xA0001);
  PcWrite8(0xA0001, 0x3C);  // rotated: 0xC3; 0xF0 ^ 0xC3 = 0x33
  EXPECT_EQ(PcRead8(0xA0001), 0x33);
  Gc(kGcReadMap, 0);
  EXPECT_EQ(PcRead8(0xA0001), 0xFF) << "map mask kept plane 0";
}

TEST_F(PlanarTest, WriteMode1CopiesTheLatches) {
  Write2(10, 0xFF, 0xA);
  Gc(kGcMode, kGcWrite1);
  PcRead8(0xA000A);
  PcWrite8(0xA0020, 0);
  EXPECT_EQ(PixelAt(0x20 * 8, 0), 0xA);
  EXPECT_EQ(PixelAt(0x20 * 8 + 7, 0), 0xA);
}

// The adapter keeps the registers in a decoded form; a mode set must renew it as it renews
// the registers, or the next write would still follow the old write mode, masks and planes.
TEST_F(PlanarTest, ModeSetPutsBackWhatTheRegistersDecodeTo) {
  Gc(kGcMode, kGcWrite1), Gc(kGcBitMask, 0x0F), Gc(kGcEnableSetReset, 0x0F);
  PcOut16(kVgaSeqIndex, kSeqMapMask | 0x01 << 8);
  Int10(BiosAx(kBiosSetMode, kBiosMode12));
  PcWrite8(0xA0000, 0xFF);
  for (int x = 0; x < 8; x++) EXPECT_EQ(PixelAt(uint16_t(x), 0), 15) << x;
  Gc(kGcReadMap, 2);
  EXPECT_EQ(PcRead8(0xA0000), 0xFF);
  Gc(kGcMode, kGcReadCompare), Gc(kGcColourCompare, 15), Gc(kGcColourDontCare, 0x0F);
  EXPECT_EQ(PcRead8(0xA0000), 0xFF) << "every pixel is colour 15";
  Gc(kGcColourCompare, 7);
  EXPECT_EQ(PcRead8(0xA0000), 0x00);
}

// The display's FillRect of width 3 at x = 2 uses one byte with both masks ANDed.
TEST_F(PlanarTest, NarrowFillTouchesExactlyItsPixels) {
  const uint8_t mask = uint8_t((0xFF >> 2) & ~(0xFF >> 5));
  for (uint32_t row = 0; row < 2; row++) Write2(row * 80, mask, 12);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 8; x++) EXPECT_EQ(PixelAt(uint16_t(x), uint16_t(y)), y < 2 && x >= 2 && x <= 4 ? 12 : 0);
}

class WindowTest : public PcTest {
 protected:
  void SetMode(uint16_t mode) { ASSERT_EQ(Int10(VbeAx(kVbeSetMode), mode).ax(), 0x004F); }
};

TEST_F(WindowTest, BankedWindowShowsTheChosenBank) {
  SetMode(0x101);
  uint32_t avail = 0;
  uint8_t* w = PcPhys(0xA0000, &avail);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(avail, 0x10000u);
  w[5] = 7;
  EXPECT_EQ(Int10(VbeAx(kVbeWindow), 0x0000, 0, 1).ax(), 0x004F);
  PcWrite8(0xA0005, 8);
  EXPECT_EQ(PcRead8(0xA0005), 8);
  EXPECT_EQ(Int10(VbeAx(kVbeWindow), 0x0100).dx(), 1);
  EXPECT_EQ(pcVga.vram[5], 7);
  EXPECT_EQ(pcVga.vram[0x10005], 8);
  EXPECT_EQ(Int10(BiosAx(kBiosGetPixel), 0, 5, 0).al(), 7);
  EXPECT_EQ(Int10(BiosAx(kBiosGetPixel), 0, 0x10005 % 640, 0x10005 / 640).al(), 8);
}

TEST_F(WindowTest, WindowFunctionMovesTheWindowLikeFunction4F05) {
  PcConfigMode(0x111)->WinGranularity = 4;
  SetMode(0x111);
  uint8_t info[256];
  PcRegs r = AtBuffer(0x30000, PcRegs{});
  r.eax = VbeAx(kVbeModeInfo), r.ecx = 0x111;
  PcInt(kIntVideo, r);
  std::memcpy(info, LinToPtr(0x30000), 256);
  const uint32_t func = Ld32(info + 12);
  PcRegs call;
  call.ebx = 0, call.edx = 16 * 3;  // 4 KiB units: 192 KiB
  PcFarCall(func, call);
  PcWrite8(0xA0000, 0x42);
  EXPECT_EQ(pcVga.vram[3 * 0x10000], 0x42);
  // A position past the adapter's memory is harmless: writes go nowhere.
  call.edx = 0xFFFF;
  PcFarCall(func, call);
  uint32_t avail;
  ASSERT_NE(PcPhys(0xA0000, &avail), nullptr);
  PcWrite8(0xA0000, 1);
  EXPECT_EQ(PcRead8(0xA0000), 0xFF);
}

TEST_F(WindowTest, SeparateReadAndWriteWindows) {
  PcModeInfo* m = PcConfigMode(0x105);
  m->WinAAttributes = 3;  // readable
  m->WinBAttributes = 5;  // writable
  m->WinBSegment = 0xA000;
  SetMode(0x105);
  Int10(VbeAx(kVbeWindow), 0x0001, 0, 2);  // write window to bank 2
  PcWrite8(0xA0010, 0x77);
  EXPECT_EQ(pcVga.vram[0x20010], 0x77);
  EXPECT_EQ(PcRead8(0xA0010), 0) << "reads come through window A at bank 0";
  Int10(VbeAx(kVbeWindow), 0x0000, 0, 2);
  EXPECT_EQ(PcRead8(0xA0010), 0x77);
}
