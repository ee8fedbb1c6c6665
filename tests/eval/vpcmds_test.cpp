// The VP commands of the text: calling one system function, preparing, running and stepping a
// task, saving, restoring and reporting the register block, and each of their messages.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "framed_exit.h"
#include "console/con.h"
#include "text_fixture.h"
#include "vp/sys/reentry.h"
#include "vp/vp.h"

namespace {

// The image of a task that multiplies its two arguments: "$>" 02, "+" 0C, "#@" 04 loads the
// one nearest the start frame, "$>" 02, "+" 14, "#@" 04 the other, "*" 00, backslash 00.
const char kMul[] = "{{mul}{=}{{+}{0x0C0F0202}{0x02020409}{0x0409140F}{0x00000011}}$}$";

class VpCmds : public EvalText {
 protected:
  static uint32_t ResultU32(const std::string& command) {
    const std::string r = ResultOf(command);
    uint32_t v = 0xDEADBEEF;
    if (r.size() == 4) std::memcpy(&v, r.data(), 4);
    return v;
  }
};

TEST_F(VpCmds, SysCallsOneFunctionWithItsArguments) {
  // "f" is 0x66, a number without a function: -1 from a stack of no arguments.
  EXPECT_EQ(ResultU32("{{@@#}{f}}$"), 0xFFFFFFFFu);
  // The same argument order as ":": NumIn (text, length, base) with the base on top.
  std::memcpy(VpMem + 0x40200000, "0x1F", 4);
  EXPECT_EQ(ResultU32("{{@@#}{147}{0x40200000}{4}{10}}$"), 31u);
  // A byte argument reads the low byte of its 32-bit number: 0x100 is no stop flag.
  EXPECT_EQ(ResultU32("{{@@#}{4}{0x100}{0xFFFFFFF0}}$"), 0u);
  const uint32_t block = ResultU32("{{@@#}{4}{0}{16}}$");
  EXPECT_EQ(MemSize(LinToPtr(block)), 16u);
  MemFree(LinToPtr(block));
  // The text stays; the register block is the call's set-up.
  EXPECT_EQ(Eval("a{{@@#}{f}}$b"), "a{{@@#}{f}}$b");
  EXPECT_EQ(VpReg(kVpIP), 2u);
  EXPECT_EQ(VpReg(kVpFL), 0u);
}

TEST_F(VpCmds, SysTakesAtMost63Arguments) {
  std::string args;
  for (int i = 0; i < 63; ++i) args += "{1}";
  EXPECT_EQ(ResultU32("{{@@#}{f}" + args + "}$"), 0xFFFFFFFFu);
  EXPECT_FRAMED_EXIT(Eval("{{@@#}{f}" + args + "{1}}$"), 248, "CmdSys : Too many parameters");
}

TEST_F(VpCmds, PrepareLaysOutTheTaskBlock) {
  Eval(std::string("{{prog}{=}{abcd}}$") + "{{@@:}{0}{prog}{7}{8}}$");
  const VpState s = VpStateGet();
  const uint32_t start = s.IP - 2;
  EXPECT_EQ(s.FL, 0u);
  EXPECT_EQ(s.Dat, 256u) << "a stack below 256 bytes gets 256";
  EXPECT_EQ(s.SP, start + 2 + 4 + 256);
  EXPECT_EQ(VpLd16(start), 0u) << "the end word";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(VpMem + start + 2), 4), "abcd");
  EXPECT_EQ(VpLd32(s.SP), start);
  EXPECT_EQ(VpLd32(s.SP + 4), start + 2);
  EXPECT_EQ(VpLd32(s.SP + 8), 8u) << "the last argument nearest the start frame";
  EXPECT_EQ(VpLd32(s.SP + 12), 7u) << "the first one deepest";
  EXPECT_EQ(MemSize(VpMem + start), (4 + 256 + 4 * 5 - 2 + 15) / 16 * 16);
  Eval("{{@@:}{300}{prog}}$");
  EXPECT_EQ(VpReg(kVpDat), 300u);
  EXPECT_EQ(VpReg(kVpSP), VpReg(kVpIP) + 4 + 300);
}

TEST_F(VpCmds, PrepareRefusesAMissingImageAndAnImpossibleSize) {
  EXPECT_FRAMED_EXIT(Eval("{{@@:}{0}{nothing}}$"), 248, "CmdVpPre : No Function item");
  // C + S + 4 * 3 - 2 would wrap to a few bytes in 32 bits.
  EXPECT_FRAMED_EXIT(Eval("{{x}{=}{ab}}${{@@:}{-1}{x}}$"), 251, "MemGet : Not enough memory");
  EXPECT_FRAMED_EXIT(Eval("{{x}{=}{ab}}${{@@:}{0xFFFFFFF0}{x}}$"), 251, "MemGet : Not enough memory");
}

TEST_F(VpCmds, RunGivesTheEndedTasksTopItem) {
  EXPECT_EQ(Eval(std::string(kMul) + "{{@@:}{0}{mul}{6}{7}}$6 x 7 = {{.}{{^1}}{{#>}{@@*}$}$}$"),
            std::string(kMul) + "{{@@:}{0}{mul}{6}{7}}$6 x 7 = 42");
  EXPECT_EQ(VpReg(kVpFL) & (FlHalted | FlEnded), FlHalted | FlEnded);
  // An invalid operation stops the task without FlEnded: -1.
  Eval("{{bad}{=}{{+}{0x00FF}}$}$");
  EXPECT_EQ(ResultU32("{{@@:}{0}{bad}}${@@*}$") , 0xFFFFFFFFu);
}

TEST_F(VpCmds, StepExecutesOneInstruction) {
  Eval(std::string(kMul) + "{{@@:}{0}{mul}{6}{7}}$");
  const uint32_t ip = VpReg(kVpIP);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ResultU32("{@@+}$"), 0u) << i;
  EXPECT_EQ(VpReg(kVpIP), ip + 14);
  EXPECT_EQ(VpLd32(VpReg(kVpSP)), 42u);
  EXPECT_EQ(ResultU32("{@@+}$"), 1u) << "the end instruction stops it";
}

TEST_F(VpCmds, SaveAndRestoreTheRegisterBlock) {
  Eval(std::string(kMul) + "{{@@:}{0}{mul}{6}{7}}${{st}{:}{}{32}}$");
  VpSt32(kVpStateAddr + 12, 0xB0B0);
  PendingFlags = VpOutcome{kOutSub, 0, 1};
  Eval("{{@@>}{st}}$");
  const VpState saved = VpStateGet();
  EXPECT_EQ(saved.FL, FlSign | FlCarry) << "the pending outcome is folded in first";
  EXPECT_EQ(Value("st"), std::string(reinterpret_cast<const char*>(&saved), 32));
  ResultU32("{@@*}$");
  PendingFlags = VpOutcome{kOutAdd, 1, 1};
  Eval("{{@@<}{st}}$");
  const VpState back = VpStateGet();
  EXPECT_EQ(std::memcmp(&back, &saved, 32), 0);
  EXPECT_EQ(PendingFlags.kind, kOutNone) << "a pending outcome is dropped";
  EXPECT_EQ(ResultU32("{@@*}$"), 42u) << "the restored task runs again";
}

TEST_F(VpCmds, StateCommandMessages) {
  EXPECT_FRAMED_EXIT(Eval("{{@@>}{st}}$"), 248, "CmdVpStat : Cannot query VP state item");
  EXPECT_FRAMED_EXIT(Eval("{{@@<}{st}}$"), 248, "CmdVpStat : Cannot query VP state item");
  EXPECT_FRAMED_EXIT(Eval("{{st}{:}{}{20}}${{@@>}{st}}$"), 248, "CmdVpStat : Invalid VP state item");
  EXPECT_FRAMED_EXIT(Eval("{{st}{:}{}{32}}${{@@<}{st}}$"), 248, "CmdVpStat : Invalid VP state item");
  EXPECT_FRAMED_EXIT(Eval("{{@@?}{st}}$"), 248, "CmdVpRep : Cannot query VP state item");
  EXPECT_FRAMED_EXIT(Eval("{{st}{:}{0123456789012345678901234567890}}${{@@?}{st}}$"), 248,
                     "CmdEnv : Invalid environment item");
}

TEST_F(VpCmds, ReportPrintsTheSavedBlock) {
  Eval("{{st}{:}{}{32}}$");
  const VpState s{0x30, 0x40000000, 0x40100000, 1, 2, 3, 4, 5};
  std::memcpy(VpMem + 0x40000000, "\x2B\x07", 2);
  uint8_t* r = ValFind("st", 2);
  std::memcpy(RecData(r), &s, 32);
  RecSetLen(r, 32);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Eval("{{@@?}{st}}$"), "{{@@?}{st}}$");
  ConFlush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n==================== VP State =============================================\n"
            "FL =00000030  , IP =40000000 , SP =40100000 , BP =00000001\n"
            "Tim=00000002  , Clk=00000003 , Env=00000004 , Dat=00000005\n\n"
            "OpCd=2B 07\n"
            "===========================================================================\n");
}

// System function 205 runs the command at the scan position, which is the "@@#" itself.
TEST_F(VpCmds, SysThatRunsItselfStopsAtTheNestingLimit) {
  EXPECT_FRAMED_EXIT(Eval("{{@@#}{205}}$"), 251, "CmdSys : Too many nested calls");
}

// A task that overwrites StoreBytes in EvalState: the evaluator must not go on with it.
TEST_F(VpCmds, RunStopsWhenTheTaskBrokeTheEvaluatorState) {
  // "#4" FF, "!" 00 (0xFFFFFF00), then the address 0x1001C of StoreBytes, "<>" 04, "=" 04, end.
  Eval("{{bad}{=}{{+}{0x001BFF04}{0x00060104}{0x040C1C06}{0x0000040B}}$}$");
  EXPECT_FRAMED_EXIT(Eval("{{@@:}{0}{bad}}${@@*}$"), 248, "CmdVpRun : Invalid evaluator state");
}

// InpRead called from VP code while "@@#" runs appends input behind the text: the command's
// parameters move up first. Here the appended piece comes from a nested level's input file.
TEST_F(VpCmds, InputReadFromACommandKeepsItsParameters) {
  const std::string name = "/tmp/qel_vpcmds_input_" + std::to_string(getpid()) + ".txt";
  const char* path = name.c_str();
  FILE* f = std::fopen(path, "wb");
  std::fputs("more text", f);
  std::fclose(f);
  BreakCmd(path, -1, nullptr, 0, "{{x}{abc}{@@#}}$", 16);
  EvalState& e = Ev();
  e.ScanPos = 15;
  ASSERT_TRUE(CmdScan());
  ASSERT_EQ(e.ParamCount, 3u);
  VpStateSet(VpState{0, 0, 0x40100000, 0, 0, 0, 0, 0});
  VpRun(2, 204);
  EXPECT_EQ(VpLd32(VpReg(kVpSP)), 0u);
  EXPECT_EQ(Text(), "{{x}{abc}{@@#}}$more text");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ParPtr(1)), ParLen(1)), "abc");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ParPtr(2)), ParLen(2)), "@@#");
  std::remove(path);
}

}  // namespace
