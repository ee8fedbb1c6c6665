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
// An operation is added by its row and its routine; rows whose routine is Invalid have a name
// but do not execute yet.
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
  X(64, ".~  ", Invalid, Any)     \
  X(65, ".+  ", Invalid, Any)     \
  X(66, ".-  ", Invalid, Any)     \
  X(67, ".*  ", Invalid, Any)     \
  X(68, "./  ", Invalid, Any)     \
  X(69, ".%  ", Invalid, Any)     \
  X(70, ".?: ", Invalid, Any)     \
  X(71, ".?0 ", Invalid, Any)     \
  X(72, ".== ", Invalid, Any)     \
  X(73, ".!= ", Invalid, Any)     \
  X(74, ".>  ", Invalid, Any)     \
  X(75, ".>= ", Invalid, Any)     \
  X(76, ".<  ", Invalid, Any)     \
  X(77, ".<= ", Invalid, Any)     \
  X(78, "#>. ", Invalid, Any)     \
  X(79, "X>. ", Invalid, Any)     \
  X(80, ".>X ", Invalid, Any)     \
  X(81, ".X2 ", Invalid, Any)     \
  X(82, ".X10", Invalid, Any)     \
  X(83, ".SCA", Invalid, Any)     \
  X(84, ".ROU", Invalid, Any)     \
  X(85, ".PAR", Invalid, Any)     \
  X(86, ".ABS", Invalid, Any)     \
  X(87, ".SQT", Invalid, Any)     \
  X(88, ".EXP", Invalid, Any)     \
  X(89, ".NRT", Invalid, Any)     \
  X(90, ".LOG", Invalid, Any)     \
  X(91, ".E10", Invalid, Any)     \
  X(92, ".EE ", Invalid, Any)     \
  X(93, ".LG ", Invalid, Any)     \
  X(94, ".LN ", Invalid, Any)     \
  X(95, ".SIN", Invalid, Any)     \
  X(96, ".COS", Invalid, Any)     \
  X(97, ".TAN", Invalid, Any)     \
  X(98, ".ASI", Invalid, Any)     \
  X(99, ".ACO", Invalid, Any)     \
  X(100, ".ATA", Invalid, Any)    \
  X(101, ".PI ", Invalid, Any)
