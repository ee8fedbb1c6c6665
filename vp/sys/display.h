// The routines behind system functions 18 to 46: display modes, fonts, the text layer, the
// primitives of the current mode and the colour conversions (display.cpp).
#pragma once
#include "vp/sys/adapt.h"

// Any of the three addresses may be null; that value is then passed as a null pointer and not
// written back.
void VpSysDispModGet(A flags, A res, A colour);
W16 VpSysDispModSet(B8 fatal, W16 flags, B8 res, B8 colour);
W16 VpSysDispModChk(B8 adjust, W16 flags, B8 res, B8 colour);
D32 VpSysDispFontName(A buffer, D32 size);
// With a data address, a zero-filled 4096-byte host copy is handed on, so data cut at the top of
// the space ends in zeros. A null address passes no data.
W16 VpSysDispFontSet(B8 fatal, A name, D32 length, A data);
W16 VpSysDispFontChk(B8 skip, A name, D32 length);
// The 32-bit values are narrowed to 16-bit cells.
void VpSysDispGridGet(A columns, A rows);
B8 VpSysDispCurShapeGet();
void VpSysDispCurShapeSet(B8 shape);
void VpSysDispCurGet(A column, A row);
void VpSysDispCurSet(W16 column, W16 row);
void VpSysDispCellGet(W16 column, W16 row, A ch, A attr);
void VpSysDispCellPut(W16 column, W16 row, B8 ch, B8 attr);
void VpSysDispResGet(A width, A height);
void VpSysDispWinGet(A x, A y, A columns, A rows);
void VpSysDispWinSet(W16 x, W16 y, W16 columns, W16 rows);
D32 VpSysGetPixel(W16 x, W16 y);
void VpSysPutPixel(W16 x, W16 y, D32 colour);
void VpSysPutCell(W16 x, W16 y, B8 ch, B8 attr);
void VpSysFillRect(W16 x, W16 y, W16 width, W16 height, D32 colour);
void VpSysCopyRect(W16 x, W16 y, W16 width, W16 height, W16 tox, W16 toy);
// Only whole rows are transferred: at width 100 a row takes 400 bytes, so 1000 bytes of room give
// 2 rows.
void VpSysGetRect(W16 x, W16 y, W16 width, W16 height, A buffer);
void VpSysPutRect(W16 x, W16 y, W16 width, W16 height, A buffer);
D32 VpSysDispAttrRgb(B8 attr);
D32 VpSysDispPalRgb(B8 index);
B8 VpSysDispRgbTo4(D32 rgb);
B8 VpSysDispRgbTo8(D32 rgb);
B8 VpSysDispAttrPal(B8 attr);
B8 VpSysDisp8To4(B8 code);
