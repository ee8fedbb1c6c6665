// The video BIOS and VBE answers, with the adapter's configured failures.
#include <cstring>
#include <string>

#include "pc_fixture.h"
#include "platform/pc_render.h"

namespace {

// Drives the video interrupt and compares its answers in registers, in a buffer in VP memory, on
// the adapter's ports and in drawn pixels. Services that need only registers go through Int10;
// those that pass a block first aim the registers at linear 30000h with AtBuffer, then call PcInt
// and read the block through a host pointer. Tests that need another adapter change the shared
// configuration before the call whose answer depends on it. The VBE blocks are checked byte by
// byte at their offsets, so a shifted field shows up.
constexpr uint32_t kBuf = 0x30000;

struct Vbe : PcTest {
  // Returns the registers after the interrupt, with AX = 004Fh for success. Each call uses the
  // same buffer, so whatever Buf() shows must be checked before the next call.
  static PcRegs Call(uint32_t eax, uint32_t ecx = 0) {
    PcRegs r = AtBuffer(kBuf, PcRegs{});
    r.eax = eax, r.ecx = ecx;
    PcInt(kIntVideo, r);
    return r;
  }
  static const uint8_t* Buf() { return static_cast<const uint8_t*>(LinToPtr(kBuf)); }
  // The segment is in the high word and the offset in the low one: C0001234h gives C0000h + 1234h
  // = C1234h.
  static uint32_t FarToLin(uint32_t far) { return (far >> 16) * 16 + (far & 0xFFFF); }
};

}  // namespace

using BiosTest = PcTest;

TEST_F(BiosTest, GetModeAndSetMode) {
  PcRegs r = Int10(BiosAx(kBiosGetMode));
  EXPECT_EQ(r.al(), 3);
  EXPECT_EQ(r.ah(), 80);
  Int10(BiosAx(kBiosSetMode, kBiosMode12));
  EXPECT_EQ(Int10(BiosAx(kBiosGetMode)).al(), 0x12);
  PcConfigGet().startMode = 0x12;
  PcMachineReset();
  EXPECT_EQ(Int10(BiosAx(kBiosGetMode)).al(), 0x12);
}

TEST_F(BiosTest, RomFontOf1130IsTheCp437VgaFont) {
  // The font selector goes in BH, hence the shift; the answer is the font's address in ES:BP and
  // the bytes per character in CX.
  PcRegs r = Int10(BiosAx(kBiosCharGen, kFontInfo), kFontInfoRom8x16 << 8);
  EXPECT_EQ(r.cx(), 16);
  const uint32_t lin = r.es * 16u + r.bp();
  ASSERT_GE(lin, 0xC0000u);
  uint8_t a[16];
  // A glyph is 16 bytes, one per pixel row, so 'A' (65) starts 1040 bytes into the font.
  for (int i = 0; i < 16; i++) a[i] = PcRead8(lin + 16 * 'A' + i);
  const uint8_t want[16] = {0, 0, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(a, want, 16), 0);
  // Code 219 is the full block.
  for (int i = 0; i < 16; i++) EXPECT_EQ(PcRead8(lin + 16 * 219 + i), 0xFF);
}

TEST_F(BiosTest, CharacterGeneratorTakesAUserFontThatTheScreenDraws) {
  uint8_t* font = static_cast<uint8_t*>(LinToPtr(0x30000));
  std::memset(font, 0, 4096);
  std::memset(font + 16 * 'A', 0xFF, 16);
  PcRegs r = AtBuffer(0x30000, PcRegs{});
  // BH = 16 is the height of a glyph and BL = 0 the font block; CX counts the characters and DX is
  // the first code.
  r.eax = BiosAx(kBiosCharGen, kFontLoad), r.ebx = 0x1000, r.ecx = 256, r.edx = 0;
  PcInt(kIntVideo, r);
  uint8_t* text = PcPhys(0xB8000);
  // With every bit of the glyph set, only the foreground of attribute 1Fh shows in the cell:
  // bright white, with none of the blue background.
  text[0] = 'A', text[1] = 0x1F;
  PcFrame f;
  PcRenderFrame(f);
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 400);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 8; x++) ASSERT_EQ(f.px[y * 640 + x], 0xFCFCFCu) << x << "," << y;
  EXPECT_EQ(f.px[8], 0x000000u) << "the next cell is a blank on black";
}

TEST_F(BiosTest, PaletteServices) {
  // 1010h and 1015h: one DAC entry; 1012h and 1017h: a block.
  Int10(BiosAx(kBiosPalette, kPalSetDac), 7, 0x2030, 0x1000);
  // Red comes back in DH, green in CH and blue in CL, the same places the set call took them from.
  PcRegs r = Int10(BiosAx(kBiosPalette, kPalGetDac), 7);
  EXPECT_EQ(r.dh(), 0x10);
  EXPECT_EQ(r.ch(), 0x20);
  EXPECT_EQ(r.cl(), 0x30);
  uint8_t* buf = static_cast<uint8_t*>(LinToPtr(0x30000));
  // DAC values have six bits; the remainder keeps each byte within 0 to 63, so it can come back
  // unchanged.
  for (int i = 0; i < 768; i++) buf[i] = uint8_t(i % 64);
  PcRegs b = AtBuffer(0x30000, PcRegs{});
  b.eax = BiosAx(kBiosPalette, kPalSetDacBlock), b.ebx = 0, b.ecx = 256;
  PcInt(kIntVideo, b);
  PcOut8(kVgaDacReadIndex, 100);
  // Entry 100 starts at byte 3 * 100 of the block, so its red is 300 % 64 = 44.
  EXPECT_EQ(PcIn8(kVgaDacData), 300 % 64);
  std::memset(buf, 0, 768);
  b.eax = BiosAx(kBiosPalette, kPalGetDacBlock);
  PcInt(kIntVideo, b);
  EXPECT_EQ(buf[767], 767 % 64);
  // 1002h and 1009h: the attribute map with overscan; 1003h: blinking off.
  for (int i = 0; i < 17; i++) buf[i] = uint8_t(16 - i);
  b.eax = BiosAx(kBiosPalette, kPalSetAll);
  PcInt(kIntVideo, b);
  std::memset(buf, 0, 17);
  b.eax = BiosAx(kBiosPalette, kPalGetAll);
  PcInt(kIntVideo, b);
  EXPECT_EQ(buf[0], 16);
  EXPECT_EQ(buf[16], 0);
  // Reading the status port resets the attribute flip-flop, so the next write is taken as an
  // index.
  PcIn8(kVgaStatus1);
  PcOut8(kVgaAttrPort, kAttrOverscan);
  EXPECT_EQ(PcIn8(kVgaAttrRead), 0);
  Int10(BiosAx(kBiosPalette, kPalBlink), 0);
  PcOut8(kVgaAttrPort, kAttrModeControl);
  EXPECT_EQ(PcIn8(kVgaAttrRead) & 8, 0);
}

TEST_F(BiosTest, CursorServicesProgramTheCrtController) {
  Int10(BiosAx(kBiosCursorShape), 0, 0x000F);
  Int10(BiosAx(kBiosCursorPos), 0, 0, 0x0305);
  PcOut8(kVgaCrtcIndex, kCrtcCursorStart);
  EXPECT_EQ(PcIn8(kVgaCrtcData), 0);
  PcOut8(kVgaCrtcIndex, kCrtcCursorLow);
  // Row 3, column 5 is cell 245, which fits in the low cursor register alone.
  EXPECT_EQ(PcIn8(kVgaCrtcData), 3 * 80 + 5);
  PcRegs r = Int10(BiosAx(kBiosCursorGet));
  EXPECT_EQ(r.dx(), 0x0305);
}

TEST_F(BiosTest, PixelServicesInThePlanarMode) {
  Int10(BiosAx(kBiosSetMode, kBiosMode12));
  Int10(BiosAx(kBiosPutPixel, 0x0E), 0, 639, 479);
  EXPECT_EQ(PixelAt(639, 479), 14);
  // 14 XOR 3 is 13, whereas a plain write would leave 3.
  Int10(BiosAx(kBiosPutPixel, kBiosPixelXor | 3), 0, 639, 479);  // bit 7: XOR
  EXPECT_EQ(PixelAt(639, 479), 13);
  // At 80 bytes a row, an unchecked x of 640 would land on the first pixel of row 1, which is why
  // that pixel is looked at.
  Int10(BiosAx(kBiosPutPixel, 0x0F), 0, 640, 0);  // off the screen: nothing
  EXPECT_EQ(PixelAt(0, 1), 0);
}

TEST_F(Vbe, ControllerInformationListsEveryModeOfTheTable) {
  // The request signature must be in the buffer before the call; the answer then overwrites it
  // with "VESA".
  std::memcpy(LinToPtr(kBuf), "VBE2", 4);
  PcRegs r = Call(VbeAx(kVbeInfo));
  EXPECT_EQ(r.ax(), 0x004F);
  EXPECT_EQ(std::memcmp(Buf(), "VESA", 4), 0);
  EXPECT_EQ(Ld16(Buf() + 4), 0x0300);
  // Memory is counted in 64 KiB units: 128 of them are 8 MiB.
  EXPECT_EQ(Ld16(Buf() + 18), 128);
  std::vector<uint16_t> modes;
  // The list ends at FFFFh; the size limit stops the loop if that mark is absent.
  for (uint32_t a = FarToLin(Ld32(Buf() + 14));; a += 2) {
    const uint16_t m = uint16_t(PcRead8(a) | PcRead8(a + 1) << 8);
    if (m == 0xFFFF || modes.size() > 64) break;
    modes.push_back(m);
  }
  const std::vector<uint16_t> want = {0x101, 0x110, 0x111, 0x112, 0x102, 0x103, 0x113,
                                      0x114, 0x115, 0x104, 0x105, 0x116, 0x117, 0x118,
                                      0x106, 0x107, 0x119, 0x11A, 0x11B};
  // Comparing whole vectors checks the order of the list as well as its contents.
  EXPECT_EQ(modes, want);
  std::string oem;
  for (uint32_t a = FarToLin(Ld32(Buf() + 6)); PcRead8(a) && oem.size() < 80; a++) oem += char(PcRead8(a));
  EXPECT_FALSE(oem.empty());
  EXPECT_NE(Ld32(Buf() + 22), 0u) << "a VBE2 request gets the vendor strings";
}

TEST_F(Vbe, ConfiguredControllerFailures) {
  // Table entry 0 is mode 101h, the head of the full list. Without it the list starts with another
  // mode, whose low byte must not be 01h.
  PcConfigGet().modes[0].present = false;
  Call(VbeAx(kVbeInfo));
  EXPECT_NE(PcRead8(FarToLin(Ld32(Buf() + 14))), 0x01) << "an absent mode leaves the list";
  std::memcpy(PcConfigGet().signature, "NONE", 4);
  PcConfigGet().vbeVersion = 0x0101;
  EXPECT_EQ(Call(VbeAx(kVbeInfo)).ax(), 0x004F);
  EXPECT_EQ(std::memcmp(Buf(), "NONE", 4), 0);
  EXPECT_EQ(Ld16(Buf() + 4), 0x0101);
  PcConfigGet().vbePresent = false;
  EXPECT_NE(Call(VbeAx(kVbeInfo)).ax(), 0x004F);
  EXPECT_NE(Call(VbeAx(kVbeModeInfo), 0x101).ax(), 0x004F);
  EXPECT_NE(Call(VbeAx(kVbeSetMode), 0).ax(), 0x004F);
}

// One mode's expected answer: pitch in bytes per scan line, then the size and position of each
// colour mask. Blue has no position here because it is 0 in every row.
struct ModeRow {
  uint16_t mode, width, height, pitch;
  uint8_t bpp, model, red, redPos, green, greenPos, blue, rsvd;
};

class VbeModes : public Vbe, public ::testing::WithParamInterface<ModeRow> {};

TEST_P(VbeModes, ModeInformationAndModeSet) {
  const ModeRow& m = GetParam();
  PcRegs r = Call(VbeAx(kVbeModeInfo), m.mode);
  ASSERT_EQ(r.ax(), 0x004F);
  const uint8_t* b = Buf();
  EXPECT_EQ(Ld16(b) & 3, 3) << "supported, with extended information";
  // Window A exists and can be both read and written.
  EXPECT_EQ(b[2], 7);
  EXPECT_EQ(Ld16(b + 4), 64);
  EXPECT_EQ(Ld16(b + 6), 64);
  EXPECT_EQ(Ld16(b + 8), 0xA000);
  EXPECT_EQ(Ld16(b + 16), m.pitch);
  EXPECT_EQ(Ld16(b + 18), m.width);
  EXPECT_EQ(Ld16(b + 20), m.height);
  EXPECT_EQ(b[25], m.bpp);
  EXPECT_EQ(b[27], m.model);
  EXPECT_EQ(b[31], m.red);
  EXPECT_EQ(b[32], m.redPos);
  EXPECT_EQ(b[33], m.green);
  EXPECT_EQ(b[34], m.greenPos);
  EXPECT_EQ(b[35], m.blue);
  EXPECT_EQ(b[36], 0);
  EXPECT_EQ(b[37], m.rsvd);
  PcRegs set;
  set.eax = VbeAx(kVbeSetMode), set.ebx = m.mode;
  PcInt(kIntVideo, set);
  ASSERT_EQ(set.ax(), 0x004F);
  EXPECT_EQ(PcPhys(0xA0000) == nullptr, m.model == 3) << "planar memory has no host pointer";
}

// The pitch follows from the pixel format: a planar mode has one bit per pixel in each plane (800
// / 8 = 100), 15 and 16 bits take two bytes (640 * 2 = 1280) and 24 bits take three (1024 * 3 =
// 3072).
INSTANTIATE_TEST_SUITE_P(
    EveryMode, VbeModes,
    ::testing::Values(ModeRow{0x101, 640, 480, 640, 8, 4, 0, 0, 0, 0, 0, 0},
                      ModeRow{0x102, 800, 600, 100, 4, 3, 0, 0, 0, 0, 0, 0},
                      ModeRow{0x104, 1024, 768, 128, 4, 3, 0, 0, 0, 0, 0, 0},
                      ModeRow{0x107, 1280, 1024, 1280, 8, 4, 0, 0, 0, 0, 0, 0},
                      ModeRow{0x110, 640, 480, 1280, 15, 6, 5, 10, 5, 5, 5, 1},
                      ModeRow{0x114, 800, 600, 1600, 16, 6, 5, 11, 6, 5, 5, 0},
                      ModeRow{0x118, 1024, 768, 3072, 24, 6, 8, 16, 8, 8, 8, 0},
                      ModeRow{0x11B, 1280, 1024, 3840, 24, 6, 8, 16, 8, 8, 8, 0}));

TEST_F(Vbe, ModeSetFollowsTheTableAndItsFailures) {
  PcRegs set;
  set.eax = VbeAx(kVbeSetMode), set.ebx = 0x117;
  PcInt(kIntVideo, set);
  EXPECT_EQ(set.ax(), 0x004F);
  EXPECT_EQ(Int10(VbeAx(kVbeGetMode)).bx(), 0x117);
  ASSERT_NE(PcPhys(0xA0000), nullptr);
  EXPECT_EQ(PcPhys(0xB8000), nullptr) << "no text screen in a graphics mode";
  // An unsupported mode answers 4F01h with bit 0 clear, and 4F02h refuses it.
  PcConfigMode(0x118)->ModeAttributes = 0x1E;
  // The query itself still succeeds; only bit 0 of the attributes tells the caller that the mode
  // cannot be used.
  EXPECT_EQ(Call(VbeAx(kVbeModeInfo), 0x118).ax(), 0x004F);
  EXPECT_EQ(Ld16(Buf()) & 1, 0);
  set.eax = VbeAx(kVbeSetMode), set.ebx = 0x118;
  PcInt(kIntVideo, set);
  EXPECT_NE(set.ax(), 0x004F);
  EXPECT_EQ(Int10(VbeAx(kVbeGetMode)).bx(), 0x117) << "a refused mode set changes nothing";
  // An absent mode fails 4F01h; a mode number the table lacks too.
  PcConfigMode(0x118)->present = false;
  EXPECT_NE(Call(VbeAx(kVbeModeInfo), 0x118).ax(), 0x004F);
  EXPECT_NE(Call(VbeAx(kVbeModeInfo), 0x100).ax(), 0x004F);
  // 32 bits a pixel with 8 reserved bits, a BGR order and a small window are answered as set.
  PcModeInfo* m = PcConfigMode(0x112);
  // The pointer leads into the configuration itself, so these changes show in the next query
  // without a reset.
  m->BitsPerPixel = 32, m->RsvdMaskSize = 8, m->RsvdFieldPosition = 24;
  m->RedFieldPosition = 0, m->BlueFieldPosition = 16, m->WinSize = 32, m->WinGranularity = 3;
  Call(VbeAx(kVbeModeInfo), 0x112);
  EXPECT_EQ(Buf()[25], 32);
  EXPECT_EQ(Buf()[32], 0);
  EXPECT_EQ(Buf()[36], 16);
  EXPECT_EQ(Buf()[37], 8);
  EXPECT_EQ(Ld16(Buf() + 6), 32);
  EXPECT_EQ(Ld16(Buf() + 4), 3);
}
