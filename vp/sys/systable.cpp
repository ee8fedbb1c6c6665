// VpSysTable, one row per system-function number: the adapter with its routine, its arguments
// in push order with their kinds, and its result. A row's kinds are checked against its
// adapter's signature when this file compiles, so the table is also the true list of kinds.
#include "vp/sys/systable.h"

#include <cstddef>

#include "vp/sys/adapters.h"
#include "vp/sys/display.h"
#include "vp/vp.h"

// Builds, while compiling, the two tables that tie a system-function number to its code. Row takes
// an adapter as a template argument, has KindsMatch and Same compare the written kinds with those
// VpKinds derives from the signature, and yields a row; Filler yields one for a number without a
// function, which answers -1 through VpSysInvalid. The rows stand in number order, and the
// position alone gives the number. The last step copies each row's function pointer into
// VpSysTable, so both tables must be indexed by the same number.
uint32_t VpSysInvalid() {
  // The result goes on the VP stack as 32 one bits, which is -1 when read as signed. Nothing is
  // popped first, because a number without a function has no kinds to tell how many arguments were
  // pushed: after two pushes the program finds -1 on top and its two values still below it.
  VpPush32(0xFFFFFFFFu);
  // Steps IP over one code word, 2 bytes as VpSysVpDis counts them, so that the program goes on
  // behind the call. Without this step IP would stay where it was.
  VpRegSet(kVpIP, VpReg(kVpIP) + 2);
  // This is the host's return value and not the VP program's result, which was pushed above.
  return 0;
}

namespace {

// Compares the n characters at a with the whole of the zero-terminated string b. The text at a
// need not end after n characters, so a kind can be compared where it stands in the middle of a
// row's argument text.
consteval bool Same(const char* a, const char* b, size_t n) {
  // A zero in b within the first n characters means that b is the shorter one, and the comparison
  // stops there, so no index past the end of b is read.
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i] || !b[i]) return false;
  // b must end exactly here, or a mere prefix would pass: "w1" with n = 2 agrees with the first
  // two characters of "w16", but b[2] is '6' and the answer is false.
  return b[n] == 0;
}

// "name:kind name:kind ..." against the kinds of a signature, in order.
consteval bool KindsMatch(const char* text, const char* const* kinds, size_t count) {
  // Counts the kinds matched so far, and so is also the index of the next kind expected from the
  // signature.
  size_t k = 0;
  // For "fatal:b8 size:d32" the first pass skips "fatal", compares "b8" with kinds[0] and stops at
  // the space; a later pass compares "d32" with kinds[1], which leaves k at 2. An empty text skips
  // the loop and matches only a signature without arguments, as for ConBell.
  for (const char* p = text; *p;) {
    // Spaces only separate the arguments, so several in a row, or one at either end, change
    // nothing.
    if (*p == ' ') {
      ++p;
      continue;
    }
    while (*p && *p != ':' && *p != ' ') ++p;
    // A word that reaches a space or the end of the text without a colon has no kind, so a row
    // with "task a" in place of "task:a" does not compile. The name before the colon is skipped
    // unchecked; it is free text and may differ from the adapter's parameter name, as "char" does
    // from ch.
    if (*p != ':') return false;
    // Steps over the colon first, so that kind points at the first character of the kind. The next
    // loop moves p to the character behind it, and p - kind is its length, 3 for "size:d32".
    const char* kind = ++p;
    while (*p && *p != ' ') ++p;
    // The test for the count must come first: it rejects a row with more arguments than the
    // adapter takes before kinds[k] could be read past the end. The kinds are compared by
    // position, so swapping a b8 and a d32 is caught, while swapping two arguments of one kind,
    // such as x:w16 and y:w16, is not.
    if (k == count || !Same(kind, kinds[k], static_cast<size_t>(p - kind))) return false;
    // Counted only after a match, so k never passes count.
    ++k;
  }
  // Catches a row with too few arguments: "key:b8" alone for KbdShift, whose signature has two,
  // ends with k = 1 and fails.
  return k == count;
}

// The adapter is a template argument and not an ordinary one, because both its signature and its
// own instance of VpSysAdapt must be known at compile time. Being consteval, the check leaves no
// work for run time.
template <auto Fn>
consteval VpSysRow Row(const char* routine, const char* args, const char* result) {
  using K = VpKinds<Fn>;
  // The result's kind comes from the adapter's return type. An adapter that returns void is
  // written "0" in its row, as with ConBell, and one that returns B8 is written "b8".
  const char* r = K::Result();
  // Same needs the length of the row's text, here without the closing zero: "d32" gives 3.
  size_t n = 0;
  while (result[n]) ++n;
  // Nothing is thrown at run time. Reaching the throw makes the call no constant expression, which
  // a consteval function must be, so the compiler stops at the row in question. After a change to
  // an adapter's parameters or return type, its row has to be changed with it.
  if (!KindsMatch(args, K::kArgs.data(), K::kCount) || !Same(result, r, n))
    throw "the row's kinds differ from its adapter's signature";
  // The address of VpSysAdapt<Fn> gives every adapter the same plain function type, whatever its
  // own arguments are, so that all of them fit in one table.
  return {&VpSysAdapt<Fn>, routine, args, result, nullptr};
}

// Takes no adapter, so there are no kinds to check. Numbers 60 to 127 and 210 to 255 use it, which
// keeps a callable function behind them in place of a null pointer. A new function replaces the
// filler at its number; inserting or removing a line instead would move every later row to another
// number, and the numbers in the row comments are not checked.
consteval VpSysRow Filler() { return {&VpSysInvalid, "", "", "-1", nullptr}; }

}  // namespace

// clang-format off
constexpr std::array<VpSysRow, 256> VpSysRows = {{
    // ---- 0: system and memory
    /*   0 */ Row<VpSysInfo>("SysInfo", "info:a", "0"),
    /*   1 */ Row<VpSysBell>("ConBell", "", "0"),
    /*   2 */ Row<VpSysTaskRun>("VpRun 0", "task:a", "0"),
    /*   3 */ Row<VpSysTaskStep>("VpRun 1", "task:a", "0"),
    /*   4 */ Row<VpSysMemGet>("MemGet", "fatal:b8 size:d32", "a"),
    /*   5 */ Row<VpSysMemAlt>("MemAlt", "fatal:b8 block:a size:d32", "a"),
    /*   6 */ Row<VpSysMemFree>("MemFree", "block:a", "0"),
    // ---- 7: keyboard and mouse
    /*   7 */ Row<VpSysKbdRaw>("KbdRaw", "remove:b8 scan:a flags:a", "d32"),
    /*   8 */ Row<VpSysKbdLeds>("KbdLeds", "flags:w16", "0"),
    /*   9 */ Row<VpSysKbdEvent>("KbdEvent", "remove:b8 char:a key:a flags:a", "d32"),
    /*  10 */ Row<VpSysKbdShift>("KbdShift", "key:b8 flags:w16", "w16"),
    /*  11 */ Row<VpSysKbdChar>("KbdChar", "key:b8 flags:w16", "b8"),
    /*  12 */ Row<VpSysKbdNameEntry>("KbdNameEntry", "key:a flags:a", "0"),
    /*  13 */ Row<VpSysKbdScanTable>("scan-code table", "", "a"),
    /*  14 */ Row<VpSysKbdCharTable>("character table", "n:b8", "a"),
    /*  15 */ Row<VpSysKbdKeyNames>("key-name table", "", "a"),
    /*  16 */ Row<VpSysKbdCharNames>("character-name table", "", "a"),
    /*  17 */ Row<VpSysMouseRead>("MouseRead", "buttons:a dx:a dy:a", "0"),
    // ---- 18: display
    /*  18 */ Row<VpSysDispModGet>("DispModGet", "flags:a res:a colour:a", "0"),
    /*  19 */ Row<VpSysDispModSet>("DispModSet", "fatal:b8 flags:w16 res:b8 colour:b8", "w16"),
    /*  20 */ Row<VpSysDispModChk>("DispModChk", "adjust:b8 flags:w16 res:b8 colour:b8", "w16"),
    /*  21 */ Row<VpSysDispFontName>("DispFontName", "buffer:a size:d32", "d32"),
    /*  22 */ Row<VpSysDispFontSet>("DispFontSet", "fatal:b8 name:a length:d32 data:a", "w16"),
    /*  23 */ Row<VpSysDispFontChk>("DispFontChk", "skip:b8 name:a length:d32", "w16"),
    /*  24 */ Row<VpSysDispGridGet>("DispGridGet", "columns:a rows:a", "0"),
    /*  25 */ Row<VpSysDispCurShapeGet>("DispCurShapeGet", "", "b8"),
    /*  26 */ Row<VpSysDispCurShapeSet>("DispCurShapeSet", "shape:b8", "0"),
    /*  27 */ Row<VpSysDispCurGet>("DispCurGet", "column:a row:a", "0"),
    /*  28 */ Row<VpSysDispCurSet>("DispCurSet", "column:w16 row:w16", "0"),
    /*  29 */ Row<VpSysDispCellGet>("DispCellGet", "column:w16 row:w16 char:a attr:a", "0"),
    /*  30 */ Row<VpSysDispCellPut>("DispCellPut", "column:w16 row:w16 char:b8 attr:b8", "0"),
    /*  31 */ Row<VpSysDispResGet>("DispResGet", "width:a height:a", "0"),
    /*  32 */ Row<VpSysDispWinGet>("DispWinGet", "x:a y:a columns:a rows:a", "0"),
    /*  33 */ Row<VpSysDispWinSet>("DispWinSet", "x:w16 y:w16 columns:w16 rows:w16", "0"),
    /*  34 */ Row<VpSysGetPixel>("GetPixel", "x:w16 y:w16", "d32"),
    /*  35 */ Row<VpSysPutPixel>("PutPixel", "x:w16 y:w16 colour:d32", "0"),
    /*  36 */ Row<VpSysPutCell>("PutCell", "x:w16 y:w16 char:b8 attr:b8", "0"),
    /*  37 */ Row<VpSysFillRect>("FillRect", "x:w16 y:w16 width:w16 height:w16 colour:d32", "0"),
    /*  38 */ Row<VpSysCopyRect>("CopyRect", "x:w16 y:w16 width:w16 height:w16 tox:w16 toy:w16", "0"),
    /*  39 */ Row<VpSysGetRect>("GetRect", "x:w16 y:w16 width:w16 height:w16 buffer:a", "0"),
    /*  40 */ Row<VpSysPutRect>("PutRect", "x:w16 y:w16 width:w16 height:w16 buffer:a", "0"),
    /*  41 */ Row<VpSysDispAttrRgb>("DispAttrRgb", "attr:b8", "d32"),
    /*  42 */ Row<VpSysDispPalRgb>("DispPalRgb", "index:b8", "d32"),
    /*  43 */ Row<VpSysDispRgbTo4>("DispRgbTo4", "rgb:d32", "b8"),
    /*  44 */ Row<VpSysDispRgbTo8>("DispRgbTo8", "rgb:d32", "b8"),
    /*  45 */ Row<VpSysDispAttrPal>("DispAttrPal", "attr:b8", "b8"),
    /*  46 */ Row<VpSysDisp8To4>("Disp8To4", "code:b8", "b8"),
    // ---- 47: files and time
    /*  47 */ Row<VpSysFileCreate>("FileCreate", "fatal:b8 name:a length:d32", "w16"),
    /*  48 */ Row<VpSysFileDelete>("FileDelete", "fatal:b8 name:a length:d32", "w16"),
    /*  49 */ Row<VpSysFileOpen>("FileOpen", "fatal:b8 name:a length:d32 mode:b8", "d32"),
    /*  50 */ Row<VpSysFileClose>("FileClose", "handle:d32", "0"),
    /*  51 */ Row<VpSysFileRead>("FileRead", "fatal:b8 handle:d32 buffer:a count:d32", "d32"),
    /*  52 */ Row<VpSysFileWrite>("FileWrite", "fatal:b8 handle:d32 buffer:a count:d32", "d32"),
    /*  53 */ Row<VpSysFileSeek>("FileSeek", "fatal:b8 handle:d32 offset:d32 mode:b8", "d32"),
    /*  54 */ Row<VpSysFileSize>("FileSize", "fatal:b8 handle:d32 size:d32", "w16"),
    /*  55 */ Row<VpSysFileRename>("FileRename", "fatal:b8 old:a oldlength:d32 new:a newlength:d32", "w16"),
    /*  56 */ Row<VpSysTimeGet>("TimeGet", "record:a", "0"),
    /*  57 */ Row<VpSysTimeSet>("TimeSet", "ignored:w16 record:a", "w16"),
    /*  58 */ Row<VpSysTimeClock>("TimeClock", "", "d32"),
    /*  59 */ Row<VpSysTimeDelay>("TimeDelay", "ms:d32", "0"),
    // ---- 60: no functions
    /*  60 */ Filler(),
    /*  61 */ Filler(),
    /*  62 */ Filler(),
    /*  63 */ Filler(),
    /*  64 */ Filler(),
    /*  65 */ Filler(),
    /*  66 */ Filler(),
    /*  67 */ Filler(),
    /*  68 */ Filler(),
    /*  69 */ Filler(),
    /*  70 */ Filler(),
    /*  71 */ Filler(),
    /*  72 */ Filler(),
    /*  73 */ Filler(),
    /*  74 */ Filler(),
    /*  75 */ Filler(),
    /*  76 */ Filler(),
    /*  77 */ Filler(),
    /*  78 */ Filler(),
    /*  79 */ Filler(),
    /*  80 */ Filler(),
    /*  81 */ Filler(),
    /*  82 */ Filler(),
    /*  83 */ Filler(),
    /*  84 */ Filler(),
    /*  85 */ Filler(),
    /*  86 */ Filler(),
    /*  87 */ Filler(),
    /*  88 */ Filler(),
    /*  89 */ Filler(),
    /*  90 */ Filler(),
    /*  91 */ Filler(),
    /*  92 */ Filler(),
    /*  93 */ Filler(),
    /*  94 */ Filler(),
    /*  95 */ Filler(),
    /*  96 */ Filler(),
    /*  97 */ Filler(),
    /*  98 */ Filler(),
    /*  99 */ Filler(),
    /* 100 */ Filler(),
    /* 101 */ Filler(),
    /* 102 */ Filler(),
    /* 103 */ Filler(),
    /* 104 */ Filler(),
    /* 105 */ Filler(),
    /* 106 */ Filler(),
    /* 107 */ Filler(),
    /* 108 */ Filler(),
    /* 109 */ Filler(),
    /* 110 */ Filler(),
    /* 111 */ Filler(),
    /* 112 */ Filler(),
    /* 113 */ Filler(),
    /* 114 */ Filler(),
    /* 115 */ Filler(),
    /* 116 */ Filler(),
    /* 117 */ Filler(),
    /* 118 */ Filler(),
    /* 119 */ Filler(),
    /* 120 */ Filler(),
    /* 121 */ Filler(),
    /* 122 */ Filler(),
    /* 123 */ Filler(),
    /* 124 */ Filler(),
    /* 125 */ Filler(),
    /* 126 */ Filler(),
    /* 127 */ Filler(),
    // ---- 128: text and numbers
    /* 128 */ Row<VpSysStrFill>("StrFill", "value:d32 width:b8 destination:a count:d32", "0"),
    /* 129 */ Row<VpSysStrCopy>("StrCopy", "source:a destination:a count:d32", "0"),
    /* 130 */ Row<VpSysStrComp>("StrComp", "a:a b:a count:d32", "d32"),
    /* 131 */ Row<VpSysStrCompRev>("StrCompRev", "a:a b:a count:d32", "d32"),
    /* 132 */ Row<VpSysStrCompLast>("StrCompLast", "a:a b:a count:d32", "d32"),
    /* 133 */ Row<VpSysStrRev>("StrRev", "source:a destination:a count:d32", "0"),
    /* 134 */ Row<VpSysStrLen>("StrLen", "text:a", "d32"),
    /* 135 */ Row<VpSysStrChr>("StrChr", "char:b8 run:a count:d32", "d32"),
    /* 136 */ Row<VpSysStrChrRev>("StrChrRev", "char:b8 run:a count:d32", "d32"),
    /* 137 */ Row<VpSysStrChrLast>("StrChrLast", "char:b8 run:a count:d32", "d32"),
    /* 138 */ Row<VpSysStrStr>("StrStr", "needle:a needlelength:d32 haystack:a haystacklength:d32", "d32"),
    /* 139 */ Row<VpSysStrStrRev>("StrStrRev", "needle:a needlelength:d32 haystack:a haystacklength:d32", "d32"),
    /* 140 */ Row<VpSysStrStrLast>("StrStrLast", "needle:a needlelength:d32 haystack:a haystacklength:d32", "d32"),
    /* 141 */ Row<VpSysStrReplace>("StrReplace", "buffer:a length:d32 capacity:d32 position:d32 oldlength:d32 new:a newlength:d32", "d32"),
    /* 142 */ Row<VpSysStrPair>("StrPair", "open:b8 close:b8 run:a count:d32", "d32"),
    /* 143 */ Row<VpSysStrPairRev>("StrPairRev", "open:b8 close:b8 run:a count:d32", "d32"),
    /* 144 */ Row<VpSysStrFindPair>("StrFindPair", "open:b8 close:b8 run:a count:d32 length:a", "d32"),
    /* 145 */ Row<VpSysStrFindPairRev>("StrFindPairRev", "open:b8 close:b8 run:a count:d32 length:a", "d32"),
    /* 146 */ Row<VpSysNumOut>("NumOut", "base:b8 value:d32 width:b8 position:a mindigits:d32 field:d32 flags:w16", "d32"),
    /* 147 */ Row<VpSysNumIn>("NumIn", "text:a length:d32 base:b8", "d32"),
    /* 148 */ Row<VpSysDoStrSize>("DoStrSize", "count:d32 base:b8 width:b8 flags:w16 columns:d32 mindigits:a field:a", "d32"),
    /* 149 */ Row<VpSysDoStrConv>("DoStrConv", "source:a length:d32 destination:a capacity:d32 base:b8 width:b8 flags:w16 columns:d32", "d32"),
    /* 150 */ Row<VpSysDoBinConv>("DoBinConv", "text:a length:d32 output:a capacity:d32 base:b8 width:b8", "d32"),
    /* 151 */ Row<VpSysStrFormat>("StrFormat", "output:a format:a area:a", "d32"),
    /* 152 */ Row<VpSysStrScan>("StrScan", "text:a format:a area:a", "d32"),
    /* 153 */ Row<VpSysRealOut>("RealOut", "value:f64 output:a fraction:d32 field:d32 flags:w16", "d32"),
    /* 154 */ Row<VpSysRealIn>("RealIn", "text:a length:d32", "f64"),
    /* 155 */ Row<VpSysRealMarksGet>("RealPoint RealSeparator", "point:a separator:a", "0"),
    /* 156 */ Row<VpSysRealMarksSet>("RealPoint RealSeparator", "point:b8 separator:b8", "0"),
    // ---- 157: key input and console
    /* 157 */ Row<VpSysKbdKey>("KbdKey", "remove:b8 char:a key:a flags:a", "w16"),
    /* 158 */ Row<VpSysKbdHit>("KbdHit", "", "w16"),
    /* 159 */ Row<VpSysKbdKeyHit>("KbdKeyHit", "", "w16"),
    /* 160 */ Row<VpSysKbdWaitEvent>("KbdWaitEvent", "char:a key:a flags:a", "0"),
    /* 161 */ Row<VpSysKbdWaitKey>("KbdWaitKey", "char:a key:a flags:a", "0"),
    /* 162 */ Row<VpSysKbdWaitChar>("KbdWaitChar", "", "b8"),
    /* 163 */ Row<VpSysKbdFlush>("KbdFlush", "", "0"),
    /* 164 */ Row<VpSysKeyFind>("KeyFind", "name:d32", "b8"),
    /* 165 */ Row<VpSysCharFind>("CharFind", "name:d32", "b8"),
    /* 166 */ Row<VpSysConRedraw>("ConRedraw", "", "0"),
    /* 167 */ Row<VpSysConClear>("ConClear", "column:w16 row:w16 columns:w16 rows:w16", "0"),
    /* 168 */ Row<VpSysConScroll>("ConScroll", "lines:w16 column:w16 row:w16 columns:w16 rows:w16", "0"),
    /* 169 */ Row<VpSysConAttrGet>("ConAttrGet", "", "b8"),
    /* 170 */ Row<VpSysConAttrSet>("ConAttrSet", "attr:b8", "0"),
    /* 171 */ Row<VpSysConPutRaw>("ConPutRaw", "char:b8", "0"),
    /* 172 */ Row<VpSysConPutChar>("ConPutChar", "char:b8", "0"),
    /* 173 */ Row<VpSysConGetChar>("ConGetChar", "", "b8"),
    /* 174 */ Row<VpSysConPutBuf>("ConPutBuf", "buffer:a count:d32", "0"),
    /* 175 */ Row<VpSysConPutStr>("ConPutStr", "text:a", "0"),
    /* 176 */ Row<VpSysConGetLine>("ConGetLine", "buffer:a size:d32", "d32"),
    // ---- 177: drawing, on the screen or through VP pixel routines
    /* 177 */ Row<VpSysXCell>("DispXCell", "x:w16 y:w16 char:b8 attr:b8 pair:a", "0"),
    /* 178 */ Row<VpSysXRect>("DispXRect", "x:w16 y:w16 width:w16 height:w16 colour:d32 pair:a", "0"),
    /* 179 */ Row<VpSysXCopy>("DispXCopy", "x:w16 y:w16 width:w16 height:w16 tox:w16 toy:w16 pair:a", "0"),
    /* 180 */ Row<VpSysXFill>("DispXFill", "mode:b8 fill:d32 test:d32 x:w16 y:w16 xlimit:w16 ylimit:w16 pair:a", "0"),
    /* 181 */ Row<VpSysXLine>("DispXLine", "x1:w16 y1:w16 x2:w16 y2:w16 colour:d32 pair:a", "0"),
    /* 182 */ Row<VpSysXEllipse>("DispXEllipse", "x:w16 y:w16 rx:w16 ry:w16 colour:d32 pair:a", "0"),
    /* 183 */ Row<VpSysXArc>("DispXArc", "x:w16 y:w16 rx:w16 ry:w16 colour:d32 pair:a start:w16 end:w16", "0"),
    /* 184 */ Row<VpSysXArcEnds>("DispXArc ends", "", "a"),
    /* 185 */ Row<VpSysXPolyFill>("DispXPolyFill", "mode:b8 rule:b8 count:d32 points:a colour:d32 pair:a", "0"),
    /* 186 */ Row<VpSysXGetRect>("DispXGetRect", "x:w16 y:w16 width:w16 height:w16 buffer:a pair:a", "0"),
    /* 187 */ Row<VpSysXPutRect>("DispXPutRect", "x:w16 y:w16 width:w16 height:w16 buffer:a pair:a", "0"),
    // ---- 188: evaluator and VP services
    /* 188 */ Row<VpSysFileLength>("FileLength", "handle:d32", "d32"),
    /* 189 */ Row<VpSysValRoom>("ValRoom", "namelength:b8", "d32"),
    /* 190 */ Row<VpSysValAdd>("ValAdd", "fatal:b8 name:a namelength:b8 data:a length:d32 capacity:d32", "a"),
    /* 191 */ Row<VpSysValDel>("ValDel", "record:a", "0"),
    /* 192 */ Row<VpSysValRemove>("ValRemove", "name:a namelength:b8", "0"),
    /* 193 */ Row<VpSysValFind>("ValFind", "name:a namelength:b8", "a"),
    /* 194 */ Row<VpSysValSet>("ValSet", "fatal:b8 name:a namelength:b8 data:a length:d32", "a"),
    /* 195 */ Row<VpSysValSize>("ValSize", "fatal:b8 name:a namelength:b8 length:d32", "a"),
    /* 196 */ Row<VpSysValIter>("ValIter", "mode:b8", "a"),
    /* 197 */ Row<VpSysValMark>("ValMark", "mark:a", "a"),
    /* 198 */ Row<VpSysValPack>("ValPack", "count:d32 cells:a", "0"),
    /* 199 */ Row<VpSysValAddTemp>("ValAddTemp", "fatal:b8 name:a namelength:b8 data:a length:d32 capacity:d32", "a"),
    /* 200 */ Row<VpSysValFreeTemps>("ValFreeTemps", "limit:a", "0"),
    /* 201 */ Row<VpSysPosResultFind>("PosResultFind", "position:d32", "a"),
    /* 202 */ Row<VpSysSetPosResult>("SetPosResult", "fatal:b8 position:d32 data:a length:d32", "a"),
    /* 203 */ Row<VpSysEvalLoop>("EvalLoop", "", "0"),
    /* 204 */ Row<VpSysInpRead>("InpRead", "", "w16"),
    /* 205 */ Row<VpSysExecCmd>("ExecCmd", "", "0"),
    /* 206 */ Row<VpSysBreakCmd>("BreakCmd", "input:a inputlength:d32 output:a outputlength:d32 text:a textlength:d32", "0"),
    /* 207 */ Row<VpSysEvalReturn>("EvalReturn", "", "w16"),
    /* 208 */ Row<VpSysVpAsm>("VpAsm", "text:a output:a length:d32 count:a", "w16"),
    /* 209 */ Row<VpSysVpDis>("VpDis", "code:a output:a length:d32 count:a", "w16"),
    // ---- 210: no functions
    /* 210 */ Filler(),
    /* 211 */ Filler(),
    /* 212 */ Filler(),
    /* 213 */ Filler(),
    /* 214 */ Filler(),
    /* 215 */ Filler(),
    /* 216 */ Filler(),
    /* 217 */ Filler(),
    /* 218 */ Filler(),
    /* 219 */ Filler(),
    /* 220 */ Filler(),
    /* 221 */ Filler(),
    /* 222 */ Filler(),
    /* 223 */ Filler(),
    /* 224 */ Filler(),
    /* 225 */ Filler(),
    /* 226 */ Filler(),
    /* 227 */ Filler(),
    /* 228 */ Filler(),
    /* 229 */ Filler(),
    /* 230 */ Filler(),
    /* 231 */ Filler(),
    /* 232 */ Filler(),
    /* 233 */ Filler(),
    /* 234 */ Filler(),
    /* 235 */ Filler(),
    /* 236 */ Filler(),
    /* 237 */ Filler(),
    /* 238 */ Filler(),
    /* 239 */ Filler(),
    /* 240 */ Filler(),
    /* 241 */ Filler(),
    /* 242 */ Filler(),
    /* 243 */ Filler(),
    /* 244 */ Filler(),
    /* 245 */ Filler(),
    /* 246 */ Filler(),
    /* 247 */ Filler(),
    /* 248 */ Filler(),
    /* 249 */ Filler(),
    /* 250 */ Filler(),
    /* 251 */ Filler(),
    /* 252 */ Filler(),
    /* 253 */ Filler(),
    /* 254 */ Filler(),
    /* 255 */ Filler(),
}};
// clang-format on

constinit std::array<VpSysFn, 256> VpSysTable = [] {
  // Both arrays have 256 entries, so any value of a byte is a valid index.
  std::array<VpSysFn, 256> t{};
  // Only the function pointer is copied; the names and kinds stay in VpSysRows. Entry 6, for
  // instance, becomes the adapter of VpSysMemFree, and entry 60 becomes VpSysInvalid.
  for (size_t n = 0; n < t.size(); ++n) t[n] = VpSysRows[n].fn;
  // constinit demands that this result be computed by the compiler, so the table is filled before
  // any dynamic initialiser runs. It does not make the table const: an entry changed at run time
  // would no longer agree with its row, which is constexpr and stays as it is.
  return t;
}();
