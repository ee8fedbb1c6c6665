// The routines behind the rows of VpSysTable, by group. Their parameter and return types are
// the argument and result kinds of their entries (vp/sys/adapt.h); VpSysAdapt does the popping
// and pushing around them.
#pragma once
#include "vp/sys/adapt.h"

// ---- system and memory (core.cpp)
void VpSysInfo(A info);
// A void routine still leaves one slot: the adapter pushes 0, so a caller pops a result here as
// after any other system function.
void VpSysBell();
// The adapter has popped the address before the caller's block is saved, and it pushes the 0 and
// moves IP by 2 only after that block is restored. The finished state goes back into the record at
// the task address, so the record is both input and output.
void VpSysTaskRun(A task);
void VpSysTaskStep(A task);
A VpSysMemGet(B8 fatal, D32 size);
// The block comes by value, so the caller's own copy of the address is not updated; the result is
// the one to use from then on.
A VpSysMemAlt(B8 fatal, A block, D32 size);
void VpSysMemFree(A block);

// ---- files and time (files.cpp)
W16 VpSysFileCreate(B8 fatal, A name, D32 length);
W16 VpSysFileDelete(B8 fatal, A name, D32 length);
D32 VpSysFileOpen(B8 fatal, A name, D32 length, B8 mode);
void VpSysFileClose(D32 handle);
D32 VpSysFileRead(B8 fatal, D32 handle, A buffer, D32 count);
D32 VpSysFileWrite(B8 fatal, D32 handle, A buffer, D32 count);
// The offset slot is read as signed: 0xFFFFFFFF reaches FileSeek as -1.
D32 VpSysFileSeek(B8 fatal, D32 handle, D32 offset, B8 mode);
W16 VpSysFileSize(B8 fatal, D32 handle, D32 size);
W16 VpSysFileRename(B8 fatal, A oldName, D32 oldLength, A newName, D32 newLength);
void VpSysTimeGet(A record);
// A record that does not fit below the top gives the result 1 without the clock routine being
// called.
W16 VpSysTimeSet(W16 ignored, A record);
D32 VpSysTimeClock();
void VpSysTimeDelay(D32 ms);
D32 VpSysFileLength(D32 handle);

// ---- text and numbers (text.cpp)
void VpSysStrFill(D32 value, B8 width, A destination, D32 count);
void VpSysStrCopy(A source, A destination, D32 count);
D32 VpSysStrComp(A a, A b, D32 count);
D32 VpSysStrCompRev(A a, A b, D32 count);
D32 VpSysStrCompLast(A a, A b, D32 count);
void VpSysStrRev(A source, A destination, D32 count);
D32 VpSysStrLen(A text);
D32 VpSysStrChr(B8 c, A run, D32 count);
D32 VpSysStrChrRev(B8 c, A run, D32 count);
D32 VpSysStrChrLast(B8 c, A run, D32 count);
D32 VpSysStrStr(A needle, D32 needleLength, A haystack, D32 haystackLength);
D32 VpSysStrStrRev(A needle, D32 needleLength, A haystack, D32 haystackLength);
D32 VpSysStrStrLast(A needle, D32 needleLength, A haystack, D32 haystackLength);
// Seven slots of 4 bytes are popped, newLength first and buffer last, and one is pushed, so SP
// ends 24 bytes above where it stood before the call.
D32 VpSysStrReplace(A buffer, D32 length, D32 capacity, D32 position, D32 oldLength, A text,
                    D32 newLength);
D32 VpSysStrPair(B8 open, B8 close, A run, D32 count);
D32 VpSysStrPairRev(B8 open, B8 close, A run, D32 count);
D32 VpSysStrFindPair(B8 open, B8 close, A run, D32 count, A length);
D32 VpSysStrFindPairRev(B8 open, B8 close, A run, D32 count, A length);
D32 VpSysNumOut(B8 base, D32 value, B8 width, A position, D32 minDigits, D32 field, W16 flags);
D32 VpSysNumIn(A text, D32 length, B8 base);
D32 VpSysDoStrSize(D32 count, B8 base, B8 width, W16 flags, D32 columns, A minDigits, A field);
D32 VpSysDoStrConv(A source, D32 length, A destination, D32 capacity, B8 base, B8 width,
                   W16 flags, D32 columns);
D32 VpSysDoBinConv(A text, D32 length, A output, D32 capacity, B8 base, B8 width);
D32 VpSysStrFormat(A output, A format, A area);
D32 VpSysStrScan(A text, A format, A area);
// The F64 takes 8 bytes of stack and every other argument 4, the W16 included. As the first
// parameter it must be pushed first, since it is popped last.
D32 VpSysRealOut(F64 value, A output, D32 fraction, D32 field, W16 flags);
F64 VpSysRealIn(A text, D32 length);
void VpSysRealMarksGet(A point, A separator);
void VpSysRealMarksSet(B8 point, B8 separator);

// ---- keyboard (keyboard.cpp)
D32 VpSysKbdRaw(B8 remove, A scan, A flags);
void VpSysKbdLeds(W16 flags);
D32 VpSysKbdEvent(B8 remove, A ch, A key, A flags);
W16 VpSysKbdShift(B8 key, W16 flags);
// Narrow arguments still occupy a full 32-bit slot, whose upper bits are dropped on the pop; a B8
// result is pushed zero-extended.
B8 VpSysKbdChar(B8 key, W16 flags);
void VpSysKbdNameEntry(A key, A flags);
A VpSysKbdScanTable();
A VpSysKbdCharTable(B8 n);
A VpSysKbdKeyNames();
A VpSysKbdCharNames();
W16 VpSysKbdKey(B8 remove, A ch, A key, A flags);
W16 VpSysKbdHit();
W16 VpSysKbdKeyHit();
void VpSysKbdWaitEvent(A ch, A key, A flags);
void VpSysKbdWaitKey(A ch, A key, A flags);
B8 VpSysKbdWaitChar();
void VpSysKbdFlush();
B8 VpSysKeyFind(D32 name);
B8 VpSysCharFind(D32 name);

// ---- mouse (mouse.cpp)
void VpSysMouseRead(A buttons, A dx, A dy);

// ---- console (console.cpp)
void VpSysConRedraw();
void VpSysConClear(W16 column, W16 row, W16 columns, W16 rows);
// The line count is passed on as a signed 16-bit value, so 0xFFFF means -1 line; the other four
// stay unsigned.
void VpSysConScroll(W16 lines, W16 column, W16 row, W16 columns, W16 rows);
B8 VpSysConAttrGet();
void VpSysConAttrSet(B8 attr);
void VpSysConPutRaw(B8 c);
void VpSysConPutChar(B8 c);
// A result of 255 stands both for that byte and for the end of the input.
B8 VpSysConGetChar();
void VpSysConPutBuf(A buffer, D32 count);
void VpSysConPutStr(A text);
// A null buffer or a size of 0 gives 0 at once, without reading any input.
D32 VpSysConGetLine(A buffer, D32 size);

// ---- drawing, on the screen or through VP pixel routines (draw.cpp)
void VpSysXCell(W16 x, W16 y, B8 ch, B8 attr, A pair);
// In this group a null pair draws on the screen. Otherwise the pair is two 32-bit cells, the read
// routine's address and then the write routine's at pair + 4; if the 8 bytes do not fit below the
// top, nothing is drawn.
void VpSysXRect(W16 x, W16 y, W16 w, W16 h, D32 colour, A pair);
void VpSysXCopy(W16 x, W16 y, W16 w, W16 h, W16 toX, W16 toY, A pair);
void VpSysXFill(B8 mode, D32 fill, D32 test, W16 x, W16 y, W16 xLimit, W16 yLimit, A pair);
void VpSysXLine(W16 x1, W16 y1, W16 x2, W16 y2, D32 colour, A pair);
void VpSysXEllipse(W16 x, W16 y, W16 rx, W16 ry, D32 colour, A pair);
// The pair comes before start and end here, not last. Parameter order is stack order, so moving it
// would change what VP programs must push.
void VpSysXArc(W16 x, W16 y, W16 rx, W16 ry, D32 colour, A pair, W16 start, W16 end);
A VpSysXArcEnds();
// Each point counts as 4 bytes when the array is cut: with 16 bytes left below the top, a count of
// 10 becomes 4.
void VpSysXPolyFill(B8 mode, B8 rule, D32 count, A points, D32 colour, A pair);
void VpSysXGetRect(W16 x, W16 y, W16 w, W16 h, A buffer, A pair);
void VpSysXPutRect(W16 x, W16 y, W16 w, W16 h, A buffer, A pair);

// ---- evaluator and VP services (services.cpp)
D32 VpSysValRoom(B8 nameLength);
// The name length is one byte, so a slot holding 256 arrives as 0.
A VpSysValAdd(B8 fatal, A name, B8 nameLength, A data, D32 length, D32 capacity);
void VpSysValDel(A record);
void VpSysValRemove(A name, B8 nameLength);
A VpSysValFind(A name, B8 nameLength);
A VpSysValSet(B8 fatal, A name, B8 nameLength, A data, D32 length);
A VpSysValSize(B8 fatal, A name, B8 nameLength, D32 length);
A VpSysValIter(B8 mode);
A VpSysValMark(A mark);
void VpSysValPack(D32 count, A cells);
A VpSysValAddTemp(B8 fatal, A name, B8 nameLength, A data, D32 length, D32 capacity);
void VpSysValFreeTemps(A limit);
A VpSysPosResultFind(D32 position);
A VpSysSetPosResult(B8 fatal, D32 position, A data, D32 length);
void VpSysEvalLoop();
W16 VpSysInpRead();
void VpSysExecCmd();
void VpSysBreakCmd(A input, D32 inputLength, A output, D32 outputLength, A text, D32 textLength);
W16 VpSysEvalReturn();
W16 VpSysVpAsm(A text, A output, D32 length, A count);
W16 VpSysVpDis(A code, A output, D32 length, A count);

// The most pointer cells that one compaction (system function 198) corrects. Compaction sorts
// them by selection, so a larger count would cost time without end and host memory by the
// gigabyte; such a request leaves the store as it is, which keeps every pointer valid.
constexpr uint32_t kVpPackMaxCells = 4096;
