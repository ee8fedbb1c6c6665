// The one list of VP operations (number, mnemonic, routine, argument kind) from which the run
// loop's dispatch, VpOpTable, VpMnemonics and the assembler's lookup are all generated.
#pragma once

// X(number, mnemonic, routine, arguments): the number is a plain decimal token, the mnemonic
// four bytes padded with blanks; the routine named R is VpOpR (vp/opbodies.h). The last column
// says how the routine reads its argument byte, which the run loop uses to give each kind of
// argument a handler of its own (vp/run.cpp):
//   Imm   b from a non-zero argument, else popped     Reg   a register number (argument & 7)
//   Size  an item size 1, 2, 4 or 8, else a stop      Swap  4 or 8, else a stop
//   Jump  00, else a stop                             End   00, 01, 02, else a stop
//   Any   any value alike (a constant byte, a system function number, or ignored)
// An operation is added by its row and its routine. The floating-point rows (64 on) read a
// non-zero Imm argument as a signed byte converted to a double; "#>." and "X>." take it as an
// integer 1 to 255, ".SCA" as a count (vp/opbodies.h).
#define VP_OPERATIONS(X)          \
  X(0, "\\   ", End, End)         \
  X(1, ":   ", Sys, Any)          \
  X(2, "$>  ", RegGet, Reg)       \
  X(3, "$<  ", RegSet, Reg)       \
  X(4, "#4  ", Push4, Any)        \
  X(5, "X4  ", Push4, Any)        \
  X(6, "#1  ", Append4, Any)      \
  X(7, ".8  ", Push8, Any)        \
  X(8, ".1  ", Append8, Any)      \
  X(9, "#@  ", Load, Size)        \
  X(10, "X@  ", LoadS, Size)      \
  X(11, "=   ", Store, Size)      \
  X(12, "<>  ", Swap, Swap)       \
  X(13, "?@  ", Jump, Jump)       \
  X(14, "~   ", Neg, Any)         \
  X(15, "+   ", Add, Imm)         \
  X(16, "-   ", Sub, Imm)         \
  X(17, "*   ", Mul, Imm)         \
  X(18, "X*  ", Mul, Imm)         \
  X(19, "/   ", Div, Imm)         \
  X(20, "X/  ", DivS, Imm)        \
  X(21, "%   ", Mod, Imm)         \
  X(22, "X%  ", ModS, Imm)        \
  X(23, "<<  ", Shl, Imm)         \
  X(24, "X<< ", Shl, Imm)         \
  X(25, ">>  ", Shr, Imm)         \
  X(26, "X>> ", Sar, Imm)         \
  X(27, "!   ", Not, Any)         \
  X(28, "&   ", And, Imm)         \
  X(29, "|   ", Or, Imm)          \
  X(30, "^   ", Xor, Imm)         \
  X(31, "?:  ", IsTrue, Any)      \
  X(32, "?0  ", IsZero, Any)      \
  X(33, "==  ", Eq, Imm)          \
  X(34, "!=  ", Ne, Imm)          \
  X(35, ">   ", Gt, Imm)          \
  X(36, "X>  ", GtS, Imm)         \
  X(37, ">=  ", Ge, Imm)          \
  X(38, "X>= ", GeS, Imm)         \
  X(39, "<   ", Lt, Imm)          \
  X(40, "X<  ", LtS, Imm)         \
  X(41, "<=  ", Le, Imm)          \
  X(42, "X<= ", LeS, Imm)         \
  X(64, ".~  ", FNeg, Imm)        \
  X(65, ".+  ", FAdd, Imm)        \
  X(66, ".-  ", FSub, Imm)        \
  X(67, ".*  ", FMul, Imm)        \
  X(68, "./  ", FDiv, Imm)        \
  X(69, ".%  ", FRem, Imm)        \
  X(70, ".?: ", FTrue, Imm)       \
  X(71, ".?0 ", FZero, Imm)       \
  X(72, ".== ", FEq, Imm)         \
  X(73, ".!= ", FNe, Imm)         \
  X(74, ".>  ", FGt, Imm)         \
  X(75, ".>= ", FGe, Imm)         \
  X(76, ".<  ", FLt, Imm)         \
  X(77, ".<= ", FLe, Imm)         \
  X(78, "#>. ", FFromU, Imm)      \
  X(79, "X>. ", FFromS, Imm)      \
  X(80, ".>X ", FToInt, Imm)      \
  X(81, ".X2 ", FSplit2, Imm)     \
  X(82, ".X10", FSplit10, Imm)    \
  X(83, ".SCA", FScale, Imm)      \
  X(84, ".ROU", FRound, Any)      \
  X(85, ".PAR", FParts, Imm)      \
  X(86, ".ABS", FAbs, Imm)        \
  X(87, ".SQT", FSqrt, Imm)       \
  X(88, ".EXP", FPow, Imm)        \
  X(89, ".NRT", FRoot, Imm)       \
  X(90, ".LOG", FLog, Imm)        \
  X(91, ".E10", FExp10, Imm)      \
  X(92, ".EE ", FExpE, Imm)       \
  X(93, ".LG ", FLog10, Imm)      \
  X(94, ".LN ", FLn, Imm)         \
  X(95, ".SIN", FSin, Imm)        \
  X(96, ".COS", FCos, Imm)        \
  X(97, ".TAN", FTan, Imm)        \
  X(98, ".ASI", FAsin, Imm)       \
  X(99, ".ACO", FAcos, Imm)       \
  X(100, ".ATA", FAtan, Imm)      \
  X(101, ".PI ", FPi, Any)
