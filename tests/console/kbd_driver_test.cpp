// The keyboard driver: the event ring with its repeat counts, what never reaches it, the
// state bits that KbdRaw merges, and the commands the driver sends to the keyboard.
#include <vector>

#include "kbd_fixture.h"

namespace {

struct Raw {
  int32_t got;
  uint8_t scan;
  uint16_t flags;
  bool operator==(const Raw&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Raw& r) {
  return os << "{" << r.got << ", " << int(r.scan) << ", 0x" << std::hex << r.flags << std::dec
            << "}";
}

Raw Take(uint8_t remove = 1) {
  Raw r{};
  r.got = KbdRaw(remove, &r.scan, &r.flags);
  return r;
}

// Everything the ring holds, taken one event at a time.
std::vector<Raw> Drain() {
  std::vector<Raw> out;
  for (Raw r = Take(); r.got; r = Take()) out.push_back(r);
  return out;
}

constexpr uint16_t kP = 0x8000, kR = 0xC000;

using KbdDriver = KbdMachine;

TEST_F(KbdDriver, AHeldKeyFillsOneEntryAndGivesOneEventPerRepeat) {
  for (int i = 0; i < 5; ++i) Press(scan::kA);
  Release(scan::kA);
  // Two entries only: the sixteen free slots minus two still take fourteen distinct events.
  for (int k = 2; k < 16; ++k) Tap(static_cast<uint8_t>(k)), ++k;
  std::vector<Raw> got = Drain();
  ASSERT_GE(got.size(), 6u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(got[i], (Raw{1, scan::kA, kP})) << i;
  EXPECT_EQ(got[5], (Raw{1, scan::kA, kR}));
  EXPECT_EQ(got.size(), 6u + 14u);
}

TEST_F(KbdDriver, TheSeventeenthDistinctEventIsLost) {
  for (int k = 2; k <= 18; ++k) Press(static_cast<uint8_t>(k));
  std::vector<Raw> got = Drain();
  ASSERT_EQ(got.size(), 16u);
  for (int k = 2; k <= 17; ++k) EXPECT_EQ(got[k - 2], (Raw{1, static_cast<uint8_t>(k), kP}));
  // The ring is usable again afterwards, from any position.
  Tap(scan::kQ);
  EXPECT_EQ(Drain(), (std::vector<Raw>{{1, scan::kQ, kP}, {1, scan::kQ, kR}}));
}

TEST_F(KbdDriver, PressAndReleaseTakeTwoEntries) {
  for (int i = 0; i < 8; ++i) Tap(scan::kA);  // sixteen entries: press and release alternate
  Press(scan::kS);                             // no room
  std::vector<Raw> got = Drain();
  ASSERT_EQ(got.size(), 16u);
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(got[i], (Raw{1, scan::kA, i % 2 ? kR : kP})) << i;
}

TEST_F(KbdDriver, RepeatCountsStopAt255AndGoOnInANewEntry) {
  for (int i = 0; i < 300; ++i) Press(scan::kX);
  EXPECT_EQ(Drain().size(), 300u);
}

TEST_F(KbdDriver, PrefixesAnswersAndOverrunsNeverReachTheRing) {
  // Right Ctrl comes as E0 1D: the XT Ctrl. FA and FE are the keyboard's answers; 00 and 80
  // are overruns, which would otherwise sit at the tail and hide every event behind them.
  Codes({kScanExtended, 0x1D, kScanExtended, 0x9D, kKbdAck, kKbdResend, 0x00, 0x80, 0xE1, 0x1E});
  EXPECT_EQ(Drain(), (std::vector<Raw>{{1, 29, kP}, {1, 29, kR}, {1, scan::kA, kP}}));
}

TEST_F(KbdDriver, LookingWithoutRemovingLeavesTheEvent) {
  Press(scan::kA);
  Press(scan::kA);
  EXPECT_EQ(Take(0), (Raw{1, scan::kA, kP}));
  EXPECT_EQ(Take(0), (Raw{1, scan::kA, kP}));
  EXPECT_EQ(Drain().size(), 2u);
  EXPECT_EQ(Take(0), (Raw{0, 0, 0}));
  EXPECT_TRUE(KbdQueueEmpty());
}

TEST_F(KbdDriver, EventBitsMergeIntoTheStateWord) {
  KeyState = 0x0104;  // LSh held, Caps Lock on
  Release(scan::kA);
  EXPECT_EQ(Take(), (Raw{1, scan::kA, 0xC104}));
  EXPECT_EQ(KeyState, 0xC104);
  // An empty ring clears the two event bits and keeps the rest.
  EXPECT_EQ(Take(), (Raw{0, 0, 0x0104}));
  EXPECT_EQ(KeyState, 0x0104);
}

TEST_F(KbdDriver, CtrlAltDelIsOrdinaryKeys) {
  Codes({29, 56, kScanExtended, 83});
  EXPECT_EQ(Drain(), (std::vector<Raw>{{1, 29, kP}, {1, 56, kP}, {1, 83, kP}}));
}

TEST_F(KbdDriver, HookAndUnhookProgramTheKeyboardAndTheVector) {
  EXPECT_EQ(PcGetVector(kVecKeyboard), &KbdIsr);
  EXPECT_EQ(PcKbdRepeat(), 0);
  EXPECT_EQ(PcKbdLeds(), 0);
  KbdLeds(0xFFFD);  // only the three light bits are sent
  EXPECT_EQ(PcKbdLeds(), 5);
  Press(scan::kA);
  KbdClose();
  EXPECT_NE(PcGetVector(kVecKeyboard), &KbdIsr);
  EXPECT_EQ(PcKbdLeds(), 0);
  EXPECT_FALSE(PcKbdPending());  // every answer was read
  EXPECT_TRUE(KbdQueueEmpty());
  // With the machine's own handler back, keys no longer reach the ring.
  Press(scan::kA);
  EXPECT_TRUE(KbdQueueEmpty());
  KbdOpen();
  EXPECT_EQ(PcGetVector(kVecKeyboard), &KbdIsr);
  EXPECT_TRUE(KbdQueueEmpty());
}

TEST_F(KbdDriver, KeysHeldBackByDisabledInterruptsArriveAfterwards) {
  PcCli();
  Press(scan::kA);
  KbdLeds(2);  // the send finds the key waiting in the controller: it must not be lost
  Press(scan::kS);
  PcSti();
  EXPECT_EQ(PcKbdLeds(), 2);
  EXPECT_EQ(Drain(), (std::vector<Raw>{{1, scan::kA, kP}, {1, scan::kS, kP}}));
}

TEST(KbdStreams, WithoutAMachineThereAreNoEvents) {
  uint8_t scanCode = 9;
  uint16_t flags = 9;
  EXPECT_EQ(KbdRaw(1, &scanCode, &flags), 0);
  EXPECT_EQ(scanCode, 0);
  EXPECT_EQ(flags, 0);
  KbdLeds(7);  // nothing to send to
}

}  // namespace
