// CmdTable, one row per handler in the order that decides which handler sees a command first,
// and the dispatch that walks it.
#include "eval/cmdtable.h"

#include <cstring>

#include "eval/state.h"

namespace {

// These masks hold one bit per parameter position: bit i set means the row may still be called
// when the "!" stands on parameter i. CmdDispatch tests them with (mask >> position) & 1, so 5 is
// binary 101 and admits positions 0 and 2 but not 1. They matter only for a command that carries a
// "!"; without one, no row is held back by its mask.
constexpr uint8_t kB0 = 1;    // "!" allowed on parameter 0 only: the common case
constexpr uint8_t kB01 = 3;   // definitions that take "!" on their operator parameter 1 as well
constexpr uint8_t kB02 = 5;   // the loop, which takes "!" on its body
// With the operator on parameter 1, the operands are parameters 0 and 2. For a "!" on either, 2 >>
// 0 and 2 >> 2 both have a clear low bit, so the infix rows are passed over.
constexpr uint8_t kB1 = 2;    // infix operators: a "!" on an operand leaves it to expansion

}  // namespace

// clang-format off
const CmdRow CmdTable[kCmdCount + 1] = {
  // handler         at      "!"   names                          entry
  {CmdCond,          kAtAny, kB0,  ""},                           //   1 "%" commands, skip mode
  {ValCmdAdd,        1,      kB01, ": :~"},                       //   2 {name}{:}{data}...
  {ValCmdRemove,     0,      kB0,  "~"},                          //   3
  {ValCmdData,       0,      kB0,  "*"},                          //   4 any name starting "*"
  {ValCmdSet,        1,      kB01, "="},                          //   5 {name}{=}{data}
  {ValCmdSize,       1,      kB0,  "#"},                          //   6 {name}{#}...
  {ValCmdLength,     0,      kB0,  "^"},                          //   7
  {ValCmdElem,       0,      kB0,  "**"},                         //   8
  {ValCmdPar,        0,      kB0,  "# % +"},                      //   9
  {ValCmdAppend,     0,      kB0,  "+="},                         //  10
  {CmdSearch,        0,      kB0,  "?< ?>"},                      //  11
  {CmdGoTo,          0,      kB0,  ":"},                          //  12
  {CmdCompare,       0,      kB0,  "?= ?~"},                      //  13
  {CmdCall,          0,      kB0,  "@> @:"},                      //  14
  {CmdRet,           0,      kB0,  "@<"},                         //  15
  {CmdPass,          0,      kB0,  ".."},                         //  16
  {CmdLoop,          0,      kB02, "??"},                         //  17
  {CmdComment,       0,      kB0,  "_>"},                         //  18
  {CmdCut,           0,      kB0,  "_:"},                         //  19
  {ValCmdInline,     0,      kB0,  ". ? .% ?%"},                  //  20
  {CmdSys,           0,      kB0,  "@@#"},                        //  21
  {CmdVpPre,         0,      kB0,  "@@:"},                        //  22
  {CmdVpRun,         0,      kB0,  "@@* @@+"},                    //  23
  {CmdChar,          0,      kB0,  "\\"},                         //  24
  {ValCmdQuery,      0,      kB0,  "# & = ^"},                    //  25
  {ValCmdMem,        0,      kB0,  "##"},                         //  26 any name starting "##"
  {ValCmdExpand,     0,      kB0,  "*?"},                         //  27
  {CmdArgList,       0,      kB0,  "@+"},                         //  28
  {AritElemRead,     0,      kB0,  "*"},                          //  29
  {AritElemReadS,    0,      kB0,  "X*"},                         //  30
  {AritElemWrite,    0,      kB0,  "*"},                          //  31
  {AritNeg,          0,      kB0,  "-"},                          //  32
  {AritAdd,          1,      kB1,  "+"},                          //  33
  {AritSub,          1,      kB1,  "-"},                          //  34
  {AritMul,          1,      kB1,  "*"},                          //  35
  {AritMulS,         1,      kB1,  "X*"},                         //  36
  {AritDiv,          1,      kB1,  "/"},                          //  37
  {AritDivS,         1,      kB1,  "X/"},                         //  38
  {AritMod,          1,      kB1,  "%"},                          //  39
  {AritModS,         1,      kB1,  "X%"},                         //  40
  {AritShl,          1,      kB1,  "<<"},                         //  41
  {AritShlS,         1,      kB1,  "X<<"},                        //  42
  {AritShr,          1,      kB1,  ">>"},                         //  43
  {AritShrS,         1,      kB1,  "X>>"},                        //  44
  {AritNot,          0,      kB0,  "!"},                          //  45
  {AritAnd,          1,      kB1,  "&"},                          //  46
  {AritOr,           1,      kB1,  "|"},                          //  47
  {AritXor,          1,      kB1,  "^"},                          //  48
  {AritTrue,         0,      kB0,  "?:"},                         //  49
  {AritZero,         0,      kB0,  "?0"},                         //  50
  {AritEq,           1,      kB1,  "=="},                         //  51
  {AritNe,           1,      kB1,  "!="},                         //  52
  {AritGt,           1,      kB1,  ">"},                          //  53
  {AritGtS,          1,      kB1,  "X>"},                         //  54
  {AritGe,           1,      kB1,  ">="},                         //  55
  {AritGeS,          1,      kB1,  "X>="},                        //  56
  {AritLt,           1,      kB1,  "<"},                          //  57
  {AritLtS,          1,      kB1,  "X<"},                         //  58
  {AritLe,           1,      kB1,  "<="},                         //  59
  {AritLeS,          1,      kB1,  "X<="},                        //  60
  {CmdVpStat,        0,      kB0,  "@@< @@>"},                    //  61
  {CmdVpRep,         0,      kB0,  "@@?"},                        //  62
  {CmdNumIn,         0,      kB0,  "#<"},                         //  63
  {CmdNumOut,        0,      kB0,  "#>"},                         //  64
  {CmdRealIn,        0,      kB0,  ".<"},                         //  65
  {CmdRealOut,       0,      kB0,  ".>"},                         //  66
  {CmdLevelIn,       0,      kB0,  "\\+"},                        //  67
  {CmdLevelOut,      0,      kB0,  "\\-"},                        //  68
  {CmdLoad,          0,      kB0,  "%<"},                         //  69
  {CmdSave,          0,      kB0,  "%>"},                         //  70
  {CmdConOut,        0,      kB0,  "<<"},                         //  71
  {CmdConIn,         0,      kB0,  ">>"},                         //  72
  {CmdEnv,           0,      kB0,  "%%"},                         //  73
  {CmdExit,          0,      kB0,  "\\!"},                        //  74
  {FpuNeg,           0,      kB0,  ".-"},                         //  75
  {FpuAdd,           1,      kB1,  ".+"},                         //  76
  {FpuSub,           1,      kB1,  ".-"},                         //  77
  {FpuMul,           1,      kB1,  ".*"},                         //  78
  {FpuDiv,           1,      kB1,  "./"},                         //  79
  {FpuMod,           1,      kB1,  ".%"},                         //  80
  {FpuTrue,          0,      kB0,  ".?:"},                        //  81
  {FpuZero,          0,      kB0,  ".?0"},                        //  82
  {FpuEq,            1,      kB1,  ".=="},                        //  83
  {FpuNe,            1,      kB1,  ".!="},                        //  84
  {FpuGt,            1,      kB1,  ".>"},                         //  85
  {FpuGe,            1,      kB1,  ".>="},                        //  86
  {FpuLt,            1,      kB1,  ".<"},                         //  87
  {FpuLe,            1,      kB1,  ".<="},                        //  88
  {FpuFromU,         0,      kB0,  "#>."},                        //  89
  {FpuFromS,         0,      kB0,  "X>."},                        //  90
  {FpuToInt,         0,      kB0,  ".>X"},                        //  91
  {FpuExtr2,         0,      kB0,  ".Extr2"},                     //  92
  {FpuExtr10,        0,      kB0,  ".Extr10"},                    //  93
  {FpuScale,         0,      kB0,  ".Scale"},                     //  94
  {FpuRound,         0,      kB0,  ".Round"},                     //  95
  {FpuPart,          0,      kB0,  ".Part"},                      //  96
  {FpuAbs,           0,      kB0,  ".Abs"},                       //  97
  {FpuSqrt,          0,      kB0,  ".Sqrt"},                      //  98
  {FpuExp,           1,      kB1,  ".Exp"},                       //  99
  {FpuNrt,           1,      kB1,  ".Nrt"},                       // 100
  {FpuLog,           1,      kB1,  ".Log"},                       // 101
  {FpuExp10,         0,      kB0,  ".Exp10"},                     // 102
  {FpuExpE,          0,      kB0,  ".ExpE"},                      // 103
  {FpuLg,            0,      kB0,  ".Lg"},                        // 104
  {FpuLn,            0,      kB0,  ".Ln"},                        // 105
  {FpuSin,           0,      kB0,  ".Sin"},                       // 106
  {FpuCos,           0,      kB0,  ".Cos"},                       // 107
  {FpuTan,           0,      kB0,  ".Tan"},                       // 108
  {FpuASin,          0,      kB0,  ".ASin"},                      // 109
  {FpuACos,          0,      kB0,  ".ACos"},                      // 110
  {FpuATan,          0,      kB0,  ".ATan"},                      // 111
  {FpuPi,            0,      kB0,  ".Pi"},                        // 112
  {ValDefault,       kAtAny, kB0,  ""},                           // 113 expansion by name
  {nullptr,          kAtAny, 0,    ""},
};
// clang-format on

namespace {

// Which rows can accept a command, by the first byte of the name parameter: bit i of a mask is
// row i. Built from the table once, so the table stays the only list of names.
struct RowMask {
  // Two words give room for 128 rows. Row index i lives in word i / 64 at bit i % 64, and i counts
  // from 0, one less than the numbers beside the table: ValDefault, numbered 113, is index 112,
  // which is bit 48 of w[1]. A table of more than 128 rows needs a longer array here and matching
  // changes wherever the two words are merged or walked.
  uint64_t w[2];
};
// Holds the candidate rows for each possible first byte, separately for names expected on
// parameter 0 and on parameter 1. It only narrows the search: "*", "**" and "*?" share one mask,
// so a handler can be called for a name that merely begins like its own and has to decline it.
struct Filter {
  RowMask any{};
  RowMask byFirst[2][256]{};
  Filter() {
    // The bound leaves out the closing row. That row is marked kAtAny and has a null handler, so
    // taking it in would make it a candidate for every command and the dispatch would call through
    // null.
    for (uint32_t i = 0; i < kCmdCount; ++i) {
      const CmdRow& r = CmdTable[i];
      // Rows without a fixed name go into the mask that every command starts from. Their name list
      // is empty, so the loop below would leave them in no mask at all.
      if (r.at == kAtAny) {
        any.w[i / 64] |= 1ull << (i % 64);
        continue;
      }
      // Names are separated by spaces and only the first byte of each counts. "# % +" enters its
      // row under three bytes, while ": :~" sets the same bit twice, which does no harm.
      for (const char* p = r.names; *p;) {
        // The cast keeps the index within 0 to 255 where char is signed. The row's position value
        // indexes an array of two, so a named row must use 0 or 1.
        byFirst[r.at][static_cast<uint8_t>(*p)].w[i / 64] |= 1ull << (i % 64);
        while (*p && *p != ' ') ++p;
        while (*p == ' ') ++p;
      }
    }
  }
};
// Defined after CmdTable in the same source, so the table is ready when the constructor reads it.
// It is constant from then on, and dispatches, nested ones included, can share it.
const Filter filter;

}  // namespace

// Returns 0 as soon as a handler returns 0, and 1 when no candidate row took the command. The
// candidates and the "!" position are worked out before the first handler runs, so a handler that
// changes the parameters and then declines does not alter which rows are tried next. For {1}{+}{2}
// the candidates are CmdCond, AritAdd and ValDefault, in that order.
int32_t CmdDispatch() {
  const EvalState& e = Ev();
  RowMask m = filter.any;
  // An empty parameter has no first byte to look up, so it adds no rows; the kAtAny rows remain
  // candidates.
  if (ParamTable[0].length) {
    const RowMask& f = filter.byFirst[0][*ParPtr(0)];
    m.w[0] |= f.w[0];
    m.w[1] |= f.w[1];
  }
  // A command of one parameter gets no infix or definition rows, whatever the table entry for
  // parameter 1 holds.
  if (e.ParamCount >= 2 && ParamTable[1].length) {
    const RowMask& f = filter.byFirst[1][*ParPtr(1)];
    m.w[0] |= f.w[0];
    m.w[1] |= f.w[1];
  }
  const bool bang = (e.Flags & kFlBang) && e.ModIndex >= 0;
  // A negative index turns into a huge number here, but bangAt is read only when bang is true,
  // which rules that out.
  const uint32_t bangAt = static_cast<uint32_t>(e.ModIndex);
  for (uint32_t k = 0; k < 2; ++k) {
    uint64_t w = m.w[k];
    while (w) {
      // Taking the lowest set bit first, and the low word before the high one, visits the rows in
      // table order, on which precedence depends. The loop condition matters too, as
      // __builtin_ctzll is undefined for 0.
      const uint32_t i = k * 64 + static_cast<uint32_t>(__builtin_ctzll(w));
      // Clears the lowest set bit, so each candidate is tried once at most.
      w &= w - 1;
      const CmdRow& r = CmdTable[i];
      // The check against 8 comes first to keep the shift in range; a "!" on parameter 8 or beyond
      // bars every row, and the result is 1. The kAtAny rows are tested as well: with the "!" on
      // parameter 2 only a kB02 row can run, and neither CmdCond nor ValDefault is called.
      if (bang && (bangAt >= 8 || !((r.bangOk >> bangAt) & 1))) continue;
      // A nonzero result means the handler declined, and the walk goes on. That is how several
      // rows can share a name: "*" on parameter 0 is offered to ValCmdData, then to AritElemRead,
      // then to AritElemWrite, until one returns 0.
      if (r.fn() == 0) return 0;
    }
  }
  return 1;
}
