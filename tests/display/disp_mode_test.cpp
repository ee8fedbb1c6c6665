// Mode sets against the adapter's answers: every check of the mode set with its result code,
// the memory model and information line it leaves, the state kept on failure, and the framed
// messages with the stop flag.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "disp_fixture.h"
#include "console/con.h"

namespace {

using Adapter = std::function<void(PcConfig&)>;
// Gives the simulated adapter's own record of mode n, so a write changes what the next mode set
// reads; PcConfigReset in the fixture undoes it. The pointer is not checked, so n must be a mode
// the configuration holds.
PcModeInfo& Mode(uint16_t n) { return *PcConfigMode(n); }

// One mode set and its expected outcome. In flags, 1 asks for text, 2 for ROM and 4 for graphics
// scroll. Resolutions 0 to 3 run from 640x480 to 1280x1024 and 4 marks text; colours 0 to 4 mean
// 4, 8, 15, 16 and 24 bits.
struct ModeCase {
  const char* name;
  // Changes the adapter's answers before the mode set; it may use its argument or go through
  // Mode().
  Adapter adapter;
  uint16_t flags;
  uint8_t res, colour;
  int32_t rc;
  uint8_t model;     // after a successful set
  const char* info;  // the information line, or null
  // Also decides whether the row takes part in the ModeSetFatal suite, which needs a text to look
  // for.
  const char* message = nullptr;  // with the stop flag
};

// Some rows turn on single bits or limits. ModeAttributes 0x1E has bit 0 clear, so the mode counts
// as unsupported. 0x1D has bit 1 clear, so there is no extended information and the packed
// MemoryModel beside it is ignored. Window granularities of 0 and 4 KB pass, while 48, which does
// not divide 64, and 128 are refused. Direct colour needs VBE 1.2, but 8 bits work on 1.1. With
// the text flag the resolution is not used: 3 still gives 80x25.
std::vector<ModeCase> Cases() {
  auto none = [](PcConfig&) {};
  return {
      {"vga 16 colours without any VBE", [](PcConfig& c) { c.vbePresent = false; }, 0, 0, 0, 0, 2,
       "!Disp: Graph (640x480x4)"},
      {"vga 16 colours through the BIOS", none, 2, 0, 0, 0, 1, "!Disp: Graph (640x480x4), ROM"},
      {"ROM keeps direct access at 1024", none, 2, 2, 0, 0, 2, "!Disp: Graph (1024x768x4), ROM, Vesa [3.0]"},
      {"ROM below 1024 uses the BIOS", none, 2, 1, 0, 0, 1, "!Disp: Graph (800x600x4), ROM, Vesa [3.0]"},
      {"packed 8 bits", none, 0, 1, 1, 0, 3, "!Disp: Graph (800x600x8), Vesa [3.0]"},
      {"15 bits", none, 0, 0, 2, 0, 4, "!Disp: Graph (640x480x15), Vesa [3.0], RGB"},
      {"16 bits through VBE 2.0", [](PcConfig& c) { c.vbeVersion = 0x0200; }, 0, 2, 3, 0, 5,
       "!Disp: Graph (1024x768x16), Vesa [2.0], RGB"},
      {"24 bits with graphics scroll", none, 4, 3, 4, 0, 6, "!Disp: Graph (1280x1024x24), Vesa [3.0], RGB, Gsc"},
      {"24 bits in 32", [](PcConfig&) { Mode(0x112).RsvdMaskSize = 8, Mode(0x112).RsvdFieldPosition = 24; },
       0, 0, 4, 0, 7, "!Disp: Graph (640x480x32), Vesa [3.0], RGB"},
      {"BGR order is not RGB", [](PcConfig&) { Mode(0x112).RedFieldPosition = 0, Mode(0x112).BlueFieldPosition = 16; },
       0, 0, 4, 0, 6, "!Disp: Graph (640x480x24), Vesa [3.0]"},
      {"direct colour on VBE 1.2", [](PcConfig& c) { c.vbeVersion = 0x0102; }, 0, 0, 3, 0, 5, nullptr},
      {"8 bits on VBE 1.1", [](PcConfig& c) { c.vbeVersion = 0x0101; }, 0, 0, 1, 0, 3, nullptr},
      {"no extended information: the colour decides",
       [](PcConfig&) { Mode(0x110).ModeAttributes = 0x1D, Mode(0x110).MemoryModel = 4; }, 0, 0, 2, 0, 4, nullptr},
      {"granularity 4 KB", [](PcConfig&) { Mode(0x101).WinGranularity = 4; }, 0, 0, 1, 0, 3, nullptr},
      {"granularity 0", [](PcConfig&) { Mode(0x101).WinGranularity = 0; }, 0, 0, 1, 0, 3, nullptr},
      {"text", none, 1, 0, 0, 0, 0, "!Disp: Text (80x25x4)"},
      {"text with ROM", none, 3, 3, 4, 0, 0, "!Disp: Text (80x25x4), ROM"},
      // ---- refused
      {"resolution 5", none, 0, 5, 0, 1, 0, nullptr, "_DispModSet : Invalid mode parameters"},
      {"colour 5", none, 1, 0, 5, 1, 0, nullptr, "_DispModSet : Invalid mode parameters"},
      {"graphics with the text marker", none, 0, 4, 0, 1, 0, nullptr, "_DispModSet : Invalid mode parameters"},
      {"VBE absent", [](PcConfig& c) { c.vbePresent = false; }, 0, 1, 1, 4, 0, nullptr,
       "_DispModSet : VESA not detected"},
      {"wrong signature", [](PcConfig& c) { std::memcpy(c.signature, "VBE2", 4); }, 0, 0, 1, 4, 0, nullptr,
       "_DispModSet : VESA not detected"},
      {"mode missing", [](PcConfig&) { Mode(0x114).present = false; }, 0, 1, 3, 5, 0, nullptr,
       "_DispModSet : VESA Mode not available"},
      {"mode unsupported", [](PcConfig&) { Mode(0x114).ModeAttributes = 0x1E; }, 0, 1, 3, 5, 0, nullptr,
       "_DispModSet : VESA Mode not available"},
      {"direct colour model for 8 bits", [](PcConfig&) { Mode(0x103).MemoryModel = 6; }, 0, 1, 1, 6, 0, nullptr,
       "_DispModSet : Not supported Memory mode"},
      {"packed model for 16 bits", [](PcConfig&) { Mode(0x111).MemoryModel = 4; }, 0, 0, 3, 6, 0, nullptr,
       "_DispModSet : Not supported Memory mode"},
      {"planar model for 8 bits", [](PcConfig&) { Mode(0x105).MemoryModel = 3; }, 0, 2, 1, 6, 0, nullptr,
       "_DispModSet : Not supported Memory mode"},
      {"unknown model", [](PcConfig&) { Mode(0x102).MemoryModel = 5; }, 0, 1, 0, 6, 0, nullptr,
       "_DispModSet : Not supported Memory mode"},
      {"small window", [](PcConfig&) { Mode(0x101).WinSize = 32; }, 0, 0, 1, 7, 0, nullptr,
       "_DispModSet : Not supported Window size"},
      {"odd granularity", [](PcConfig&) { Mode(0x101).WinGranularity = 48; }, 0, 0, 1, 8, 0, nullptr,
       "_DispModSet : Not supported Window granularity"},
      {"granularity above 64 KB", [](PcConfig&) { Mode(0x101).WinGranularity = 128; }, 0, 0, 1, 8, 0, nullptr,
       "_DispModSet : Not supported Window granularity"},
      {"direct colour on VBE 1.1", [](PcConfig& c) { c.vbeVersion = 0x0101; }, 0, 0, 2, 9, 0, nullptr,
       "_DispModSet : Not supported Color mode (RGB)"},
  };
}

class ModeSet : public DispTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeSet, ResultModelAndLine) {
  const ModeCase& c = GetParam();
  // The mode set reads the answers when it is called, so they have to be changed first.
  c.adapter(PcConfigGet());
  const DispState before = S();
  EXPECT_EQ(DispModSet(0, c.flags, c.res, c.colour), c.rc);
  if (c.rc) {
    // A refused mode leaves the one in force as it was.
    EXPECT_EQ(std::memcmp(&before, &S(), sizeof before), 0);
    // Resolution 4 is the text mode the fixture opened. The unary plus hands the macro a promoted
    // copy, so a byte field prints as a number and not as a character.
    EXPECT_EQ(+S().res, 4);
    return;
  }
  EXPECT_EQ(+S().model, c.model);
  EXPECT_TRUE(S().flags & kDispInit);
  if (c.info) {
    // Info() clears the screen, prints the line through the console and reads it back from row 0,
    // so this also shows that text output works in the new mode.
    EXPECT_EQ(Info(), c.info);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ModeSet, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ModeCase>& i) {
                           // Test names may hold only letters, digits and underscores: "24 bits in
                           // 32" becomes 24_bits_in_32. Two rows must not become equal this way,
                           // since names within a suite have to be unique.
                           std::string s;
                           for (const char* p = i.param.name; *p; ++p) s += isalnum(*p) ? *p : '_';
                           return s;
                         });

// With the stop flag each refusal ends the program with its framed message and code -4: the
// frame is on the screen, so the child takes a screen dump at the exit prompt.
class ModeSetFatal : public DispTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeSetFatal, FramedMessage) {
  const ModeCase& c = GetParam();
  const std::string dir = testing::TempDir() + "disp_fatal_" + std::to_string(getpid()) + "_" +
                          std::to_string(c.rc) + "_" + std::to_string(c.res) + std::to_string(c.colour);
  const std::string keys = dir + ".keys";
  // A single blank, the key for the exit prompt. The temporary stream closes here, before the
  // child reads the file.
  std::ofstream(keys) << " ";
  // The child inherits the fixture's open machine and closes it first, so that ConOpen starts a
  // new one with the key script and the dump directory. The adapter is changed after that, on the
  // new machine. The exit with 0 is reached only if the mode set returns, and then the test fails.
  // An exit code keeps its low eight bits, so -4 arrives as 256 - 4 = 252.
  EXPECT_EXIT(
      {
        DispClose();
        PcClose();
        DispReset();
        setenv("QEL_KEYS", keys.c_str(), 1);
        setenv("QEL_SHOTS", dir.c_str(), 1);
        ConOpen();
        c.adapter(PcConfigGet());
        DispModSet(1, c.flags, c.res, c.colour);
        std::exit(0);
      },
      ::testing::ExitedWithCode(252), "");
  std::ifstream dump(dir + "/0001.txt");
  std::stringstream text;
  text << dump.rdbuf();
  // The line ends on both sides require the message to fill a line of the dump by itself. A dump
  // that was not written leaves the text empty and fails here too.
  EXPECT_NE(text.str().find(std::string("\n") + c.message + "\n"), std::string::npos) << text.str();
}

// Takes the rows that carry a message, so a refusal added to Cases() without one is tested for its
// result code only.
std::vector<ModeCase> Refusals() {
  std::vector<ModeCase> v;
  for (const ModeCase& c : Cases())
    if (c.message) v.push_back(c);
  return v;
}

INSTANTIATE_TEST_SUITE_P(Table, ModeSetFatal, ::testing::ValuesIn(Refusals()),
                         [](const ::testing::TestParamInfo<ModeCase>& i) {
                           std::string s;
                           for (const char* p = i.param.name; *p; ++p) s += isalnum(*p) ? *p : '_';
                           return s;
                         });

// 640 / 8 gives 80 columns and 480 / 16 gives 30 rows. The pitch is 80 bytes because each plane
// holds one bit per pixel.
TEST_F(DispTest, VgaModeGridAndPitch) {
  PcConfigGet().vbePresent = false;
  ASSERT_EQ(Graphics(0, 0), 0);
  EXPECT_EQ(+S().cols, 80);
  EXPECT_EQ(+S().rows, 30);
  EXPECT_EQ(+S().pitch, 80);
  EXPECT_EQ(+S().modeNumber, 0x12);
  EXPECT_FALSE(S().flags & kDispVesa);
  EXPECT_EQ(pcVga.mode, 0x12);
}

TEST_F(DispTest, VbeModeNumberAndFields) {
  ASSERT_EQ(Graphics(1, 3), 0);
  EXPECT_EQ(pcVga.mode, 0x114);
  EXPECT_EQ(+S().redMask, 0xF800u);
  EXPECT_EQ(+S().greenMask, 0x07E0u);
  EXPECT_EQ(+S().blueMask, 0x001Fu);
  // The shifts take a colour 0xRRGGBB straight to its place in the 5-6-5 pixel: 0xFF0000 >> 8
  // under the red mask is 0xF800, 0x00FF00 >> 5 under the green one is 0x07E0, and 0x0000FF >> 3
  // is 0x001F.
  EXPECT_EQ(+S().redShift, 8);
  EXPECT_EQ(+S().greenShift, 5);
  EXPECT_EQ(+S().blueShift, 3);
  // 800 pixels of two bytes.
  EXPECT_EQ(+S().pitch, 1600);
}

TEST_F(DispTest, BgrShiftsCorrectedByMaskSizes) {
  PcModeInfo& m = Mode(0x111);
  m.RedFieldPosition = 0, m.BlueFieldPosition = 11;
  ASSERT_EQ(Graphics(0, 3), 0);
  EXPECT_FALSE(S().flags & kDispRgb);
  // Out of RGB order one shift cannot place the component, so it brings it down to bit 0: its
  // start in 0xRRGGBB plus the bits the mask drops. Red has 5 of 8 bits, so 0xFF0000 >> 19 is
  // 0x1F; green has 6, so 0x00FF00 >> 10 is 0x3F.
  EXPECT_EQ(+S().redShift, 16 + 3);
  EXPECT_EQ(+S().greenShift, 8 + 2);
  EXPECT_EQ(+S().blueShift, 0 + 3);
}

TEST_F(DispTest, TextModeAnswers) {
  uint32_t w = 0, h = 0, c = 0, r = 0;
  DispResGet(&w, &h);
  DispGridGet(&c, &r);
  uint16_t f = 0;
  // Both start with values other than the expected ones, so the test notices if DispModGet leaves
  // them alone.
  uint8_t res = 0, col = 9;
  DispModGet(&f, &res, &col);
  EXPECT_EQ(w, 640u);
  EXPECT_EQ(h, 400u);
  EXPECT_EQ(c, 80u);
  EXPECT_EQ(r, 25u);
  EXPECT_EQ(res, 4);
  EXPECT_EQ(col, 0);
  EXPECT_EQ(f, kDispInit | kDispText | kDispRom);
  EXPECT_EQ(pcVga.mode, 3);
  // Bright backgrounds in place of blinking.
  EXPECT_FALSE(pcVga.attr[kAttrModeControl] & kAttrBlink);
}

TEST_F(DispTest, SameResolutionKeepsTheTextBuffer) {
  ASSERT_EQ(Graphics(0, 1), 0);
  const uint32_t first = S().textBuf;
  // Still 640x480 but with 16 bits: the grid stays 80x30, so the buffer still fits.
  ASSERT_EQ(Graphics(0, 3), 0);
  EXPECT_EQ(+S().textBuf, first);
  ASSERT_EQ(Graphics(1, 1), 0);
  EXPECT_NE(+S().textBuf, first);
  EXPECT_EQ(MemSize(LinToPtr(first)), 0u);  // the old one went back
  // 800x600 holds 100 columns and 37 whole rows of 16 lines, with two bytes for each cell.
  EXPECT_GE(MemSize(LinToPtr(S().textBuf)), 100u * 37 * 2);
}

TEST_F(DispTest, RefusedModeGivesBackItsNewBuffer) {
  PcConfigGet().vbePresent = false;
  // Finds out which address the next small block gets. If the refused mode set kept its buffer,
  // the same request afterwards would be expected to land elsewhere.
  void* probe = MemGet(0, 16);
  MemFree(probe);
  ASSERT_EQ(Graphics(1, 1), 4);
  void* again = MemGet(0, 16);
  EXPECT_EQ(again, probe);
  MemFree(again);
}

TEST_F(DispTest, ModChkAdjustsScrollAndRom) {
  ASSERT_EQ(Graphics(0, 1), 0);
  EXPECT_EQ(DispModChk(1, 0, 0, 1), 1);
  // With 0 as the first argument a difference in the scroll flag is only reported; with 1, as
  // below, the flag is changed to match and the answer is yes.
  EXPECT_EQ(DispModChk(0, 4, 0, 1), 0);
  EXPECT_FALSE(S().flags & kDispGsc);
  EXPECT_EQ(DispModChk(1, 4, 0, 1), 1);
  EXPECT_TRUE(S().flags & kDispGsc);
  EXPECT_EQ(DispModChk(1, 6, 0, 1), 1);
  EXPECT_TRUE(S().flags & kDispRom);
  // ROM is now set, yet the model stays packed: the check changes flags and sets no mode.
  EXPECT_EQ(+S().model, 3);
  EXPECT_EQ(DispModChk(1, 5, 0, 1), 0);  // text against graphics
  EXPECT_EQ(DispModChk(1, 4, 1, 1), 0);  // another resolution
}

TEST_F(DispTest, PaletteLoadedAndRestored) {
  // The machine's own palette as found at start: entry 1 is two thirds of blue.
  const uint8_t startDac = 42;
  ASSERT_EQ(Graphics(0, 1), 0);
  // Palette components have six bits, so 63 is full strength.
  EXPECT_EQ(pcVga.dac[255][0], 63);
  EXPECT_EQ(pcVga.dac[255][1], 63);
  EXPECT_EQ(pcVga.dac[255][2], 54);
  EXPECT_EQ(pcVga.attr[7], 42);
  // Closing must bring back text mode, the palette found at start and the attribute registers.
  // TearDown calls DispClose once more, then on a display whose flags are already 0.
  DispClose();
  EXPECT_EQ(pcVga.mode, 3);
  EXPECT_EQ(pcVga.dac[1][2], startDac);
  EXPECT_EQ(pcVga.attr[7], 7);
  EXPECT_EQ(+S().flags, 0);
}

}  // namespace
