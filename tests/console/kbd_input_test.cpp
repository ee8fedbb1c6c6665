// Key input: key codes, modifier and lock state, characters of the four layers, the key-by-name
// filter, the waits, and the tables, checked against the keyboard the simulated PC types with.
#include <string>
#include <vector>

#include "kbd_fixture.h"
#include "platform/pc_keys.h"

namespace {

using KbdInput = KbdMachine;

// The characters of the key presses among the next events (releases and keys without a
// character give nothing).
std::string Typed() {
  std::string s;
  for (Ev e = Next(); e.got || !KbdQueueEmpty(); e = Next())
    if (e.got && !(e.state & 0x4000) && e.ch) s += static_cast<char>(e.ch);
  return s;
}

TEST_F(KbdInput, ShiftAndCapsLockDecideTheCase) {
  Press(scan::kLSh);
  Tap(scan::kA);
  Release(scan::kLSh);
  Tap(scan::kA);
  EXPECT_EQ(Typed(), "Aa");

  Tap(scan::kCapL);  // pressed and released alone: Caps Lock on, and its light
  EXPECT_EQ(Typed(), "");
  EXPECT_EQ(KeyState & 0x4, 0x4);
  EXPECT_EQ(PcKbdLeds(), 4);
  Tap(scan::kA);
  Press(scan::kLSh);
  Tap(scan::kA);
  Press(scan::kRSh);  // both shift keys: not shifted, so Caps Lock gives the capital again
  Tap(scan::kA);
  Release(scan::kRSh);
  Release(scan::kLSh);
  Tap(scan::k1);  // not a letter: Caps Lock does not shift it
  EXPECT_EQ(Typed(), "AaA1");
}

TEST_F(KbdInput, ShiftedKeysGiveTheSecondCharacter) {
  Press(scan::kRSh);
  Tap(scan::k1);
  Tap(scan::kMinus);
  Tap(scan::kSpc);  // no shifted blank
  Release(scan::kRSh);
  Tap(scan::kSpc);
  EXPECT_EQ(Typed(), "!_ ");
}

TEST_F(KbdInput, HeldCapsLockIsASecondLayerAndThenDoesNotToggle) {
  Press(scan::kCapL);
  Tap(scan::k0);
  Press(scan::kLSh);
  Tap(scan::k0);
  Release(scan::kLSh);
  Release(scan::kCapL);
  EXPECT_EQ(Typed(), "\x94\x99");  // 148, 153
  EXPECT_EQ(KeyState & 0x4, 0);
  EXPECT_EQ(PcKbdLeds(), 0);
}

TEST_F(KbdInput, EnterAloneIsALineFeed) {
  Tap(scan::kEnt);
  Press(scan::kLSh);
  Tap(scan::kEnt);
  Release(scan::kLSh);
  EXPECT_EQ(Typed(), "\n");
}

TEST_F(KbdInput, CtrlAltAndAHeldLockSuppressCharacters) {
  for (uint8_t mod : {scan::kLCtl, scan::kLAlt, scan::kNumL, scan::kScrL, scan::kIns}) {
    SCOPED_TRACE(int(mod));
    Press(mod);
    Tap(scan::kA);
    Tap(scan::kEnt);
    Release(mod);
    EXPECT_EQ(Typed(), "");
  }
  // Num Lock and Scroll Lock were toggled by their releases and Ins by its own; none of the
  // lock states stops characters.
  EXPECT_EQ(KeyState & 0xF, 0xB);
  EXPECT_EQ(PcKbdLeds(), 3);
  Tap(scan::kA);
  EXPECT_EQ(Typed(), "a");
}

TEST_F(KbdInput, HeldBitsFollowPressesAndReleases) {
  Press(scan::kLSh);
  Ev e = Next();
  EXPECT_EQ(e.key, 65);
  EXPECT_EQ(e.state, 0x8100);
  Codes({0xE0, 0x1D});  // right Ctrl arrives as Ctrl
  e = Next();
  EXPECT_EQ(e.key, 69);
  EXPECT_EQ(e.state, 0x9100);
  Release(scan::kLSh);
  e = Next();
  EXPECT_EQ(e.state, 0xD000);
  EXPECT_EQ(e.ch, 0);
}

TEST_F(KbdInput, KbdKeySkipsReleasesAndPeekingConsumesThem) {
  Release(scan::kA);
  Press(scan::kS);
  uint8_t ch = 0, key = 0;
  uint16_t st = 0;
  EXPECT_EQ(KbdKey(0, &ch, &key, &st), 0);  // a release: taken, nothing reported
  EXPECT_EQ(KbdKey(0, &ch, &key, &st), 1);  // the press stays
  EXPECT_EQ(ch, 's');
  EXPECT_EQ(KbdKeyHit(), 1);
  EXPECT_EQ(KbdKey(1, &ch, &key, &st), 1);
  EXPECT_EQ(key, 29);
  EXPECT_EQ(KbdHit(), 0);
}

TEST_F(KbdInput, FlushStopsAtAnEventWithoutKeyCode) {
  Tap(scan::kA);
  Press(85);  // no key code
  Tap(scan::kS);
  KbdFlush();
  EXPECT_EQ(Typed(), "s");
}

// A program may write a key code into the table's entry for scan code 0: an empty queue still
// gives no key, so the flush of the exit path ends.
TEST_F(KbdInput, NoEventIsNoKeyWhateverTheTableHolds) {
  uint8_t& entry0 = KbdScanTable()[0];
  entry0 = 1;
  EXPECT_EQ(Next().got, 0);
  EXPECT_EQ(KbdHit(), 0);
  Tap(scan::kA);
  KbdFlush();
  EXPECT_EQ(Next().got, 0);
  entry0 = 0;
}

// A key held down fills one entry up to 255 repeats; the flush takes the queue's worth of
// events and no more, however many the keyboard keeps sending.
TEST_F(KbdInput, FlushEndsAfterTheQueuesWorthOfEvents) {
  for (uint32_t i = 0; i < kKbdQueueEntries; ++i)
    for (uint32_t r = 0; r < kKbdRepeatMax; ++r) Press(static_cast<uint8_t>(scan::kA + (i & 1)));
  KbdFlush();
  EXPECT_TRUE(KbdQueueEmpty());
}

TEST_F(KbdInput, WaitsTakeQueuedKeys) {
  Tap(scan::kLSh);
  Tap(scan::kA);
  Tap(scan::kS);
  uint8_t ch = 0, key = 0;
  uint16_t st = 0;
  EXPECT_EQ(KbdWaitEvent(&ch, &key, &st), 1);
  EXPECT_EQ(key, 65);  // an event: the lone shift press
  EXPECT_EQ(KbdWaitKey(&ch, &key, &st), 1);
  EXPECT_EQ(ch, 'a');  // the release of shift is skipped
  EXPECT_EQ(KbdWaitChar(), 's');
}

// ---- key by name: Tab, the name, then Enter (or a fourth character)

struct Named {
  uint8_t key;
  uint16_t state;
  bool operator==(const Named&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Named& n) {
  return os << "{" << int(n.key) << ", 0x" << std::hex << n.state << std::dec << "}";
}

// Every delivered event, until the queue is empty and nothing is pending.
std::vector<Named> Events() {
  std::vector<Named> out;
  for (int guard = 0; guard < 200; ++guard) {
    Ev e = Next();
    if (e.got) out.push_back({e.key, e.state});
    else if (KbdQueueEmpty()) break;
  }
  return out;
}

TEST_F(KbdInput, ANamedKeyIsPressedAndThenReleased) {
  Press(scan::kLSh);
  Release(scan::kLSh);
  Tap(scan::kTab);
  Tap(scan::kRap);  // the next character shifted
  Tap(scan::kF);
  Tap(scan::k1);
  Tap(scan::k1);
  Tap(scan::kEnt);
  const uint16_t atTab = 0x8000;
  EXPECT_EQ(Events(), (std::vector<Named>{{65, 0x8100}, {65, 0xC000}, {84, atTab}, {84, atTab | 0x4000}}));
}

TEST_F(KbdInput, TheReleaseOfANamedKeyComesBeforeTheNextKey) {
  for (uint8_t s : {scan::kTab, scan::kE, scan::kS, scan::kC}) Tap(s);
  Press(scan::kSpc);  // the fourth character completes "esc " (not a name) ...
  Release(scan::kSpc);
  EXPECT_EQ(Events(), std::vector<Named>{});
  for (uint8_t s : {scan::kTab, scan::kRap, scan::kE, scan::kS, scan::kC, scan::kSpc}) Tap(s);
  Tap(scan::kA);
  // ... "Esc " is: its press, its release, then the next key with the held bits of the name
  // cleared.
  EXPECT_EQ(Events(), (std::vector<Named>{{51, 0x8000}, {51, 0xC000}, {11, 0x8000}, {11, 0xC000}}));
}

TEST_F(KbdInput, BackSpaceTakesBackACharacterOfTheName) {
  for (uint8_t s : {scan::kTab, scan::kRap, scan::kE, scan::kS, scan::kX, scan::kBsp, scan::kC,
                    scan::kSpc})
    Tap(s);
  EXPECT_EQ(Events(), (std::vector<Named>{{51, 0x8000}, {51, 0xC000}}));
}

TEST_F(KbdInput, TabTwiceIsOneTab) {
  Tap(scan::kTab);
  Tap(scan::kTab);
  EXPECT_EQ(Events(), (std::vector<Named>{{52, 0x8000}, {52, 0xC000}}));
}

TEST_F(KbdInput, AnUnknownNameDeliversNothingAndLeavesTheMode) {
  for (uint8_t s : {scan::kTab, scan::kQ, scan::kQ, scan::kEnt, scan::kA}) Tap(s);
  EXPECT_EQ(Events(), (std::vector<Named>{{11, 0x8000}, {11, 0xC000}}));
}

TEST_F(KbdInput, PressOnlyReleaseOnlyAndCancel) {
  // Per: the press alone; Bsl: the release alone; Lap: nothing at all.
  for (uint8_t s : {scan::kTab, scan::kPer, scan::kRap, scan::kF, scan::k1, scan::kEnt}) Tap(s);
  EXPECT_EQ(Events(), (std::vector<Named>{{74, 0x8000}}));
  for (uint8_t s : {scan::kTab, scan::kBsl, scan::kRap, scan::kF, scan::k1, scan::kEnt}) Tap(s);
  EXPECT_EQ(Events(), (std::vector<Named>{{74, 0xC000}}));
  // A cancel is no named key: the release of Lap is an ordinary event.
  for (uint8_t s : {scan::kTab, scan::kRap, scan::kF, scan::kLap, scan::kA}) Tap(s);
  EXPECT_EQ(Events(), (std::vector<Named>{{42, 0xC000}, {11, 0x8000}, {11, 0xC000}}));
  // Pnt goes back like Bsp; Scl takes back a Rap. (Ten keys would overflow the ring: the
  // events are taken halfway.)
  for (uint8_t s : {scan::kTab, scan::kRap, scan::kScl, scan::kE, scan::kPnt}) Tap(s);
  EXPECT_EQ(Events(), std::vector<Named>{});
  for (uint8_t s : {scan::kRap, scan::kE, scan::kS, scan::kC, scan::kSpc}) Tap(s);
  EXPECT_EQ(Events(), (std::vector<Named>{{51, 0x8000}, {51, 0xC000}}));
}

TEST_F(KbdInput, NamedKeysKeepTheStateOfTheTab) {
  Press(scan::kLCtl);
  for (uint8_t s : {scan::kTab, scan::kRap, scan::kE, scan::kS, scan::kC, scan::kSpc}) Tap(s);
  std::vector<Named> got = Events();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1], (Named{51, 0x9000}));
  EXPECT_EQ(got[2], (Named{51, 0xD000}));
}

// ---- tables

uint32_t Name(const char* four) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(four[i]);
  return v;
}

TEST(KbdTables, NamesAreFoundOnlyWithTheirPadding) {
  EXPECT_EQ(KeyFind(Name("F1  ")), 74);
  EXPECT_EQ(KeyFind(Name("F1\0\0")), 0);
  EXPECT_EQ(KeyFind(Name("NEnt")), 101);
  EXPECT_EQ(KeyFind(Name("Nul ")), 0);
  EXPECT_EQ(CharFind(Name("Alfa")), 224);
  EXPECT_EQ(CharFind(Name("RUc ")), 170);
  EXPECT_EQ(CharFind(Name("End ")), 255);
  EXPECT_EQ(CharFind(Name("Pnt ")), 46);  // the first of equal names wins: 46, not 250's Pnt0
  EXPECT_EQ(CharFind(Name("Up  ")), 24);
  EXPECT_EQ(CharFind(Name("a   ")), 97);
}

// The VP tables are laid out from the key table that the simulated keyboard types by.
TEST(KbdTables, AgreeWithTheKeyboardThatTypes) {
  const uint8_t* scanTable = KbdScanTable();
  const uint8_t* plain = KbdCharTable(0);
  const uint8_t* shifted = KbdCharTable(1);
  for (int k = 0; k < 102; ++k) {
    SCOPED_TRACE(kKeys[k].name);
    std::string padded = kKeys[k].name;
    padded.resize(4, ' ');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(KbdKeyNames()) + 4 * k, 4), padded);
    if (kKeys[k].scan) {
      EXPECT_EQ(scanTable[kKeys[k].scan], k);
    }
    EXPECT_EQ(plain[k], kKeys[k].chars[0]);
    EXPECT_EQ(shifted[k], kKeys[k].chars[1]);
  }
  EXPECT_EQ(scanTable[86], 65);  // the second LSh and LAlt of larger keyboards
  EXPECT_EQ(scanTable[91], 67);
  for (int s : {0, 85, 89, 90, 94, 127, 128, 255}) EXPECT_EQ(scanTable[s], 0) << s;
  EXPECT_EQ(KbdCharTable(4), nullptr);
}

TEST(KbdTables, TheCapsLockLayer) {
  const uint8_t* t2 = KbdCharTable(2);
  const uint8_t* t3 = KbdCharTable(3);
  const int keys[] = {10, 39, 40, 41, 42, 43, 45, 46, 47};
  const int two[] = {148, 130, 129, 147, 161, 160, 150, 162, 163};
  const int three[] = {153, 144, 154, 167, 141, 143, 152, 149, 151};
  int count = 0;
  for (int k = 0; k < 256; ++k) count += (t2[k] != 0) + (t3[k] != 0);
  EXPECT_EQ(count, 18);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(t2[keys[i]], two[i]);
    EXPECT_EQ(t3[keys[i]], three[i]);
  }
}

TEST(KbdTables, EveryCharacterHasAName) {
  const uint8_t* names = KbdCharNames();
  for (int c = 0; c < 256; ++c) EXPECT_NE(names[4 * c], ' ') << c;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(names) + 4 * 23, 4), "UD_ ");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(names) + 4 * 171, 4), "1p2 ");
}

}  // namespace
