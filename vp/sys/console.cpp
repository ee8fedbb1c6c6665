// System functions 166 to 176: the console. With the standard streams the input comes from
// standard input and the output goes to standard output, as the routines themselves decide.
#include "console/con.h"
#include "vp/sys/adapters.h"

void VpSysConRedraw() { ConRedraw(); }

void VpSysConClear(W16 column, W16 row, W16 columns, W16 rows) {
  ConClear(column.v, row.v, columns.v, rows.v);
}

void VpSysConScroll(W16 lines, W16 column, W16 row, W16 columns, W16 rows) {
  ConScroll(static_cast<int16_t>(lines.v), column.v, row.v, columns.v, rows.v);
}

B8 VpSysConAttrGet() { return {ConAttrGet()}; }

void VpSysConAttrSet(B8 attr) { ConAttrSet(attr.v); }

void VpSysConPutRaw(B8 c) { ConPutRaw(c.v); }

void VpSysConPutChar(B8 c) { ConPutChar(c.v); }

// The end of the input (-1) reads as the byte 255.
B8 VpSysConGetChar() { return {static_cast<uint8_t>(ConGetChar())}; }

void VpSysConPutBuf(A buffer, D32 count) {
  const VpSpan s = VpSpanAt(buffer, count.v);
  if (s.n) ConPutBuf(s.p, s.n);
}

// A text without a zero below the top of the space ends there.
void VpSysConPutStr(A text) {
  const uint32_t n = VpTextLen(text);
  if (n) ConPutBuf(VpMem + text.v, n);
}

D32 VpSysConGetLine(A buffer, D32 size) {
  const VpSpan s = VpSpanAt(buffer, size.v);
  return {s.n ? ConGetLine(s.p, s.n) : 0};
}
