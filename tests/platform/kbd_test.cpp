// The keyboard controller: scan codes raising IRQ 1 through vector 9, held while interrupts
// are off; commands F3h and EDh with their answers; port 61h, port 20h and the speaker.
#include "pc_fixture.h"

namespace {

std::vector<uint8_t> seen;
int eois = 0;

// A handler as the keyboard driver writes it: take the code, acknowledge, end of interrupt.
void Isr() {
  seen.push_back(PcIn8(kKbcData));
  const uint8_t c = PcIn8(kSysControl);
  PcOut8(kSysControl, c | kSysKbdAck);
  PcOut8(kSysControl, c);
  PcOut8(kPicCommand, kPicEoi);
  eois++;
}

class KbdTest : public PcTest {
 protected:
  void SetUp() override {
    PcTest::SetUp();
    seen.clear();
    eois = 0;
  }
  // The driver's way of sending a byte and taking the answer.
  static uint8_t Send(uint8_t b) {
    PcOut8(kKbcData, b);
    EXPECT_EQ(PcIn8(kKbcStatus) & kKbcOutFull, kKbcOutFull) << "an answer is waiting";
    return PcIn8(kKbcData);
  }
};

}  // namespace

TEST_F(KbdTest, ScanCodesRaiseIrq1ThroughVector9) {
  PcIsr bios = PcGetVector(kVecKeyboard);
  ASSERT_NE(bios, nullptr);
  PcSetVector(kVecKeyboard, Isr);
  EXPECT_EQ(PcGetVector(kVecKeyboard), Isr);
  PcKbdFeed(0x1E);
  PcKbdFeed(0x9E);
  EXPECT_EQ(seen, (std::vector<uint8_t>{0x1E, 0x9E}));
  EXPECT_EQ(eois, 2);
  EXPECT_EQ(PcIn8(kKbcStatus) & kKbcOutFull, 0);
  // Back to the machine's own handler: it takes the codes and nobody sees them.
  PcSetVector(kVecKeyboard, bios);
  PcKbdFeed(0x1F);
  EXPECT_FALSE(PcKbdPending());
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(KbdTest, InterruptsOffHoldTheCodesUntilSti) {
  PcSetVector(kVecKeyboard, Isr);
  PcCli();
  PcKbdFeed(0x2A);
  PcKbdFeed(0x1E);
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(PcKbdPending());
  PcSti();
  EXPECT_EQ(seen, (std::vector<uint8_t>{0x2A, 0x1E}));
  // Masked at the interrupt controller (port 21h bit 1) the same.
  PcOut8(kPicMask, kIrqKeyboard);
  PcKbdFeed(0x01);
  EXPECT_EQ(seen.size(), 2u);
  PcOut8(kPicMask, 0x00);
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(KbdTest, RepeatRateAndLightsCommands) {
  PcSetVector(kVecKeyboard, Isr);
  EXPECT_EQ(Send(kKbdSetRepeat), kKbdAck);
  EXPECT_EQ(Send(0x00), kKbdAck);
  EXPECT_EQ(PcKbdRepeat(), 0);
  EXPECT_EQ(Send(kKbdSetLeds), kKbdAck);
  EXPECT_EQ(Send(kLedScroll | kLedCaps), kKbdAck);
  EXPECT_EQ(PcKbdLeds(), 5);
  EXPECT_EQ(Send(kKbdSetLeds), kKbdAck);
  EXPECT_EQ(Send(kKbdReset), kKbdAck) << "a data byte, not a reset";
  EXPECT_EQ(PcKbdLeds(), 7);
  EXPECT_EQ(Send(kKbdEcho), kKbdEcho);
  EXPECT_EQ(Send(0x77), kKbdResend) << "an unknown command asks to resend";
  EXPECT_TRUE(seen.empty()) << "answers are read by the sender, not the handler";
}

TEST_F(KbdTest, AnswerLeftUnreadComesBeforeTheNextScanCode) {
  PcSetVector(kVecKeyboard, Isr);
  PcOut8(kKbcData, kKbdSetLeds);
  PcKbdFeed(0x10);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(PcIn8(kKbcData), kKbdAck);
  EXPECT_EQ(seen, (std::vector<uint8_t>{0x10}));
}

TEST_F(KbdTest, SpeakerFromTimerChannel2AndPort61) {
  EXPECT_FALSE(PcSpeakerOn());
  PcSound(880);
  EXPECT_TRUE(PcSpeakerOn());
  EXPECT_NEAR(double(PcSpeakerHz()), 880.0, 1.0);
  PcSound(0);
  EXPECT_FALSE(PcSpeakerOn());
}

// Each device answers its own ports of the table and nothing else: the request register shows
// a code held while interrupts are off, port 61h keeps what was written but the refresh bit,
// and the ports between read FFh.
TEST_F(KbdTest, EachPortReadsFromItsOwnDevice) {
  PcSetVector(kVecKeyboard, Isr);
  EXPECT_EQ(PcIn8(kKbcStatus), kKbcStatusIdle);
  EXPECT_EQ(PcIn8(kPicCommand), 0);
  PcCli();
  PcKbdFeed(0x1E);
  EXPECT_EQ(PcIn8(kPicCommand), kIrqKeyboard);
  EXPECT_EQ(PcIn8(kKbcStatus), kKbcStatusIdle | kKbcOutFull);
  PcOut8(kPicMask, 0xFA);
  EXPECT_EQ(PcIn8(kPicMask), 0xFA);
  PcSti();
  EXPECT_TRUE(seen.empty()) << "masked";
  PcOut8(kPicMask, 0);
  EXPECT_EQ(seen, (std::vector<uint8_t>{0x1E}));
  EXPECT_EQ(PcIn8(kPicCommand), 0);

  PcOut8(kSysControl, 0x4C);
  const uint8_t a = PcIn8(kSysControl), b = PcIn8(kSysControl);
  EXPECT_EQ(a & ~kSysRefresh, 0x4C);
  EXPECT_EQ(a ^ b, kSysRefresh);
  for (uint16_t port : {kPitChannel0, uint16_t(0x41), kPitChannel2, kPitControl, uint16_t(0x62), uint16_t(0x63)})
    EXPECT_EQ(PcIn8(port), 0xFF) << port;
  PcOut8(0x62, 0);
  EXPECT_EQ(PcIn8(kKbcStatus), kKbcStatusIdle) << "no answer from a port between";
}
