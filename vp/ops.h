// The one list of VP operations (number, mnemonic, routine, argument kind) from which the run
// loop's dispatch, VpOpTable, VpMnemonics and the assembler's lookup are all generated.
#pragma once

// X(number, mnemonic, routine, arguments): the number is a plain decimal token, the mnemonic
// four bytes padded with blanks; the routine named R is VpOpR (vp/opbodies.h). The fourth column
// says how the routine reads its argument byte, which the run loop uses to give each kind of
// argument a handler of its own (vp/run.cpp):
//   Imm   b from a non-zero argument, else popped     Reg   a register number (argument & 7)
//   Size  an item size 1, 2, 4 or 8, else a stop      Swap  4 or 8, else a stop
//   Jump  00, else a stop                             End   00, 01, 02, else a stop
//   Any   any value alike (a constant byte, a system function number, or ignored)
// The comment of each row gives its stack effect, before -- after, top on the right: lower-case
// letters are 4-byte items (p an address, t a target, c a condition, v a value), x y m f 8-byte
// doubles, A an 8-byte integer, k the argument byte, n the item size and r the register that it
// names. Where the argument kind is Imm, a non-zero argument stands for the top operand (b, y,
// n, or the only one), which is then not popped. Comparisons give a 4-byte 0 or 1.
// An operation is added by its row and its routine. The floating-point rows (64 on) read a
// non-zero Imm argument as a signed byte converted to a double; "#>." and "X>." take it as an
// integer 1 to 255, ".SCA" as a count (vp/opbodies.h).
#define VP_OPERATIONS(X)                                                            \
  X(0, "\\   ", End, End)      /* --  00 ends, 01 goes on; 02: w -- runs w */ \
  X(1, ":   ", Sys, Any)       /* ... -- ...  system function k            */ \
  X(2, "$>  ", RegGet, Reg)    /* -- r  register r (for SP, the new SP)    */ \
  X(3, "$<  ", RegSet, Reg)    /* v --  into register r                    */ \
  X(4, "#4  ", Push4, Any)     /* -- k  the argument byte                  */ \
  X(5, "X4  ", Push4, Any)     /* -- k  the argument byte                  */ \
  X(6, "#1  ", Append4, Any)   /* a -- a<<8|k                              */ \
  X(7, ".8  ", Push8, Any)     /* -- A  A = k                              */ \
  X(8, ".1  ", Append8, Any)   /* A -- A<<8|k                              */ \
  X(9, "#@  ", Load, Size)     /* p -- [p]  n bytes, zero-extended         */ \
  X(10, "X@  ", LoadS, Size)   /* p -- [p]  n bytes, sign-extended         */ \
  X(11, "=   ", Store, Size)   /* p v --  n bytes of v to p                */ \
  X(12, "<>  ", Swap, Swap)    /* a b -- b a  items of 4 or 8 bytes        */ \
  X(13, "?@  ", Jump, Jump)    /* c t --  to t when c is not 0             */ \
  X(14, "~   ", Neg, Any)      /* a -- -a  a's low byte, sign-extended     */ \
  X(15, "+   ", Add, Imm)      /* a b -- a+b                               */ \
  X(16, "-   ", Sub, Imm)      /* a b -- a-b                               */ \
  X(17, "*   ", Mul, Imm)      /* a b -- a*b                               */ \
  X(18, "X*  ", Mul, Imm)      /* a b -- a*b                               */ \
  X(19, "/   ", Div, Imm)      /* a b -- a/b  unsigned; b 0 stops          */ \
  X(20, "X/  ", DivS, Imm)     /* a b -- a/b  signed; b 0 stops            */ \
  X(21, "%   ", Mod, Imm)      /* a b -- a%b  unsigned; b 0 stops          */ \
  X(22, "X%  ", ModS, Imm)     /* a b -- a%b  signed; b 0 stops            */ \
  X(23, "<<  ", Shl, Imm)      /* a b -- a<<b                              */ \
  X(24, "X<< ", Shl, Imm)      /* a b -- a<<b                              */ \
  X(25, ">>  ", Shr, Imm)      /* a b -- a>>b unsigned                     */ \
  X(26, "X>> ", Sar, Imm)      /* a b -- a>>b signed                       */ \
  X(27, "!   ", Not, Any)      /* a -- ~a                                  */ \
  X(28, "&   ", And, Imm)      /* a b -- a&b                               */ \
  X(29, "|   ", Or, Imm)       /* a b -- a|b                               */ \
  X(30, "^   ", Xor, Imm)      /* a b -- a^b                               */ \
  X(31, "?:  ", IsTrue, Any)   /* a -- a!=0                                */ \
  X(32, "?0  ", IsZero, Any)   /* a -- a==0                                */ \
  X(33, "==  ", Eq, Imm)       /* a b -- a==b                              */ \
  X(34, "!=  ", Ne, Imm)       /* a b -- a!=b                              */ \
  X(35, ">   ", Gt, Imm)       /* a b -- a>b                               */ \
  X(36, "X>  ", GtS, Imm)      /* a b -- a>b  signed                       */ \
  X(37, ">=  ", Ge, Imm)       /* a b -- a>=b                              */ \
  X(38, "X>= ", GeS, Imm)      /* a b -- a>=b signed                       */ \
  X(39, "<   ", Lt, Imm)       /* a b -- a<b                               */ \
  X(40, "X<  ", LtS, Imm)      /* a b -- a<b  signed                       */ \
  X(41, "<=  ", Le, Imm)       /* a b -- a<=b                              */ \
  X(42, "X<= ", LeS, Imm)      /* a b -- a<=b signed                       */ \
  X(64, ".~  ", FNeg, Imm)     /* x -- -x                                  */ \
  X(65, ".+  ", FAdd, Imm)     /* x y -- x+y                               */ \
  X(66, ".-  ", FSub, Imm)     /* x y -- x-y                               */ \
  X(67, ".*  ", FMul, Imm)     /* x y -- x*y                               */ \
  X(68, "./  ", FDiv, Imm)     /* x y -- x/y                               */ \
  X(69, ".%  ", FRem, Imm)     /* x y -- rem(x,y)                          */ \
  X(70, ".?: ", FTrue, Imm)    /* x -- x!=0                                */ \
  X(71, ".?0 ", FZero, Imm)    /* x -- x==0                                */ \
  X(72, ".== ", FEq, Imm)      /* x y -- x==y                              */ \
  X(73, ".!= ", FNe, Imm)      /* x y -- x!=y                              */ \
  X(74, ".>  ", FGt, Imm)      /* x y -- x>y                               */ \
  X(75, ".>= ", FGe, Imm)      /* x y -- x>=y                              */ \
  X(76, ".<  ", FLt, Imm)      /* x y -- x<y                               */ \
  X(77, ".<= ", FLe, Imm)      /* x y -- x<=y                              */ \
  X(78, "#>. ", FFromU, Imm)   /* a -- x  unsigned                         */ \
  X(79, "X>. ", FFromS, Imm)   /* a -- x  signed                           */ \
  X(80, ".>X ", FToInt, Imm)   /* x -- a                                   */ \
  X(81, ".X2 ", FSplit2, Imm)  /* x -- m e  x = m*2^e                      */ \
  X(82, ".X10", FSplit10, Imm) /* x -- m e  x = m*10^e                     */ \
  X(83, ".SCA", FScale, Imm)   /* x n -- x*2^n                             */ \
  X(84, ".ROU", FRound, Any)   /* x -- round(x) by the method k            */ \
  X(85, ".PAR", FParts, Imm)   /* x -- f i  fraction, integer part         */ \
  X(86, ".ABS", FAbs, Imm)     /* x -- |x|                                 */ \
  X(87, ".SQT", FSqrt, Imm)    /* x -- sqrt(x)                             */ \
  X(88, ".EXP", FPow, Imm)     /* x y -- x^y                               */ \
  X(89, ".NRT", FRoot, Imm)    /* x y -- x^(1/y)                           */ \
  X(90, ".LOG", FLog, Imm)     /* x y -- log_y(x)                          */ \
  X(91, ".E10", FExp10, Imm)   /* x -- 10^x                                */ \
  X(92, ".EE ", FExpE, Imm)    /* x -- e^x                                 */ \
  X(93, ".LG ", FLog10, Imm)   /* x -- log10(x)                            */ \
  X(94, ".LN ", FLn, Imm)      /* x -- ln(x)                               */ \
  X(95, ".SIN", FSin, Imm)     /* x -- sin(x)                              */ \
  X(96, ".COS", FCos, Imm)     /* x -- cos(x)                              */ \
  X(97, ".TAN", FTan, Imm)     /* x -- tan(x)                              */ \
  X(98, ".ASI", FAsin, Imm)    /* x -- asin(x)                             */ \
  X(99, ".ACO", FAcos, Imm)    /* x -- acos(x)                             */ \
  X(100, ".ATA", FAtan, Imm)   /* x -- atan(x)                             */ \
  X(101, ".PI ", FPi, Any)     /* -- pi                                    */
