// Floating-point operators and functions on IEEE doubles.
// Their places in CmdTable are fixed; until they are built they decline every command.
#include "eval/cmdtable.h"

int32_t FpuNeg() { return 1; }
int32_t FpuAdd() { return 1; }
int32_t FpuSub() { return 1; }
int32_t FpuMul() { return 1; }
int32_t FpuDiv() { return 1; }
int32_t FpuMod() { return 1; }
int32_t FpuTrue() { return 1; }
int32_t FpuZero() { return 1; }
int32_t FpuEq() { return 1; }
int32_t FpuNe() { return 1; }
int32_t FpuGt() { return 1; }
int32_t FpuGe() { return 1; }
int32_t FpuLt() { return 1; }
int32_t FpuLe() { return 1; }
int32_t FpuFromU() { return 1; }
int32_t FpuFromS() { return 1; }
int32_t FpuToInt() { return 1; }
int32_t FpuExtr2() { return 1; }
int32_t FpuExtr10() { return 1; }
int32_t FpuScale() { return 1; }
int32_t FpuRound() { return 1; }
int32_t FpuPart() { return 1; }
int32_t FpuAbs() { return 1; }
int32_t FpuSqrt() { return 1; }
int32_t FpuExp() { return 1; }
int32_t FpuNrt() { return 1; }
int32_t FpuLog() { return 1; }
int32_t FpuExp10() { return 1; }
int32_t FpuExpE() { return 1; }
int32_t FpuLg() { return 1; }
int32_t FpuLn() { return 1; }
int32_t FpuSin() { return 1; }
int32_t FpuCos() { return 1; }
int32_t FpuTan() { return 1; }
int32_t FpuASin() { return 1; }
int32_t FpuACos() { return 1; }
int32_t FpuATan() { return 1; }
int32_t FpuPi() { return 1; }
