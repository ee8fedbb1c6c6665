// The console on the simulated screen: output with its control characters, wrapping and
// scrolling, clearing, graphics scroll against redrawing, the Esc check of long outputs, the
// bell, and line input with editing. Keys are typed into the keyboard controller beforehand:
// a wait with nothing queued would end the run, as a used-up key script does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "display/disp.h"
#include "kbd_fixture.h"
#include "console/con.h"
#include "headless_env.h"

namespace {

class Con : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessEnv();
    ConOpen();
  }
  void TearDown() override { ConClose(); }
};

uint32_t Cols() {
  uint32_t c = 0, r = 0;
  DispGridGet(&c, &r);
  return c;
}
uint32_t Rows() {
  uint32_t c = 0, r = 0;
  DispGridGet(&c, &r);
  return r;
}

// The characters of a row, blanks at the end removed.
std::string Row(uint32_t r) {
  std::string s;
  for (uint32_t c = 0; c < Cols(); ++c) {
    uint8_t ch = 0, attr = 0;
    DispCellGet(c, r, &ch, &attr);
    s += static_cast<char>(ch);
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Every cell, characters and attributes.
std::vector<uint8_t> Cells() {
  std::vector<uint8_t> v;
  for (uint32_t r = 0; r < Rows(); ++r)
    for (uint32_t c = 0; c < Cols(); ++c) {
      uint8_t ch = 0, attr = 0;
      DispCellGet(c, r, &ch, &attr);
      v.push_back(ch);
      v.push_back(attr);
    }
  return v;
}

std::pair<uint32_t, uint32_t> Cursor() {
  uint32_t c = 0, r = 0;
  DispCurGet(&c, &r);
  return {c, r};
}

using Cur = std::pair<uint32_t, uint32_t>;

TEST_F(Con, ControlCharactersAndGlyphs) {
  ConPutStr("ab\rc\nd\x08\x09");
  EXPECT_EQ(Row(0), "cb");
  EXPECT_EQ(Row(1), "d\x08\x09");
  EXPECT_EQ(Cursor(), Cur(3, 1));
  ConPutRaw(10);  // raw: a glyph
  EXPECT_EQ(Row(1), "d\x08\x09\n");
}

TEST_F(Con, TheLastCellScrollsTheWindow) {
  ConPutStr("top");
  DispCurSet(Cols() - 1, Rows() - 1);
  ConPutRaw('x');
  EXPECT_EQ(Row(0), "");
  EXPECT_EQ(Row(Rows() - 2), std::string(Cols() - 1, ' ') + "x");
  EXPECT_EQ(Row(Rows() - 1), "");
  EXPECT_EQ(Cursor(), Cur(0, Rows() - 1));
}

TEST_F(Con, ScrollDownAndUpAndBeyondTheRegion) {
  ConPutStr("first\nsecond\nthird\n");
  ConScroll(-1, 0, 0, static_cast<uint16_t>(Cols()), static_cast<uint16_t>(Rows()));
  EXPECT_EQ(Row(0), "");
  EXPECT_EQ(Row(1), "first");
  EXPECT_EQ(Row(3), "third");
  ConScroll(2, 0, 1, 3, 3);  // a region: only its columns and rows move
  EXPECT_EQ(Row(1), "thist");
  EXPECT_EQ(Row(2), "   ond");
  EXPECT_EQ(Row(3), "   rd");
  ConScroll(1000, 0, 0, 0xFFFF, 0xFFFF);  // clipped to the window, then all of it blank
  for (uint32_t r = 0; r < Rows(); ++r) EXPECT_EQ(Row(r), "") << r;
}

TEST_F(Con, ClearBlanksARegionOrAllAndHomes) {
  for (int i = 0; i < 4; ++i) ConPutStr("abcdef\n");
  ConClear(1, 1, 2, 2);
  EXPECT_EQ(Row(0), "abcdef");
  EXPECT_EQ(Row(1), "a  def");
  EXPECT_EQ(Row(2), "a  def");
  EXPECT_EQ(Cursor(), Cur(0, 4));
  ConClear(static_cast<uint16_t>(Cols() - 2), 3, 100, 100);  // clipped
  EXPECT_EQ(Row(3), "abcdef");
  ConAttrSet(0x47);
  ConClear(0, 0, 0xFFFF, 0xFFFF);
  EXPECT_EQ(Cursor(), Cur(0, 0));
  uint8_t ch = 0, attr = 0;
  DispCellGet(Cols() - 1, Rows() - 1, &ch, &attr);
  EXPECT_EQ(ch, ' ');
  EXPECT_EQ(attr, 0x47);
  EXPECT_EQ(ConAttrGet(), 0x47);
}

TEST_F(Con, BackSpace) {
  EXPECT_EQ(ConBackSpace(), 1);
  ConPutStr("ab");
  EXPECT_EQ(ConBackSpace(), 0);
  EXPECT_EQ(Row(0), "a");
  EXPECT_EQ(Cursor(), Cur(1, 0));
}

// Text handed over in one call is written with its scrolling done at once: the cells and the
// cursor must end as with the characters one at a time.
TEST_F(Con, OneCallEndsAsCharacterByCharacter) {
  std::string text = "start in the middle\r";
  for (int i = 0; i < 60; ++i) {
    text += std::string(static_cast<size_t>(i * 7 % 200), static_cast<char>('A' + i % 26));
    text += i % 5 ? "\n" : "\r\n";
  }
  text += std::string(Cols(), '=');  // exactly one row: wraps to the next
  text += "end";
  for (const std::string& t : {text, text.substr(0, 400), std::string(Cols() * Rows() * 3, 'z')}) {
    ConClear(0, 0, 0xFFFF, 0xFFFF);
    DispCurSet(7, 3);
    for (unsigned char c : t) ConPutChar(c);
    const std::vector<uint8_t> single = Cells();
    const Cur singleCur = Cursor();
    ConClear(0, 0, 0xFFFF, 0xFFFF);
    DispCurSet(7, 3);
    ConPutBuf(t.data(), static_cast<uint32_t>(t.size()));
    EXPECT_EQ(Cells(), single);
    EXPECT_EQ(Cursor(), singleCur);
  }
}

// Where n characters written from the home position leave the cursor.
Cur After(uint32_t n) { return Cur(n % Cols(), std::min(n / Cols(), Rows() - 1)); }

TEST_F(Con, EscBreaksOffOnlyLongOutput) {
  const std::string text(3000, 'x');
  KbdMachine::Press(1);  // Esc
  ConPutBuf(text.data(), 2001);  // the characters 0 to 2000 never look at the keyboard
  EXPECT_FALSE(KbdQueueEmpty());
  ConClear(0, 0, 0xFFFF, 0xFFFF);
  ConPutStr(text.c_str());  // before character 2001 the Esc is taken
  EXPECT_EQ(Cursor(), After(2001));
  EXPECT_TRUE(KbdQueueEmpty());
  ConClear(0, 0, 0xFFFF, 0xFFFF);
  KbdMachine::Tap(30);  // other events are taken one a character and dropped
  KbdMachine::Press(1);
  ConPutStr(text.c_str());
  EXPECT_EQ(Cursor(), After(2003));  // a's press before 2001, its release before 2002
  EXPECT_TRUE(KbdQueueEmpty());
  ConClear(0, 0, 0xFFFF, 0xFFFF);
  ConPutStr(text.c_str());
  EXPECT_EQ(Cursor(), After(3000));
}

TEST_F(Con, BellSoundsTheSpeakerAndStopsIt) {
  ConPutStr("a\x07" "b");
  EXPECT_EQ(Row(0), "ab");
  EXPECT_EQ(PcSpeakerHz(), 880u);
  EXPECT_FALSE(PcSpeakerOn());
}

// ---- line input

uint32_t Line(std::string* got, uint32_t size = 64) {
  std::vector<uint8_t> buf(size + 1, 0xEE);
  const uint32_t n = ConGetLine(buf.data(), size);
  *got = std::string(buf.begin(), buf.begin() + n);
  EXPECT_EQ(buf[size], 0xEE);  // nothing past the size
  return n;
}

TEST_F(Con, LineWithEditing) {
  for (uint8_t s : {30, 48, 46, 14, 32, 28}) KbdMachine::Tap(s);  // a b c Bsp d Enter
  std::string got;
  EXPECT_EQ(Line(&got), 4u);
  EXPECT_EQ(got, "abd\n");
  EXPECT_EQ(Row(0), "abd");
  EXPECT_EQ(Cursor(), Cur(0, 1));
}

TEST_F(Con, EscAbandonsTheLine) {
  for (uint8_t s : {30, 1}) KbdMachine::Tap(s);
  std::string got;
  EXPECT_EQ(Line(&got), 0u);
}

TEST_F(Con, BackSpaceStopsAtTheStartOfTheLine) {
  ConPutStr("> ");
  for (uint8_t s : {14, 30, 14, 14, 48, 28}) KbdMachine::Tap(s);  // Bsp a Bsp Bsp b Enter
  std::string got;
  EXPECT_EQ(Line(&got), 2u);
  EXPECT_EQ(got, "b\n");
  EXPECT_EQ(Row(0), "> b");
}

TEST_F(Con, AFullLineKeepsRoomForItsLineFeed) {
  for (uint8_t s : {30, 48, 46, 32, 28}) KbdMachine::Tap(s);  // a b c d Enter
  std::string got;
  EXPECT_EQ(Line(&got, 3), 3u);
  EXPECT_EQ(got, "ab\n");
  EXPECT_EQ(Row(0), "ab");
}

TEST_F(Con, ALineThatWrapsCannotBeErasedAcrossTheWrap) {
  DispCurSet(Cols() - 2, 0);
  for (uint8_t s : {30, 48, 46, 32, 14, 14, 14, 28}) KbdMachine::Tap(s);  // abcd, 3 Bsp, Enter
  std::string got;
  EXPECT_EQ(Line(&got), 3u);
  EXPECT_EQ(got, "ab\n");
  EXPECT_EQ(Row(0), std::string(Cols() - 2, ' ') + "ab");
  EXPECT_EQ(Row(1), "");
}

TEST_F(Con, ModifiedEnterIsNoEnd) {
  KbdMachine::Press(42);
  KbdMachine::Tap(28);  // Shift+Enter: no character, ignored
  KbdMachine::Release(42);
  KbdMachine::Tap(30);
  KbdMachine::Tap(28);
  std::string got;
  EXPECT_EQ(Line(&got), 2u);
  EXPECT_EQ(got, "a\n");
}

TEST_F(Con, GetCharEchoes) {
  KbdMachine::Press(42);
  KbdMachine::Tap(30);
  EXPECT_EQ(ConGetChar(), 'A');
  EXPECT_EQ(Row(0), "A");
}

// ---- graphics modes

std::vector<uint32_t> Pixels() {
  uint32_t w = 0, h = 0;
  DispResGet(&w, &h);
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  DispGetRect(0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h), p.data());
  return p;
}

std::string Lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "line " + std::to_string(i) + std::string(static_cast<size_t>(i % 13), '#') + "\n";
  return s;
}

class ConGraphics : public Con, public ::testing::WithParamInterface<uint16_t> {};

// Scrolling by moving pixels (graphics scroll) or by redrawing cells (text scroll) must leave
// the picture that the cells make when all are drawn again.
TEST_P(ConGraphics, ScrolledPixelsAreTheCells) {
  ASSERT_EQ(DispModSet(0, GetParam(), 0, 1), 0);
  EXPECT_EQ(Rows(), 30u);
  ConPutStr(Lines(45).c_str());
  for (int i = 0; i < 5; ++i) ConPutStr("one line at a time\n");
  ConPutStr("and the cursor");
  ConClear(10, 2, 5, 3);
  ConScroll(-2, 4, 4, 20, 10);
  DispCurSet(14, Rows() - 1);  // a graphics scroll takes the drawn cursor away: put it back
  const std::vector<uint32_t> scrolled = Pixels();
  DispCurSet(0, 0);  // the drawn cursor goes with its cell
  ConRedraw();
  DispCurSet(14, Rows() - 1);
  EXPECT_TRUE(Pixels() == scrolled);
}

TEST_P(ConGraphics, ProgramPixelsMoveOnlyWithGraphicsScroll) {
  ASSERT_EQ(DispModSet(0, GetParam(), 0, 1), 0);
  DispPutPixel(100, 100, 0xFFFFFF);
  const uint32_t at100 = DispGetPixel(100, 100);
  ConScroll(1, 0, 0, 0xFFFF, 0xFFFF);
  if (GetParam() & 4) {
    EXPECT_EQ(DispGetPixel(100, 84), at100);
    EXPECT_NE(DispGetPixel(100, 100), at100);
  } else {
    EXPECT_NE(DispGetPixel(100, 84), at100);  // cells redrawn over it
  }
}

INSTANTIATE_TEST_SUITE_P(Scroll, ConGraphics, ::testing::Values(uint16_t{0}, uint16_t{4}),
                         [](const ::testing::TestParamInfo<uint16_t>& i) {
                           return i.param ? std::string("Graphics") : std::string("Text");
                         });

}  // namespace
