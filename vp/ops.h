// The one list of VP operations: number, mnemonic padded to four bytes, and the routine that
// executes it. The run loop's dispatch, VpOpTable, VpMnemonics and the assembler's lookup are all
// generated from this list, so an operation is added by adding its row (and its routine).
#pragma once

// X(number, mnemonic, routine): the number is a plain decimal token; the routine named R is
// VpOpR in vp/opbodies.h. Rows whose routine is Invalid have a mnemonic but no execution yet.
#define VP_OPERATIONS(X)   \
  X(0, "\\   ", End)       \
  X(1, ":   ", Sys)        \
  X(2, "$>  ", RegGet)     \
  X(3, "$<  ", RegSet)     \
  X(4, "#4  ", Push4)      \
  X(5, "X4  ", Push4)      \
  X(6, "#1  ", Append4)    \
  X(7, ".8  ", Push8)      \
  X(8, ".1  ", Append8)    \
  X(9, "#@  ", Load)       \
  X(10, "X@  ", LoadS)     \
  X(11, "=   ", Store)     \
  X(12, "<>  ", Swap)      \
  X(13, "?@  ", Jump)      \
  X(14, "~   ", Neg)       \
  X(15, "+   ", Add)       \
  X(16, "-   ", Sub)       \
  X(17, "*   ", Mul)       \
  X(18, "X*  ", Mul)       \
  X(19, "/   ", Div)       \
  X(20, "X/  ", DivS)      \
  X(21, "%   ", Mod)       \
  X(22, "X%  ", ModS)      \
  X(23, "<<  ", Shl)       \
  X(24, "X<< ", Shl)       \
  X(25, ">>  ", Shr)       \
  X(26, "X>> ", Sar)       \
  X(27, "!   ", Not)       \
  X(28, "&   ", And)       \
  X(29, "|   ", Or)        \
  X(30, "^   ", Xor)       \
  X(31, "?:  ", IsTrue)    \
  X(32, "?0  ", IsZero)    \
  X(33, "==  ", Eq)        \
  X(34, "!=  ", Ne)        \
  X(35, ">   ", Gt)        \
  X(36, "X>  ", GtS)       \
  X(37, ">=  ", Ge)        \
  X(38, "X>= ", GeS)       \
  X(39, "<   ", Lt)        \
  X(40, "X<  ", LtS)       \
  X(41, "<=  ", Le)        \
  X(42, "X<= ", LeS)       \
  X(64, ".~  ", Invalid)   \
  X(65, ".+  ", Invalid)   \
  X(66, ".-  ", Invalid)   \
  X(67, ".*  ", Invalid)   \
  X(68, "./  ", Invalid)   \
  X(69, ".%  ", Invalid)   \
  X(70, ".?: ", Invalid)   \
  X(71, ".?0 ", Invalid)   \
  X(72, ".== ", Invalid)   \
  X(73, ".!= ", Invalid)   \
  X(74, ".>  ", Invalid)   \
  X(75, ".>= ", Invalid)   \
  X(76, ".<  ", Invalid)   \
  X(77, ".<= ", Invalid)   \
  X(78, "#>. ", Invalid)   \
  X(79, "X>. ", Invalid)   \
  X(80, ".>X ", Invalid)   \
  X(81, ".X2 ", Invalid)   \
  X(82, ".X10", Invalid)   \
  X(83, ".SCA", Invalid)   \
  X(84, ".ROU", Invalid)   \
  X(85, ".PAR", Invalid)   \
  X(86, ".ABS", Invalid)   \
  X(87, ".SQT", Invalid)   \
  X(88, ".EXP", Invalid)   \
  X(89, ".NRT", Invalid)   \
  X(90, ".LOG", Invalid)   \
  X(91, ".E10", Invalid)   \
  X(92, ".EE ", Invalid)   \
  X(93, ".LG ", Invalid)   \
  X(94, ".LN ", Invalid)   \
  X(95, ".SIN", Invalid)   \
  X(96, ".COS", Invalid)   \
  X(97, ".TAN", Invalid)   \
  X(98, ".ASI", Invalid)   \
  X(99, ".ACO", Invalid)   \
  X(100, ".ATA", Invalid)  \
  X(101, ".PI ", Invalid)
