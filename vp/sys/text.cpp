// System functions 128 to 156: counted strings and bracket groups, integer text, the binary/text
// converters, the formatter and scanner, and real-number text.
//
// Counts that run past the top of the space are cut there (backward runs at address 0).
// Outputs whose length the routine decides are checked before anything is written and refused
// with the routine's failure result when they could leave the space.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "text/conv.h"
#include "text/num.h"
#include "text/real.h"
#include "text/str.h"
#include "vp/sys/adapters.h"

namespace {

constexpr uint32_t kFail = 0xFFFFFFFFu;
constexpr uint64_t kInt32Max = 0x7FFFFFFF;
// The longest text that one call of system function 151 makes; the program's own callers use
// 256-byte lines.
constexpr uint64_t kFormatMax = 1u << 24;

D32 R(int32_t v) { return {static_cast<uint32_t>(v)}; }

// The converters count in 64 bits; a size that a signed 32-bit result cannot carry is no size
// a VP program can use, so it reads as the failure it would meet anyway.
D32 Size32(int64_t v) { return {v < 0 || v > static_cast<int64_t>(kInt32Max) ? kFail : static_cast<uint32_t>(v)}; }

uint32_t Min3(uint64_t a, uint64_t b, uint64_t c) {
  return static_cast<uint32_t>(std::min({a, b, c}));
}

// A capacity for writing at a: the room below the top, and never more than a signed 32-bit
// result can report.
uint32_t Capacity(A a, uint32_t cap) { return a.v ? Min3(cap, VpRoom(a.v), kInt32Max) : 0; }

// A format in VP memory, copied out with its terminator: a format that finds no zero below the
// top ends there.
std::string Format(A f) {
  const uint32_t n = VpTextLen(f);
  return n ? std::string(reinterpret_cast<const char*>(VpMem + f.v), n) : std::string();
}

// Every directive takes at most 16 bytes of the argument area.
uint64_t AreaBound(const std::string& format) {
  return 16 * (1 + static_cast<uint64_t>(std::count(format.begin(), format.end(), '%')));
}

}  // namespace

void VpSysStrFill(D32 value, B8 width, A destination, D32 count) {
  const uint32_t w = width.v == 2 || width.v == 4 ? width.v : 1;
  if (!destination.v) return;
  const uint64_t fit = VpRoom(destination.v) / w;
  StrFill(value.v, w, VpMem + destination.v, static_cast<uint32_t>(std::min<uint64_t>(count.v, fit)));
}

void VpSysStrCopy(A source, A destination, D32 count) {
  const VpSpan d = VpSpanAt(destination, count.v);
  const VpSpan s = VpSpanAt(source, d.n);
  StrCopy(s.p, d.p, s.n);
}

D32 VpSysStrComp(A a, A b, D32 count) {
  const VpSpan x = VpSpanAt(a, count.v), y = VpSpanAt(b, x.n);
  return R(StrComp(x.p, y.p, y.n));
}

D32 VpSysStrCompRev(A a, A b, D32 count) {
  const VpSpan x = VpSpanBack(a, count.v), y = VpSpanBack(b, x.n);
  return R(StrCompRev(x.p, y.p, y.n));
}

D32 VpSysStrCompLast(A a, A b, D32 count) {
  const VpSpan x = VpSpanAt(a, count.v), y = VpSpanAt(b, x.n);
  return R(StrCompLast(x.p, y.p, y.n));
}

void VpSysStrRev(A source, A destination, D32 count) {
  const VpSpan d = VpSpanAt(destination, count.v);
  const VpSpan s = VpSpanAt(source, d.n);
  StrRev(s.p, d.p, s.n);
}

D32 VpSysStrLen(A text) { return {VpTextLen(text)}; }

D32 VpSysStrChr(B8 c, A run, D32 count) {
  const VpSpan s = VpSpanAt(run, count.v);
  return R(StrChr(c.v, s.p, s.n));
}

D32 VpSysStrChrRev(B8 c, A run, D32 count) {
  const VpSpan s = VpSpanBack(run, count.v);
  return R(StrChrRev(c.v, s.p, s.n));
}

D32 VpSysStrChrLast(B8 c, A run, D32 count) {
  const VpSpan s = VpSpanAt(run, count.v);
  return R(StrChrLast(c.v, s.p, s.n));
}

D32 VpSysStrStr(A needle, D32 needleLength, A haystack, D32 haystackLength) {
  const VpSpan n = VpSpanAt(needle, needleLength.v), h = VpSpanAt(haystack, haystackLength.v);
  return R(StrStr(n.p, n.n, h.p, h.n));
}

D32 VpSysStrStrRev(A needle, D32 needleLength, A haystack, D32 haystackLength) {
  const VpSpan n = VpSpanBack(needle, needleLength.v), h = VpSpanBack(haystack, haystackLength.v);
  return R(StrStrRev(n.p, n.n, h.p, h.n));
}

D32 VpSysStrStrLast(A needle, D32 needleLength, A haystack, D32 haystackLength) {
  const VpSpan n = VpSpanAt(needle, needleLength.v), h = VpSpanAt(haystack, haystackLength.v);
  return R(StrStrLast(n.p, n.n, h.p, h.n));
}

// The buffer's text, the place and the stretch replaced must lie within its capacity (cut at
// the top of the space); a replacement that describes anything else is refused with -1, as one
// that outgrows the capacity is. A null new text only makes room, as the routine defines.
D32 VpSysStrReplace(A buffer, D32 length, D32 capacity, D32 position, D32 oldLength, A text,
                    D32 newLength) {
  if (!buffer.v) return {kFail};
  const uint64_t cap = std::min<uint64_t>(capacity.v, VpRoom(buffer.v));
  if (length.v > cap || position.v > length.v || oldLength.v > length.v - position.v) return {kFail};
  const VpSpan t = VpSpanAt(text, newLength.v);
  const uint32_t k = text.v ? t.n : newLength.v;
  return R(StrReplace(VpMem + buffer.v, length.v, static_cast<uint32_t>(cap), position.v,
                      oldLength.v, t.p, k));
}

D32 VpSysStrPair(B8 open, B8 close, A run, D32 count) {
  const VpSpan s = VpSpanAt(run, count.v);
  return R(StrPair(open.v, close.v, s.p, s.n));
}

D32 VpSysStrPairRev(B8 open, B8 close, A run, D32 count) {
  const VpSpan s = VpSpanBack(run, count.v);
  return R(StrPairRev(open.v, close.v, s.p, s.n));
}

D32 VpSysStrFindPair(B8 open, B8 close, A run, D32 count, A length) {
  const VpSpan s = VpSpanAt(run, count.v);
  VpCell<int32_t> out(length);
  return R(StrFindPair(open.v, close.v, s.p, s.n, out.get()));
}

D32 VpSysStrFindPairRev(B8 open, B8 close, A run, D32 count, A length) {
  const VpSpan s = VpSpanBack(run, count.v);
  VpCell<int32_t> out(length);
  return R(StrFindPairRev(open.v, close.v, s.p, s.n, out.get()));
}

// NumOut writes max(field, its text) characters from the field's start, which is the given
// position, or field - 1 places before it in the right-aligned form; its text is at most a
// sign, a prefix and max(32, minimum digits) digits.
D32 VpSysNumOut(B8 base, D32 value, B8 width, A position, D32 minDigits, D32 field, W16 flags) {
  if (!position.v) return {kFail};
  const uint64_t text = 3 + std::max<uint64_t>(32, minDigits.v);
  const uint64_t total = std::max<uint64_t>(field.v, text);
  const int64_t start = (flags.v & kNumRight) ? int64_t{position.v} + 1 - field.v : position.v;
  if (start < 0 || total > kInt32Max || static_cast<uint64_t>(start) + total > kVpSpace)
    return {kFail};
  return R(NumOut(base.v, value.v, width.v, VpMem + position.v, minDigits.v, field.v, flags.v));
}

D32 VpSysNumIn(A text, D32 length, B8 base) {
  const VpSpan s = VpSpanAt(text, length.v);
  return {NumIn(s.p, s.n, base.v)};
}

D32 VpSysDoStrSize(D32 count, B8 base, B8 width, W16 flags, D32 columns, A minDigits, A field) {
  VpCell<uint32_t> m(minDigits), f(field);
  return Size32(DoStrSize(count.v, base.v, width.v, flags.v, columns.v, m.get(), f.get()));
}

D32 VpSysDoStrConv(A source, D32 length, A destination, D32 capacity, B8 base, B8 width,
                   W16 flags, D32 columns) {
  const VpSpan s = VpSpanAt(source, length.v);
  const uint32_t cap = Capacity(destination, capacity.v);
  return Size32(DoStrConv(s.p, s.n, destination.v ? VpMem + destination.v : nullptr, cap, base.v,
                          width.v, flags.v, columns.v));
}

D32 VpSysDoBinConv(A text, D32 length, A output, D32 capacity, B8 base, B8 width) {
  const VpSpan s = VpSpanAt(text, length.v);
  const uint32_t cap = Capacity(output, capacity.v);
  return Size32(DoBinConv(s.p, s.n, output.v ? VpMem + output.v : nullptr, cap, base.v, width.v));
}

// The format and the argument area are read from host copies (an area that ends at the top of
// the space reads as zeros beyond it), and the text is made in a host buffer before it goes to
// the output: texts named by the area may overlap the output, and writing there directly could
// lengthen a text still to be copied. An output whose bound exceeds kFormatMax or the room below
// the top is refused; a refused or null output gives 0, which no written text has (the
// terminator alone counts 1).
D32 VpSysStrFormat(A output, A format, A area) {
  if (!output.v) return {0};
  const std::string f = Format(format);
  std::vector<uint8_t> args;
  if (area.v) {
    args.assign(AreaBound(f), 0);
    const uint64_t n = std::min<uint64_t>(args.size(), VpRoom(area.v));
    std::memcpy(args.data(), VpMem + area.v, n);
  }
  const uint8_t* a = area.v ? args.data() : nullptr;
  const uint64_t bound = StrFormatBound(f.c_str(), a);
  if (bound > std::min<uint64_t>(VpRoom(output.v), kFormatMax)) return {0};
  std::vector<uint8_t> text(bound);
  const int32_t n = StrFormat(text.data(), f.c_str(), a);
  std::memcpy(VpMem + output.v, text.data(), static_cast<uint32_t>(n));
  return R(n);
}

// The text must end below the top (the references stored for %s and %u name it in place), and
// the slots written, at most 8 bytes a directive, must fit; otherwise nothing is matched and
// the result is 0.
D32 VpSysStrScan(A text, A format, A area) {
  bool terminated = false;
  VpTextLen(text, &terminated);
  if (!text.v || !terminated) return {0};
  const std::string f = Format(format);
  if (area.v && !VpFits(area.v, AreaBound(f))) return {0};
  return R(StrScan(reinterpret_cast<const char*>(VpMem + text.v), f.c_str(),
                   area.v ? VpMem + area.v : nullptr));
}

// Without an output the result is the length the text would have.
D32 VpSysRealOut(F64 value, A output, D32 fraction, D32 field, W16 flags) {
  const int32_t n = RealOut(value.v, nullptr, fraction.v, field.v, flags.v);
  if (!output.v) return R(n);
  if (n < 0 || !VpFits(output.v, static_cast<uint32_t>(n))) return {kFail};
  return R(RealOut(value.v, VpMem + output.v, fraction.v, field.v, flags.v));
}

F64 VpSysRealIn(A text, D32 length) {
  const VpSpan s = VpSpanAt(text, length.v);
  return {RealIn(s.p, s.n)};
}

void VpSysRealMarksGet(A point, A separator) {
  if (point.v) VpSt8(point.v, RealPoint);
  if (separator.v) VpSt8(separator.v, RealSeparator);
}

void VpSysRealMarksSet(B8 point, B8 separator) {
  if (point.v) RealPoint = point.v;
  if (separator.v) RealSeparator = separator.v;
}
