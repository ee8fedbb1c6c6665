// Every integer operation, immediate and popped forms, condition bits and stops, run three ways:
// the threaded loop (mode 0), single steps (mode 1) and VpOpTable, which must all agree.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vp/vp.h"
#include "vp_fixture.h"

namespace {

// Marks a row whose condition bits are not checked. The mask kFlCond covers only bits 0-3, so no
// real expectation can equal it. A cond of 0 is different: it demands that all four bits are
// clear.
constexpr uint32_t kAny = 0xFFFFFFFF;
// Short names for the table rows. C serves as carry and as borrow: FFFFFFFF + 1 gives Z and C, 0 -
// 1 gives S and C. O marks signed overflow, as in 7FFFFFFF + 1, and a product that does not fit
// sets C and O together.
constexpr uint32_t Z = FlZero, S = FlSign, C = FlCarry, O = FlOverflow;

// The data area starts with the bytes 80 81 82 ... 8F.
constexpr uint32_t kPattern = 16;

// One row of the table: the starting stack, the instructions, and the state in which the task must
// come to rest.
struct OpCase {
  // The defaults let a row end early: without further arguments the flags go unchecked, the run
  // must reach the appended end instruction, and the data area is not compared. The arguments are
  // positional, so a row that gives data has to spell out kAny, -1 and false first.
  OpCase(std::string n, std::vector<uint32_t> st, std::vector<uint16_t> co,
         std::vector<uint32_t> ex, uint32_t cd = kAny, int at = -1, bool en = false,
         std::vector<uint8_t> da = {})
      : name(std::move(n)), stack(std::move(st)), code(std::move(co)), expect(std::move(ex)),
        cond(cd), stopAt(at), ended(en), data(std::move(da)) {}
  std::string name;
  std::vector<uint32_t> stack;   // bottom first
  // Some rows add a second instruction to show that the first one's result is really used. In
  // "store into the new top" the half word 9999 lands in the item that has just become the top,
  // 11110005, and the following "+" 01 must find 11119999 there and leave 1111999A.
  std::vector<uint16_t> code;    // an end instruction follows
  // The order is the reverse of stack, so an untouched {5, 0} is written here as {0, 5}.
  std::vector<uint32_t> expect;  // the whole stack afterwards, top first
  uint32_t cond;                 // FL bits 0-3 afterwards, or kAny
  // Counts instructions, not bytes. A stopping instruction leaves IP on itself.
  int stopAt;                    // the instruction that stops the task; -1: the end is reached
  bool ended;                    // FlEnded after a stop at stopAt
  // Only as many bytes as are listed get compared. The store rows list one or more bytes beyond
  // the stored ones, so that a store that is too wide shows up.
  std::vector<uint8_t> data;     // the data area afterwards, when the case writes it
};

// gtest prints the parameter of a failing case through this operator; without it the message would
// show the raw bytes of the object.
std::ostream& operator<<(std::ostream& os, const OpCase& c) { return os << c.name; }

// For two-operand operations an argument of 0 takes the right operand from the top of the stack:
// {7, 9} with "-" 00 is 7 - 9. Other arguments are the operand itself, 0 to 255 even in the signed
// forms, so "X/" FF turns -510 into -2. Shift counts are taken modulo 32: a popped 21 hex shifts 3
// left by one, giving 6. "~" sign-extends the low byte before negating, so 1FF counts as -1 and
// becomes 1. A word run by "\" 02 is popped even when it then stops the task.
std::vector<OpCase> Cases() {
  // Signed division truncates toward zero and the remainder follows the dividend: -7 / 2 is -3 and
  // -7 % 3 is -1. The same bits divided unsigned by 2 give 7FFFFFFC.
  const uint32_t m7 = static_cast<uint32_t>(-7);
  return {
      // arithmetic with the flag rules
      {"add pop carry out", {0xFFFFFFFF, 1}, {I("+", 0)}, {0}, Z | C},
      {"add imm", {5}, {I("+", 3)}, {8}, 0},
      {"add signed overflow", {0x7FFFFFFF}, {I("+", 1)}, {0x80000000}, S | O},
      {"sub imm borrow", {0}, {I("-", 1)}, {0xFFFFFFFF}, S | C},
      {"sub pop", {7, 9}, {I("-", 0)}, {0xFFFFFFFE}, S | C},
      {"sub signed overflow", {0x80000000}, {I("-", 1)}, {0x7FFFFFFF}, O},
      {"sub to zero", {9}, {I("-", 9)}, {0}, Z},
      {"mul overflow", {0x10000, 0x10000}, {I("*", 0)}, {0}, Z | C | O},
      {"mul imm", {7}, {I("*", 3)}, {21}, 0},
      {"signed mul fits", {0xFFFFFFFF, 5}, {I("X*", 0)}, {0xFFFFFFFB}, S},
      {"mul negative overflow", {0x80000000}, {I("X*", 2)}, {0}, Z | C | O},
      {"div unsigned", {0xFFFFFFF9, 2}, {I("/", 0)}, {0x7FFFFFFC}, 0},
      {"div signed", {m7, 2}, {I("X/", 0)}, {static_cast<uint32_t>(-3)}, S},
      {"div signed imm", {m7}, {I("X/", 2)}, {static_cast<uint32_t>(-3)}, S},
      {"div unsigned imm", {100}, {I("/", 7)}, {14}, 0},
      {"signed div takes the argument as 255", {static_cast<uint32_t>(-510)}, {I("X/", 0xFF)},
       {static_cast<uint32_t>(-2)}, S},
      {"mod unsigned", {7}, {I("%", 3)}, {1}, 0},
      {"mod unsigned pop", {0xFFFFFFFF, 10}, {I("%", 0)}, {5}, 0},
      {"mod signed imm", {m7}, {I("X%", 3)}, {static_cast<uint32_t>(-1)}, S},
      {"mod signed", {m7, 2}, {I("X%", 0)}, {static_cast<uint32_t>(-1)}, S},
      {"div of -2^31 by -1 wraps", {0x80000000, 0xFFFFFFFF}, {I("X/", 0)}, {0x80000000}, S},
      {"mod of -2^31 by -1", {0x80000000, 0xFFFFFFFF}, {I("X%", 0)}, {0}, Z},
      // division by zero stops with both operands in place and the earlier outcome kept
      {"div by zero", {5, 0}, {I("/", 0)}, {0, 5}, 0, 0},
      {"div by zero keeps flags", {5, 0, 0xFFFFFFFF}, {I("+", 1), I("/", 0)}, {0, 0, 5}, Z | C, 1},
      {"signed div by zero", {5, 0}, {I("X/", 0)}, {0, 5}, 0, 0},
      {"mod by zero", {5, 0}, {I("%", 0)}, {0, 5}, 0, 0},
      {"signed mod by zero", {5, 0}, {I("X%", 0)}, {0, 5}, 0, 0},
      // shifts
      {"shl by 32 is by 0", {5}, {I("<<", 0x20)}, {5}, 0},
      {"shl carry and overflow", {0x80000001}, {I("<<", 1)}, {2}, C | O},
      {"shl pop count", {1, 4}, {I("X<<", 0)}, {16}, 0},
      {"shl last bit out", {0x40000000}, {I("<<", 2)}, {0}, Z | C | O},
      {"shr", {0x80000001}, {I(">>", 1)}, {0x40000000}, C | O},
      {"shr by 4", {0x18}, {I(">>", 4)}, {1}, C},
      {"sar of negative to -1", {0x80000000}, {I("X>>", 0x1F)}, {0xFFFFFFFF}, S},
      {"sar carry", {3}, {I("X>>", 1)}, {1}, C},
      {"shr pop", {0x100, 4}, {I(">>", 0)}, {0x10}, 0},
      {"sar pop", {0xFFFFFF00, 4}, {I("X>>", 0)}, {0xFFFFFFF0}, S},
      {"shl pop", {3, 0x21}, {I("<<", 0)}, {6}, 0},
      // logic
      {"not", {0}, {I("!", 0)}, {0xFFFFFFFF}, S},
      {"not ignores its argument", {0xFFFFFFFF}, {I("!", 7)}, {0}, Z},
      {"and pop", {0xF0, 0x0F}, {I("&", 0)}, {0}, Z},
      {"or imm", {0xF0}, {I("|", 0x0F)}, {0xFF}, 0},
      {"xor imm", {0xFF}, {I("^", 0xFF)}, {0}, Z},
      {"and imm", {0x1234}, {I("&", 0xF0)}, {0x30}, 0},
      {"or pop", {0x80000000, 1}, {I("|", 0)}, {0x80000001}, S},
      {"xor pop", {0xFFFF0000, 0xFFFFFFFF}, {I("^", 0)}, {0xFFFF}, 0},
      {"logic clears C and O", {0x80000000, 0xFFFFFFFF}, {I("+", 1), I("|", 0)}, {0x80000000}, S},
      // negation of the low byte
      {"neg 5", {5}, {I("~", 0)}, {static_cast<uint32_t>(-5)}, S | C},
      {"neg 0x80", {0x80}, {I("~", 0)}, {128}, C},
      {"neg 0xFF", {0x1FF}, {I("~", 3)}, {1}, C},
      {"neg 0x100", {0x100}, {I("~", 0)}, {0}, Z},
      // truth values and comparisons leave the outcome alone
      {"true", {7}, {I("?:", 0)}, {1}},
      {"true of 0", {0}, {I("?:", 9)}, {0}},
      {"zero", {0}, {I("?0", 0)}, {1}},
      {"zero of 3", {3}, {I("?0", 0)}, {0}},
      {"eq imm", {5}, {I("==", 5)}, {1}},
      {"eq pop", {5, 6}, {I("==", 0)}, {0}},
      {"ne", {5, 6}, {I("!=", 0)}, {1}},
      {"ne imm", {6}, {I("!=", 6)}, {0}},
      {"gt imm", {7}, {I(">", 6)}, {1}},
      {"signed gt takes the argument as 255", {0}, {I("X>", 0xFF)}, {0}},
      {"ge pop", {2, 3}, {I(">=", 0)}, {0}},
      {"signed ge pop", {0xFFFFFFFF, 0xFFFFFFFF}, {I("X>=", 0)}, {1}},
      {"lt imm", {0xFFFFFFFF}, {I("<", 0xFF)}, {0}},
      {"signed lt imm", {0xFFFFFFFF}, {I("X<", 0xFF)}, {1}},
      {"le pop", {3, 3}, {I("<=", 0)}, {1}},
      {"signed le pop", {1, 0x80000000}, {I("X<=", 0)}, {0}},
      {"gt unsigned", {0xFFFFFFFF, 1}, {I(">", 0)}, {1}},
      {"gt signed", {0xFFFFFFFF, 1}, {I("X>", 0)}, {0}},
      {"ge unsigned equal", {3}, {I(">=", 3)}, {1}},
      {"ge signed", {0xFFFFFFFF}, {I("X>=", 1)}, {0}},
      {"lt unsigned", {1, 0xFFFFFFFF}, {I("<", 0)}, {1}},
      {"lt signed", {1, 0xFFFFFFFF}, {I("X<", 0)}, {0}},
      {"le unsigned", {2}, {I("<=", 1)}, {0}},
      {"le signed", {0xFFFFFFFF}, {I("X<=", 1)}, {1}},
      {"compare keeps outcome", {1, 0xFFFFFFFF}, {I("+", 1), I("==", 0)}, {0}, Z | C},
      // constants
      {"constant by bytes", {}, {I("#4", 0x12), I("#1", 0x34), I("#1", 0x56), I("#1", 0x78)},
       {0x12345678}},
      {"X4 zero-extends", {}, {I("X4", 0xFF)}, {255}},
      {"append drops the top byte", {0x12345678}, {I("#1", 0x9A)}, {0x3456789A}},
      {"8-byte constant", {},
       {I(".8", 0x40), I(".1", 0x09), I(".1", 0x21), I(".1", 0xFB), I(".1", 0x54), I(".1", 0x44),
        I(".1", 0x2D), I(".1", 0x18)},
       {0x54442D18, 0x400921FB}},
      {"8-byte append carries into the high half", {0x11, 0xAABBCCDD}, {I(".1", 0xEE)},
       {0xBBCCDDEE, 0x11AA}},
      // memory
      {"load byte", {kData}, {I("#@", 1)}, {0x80}},
      {"load signed byte", {kData}, {I("X@", 1)}, {0xFFFFFF80}},
      {"load half", {kData + 1}, {I("#@", 2)}, {0x8281}},
      {"load signed half", {kData}, {I("X@", 2)}, {0xFFFF8180}},
      {"load word", {kData}, {I("#@", 4)}, {0x83828180}},
      {"load 8 bytes", {7, kData}, {I("#@", 8)}, {0x83828180, 0x87868584, 7}},
      {"signed load of 8 bytes", {kData + 4}, {I("X@", 8)}, {0x87868584, 0x8B8A8988}},
      {"load size 3 stops", {kData}, {I("#@", 3)}, {kData}, 0, 0},
      {"signed load size 0 stops", {kData}, {I("X@", 0)}, {kData}, 0, 0},
      {"store half", {9, kData, 0x1234}, {I("=", 2)}, {9}, kAny, -1, false,
       {0x34, 0x12, 0x82, 0x83}},
      {"store byte", {kData + 3, 0xAB}, {I("=", 1)}, {}, kAny, -1, false,
       {0x80, 0x81, 0x82, 0xAB, 0x84}},
      {"store word", {kData + 1, 0x01020304}, {I("=", 4)}, {}, kAny, -1, false,
       {0x80, 0x04, 0x03, 0x02, 0x01, 0x85}},
      {"store 8 bytes", {kData, 0x55667788, 0x11223344}, {I("=", 8)}, {}, kAny, -1, false,
       {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 0x88}},
      {"store into the new top", {0x11110005, kStackTop - 4, 0x9999}, {I("=", 2), I("+", 1)},
       {0x1111999A}},
      {"store size 5 stops", {kData, 1}, {I("=", 5)}, {1, kData}, kAny, 0},
      {"swap 4", {1, 2}, {I("<>", 4)}, {1, 2}},
      {"swap 8", {1, 2, 3, 4}, {I("<>", 8)}, {2, 1, 4, 3}},
      {"swap 8 then add", {1, 2, 3, 4}, {I("<>", 8), I("+", 1)}, {3, 1, 4, 3}},
      {"stack pointer set, then the top used", {7, 9, kStackTop - 8}, {I("$<", 2), I("+", 1)}, {8}},
      {"swap size 2 stops", {1, 2}, {I("<>", 2)}, {2, 1}, kAny, 0},
      // jumps
      {"jump taken", {1, kCode + 6}, {I("?@", 0), I("X4", 1), I("X4", 2), I("X4", 3)}, {3}},
      {"jump not taken", {0, kCode}, {I("?@", 0), I("X4", 1)}, {1}},
      {"jump argument stops", {1, kCode}, {I("?@", 1)}, {kCode, 1}, kAny, 0},
      // control
      {"nop", {4}, {I("\\", 1), I("+", 1)}, {5}},
      {"end", {4}, {I("\\", 0), I("+", 1)}, {4}, kAny, 0, true},
      {"backslash 03 stops", {4}, {I("\\", 3)}, {4}, kAny, 0},
      {"backslash FF stops", {4}, {I("\\", 0xFF)}, {4}, kAny, 0},
      {"execute from the stack", {9, 0x0510}, {I("\\", 2)}, {4}, 0},
      {"execute ignores bits 16-31", {9, 0xFFFF0510}, {I("\\", 2)}, {4}, 0},
      {"execute an end", {9, 0}, {I("\\", 2)}, {9}, kAny, 0, true},
      {"execute an invalid word", {9, 0x002B}, {I("\\", 2)}, {9}, kAny, 0},
      {"execute an execute", {9, 0x030F, 0x0200}, {I("\\", 2)}, {12}, 0},
      {"execute a system call", {9, 0x3C01}, {I("\\", 2)}, {0xFFFFFFFF, 9}},
      {"execute a jump", {1, kCode + 4, 0x000D}, {I("\\", 2), I("X4", 1), I("X4", 2)}, {2}},
      {"execute an IP push", {0x0102}, {I("\\", 2)}, {kCode}},
  };
}

// VpMachine already brings the gtest fixture, so only the parameter interface is added to it.
class Ops : public VpMachine, public ::testing::WithParamInterface<OpCase> {
 protected:
  // Called before each of the three passes, because the pass before has changed registers, stack
  // and possibly data. All three must start from the same state for their results to be
  // comparable.
  void Prepare() {
    SetUp();
    // Byte i holds 80 + i hex, so a loaded value tells its address and byte order: a half word
    // read at kData + 1 is 8281.
    for (uint32_t i = 0; i < kPattern; ++i) VpSt8(kData + i, static_cast<uint8_t>(0x80 + i));
    const OpCase& c = GetParam();
    std::vector<uint16_t> code = c.code;
    // Gives rows without a stop of their own a place to halt, at index c.code.size().
    code.push_back(End());
    Code(code);
    Stack(c.stack);
  }
  // Returns a copy, so the result of one pass survives the next Prepare().
  std::vector<uint8_t> Data() const { return {VpMem + kData, VpMem + kData + kPattern}; }
};

// Only the threaded run is checked against the row. The other two passes are compared with what
// that run left, so a wrong row fails in the first part and a difference between dispatchers in
// the later ones.
TEST_P(Ops, AllThreeDispatchersAgree) {
  const OpCase& c = GetParam();
  // Instructions are two bytes long. With stopAt 1 the task rests at kCode + 2; with -1 and two
  // instructions it rests on the end at kCode + 4.
  const uint32_t stopIp = kCode + 2 * static_cast<uint32_t>(c.stopAt < 0 ? c.code.size() : c.stopAt);

  Prepare();
  EXPECT_EQ(VpRun(0, 0), 1u);
  // Taken before the next Prepare() overwrites the registers. FL can be read directly here, as
  // VpRun has folded the pending outcome into it.
  const VpState run = VpStateGet();
  const std::vector<uint32_t> items = Items();
  const std::vector<uint8_t> data = Data();
  EXPECT_EQ(items, c.expect);
  if (c.cond != kAny) {
    EXPECT_EQ(run.FL & kFlCond, c.cond);
  }
  EXPECT_EQ(run.IP, stopIp);
  // Halted is expected in every case. Ended is added only when the end was reached or the row asks
  // for it, so a division by zero must show halted alone.
  EXPECT_EQ(run.FL & (FlHalted | FlEnded), FlHalted | (c.stopAt < 0 || c.ended ? FlEnded : 0));
  if (!c.data.empty()) {
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + c.data.size()), c.data);
  }

  Prepare();
  uint32_t halted = 0;
  // The limit of 100 turns a case that never halts into a failure instead of a hang.
  for (int i = 0; i < 100 && !halted; ++i) halted = VpRun(1, 0);
  const VpState step = VpStateGet();
  EXPECT_EQ(halted, 1u);
  // Compares the whole register block, so single steps must also charge the same Clk and leave the
  // same flags as the run.
  EXPECT_EQ(std::memcmp(&step, &run, sizeof run), 0) << "single steps differ from the run";
  EXPECT_EQ(Items(), items);
  EXPECT_EQ(Data(), data);

  Prepare();
  // Plays the run loop by hand: the low byte of the word selects the handler, the high byte is its
  // argument, and a nonzero result stops. IP is not touched here, so moving it on is up to the
  // handler.
  for (int i = 0; i < 100; ++i) {
    const uint16_t w = VpLd16(VpReg(kVpIP));
    if (VpOpTable[w & 0xFF](static_cast<uint8_t>(w >> 8))) break;
  }
  // This pass compares IP, stack, data and condition bits, but neither Clk nor the halted and
  // ended bits. No VpRun finishes it, so the condition is read through Cond() and not straight
  // from FL.
  EXPECT_EQ(VpReg(kVpIP), run.IP);
  EXPECT_EQ(Items(), items);
  EXPECT_EQ(Data(), data);
  EXPECT_EQ(Cond(), run.FL & kFlCond);
}

INSTANTIATE_TEST_SUITE_P(Table, Ops, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<OpCase>& p) {
                           // gtest accepts only letters, digits and underscores in these names and
                           // wants them unique. Two rows whose names differ only in punctuation
                           // would therefore collide.
                           std::string n = p.param.name;
                           // The cast in the loop matters because isalnum is undefined for
                           // negative char values.
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

using Machine = VpMachine;

TEST_F(Machine, EveryOperationWithoutMnemonicStopsAndChangesNothing) {
  for (uint32_t op = 0; op < 256; ++op) {
    if (VpMnemonics[op][0] != 0) continue;
    // Needed for each operation, since the one before has left the machine halted.
    SetUp();
    Stack({1, 2});
    Code({static_cast<uint16_t>(op | 0x0500)});
    EXPECT_EQ(VpRun(0, 0), 1u) << op;
    EXPECT_EQ(VpReg(kVpIP), kCode) << op;
    // Compares all of FL, so neither the ended bit nor a condition bit may appear.
    EXPECT_EQ(VpReg(kVpFL), FlHalted) << op;
    EXPECT_EQ(Items(), (std::vector<uint32_t>{2, 1})) << op;
    EXPECT_EQ(VpReg(kVpClk), 1000u) << "a stop is not a completed instruction";
  }
}

TEST_F(Machine, RegisterPushesSeeTheLiveRegisters) {
  // "$>" 0A pushes SP: the upper five bits of the argument do not count. "$>" 00 folds the
  // outcome of "~" into FL first.
  Code({I("$>", 1), I("$>", 0x0A), I("$>", 3), I("$>", 4), I("$>", 5), I("$>", 6), I("$>", 7),
        I("-", 1), I("~", 0), I("$>", 0), End()});
  VpRegSet(kVpEnv, 0x6666);
  EXPECT_EQ(VpRun(0, 0), 1u);
  // Top first. The pushed SP already counts its own push: one item lies below it, so it reads
  // kStackTop - 8. Clk is 996 because four instructions were complete. The last register pushed is
  // reduced by 1, leaving the low byte 43, whose negation is FFFFFFBD with S and C.
  EXPECT_EQ(Items(), (std::vector<uint32_t>{S | C, 0xFFFFFFBD, 0x6666, 1000 - 4, 0x2222, 0x1111,
                                            kStackTop - 8, kCode}));
  // Ten instructions count; the end instruction does not.
  EXPECT_EQ(VpReg(kVpClk), 1000u - 10);
}

TEST_F(Machine, RegisterPopsSetTheRegisters) {
  // "$<" 01 continues behind the target, "$<" 02 leaves SP at the popped value + 4.
  VpSt32(kStackTop, 0);
  // The popped IP leads to kCode + 14, past the six pushes of EE. The popped SP then becomes
  // kStackTop - 12, which skips 55 and 44 and leaves 33 on top.
  Stack({0x11, 0x22, 0x33, 0x44, 0x55, kStackTop - 16, kCode + 12});
  Code({I("$<", 1), I("X4", 0xEE), I("X4", 0xEE), I("X4", 0xEE), I("X4", 0xEE), I("X4", 0xEE),
        I("X4", 0xEE), I("$<", 2), I("$<", 3), I("$<", 4), I("$<", 0x0E), I("$<", 7), End()});
  EXPECT_EQ(VpRun(0, 0), 1u);
  EXPECT_EQ(VpReg(kVpBP), 0x33u);
  EXPECT_EQ(VpReg(kVpTim), 0x22u);
  EXPECT_EQ(VpReg(kVpEnv), 0x11u);
  // By now the stack is empty, so this pop reads the zero stored at kStackTop beforehand and moves
  // SP to kStackTop + 4.
  EXPECT_EQ(VpReg(kVpDat), 0u);
  EXPECT_EQ(VpReg(kVpIP), kCode + 24);
  EXPECT_EQ(VpReg(kVpSP), kStackTop + 4);
  EXPECT_EQ(VpReg(kVpClk), 1000u - 6);
}

TEST_F(Machine, SavedStackPointerRestoresTheStack) {
  Stack({7});
  // "$>" 02 saves SP as it is after its own push, kStackTop - 8, and "$<" 02 adds 4 to what it
  // pops. The two cancel out, so SP returns to its value before the save, kStackTop - 4.
  Code({I("$>", 2), I("X4", 1), I("X4", 2), I("<>", 4), I("$<", 3), I("$<", 3), I("$<", 2),
        End()});
  EXPECT_EQ(VpRun(0, 0), 1u);
  EXPECT_EQ(VpReg(kVpSP), kStackTop - 4);
  EXPECT_EQ(Items(), (std::vector<uint32_t>{7}));
}

TEST_F(Machine, FlagsWriteDiscardsThePendingOutcome) {
  // The final "$>" 00 folds anything still pending, so an outcome that survived the write would
  // show up as Z and C next to C0.
  Code({I("+", 1), I("X4", 0xC0), I("$<", 0), I("$>", 0), End()});
  Stack({0xFFFFFFFF});
  VpRun(0, 0);
  // FL = C0 written after "+" 01 set Z and C: the outcome is gone, the written bits stay.
  EXPECT_EQ(Items(), (std::vector<uint32_t>{0xC0, 0}));
}

TEST_F(Machine, ClockCountsDownAndWrapsWithoutMultitasking) {
  VpRegSet(kVpClk, 2);
  Code({I("\\", 1), I("\\", 1), I("\\", 1), End()});
  EXPECT_EQ(VpRun(0, 0), 1u);
  // Three instructions from 2 pass through zero to -1, and the run still goes on to its end.
  EXPECT_EQ(VpReg(kVpClk), 0xFFFFFFFFu);
}

TEST_F(Machine, InstructionFetchWrapsAtTheTopOfTheSpace) {
  VpSt16(0xFFFFFFFE, I("X4", 9));
  VpSt16(0, End());
  VpRegSet(kVpIP, 0xFFFFFFFE);
  EXPECT_EQ(VpRun(0, 0), 1u);
  EXPECT_EQ(VpReg(kVpIP), 0u);
  EXPECT_EQ(Items(), (std::vector<uint32_t>{9}));
  // Clears the instruction, so that it does not stay in memory for later tests.
  VpSt16(0xFFFFFFFE, 0);
}

TEST_F(Machine, StackWrapsBelowAddressZero) {
  VpRegSet(kVpSP, 0);
  Code({I("X4", 5), I("$>", 2), End()});
  EXPECT_EQ(VpRun(0, 0), 1u);
  // The first push goes to FFFFFFFC, the second to FFFFFFF8, where it stores its own address.
  EXPECT_EQ(VpReg(kVpSP), 0xFFFFFFF8u);
  EXPECT_EQ(VpLd32(0xFFFFFFFC), 5u);
  EXPECT_EQ(VpLd32(0xFFFFFFF8), 0xFFFFFFF8u);
  VpSt64(0xFFFFFFF8, 0);
}

TEST_F(Machine, PoppedItemsStayInMemory) {
  Code({I("X4", 5), I("+", 1), I("$<", 3), End()});
  EXPECT_EQ(VpRun(0, 0), 1u);
  // The sum must have reached memory, not just the 5 pushed before it, although the item was
  // popped afterwards.
  EXPECT_EQ(VpLd32(kStackTop - 4), 6u);
}

// The register block in memory follows the live registers for loads and stores that reach it.
TEST_F(Machine, LoadsFromTheRegisterBlockSeeLiveRegisters) {
  // Each address is built byte by byte: 0, 01, 0102, 010254. The offsets 4, 8 and 14 hex in the
  // block are IP, SP and Clk. The last load reads two bytes with sign, which is enough for 985.
  Code({I("\\", 1), I("#4", 0), I("#1", 0x01), I("#1", 0x02), I("#1", 0x54), I("#@", 4),
        I("#4", 0), I("#1", 0x01), I("#1", 0x02), I("#1", 0x58), I("#@", 4), I("#4", 0),
        I("#1", 0x01), I("#1", 0x02), I("#1", 0x64), I("X@", 2), End()});
  // The addresses are fixed in the instruction bytes above, so the test is abandoned if the block
  // lies elsewhere.
  ASSERT_EQ(kVpStateAddr, 0x10250u);
  EXPECT_EQ(VpRun(0, 0), 1u);
  // IP of the load itself, SP as it is with the address popped, Clk before the load completes.
  EXPECT_EQ(Items(), (std::vector<uint32_t>{1000 - 15, kStackTop - 4, kCode + 10}));
}

TEST_F(Machine, StoresToTheRegisterBlockChangeLiveRegisters) {
  // IP = kCode + 20 goes on at kCode + 22; Clk = 77 is 76 once the store has completed.
  Code({I("#4", 0), I("#1", 0x01), I("#1", 0x02), I("#1", 0x54), I("#4", 0x40), I("#1", 0),
        I("#1", 0), I("#1", 20), I("=", 4)});
  Code({I("X4", 0xAA), I("#4", 0), I("#1", 0x01), I("#1", 0x02), I("#1", 0x64), I("X4", 77),
        I("=", 4), I("$>", 5), End()},
       kCode + 22);
  EXPECT_EQ(VpRun(0, 0), 1u);
  EXPECT_EQ(VpReg(kVpIP), kCode + 22 + 16);
  EXPECT_EQ(Items(), (std::vector<uint32_t>{76, 0xAA}));
}

}  // namespace
