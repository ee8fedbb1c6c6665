// Screen dumps and the headless front end: the text layer as UTF-8, PNG frames of text and
// graphics modes, key-script items delivered at waits and looks, and the end of the script.
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pc_fixture.h"
#include "platform/pc_render.h"
#include "platform/pc_shots.h"
#include "platform/pc_title.h"

namespace fs = std::filesystem;

namespace {

// A file that is missing or cannot be opened gives an empty string, so a dump that was not written
// fails the text comparison instead of throwing.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A cell is two bytes, character then attribute, at 2 * (row * 80 + col). Bytes go in raw as code
// page 437, without clipping, and the closing zero is not written.
void PutText(int col, int row, const char* s, uint8_t attr = 7) {
  uint8_t* t = PcPhys(0xB8000);
  for (int i = 0; s[i]; i++) t[2 * (row * 80 + col + i)] = uint8_t(s[i]), t[2 * (row * 80 + col + i) + 1] = attr;
}

class DumpTest : public PcTest {
 protected:
  void SetUp() override {
    PcTest::SetUp();
    // The process id and the test's name keep runs side by side out of each other's folder.
    dir_ = fs::temp_directory_path() / ("qel_pc_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The folder is cleared but not made here: a test that needs it beforehand creates it.
    fs::remove_all(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    PcTest::TearDown();
  }
  fs::path dir_;
};

std::vector<uint8_t> seen;
// Takes one scan code per interrupt. Without the end-of-interrupt command the controller would
// hold back the next keyboard interrupt.
void Isr() {
  seen.push_back(PcIn8(kKbcData));
  PcOut8(kPicCommand, kPicEoi);
}

}  // namespace

TEST_F(DumpTest, TextLayerIsUtf8FromCodePage437WithoutTrailingBlanks) {
  PutText(0, 0, "Hi  ");
  uint8_t* t = PcPhys(0xB8000);
  // Row 1 holds 1, 0, 130, 127, DBh, 0: the zero between characters must come out as a blank, the
  // one at the end must be dropped.
  t[2 * 80] = 1, t[2 * 81] = 0, t[2 * 82] = 130, t[2 * 83] = 127, t[2 * 84] = 0xDB, t[2 * 85] = 0;
  // The last cell of the screen, so the 79 blanks in front of it are not trailing and have to
  // stay.
  t[2 * (24 * 80 + 79)] = 0xB3;
  const std::string s = PcTextLayer();
  std::string want = "Hi\n\u263A \u00E9\u2302\u2588\n";
  for (int i = 2; i < 24; i++) want += "\n";
  want += std::string(79, ' ') + "\u2502\n";
  EXPECT_EQ(s, want);
}

TEST_F(DumpTest, GraphicsModesDumpTheDisplaysTextBuffer) {
  Int10(0x0012);
  EXPECT_EQ(PcTextLayer(), "") << "no buffer: no text";
  // Three columns by two rows: the second row is 0, 'c', 0 and dumps as a blank and c.
  uint8_t cells[2 * 3 * 2] = {'a', 7, ' ', 7, 'b', 7, 0, 0, 'c', 0x1F, 0, 0};
  PcSetTextLayer(cells, 3, 2);
  EXPECT_EQ(PcTextLayer(), "a b\n c\n");
  // The buffer is taken away again because cells ends with this test.
  PcSetTextLayer(nullptr, 0, 0);
}

TEST_F(DumpTest, TextModePngHasEightBySixteenCellsInTheirColours) {
  PutText(0, 0, "\xDB", 0x1E);  // full block, yellow on blue
  PutText(1, 0, " ", 0x1E);
  PcFrame f;
  PcRenderFrame(f);
  const fs::path png = fs::temp_directory_path() / ("qel_pc_text_" + std::to_string(getpid()) + ".png");
  ASSERT_TRUE(PcWritePng(png.c_str(), f));
  PcFrame back;
  ASSERT_TRUE(PcReadPng(png.c_str(), back));
  fs::remove(png);
  ASSERT_EQ(back.width, 640);
  ASSERT_EQ(back.height, 400);
  EXPECT_EQ(back.px, f.px);
  // Pixels lie row by row, 640 to a row. The first two checks are opposite corners of the 8 x 16
  // block, px[8] is the blank cell's background, and row 16 starts the next, untouched text row.
  EXPECT_EQ(back.px[0], 0xFCFC54u);
  EXPECT_EQ(back.px[15 * 640 + 7], 0xFCFC54u);
  EXPECT_EQ(back.px[8], 0x0000A8u);
  EXPECT_EQ(back.px[16 * 640], 0x000000u);
}

// Direct-colour fields of 5 and 6 bits widen with their low bits zero.
TEST_F(DumpTest, DirectColourFramesWidenTheFields) {
  struct Row {
    uint16_t mode;
    uint32_t pixel;
    int bytes;
    uint32_t rgb;
  };
  // In 5:6:5, FFFFh is 31, 63, 31, shifted up to F8h, FCh, F8h. 7C00h is full red in 5:5:5.
  const Row rows[] = {{0x111, 0xFFFF, 2, 0xF8FCF8}, {0x110, 0x7C00, 2, 0xF80000},
                      {0x112, 0x123456, 3, 0x123456}, {0x111, 0x07E0, 2, 0x00FC00}};
  for (const Row& r : rows) {
    PcRegs set;
    set.eax = 0x4F02, set.ebx = r.mode;
    PcInt(0x10, set);
    uint8_t* w = PcPhys(0xA0000);
    ASSERT_NE(w, nullptr);
    // Writes the second pixel, low byte first (123456h goes in as 56h, 34h, 12h), so a wrong pixel
    // size would show in px[1] or in the black px[0].
    for (int k = 0; k < r.bytes; k++) w[r.bytes + k] = uint8_t(r.pixel >> (8 * k));
    PcFrame f;
    PcRenderFrame(f);
    EXPECT_EQ(f.px[1], r.rgb) << std::hex << r.mode;
    EXPECT_EQ(f.px[0], 0u);
  }
}

TEST_F(DumpTest, PlanarAndPackedFramesGoThroughTheDac) {
  Int10(0x0012);
  // Function 0Ch writes a pixel: colour 12 at column 3, row 2.
  Int10(0x0C0C, 0, 3, 2);
  PcFrame f;
  PcRenderFrame(f);
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 480);
  EXPECT_EQ(f.px[2 * 640 + 3], 0xFC5454u);  // colour 12 is attribute 3Ch: light red
  PcRegs set;
  set.eax = 0x4F02, set.ebx = 0x101;
  PcInt(0x10, set);
  // Sets DAC register 200 with red 3Fh in DH, green 1 in CH and blue 2 in CL. The 6-bit values
  // times four give FCh, 04h, 08h.
  Int10(0x1010, 200, 0x0102, 0x3F00);
  PcPhys(0xA0000)[7] = 200;
  PcRenderFrame(f);
  EXPECT_EQ(f.px[7], 0xFC0408u);
}

TEST_F(DumpTest, HeadlessDeliversItemsAtWaitsAndLooksAndDumpsEachWait) {
  // Lies beside dir_, not in it, so TearDown does not remove it and the test has to.
  const fs::path keys = dir_.string() + ".keys";
  std::ofstream(keys) << "a<!Esc>B";
  setenv("QEL_SCREEN", "headless", 1);
  setenv("QEL_KEYS", keys.c_str(), 1);
  setenv("QEL_SHOTS", dir_.c_str(), 1);
  PcOpen();
  PcSetVector(kVecKeyboard, Isr);
  seen.clear();
  PcKeyLook();
  EXPECT_TRUE(seen.empty()) << "a plain item waits for a wait";
  PutText(0, 0, "first");
  PcKeyWait();
  // The press of a is 1Eh, and its release is the same code with 80h added.
  EXPECT_EQ(seen, (std::vector<uint8_t>{0x1E, 0x9E}));
  PcKeyLook();
  EXPECT_EQ(seen.size(), 4u) << "the <!Esc> item comes at the next look";
  PutText(0, 0, "second");
  PcKeyWait();
  // Four more codes for B: Shift down, key down, key up, Shift up.
  EXPECT_EQ(seen.size(), 8u);
  PcFinalShot();
  PcClose();
  fs::remove(keys);
  unsetenv("QEL_KEYS");
  unsetenv("QEL_SHOTS");
  EXPECT_EQ(Slurp(dir_ / "0001.txt").substr(0, 6), "first\n");
  EXPECT_EQ(Slurp(dir_ / "0002.txt").substr(0, 7), "second\n");
  // Two waits made 0001 and 0002 and the final shot makes 0003. The two looks add none, hence no
  // 0004.
  EXPECT_TRUE(fs::exists(dir_ / "0003.png"));
  EXPECT_FALSE(fs::exists(dir_ / "0004.png"));
  PcFrame f;
  ASSERT_TRUE(PcReadPng((dir_ / "0002.png").c_str(), f));
  EXPECT_EQ(f.width, 640);
}

// Ctrl+F5's dump goes after the highest dump in the folder (made when missing), so that none is
// overwritten, and the title names it; one that cannot be written says why there.
TEST_F(DumpTest, DumpKeyNumbersOnFromTheHighestAndSaysSoInTheTitle) {
  setenv("QEL_SHOTS", dir_.c_str(), 1);
  fs::create_directories(dir_);
  // Only four digits with .png or .txt count, so 7 is the highest here. Counting any of the last
  // four names would move the next dump away from 0008.
  for (const char* name : {"0002.png", "0007.txt", "12.png", "0099.jpg", "x0500.png", "00010"})
    std::ofstream(dir_ / name) << "old";
  PutText(0, 0, "shot");
  PcDumpKey();
  EXPECT_EQ(Slurp(dir_ / "0008.txt").substr(0, 5), "shot\n");
  EXPECT_NE(PcTitle().find("screen dump " + (dir_ / "0008").string() + ".png and .txt"), std::string::npos) << PcTitle();
  PcDumpKey();
  EXPECT_TRUE(fs::exists(dir_ / "0009.png"));
  EXPECT_EQ(Slurp(dir_ / "0007.txt"), "old");
  fs::remove_all(dir_);
  // A plain file now has the folder's name, so the dump can neither create the folder nor write
  // into it.
  std::ofstream(dir_) << "a file where the folder should be";
  PcDumpKey();
  EXPECT_NE(PcTitle().find("no screen dump: " + (dir_ / "0001").string() + ".png: Not a directory"), std::string::npos)
      << PcTitle();
  fs::remove(dir_);
  // Without QEL_SHOTS, into the current folder.
  fs::create_directories(dir_);
  // The current folder belongs to the whole process, so it is put back before the checks, which
  // use the absolute dir_.
  const fs::path was = fs::current_path();
  fs::current_path(dir_);
  unsetenv("QEL_SHOTS");
  PcDumpKey();
  fs::current_path(was);
  EXPECT_TRUE(fs::exists(dir_ / "0001.png"));
  EXPECT_NE(PcTitle().find("screen dump 0001.png and .txt"), std::string::npos) << PcTitle();
}

// The title names the program, its job and the mode in force, and keeps control characters out
// of the terminal's escape sequence.
TEST_F(DumpTest, TheTitleNamesTheProgramAndTheMode) {
  // Escape and BEL are dropped, while the printable characters between them stay in the title.
  PcTitleJob("ZUVA", "1 4\x1b]0;x\x07 0");
  EXPECT_EQ(PcTitle(), "ZUVA 1 4]0;x 0 \u2014 text 80\u00D725");
  PcTitleJob("QEL", "-eval");
  Int10(0x0012);
  EXPECT_EQ(PcTitle(), "QEL -eval \u2014 640\u00D7480, 16 colours");
  // The 16-bit mode comes last because the check after the loop expects it still in force.
  for (const auto& [mode, says] : {std::pair{0x101, "640\u00D7480, 256 colours"}, std::pair{0x115, "800\u00D7600, 24-bit colour"},
                                   std::pair{0x111, "640\u00D7480, 16-bit colour"}}) {
    PcRegs set;
    set.eax = 0x4F02, set.ebx = uint32_t(mode);
    PcInt(0x10, set);
    EXPECT_EQ(PcTitle(), std::string("QEL -eval \u2014 ") + says);
  }
  PcTitleBreakLevel(3);
  PcTitleNote("a note");
  EXPECT_EQ(PcTitle(), "QEL -eval \u2014 640\u00D7480, 16-bit colour \u2014 break level 3 \u2014 Esc returns \u2014 a note");
  // Level 0, an empty note and an empty job clear what this test put into the title.
  PcTitleBreakLevel(0);
  PcTitleNote("");
  PcTitleJob("QEL", "");
}

TEST_F(DumpTest, UsedUpScriptEndsTheProgramWithStatus255) {
  setenv("QEL_SCREEN", "headless", 1);
  unsetenv("QEL_KEYS");
  // The block runs in a child process, so the exit and what PcOpen sets up stay out of this one.
  // The environment must be set beforehand for the child to inherit it.
  EXPECT_EXIT(
      {
        PcOpen();
        PcKeyWait();
      },
      ::testing::ExitedWithCode(255), "");
  const fs::path keys = dir_.string() + ".keys";
  // An item the script reader does not know ends the run with the same status as having no script.
  std::ofstream(keys) << "<Bad>";
  setenv("QEL_KEYS", keys.c_str(), 1);
  EXPECT_EXIT(
      {
        PcOpen();
        PcKeyWait();
      },
      ::testing::ExitedWithCode(255), "");
  fs::remove(keys);
  unsetenv("QEL_KEYS");
}
