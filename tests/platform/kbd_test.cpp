// The keyboard controller: scan codes raising IRQ 1 through vector 9, held while interrupts
// are off; commands F3h and EDh with their answers; port 61h, port 20h and the speaker.
#include "pc_fixture.h"

namespace {

std::vector<uint8_t> seen;
int eois = 0;

// A handler as the keyboard driver writes it: take the code, acknowledge, end of interrupt.
void Isr() {
  seen.push_back(PcIn8(0x60));
  const uint8_t c = PcIn8(0x61);
  PcOut8(0x61, c | 0x80);
  PcOut8(0x61, c);
  PcOut8(0x20, 0x20);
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
    PcOut8(0x60, b);
    EXPECT_EQ(PcIn8(0x64) & 1, 1) << "an answer is waiting";
    return PcIn8(0x60);
  }
};

}  // namespace

TEST_F(KbdTest, ScanCodesRaiseIrq1ThroughVector9) {
  PcIsr bios = PcGetVector(9);
  ASSERT_NE(bios, nullptr);
  PcSetVector(9, Isr);
  EXPECT_EQ(PcGetVector(9), Isr);
  PcKbdFeed(0x1E);
  PcKbdFeed(0x9E);
  EXPECT_EQ(seen, (std::vector<uint8_t>{0x1E, 0x9E}));
  EXPECT_EQ(eois, 2);
  EXPECT_EQ(PcIn8(0x64) & 1, 0);
  // Back to the machine's own handler: it takes the codes and nobody sees them.
  PcSetVector(9, bios);
  PcKbdFeed(0x1F);
  EXPECT_FALSE(PcKbdPending());
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(KbdTest, InterruptsOffHoldTheCodesUntilSti) {
  PcSetVector(9, Isr);
  PcCli();
  PcKbdFeed(0x2A);
  PcKbdFeed(0x1E);
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(PcKbdPending());
  PcSti();
  EXPECT_EQ(seen, (std::vector<uint8_t>{0x2A, 0x1E}));
  // Masked at the interrupt controller (port 21h bit 1) the same.
  PcOut8(0x21, 0x02);
  PcKbdFeed(0x01);
  EXPECT_EQ(seen.size(), 2u);
  PcOut8(0x21, 0x00);
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(KbdTest, RepeatRateAndLightsCommands) {
  PcSetVector(9, Isr);
  EXPECT_EQ(Send(0xF3), 0xFA);
  EXPECT_EQ(Send(0x00), 0xFA);
  EXPECT_EQ(PcKbdRepeat(), 0);
  EXPECT_EQ(Send(0xED), 0xFA);
  EXPECT_EQ(Send(0x05), 0xFA);
  EXPECT_EQ(PcKbdLeds(), 5);
  EXPECT_EQ(Send(0xED), 0xFA);
  EXPECT_EQ(Send(0xFF), 0xFA) << "a data byte, not a reset";
  EXPECT_EQ(PcKbdLeds(), 7);
  EXPECT_EQ(Send(0xEE), 0xEE);
  EXPECT_EQ(Send(0x77), 0xFE) << "an unknown command asks to resend";
  EXPECT_TRUE(seen.empty()) << "answers are read by the sender, not the handler";
}

TEST_F(KbdTest, AnswerLeftUnreadComesBeforeTheNextScanCode) {
  PcSetVector(9, Isr);
  PcOut8(0x60, 0xED);
  PcKbdFeed(0x10);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(PcIn8(0x60), 0xFA);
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
