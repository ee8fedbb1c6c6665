// The command table: every handler of the text language in its fixed order, and the helpers the
// handlers share. A handler returns 0 when it executed the command, non-zero when it is not its own.
#pragma once
#include <cstdint>

using CmdFn = int32_t (*)();

// A row names the parameter that carries the command's name and the names it answers to, so
// that the scanner offers a command only to the rows whose names can match its first byte; the
// handler itself still checks the whole form.
struct CmdRow {
  CmdFn fn;
  uint8_t at;          // parameter with the name: 0, 1, or kAtAny (every command is offered)
  uint8_t bangOk;      // bit i set: a "!" mark on parameter i does not make this handler decline
  const char* names;   // blank-separated names (for "*" and "##" the first bytes of the name)
};
constexpr uint8_t kAtAny = 0xFF;
constexpr uint32_t kCmdCount = 113;
extern const CmdRow CmdTable[kCmdCount + 1];

// Offers the running command to the table in order; 0 when a handler accepted it.
int32_t CmdDispatch();

// Shared handler steps.
void CmdNext();                                   // leave the text, continue behind the "$"
void CmdResult(const void* data, uint32_t length); // positional result, then CmdNext
void CmdDelete();                                 // delete the command's text, scan on there

// Expansion of a value or inline body (macros.cpp).
uint32_t ValDef(uint32_t a, uint32_t b, bool byName);

// Handlers, by the stretch of the table they fill.
int32_t CmdCond();
int32_t ValCmdAdd();
int32_t ValCmdRemove();
int32_t ValCmdData();
int32_t ValCmdSet();
int32_t ValCmdSize();
int32_t ValCmdLength();
int32_t ValCmdElem();
int32_t ValCmdPar();
int32_t ValCmdAppend();
int32_t CmdSearch();
int32_t CmdGoTo();
int32_t CmdCompare();
int32_t CmdCall();
int32_t CmdRet();
int32_t CmdPass();
int32_t CmdLoop();
int32_t CmdComment();
int32_t CmdCut();
int32_t ValCmdInline();
int32_t CmdSys();
int32_t CmdVpPre();
int32_t CmdVpRun();
int32_t CmdChar();
int32_t ValCmdQuery();
int32_t ValCmdMem();
int32_t ValCmdExpand();
int32_t CmdArgList();
int32_t AritElemRead();
int32_t AritElemReadS();
int32_t AritElemWrite();
int32_t AritNeg();
int32_t AritAdd();
int32_t AritSub();
int32_t AritMul();
int32_t AritMulS();
int32_t AritDiv();
int32_t AritDivS();
int32_t AritMod();
int32_t AritModS();
int32_t AritShl();
int32_t AritShlS();
int32_t AritShr();
int32_t AritShrS();
int32_t AritNot();
int32_t AritAnd();
int32_t AritOr();
int32_t AritXor();
int32_t AritTrue();
int32_t AritZero();
int32_t AritEq();
int32_t AritNe();
int32_t AritGt();
int32_t AritGtS();
int32_t AritGe();
int32_t AritGeS();
int32_t AritLt();
int32_t AritLtS();
int32_t AritLe();
int32_t AritLeS();
int32_t CmdVpStat();
int32_t CmdVpRep();
int32_t CmdNumIn();
int32_t CmdNumOut();
int32_t CmdRealIn();
int32_t CmdRealOut();
int32_t CmdLevelIn();
int32_t CmdLevelOut();
int32_t CmdLoad();
int32_t CmdSave();
int32_t CmdConOut();
int32_t CmdConIn();
int32_t CmdEnv();
int32_t CmdExit();
int32_t FpuNeg();
int32_t FpuAdd();
int32_t FpuSub();
int32_t FpuMul();
int32_t FpuDiv();
int32_t FpuMod();
int32_t FpuTrue();
int32_t FpuZero();
int32_t FpuEq();
int32_t FpuNe();
int32_t FpuGt();
int32_t FpuGe();
int32_t FpuLt();
int32_t FpuLe();
int32_t FpuFromU();
int32_t FpuFromS();
int32_t FpuToInt();
int32_t FpuExtr2();
int32_t FpuExtr10();
int32_t FpuScale();
int32_t FpuRound();
int32_t FpuPart();
int32_t FpuAbs();
int32_t FpuSqrt();
int32_t FpuExp();
int32_t FpuNrt();
int32_t FpuLog();
int32_t FpuExp10();
int32_t FpuExpE();
int32_t FpuLg();
int32_t FpuLn();
int32_t FpuSin();
int32_t FpuCos();
int32_t FpuTan();
int32_t FpuASin();
int32_t FpuACos();
int32_t FpuATan();
int32_t FpuPi();
int32_t ValDefault();
