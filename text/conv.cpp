// The binary/text converters: column listings of numbers (DoStrSize, DoStrConv), their reader
// (DoBinConv) and the -str and -bin modes around them.
#include "text/conv.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/file.h"
#include "runtime/mem.h"
#include "runtime/msg.h"
#include "text/num.h"
#include "text/show.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <tmmintrin.h>
#define QEL_CONV_SSSE3 1
#endif

// The listing of a W-byte value depends on the value alone, so widths 1 and 2 copy each field
// from a table of all values, and the default layout (hex bytes, 16 to a line) and its reverse
// go through SSSE3 where the processor has it. The plain forms stay as the reference.

namespace {

bool Sep(uint8_t c) { return c == ' ' || c == '\r' || c == '\n'; }

uint32_t LoadLE(const uint8_t* p, uint32_t w) {
  switch (w) {
    case 1: return p[0];
    case 2: return Ld16(p);
    default: return Ld32(p);
  }
}

struct Layout {
  uint32_t minDigits = 0, field = 0;
  uint64_t values = 0, size = 0;
};

bool MakeLayout(uint32_t n, uint32_t base, uint32_t width, uint32_t flags, uint32_t columns,
                Layout& l) {
  const uint32_t digits = NumMaxDigits(base, width);
  if (!digits || !columns || (n & (width - 1))) return false;
  l.minDigits = base == 10 ? 1 : digits;
  l.field = digits + ((flags & (kNumSigned | kNumSign)) ? 1 : 0) + ((flags & kNumPrefix) ? 2 : 0);
  l.values = n / width;
  l.size = (uint64_t{l.field} + 1) * l.values + (l.values + columns - 1) / columns;
  return true;
}

bool HasSsse3() {
#ifdef QEL_CONV_SSSE3
  // Asked of the processor at the first conversion: __builtin_cpu_supports would link the
  // compiler's processor survey, which runs at every start (a long run of CPUID, slow in a VM).
  static const bool has = [] {
    unsigned a, b, c, d;
    return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_SSSE3);
  }();
  return has;
#else
  return false;
#endif
}

#ifdef QEL_CONV_SSSE3

// Shuffle masks between the packed form (16 first characters, 16 second characters, 16
// separators) and the 48-byte run of sixteen "cc " triples: mask[part][vector][lane].
struct TripleMasks {
  alignas(16) uint8_t spread[2][3][16];  // packed part -> run vector
  alignas(16) uint8_t gather[3][3][16];  // run vector -> packed part
  alignas(16) uint8_t blanks[3][16];
};

constexpr TripleMasks MakeTripleMasks() {
  TripleMasks m{};
  for (int r = 0; r < 3; ++r)
    for (int b = 0; b < 16; ++b) {
      const int j = 16 * r + b, field = j / 3, part = j % 3;
      for (int k = 0; k < 2; ++k) m.spread[k][r][b] = part == k ? field : 0x80;
      m.blanks[r][b] = part == 2 ? (j == 47 ? '\r' : ' ') : 0;
    }
  for (int k = 0; k < 3; ++k)
    for (int r = 0; r < 3; ++r)
      for (int j = 0; j < 16; ++j) {
        const int pos = 3 * j + k;
        m.gather[k][r][j] = pos / 16 == r ? pos % 16 : 0x80;
      }
  return m;
}

constexpr TripleMasks kMasks = MakeTripleMasks();

inline __m128i Mask(const uint8_t* m) { return _mm_load_si128(reinterpret_cast<const __m128i*>(m)); }

// Whole lines of sixteen hex bytes: "HH HH ... HH\r\n", 49 bytes each.
__attribute__((target("ssse3"))) uint8_t* HexLines(const uint8_t* in, uint64_t lines, uint8_t* p) {
  const __m128i lut = _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B',
                                    'C', 'D', 'E', 'F');
  const __m128i nibble = _mm_set1_epi8(0x0F);
  for (uint64_t l = 0; l < lines; ++l, in += 16, p += 49) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i hi = _mm_shuffle_epi8(lut, _mm_and_si128(_mm_srli_epi16(x, 4), nibble));
    const __m128i lo = _mm_shuffle_epi8(lut, _mm_and_si128(x, nibble));
    for (int r = 0; r < 3; ++r) {
      const __m128i v = _mm_or_si128(
          _mm_or_si128(_mm_shuffle_epi8(hi, Mask(kMasks.spread[0][r])),
                       _mm_shuffle_epi8(lo, Mask(kMasks.spread[1][r]))),
          Mask(kMasks.blanks[r]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * r), v);
    }
    p[48] = '\n';
  }
  return p;
}

// Sixteen items of two hex digits, each followed by one separator, as a number reader in base
// 16 would take them; false when any of the 48 bytes does not fit that shape (a prefix 0b or
// 0d included), leaving the item-by-item reader to decide.
__attribute__((target("ssse3"))) bool HexBlock(const uint8_t* t, uint8_t* out) {
  __m128i v[3];
  for (int r = 0; r < 3; ++r) v[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 16 * r));
  __m128i part[3];
  for (int k = 0; k < 3; ++k)
    part[k] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v[0], Mask(kMasks.gather[k][0])),
                                        _mm_shuffle_epi8(v[1], Mask(kMasks.gather[k][1]))),
                           _mm_shuffle_epi8(v[2], Mask(kMasks.gather[k][2])));
  auto below = [](__m128i x, char top) {  // unsigned x <= top
    return _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(top)), x);
  };
  auto eq = [](__m128i x, char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); };
  __m128i value[2], ok = _mm_or_si128(_mm_or_si128(eq(part[2], ' '), eq(part[2], '\r')),
                                      eq(part[2], '\n'));
  for (int k = 0; k < 2; ++k) {
    const __m128i c = part[k];
    const __m128i d = _mm_sub_epi8(c, _mm_set1_epi8('0'));
    const __m128i digit = below(d, 9);
    const __m128i letter = below(_mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a')), 5);
    ok = _mm_and_si128(ok, _mm_or_si128(digit, letter));
    const __m128i lv = _mm_add_epi8(_mm_and_si128(c, _mm_set1_epi8(31)), _mm_set1_epi8(9));
    value[k] = _mm_or_si128(_mm_and_si128(digit, d), _mm_andnot_si128(digit, lv));
  }
  const __m128i prefix =
      _mm_and_si128(eq(part[0], '0'), _mm_or_si128(eq(part[1], 'b'), eq(part[1], 'd')));
  ok = _mm_andnot_si128(prefix, ok);
  if (_mm_movemask_epi8(ok) != 0xFFFF) return false;
  if (out) {
    const __m128i bytes = _mm_or_si128(_mm_slli_epi16(value[0], 4), value[1]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
  }
  return true;
}

#endif

// Fields from a table of every value's field and its trailing blank, `Stride` bytes an entry.
// Whole entries are copied while they fit before `end`; the bytes past the field are rewritten
// by the next one.
template <uint32_t Stride>
uint8_t* TableRows(const uint8_t* in, uint64_t count, uint32_t width, uint32_t columns,
                   uint32_t field, const uint8_t* table, uint8_t* p, uint8_t* end) {
  const uint32_t step = field + 1;
  uint32_t col = 0;
  for (uint64_t i = 0; i < count; ++i, in += width) {
    const uint32_t v = width == 1 ? in[0] : Ld16(in);
    const uint8_t* e = table + uint64_t{v} * Stride;
    if (end - p >= static_cast<ptrdiff_t>(Stride)) std::memcpy(p, e, Stride);
    else std::memcpy(p, e, step);
    p += step;
    if (++col == columns) {
      p[-1] = '\r';
      *p++ = '\n';
      col = 0;
    }
  }
  return p;
}

uint8_t* NumRows(const uint8_t* in, uint64_t count, uint32_t base, uint32_t width, uint32_t flags,
                 uint32_t columns, const Layout& l, uint8_t* p) {
  uint32_t col = 0;
  for (uint64_t i = 0; i < count; ++i, in += width) {
    p += NumOutField(base, LoadLE(in, width), width, p, l.minDigits, l.field, flags);
    *p++ = ' ';
    if (++col == columns) {
      p[-1] = '\r';
      *p++ = '\n';
      col = 0;
    }
  }
  return p;
}

// A table pays for itself once it serves more values than it holds.
bool UseTable(uint32_t width, uint64_t count) {
  return width == 1 ? count >= 256 : width == 2 && count >= 65536;
}

uint8_t* Rows(const uint8_t* in, uint64_t count, uint32_t base, uint32_t width, uint32_t flags,
              uint32_t columns, const Layout& l, uint8_t* p, uint8_t* end) {
  if (!UseTable(width, count)) return NumRows(in, count, base, width, flags, columns, l, p);
  uint32_t stride = 4;
  while (stride < l.field + 1) stride *= 2;
  const uint32_t entries = width == 1 ? 256 : 65536;
  std::vector<uint8_t> table(uint64_t{entries} * stride, ' ');
  for (uint32_t v = 0; v < entries; ++v)
    NumOutField(base, v, width, &table[uint64_t{v} * stride], l.minDigits, l.field, flags);
  switch (stride) {
    case 4: return TableRows<4>(in, count, width, columns, l.field, table.data(), p, end);
    case 8: return TableRows<8>(in, count, width, columns, l.field, table.data(), p, end);
    case 16: return TableRows<16>(in, count, width, columns, l.field, table.data(), p, end);
    default: return TableRows<32>(in, count, width, columns, l.field, table.data(), p, end);
  }
}

void EndLastLine(uint8_t* out, uint8_t*& p) {
  if (p > out && p[-1] == ' ') {
    p[-1] = '\r';
    *p++ = '\n';
  }
}

// On failure *failAt (when given) is where the item that failed starts.
int64_t BinConv(const uint8_t* text, uint32_t n, uint8_t* out, uint32_t cap, uint32_t base,
                uint32_t width, bool fast, uint32_t* failAt = nullptr) {
  if (!text && n) return -1;
#ifdef QEL_CONV_SSSE3
  fast = fast && base == 16 && width == 1 && HasSsse3();
#else
  fast = false;
#endif
  uint32_t i = 0;
  int64_t s = 0;
  while (i < n) {
    const uint8_t c = text[i];
    if (Sep(c)) {
      ++i;
      continue;
    }
    const uint32_t item = i;
    auto fail = [&]() {
      if (failAt) *failAt = item;
      return -1;
    };
    if (c == '"') {
      ++i;
      const void* q = std::memchr(text + i, '"', n - i);
      const uint32_t len = q ? static_cast<uint32_t>(static_cast<const uint8_t*>(q) - (text + i)) : n - i;
      if (out) {
        if (s + len > cap) return fail();
        std::memcpy(out + s, text + i, len);
      }
      s += len;
      i += len + (q ? 1 : 0);
      continue;
    }
#ifdef QEL_CONV_SSSE3
    if (fast && n - i >= 48 && (!out || s + 16 <= cap) && HexBlock(text + i, out ? out + s : nullptr)) {
      s += 16;
      i += 48;
      continue;
    }
#endif
    int32_t w = static_cast<int32_t>(width);
    if (n - i >= 2 && text[i + 1] == ':') {
      w = int32_t{text[i]} - '0';
      i += 2;
    }
    const uint32_t start = i;
    while (i < n && !Sep(text[i])) ++i;
    // An invalid width fails the size query too: the conversion it prepares could not succeed.
    if (w != 1 && w != 2 && w != 4) return fail();
    s += w;
    if (!out) continue;
    if (s > cap) return fail();
    uint32_t v = NumIn(text + start, i - start, base);
    for (uint8_t* o = out + s - w; o < out + s; v >>= 8) *o++ = static_cast<uint8_t>(v);
  }
  return s;
}

// Input bytes that one pass of the listing loop converts (rounded down to whole lines).
constexpr uint64_t kStrWindow = 1 << 20;

// Bytes of text that -bin reads at a time: a few windows fit in the caches, and a number that
// does not fit in one is still read, across windows.
constexpr uint32_t kBinWindow = 1 << 20;

// A number item too long for a window, read a window at a time as NumIn reads it whole: the
// digit readers fold the digits left to right, so a piece continues the value of the pieces
// before it.
struct LongNumber {
  int32_t width;
  bool negative;
  uint32_t base;  // of the digits, after any prefix
  uint32_t value;

  // text[0..n) starts the item and holds no separator; n is at least kMinBinWindow.
  void Start(const uint8_t* text, uint32_t n, uint32_t defaultBase, uint32_t defaultWidth,
             uint32_t& used) {
    uint32_t i = 0;
    width = static_cast<int32_t>(defaultWidth);
    if (text[1] == ':') {
      width = int32_t{text[0]} - '0';
      i = 2;
    }
    negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    base = defaultBase;
    if (text[i] == '0') {
      switch (text[i + 1]) {
        case 'b': base = 2; i += 2; break;
        case 'd': base = 10; i += 2; break;
        case 'h': case 'x': base = 16; i += 2; break;
        default: break;
      }
    }
    value = 0;
    used = i;
  }

  void Digits(const uint8_t* d, uint32_t k) {
    switch (base) {
      case 2: value = (k >= 32 ? 0 : value << k) | NumBinIn(d, k); break;
      case 16: value = (k >= 8 ? 0 : value << (4 * k)) | NumHexIn(d, k); break;
      case 10: {
        uint32_t scale = 1;
        for (uint32_t j = 0; j < k && scale; ++j) scale *= 10;
        value = value * scale + NumDecIn(d, k);
        break;
      }
      default: value = 0;  // NumIn reads nothing in a base it does not know
    }
  }

  uint32_t Value() const { return negative ? 0u - value : value; }
};

uint32_t LastSep(const uint8_t* t, uint32_t n) {
  while (n && !Sep(t[n - 1])) --n;
  return n;
}

// The end of the last whole item in t[0..n), none of it inside a string: an item that runs to
// the end may go on in the next window. `open` tells whether a string is left open at the end,
// in which case everything before the string is whole and the result is where it starts.
uint32_t WholeItems(const uint8_t* t, uint32_t n, bool& open) {
  open = false;
  if (!std::memchr(t, '"', n)) return LastSep(t, n);
  uint32_t i = 0, whole = 0;
  while (i < n) {
    if (Sep(t[i])) {
      whole = ++i;
      continue;
    }
    if (t[i] == '"') {
      const void* q = std::memchr(t + i + 1, '"', n - i - 1);
      if (!q) {
        open = true;
        return i;
      }
      whole = i = static_cast<uint32_t>(static_cast<const uint8_t*>(q) - t) + 1;
      continue;
    }
    while (i < n && !Sep(t[i])) ++i;
    if (i == n) break;
    whole = i;
  }
  return whole;
}

}  // namespace

int64_t DoStrSize(uint32_t n, uint32_t base, uint32_t width, uint32_t flags, uint32_t columns,
                  uint32_t* minDigits, uint32_t* field) {
  Layout l;
  if (!MakeLayout(n, base, width, flags, columns, l)) return -1;
  if (minDigits) *minDigits = l.minDigits;
  if (field) *field = l.field;
  return static_cast<int64_t>(l.size);
}

int64_t DoStrConvPlain(const uint8_t* in, uint32_t n, uint8_t* out, uint32_t cap, uint32_t base,
                       uint32_t width, uint32_t flags, uint32_t columns) {
  Layout l;
  if (!MakeLayout(n, base, width, flags, columns, l) || l.size > cap) return -1;
  if (!l.values) return 0;
  if (!in || !out) return -1;
  uint8_t* p = out;
  for (uint64_t i = 0; i < l.values; ++i) {
    const uint32_t v = LoadLE(in + i * width, width);
    uint8_t* at = (flags & kNumRight) ? p + l.field - 1 : p;
    const int32_t r = NumOut(base, v, width, at, l.minDigits, l.field, flags);
    if (r < 0) return -1;
    p += r;
    if ((i + 1) % columns == 0) {
      *p++ = '\r';
      *p++ = '\n';
    } else {
      *p++ = ' ';
    }
  }
  EndLastLine(out, p);
  return p - out;
}

int64_t DoStrConv(const uint8_t* in, uint32_t n, uint8_t* out, uint32_t cap, uint32_t base,
                  uint32_t width, uint32_t flags, uint32_t columns) {
  Layout l;
  if (!MakeLayout(n, base, width, flags, columns, l) || l.size > cap) return -1;
  if (!l.values) return 0;
  if (!in || !out) return -1;
  uint8_t* p = out;
  uint64_t done = 0;
#ifdef QEL_CONV_SSSE3
  if (base == 16 && width == 1 && !(flags & (kNumSigned | kNumSign | kNumPrefix)) &&
      columns == 16 && HasSsse3()) {
    const uint64_t lines = l.values / 16;
    p = HexLines(in, lines, p);
    done = lines * 16;
  }
#endif
  p = Rows(in + done * width, l.values - done, base, width, flags, columns, l, p, out + l.size);
  EndLastLine(out, p);
  return p - out;
}

int64_t DoBinConvPlain(const uint8_t* text, uint32_t n, uint8_t* out, uint32_t cap, uint32_t base,
                       uint32_t width) {
  return BinConv(text, n, out, cap, base, width, false);
}

int64_t DoBinConv(const uint8_t* text, uint32_t n, uint8_t* out, uint32_t cap, uint32_t base,
                  uint32_t width) {
  return BinConv(text, n, out, cap, base, width, true);
}

uint32_t DoBinStreamBytes(uint32_t window) { return 3 * window + 8; }

int32_t DoBinStream(int32_t in, uint32_t n, int32_t out, uint32_t base, uint32_t width,
                    uint8_t* buf, uint32_t window, uint64_t* failAt) {
  uint8_t* const text = buf;
  uint8_t* const bytes = buf + window;  // room for 2 * window + 8: no item gives more
  const uint64_t cap = n;
  uint64_t s = 0, rest = n;
  uint32_t have = 0;  // text carried over from the window before
  uint64_t origin = 0;  // where text[0] stands in the file
  uint64_t stringAt = 0;  // where the string that goes on across windows starts
  bool inString = false;
  auto fail = [&](uint64_t at) {
    if (failAt) *failAt = at;
    return -1;
  };
  auto fill = [&]() {
    const uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(window - have, rest));
    if (k && FileRead(0, in, text + have, k) != static_cast<int32_t>(k)) return false;
    have += k;
    rest -= k;
    return true;
  };
  auto put = [&](uint32_t count) { FileWrite(1, out, bytes, count); };
  while (have || rest) {
    if (!fill()) return -2;
    const bool last = rest == 0;
    uint32_t i = 0, made = 0;
    if (inString) {
      const void* q = std::memchr(text, '"', have);
      const uint32_t len = q ? static_cast<uint32_t>(static_cast<const uint8_t*>(q) - text) : have;
      if (s + len > cap) return fail(stringAt);
      std::memcpy(bytes, text, len);
      s += len;
      made = len;
      i = len + (q ? 1 : 0);
      inString = !q;
    }
    bool open = false;
    uint32_t whole = last ? have : i + WholeItems(text + i, have - i, open);
    if (whole == i && !open && !last && i == 0) {
      // One number fills the window: read it on, window by window, to its end.
      LongNumber num;
      const uint64_t numberAt = origin;
      uint32_t at = 0;
      num.Start(text, have, base, width, at);
      for (;;) {
        uint32_t end = at;
        while (end < have && !Sep(text[end])) ++end;
        num.Digits(text + at, end - at);
        if (end < have || rest == 0) {
          std::memmove(text, text + end, have - end);
          have -= end;
          origin += end;
          break;
        }
        origin += have;
        have = 0;
        at = 0;
        if (!fill()) return -2;
      }
      const int32_t w = num.width;
      if (w != 1 && w != 2 && w != 4) return fail(numberAt);
      s += static_cast<uint32_t>(w);
      if (s > cap) return fail(numberAt);
      uint32_t v = num.Value();
      for (int32_t k = 0; k < w; ++k, v >>= 8) bytes[k] = static_cast<uint8_t>(v);
      put(static_cast<uint32_t>(w));
      continue;
    }
    if (whole > i) {
      uint32_t itemAt = 0;
      const int64_t r = BinConv(text + i, whole - i, bytes + made, static_cast<uint32_t>(cap - s),
                                base, width, true, &itemAt);
      if (r < 0) return fail(origin + i + itemAt);
      s += static_cast<uint64_t>(r);
      made += static_cast<uint32_t>(r);
    }
    uint32_t keep = whole;
    if (open) {
      const uint32_t len = have - whole - 1;
      stringAt = origin + whole;
      if (s + len > cap) return fail(stringAt);
      std::memcpy(bytes + made, text + whole + 1, len);
      s += len;
      made += len;
      inString = true;
      keep = have;
    }
    if (made) put(made);
    std::memmove(text, text + keep, have - keep);
    have -= keep;
    origin += keep;
  }
  return 0;
}

int32_t DoStr(const char* in, uint32_t inLen, const char* out, uint32_t outLen, uint8_t base,
              uint8_t width, uint16_t flags, uint32_t columns) {
  if (!in || !out) MsgError("DoStr : Missing file name(s)", -2);
  const int32_t hin = FileOpen(1, in, inLen, 1);
  FileDistinct(1, in, inLen, out, outLen);
  FileOutCreate(1, out, outLen);
  const int32_t hout = FileOutOpen(1, out, outLen);
  const uint32_t n = FileLength(hin);
  const int64_t size = DoStrSize(n, base, width, flags, columns, nullptr, nullptr);
  if (size < 0) MsgError("DoStr : Invalid parameter(s)", -2);
  // n + S bytes are asked for in one block; beyond 32 bits that request cannot be had.
  const uint64_t total = uint64_t{n} + static_cast<uint64_t>(size);
  if (total > UINT32_MAX) MsgError("MemGet : Not enough memory", -5);
  uint8_t* buf = static_cast<uint8_t*>(MemGet(1, static_cast<uint32_t>(total)));
  // The block is reserved whole, but the conversion goes through it a window of whole lines at
  // a time: the pages stay few and warm, and the listing is the same byte for byte because
  // every window but the last ends with a complete line.
  const uint64_t line = uint64_t{columns} * width;
  const uint64_t window = line <= kStrWindow ? kStrWindow / line * line : n;
  for (uint64_t done = 0; done < n || done == 0; done += window) {
    const uint32_t len = static_cast<uint32_t>(n - done < window ? n - done : window);
    FileRead(1, hin, buf, len);
    const int64_t s = DoStrSize(len, base, width, flags, columns, nullptr, nullptr);
    if (s < 0 || DoStrConv(buf, len, buf + n, static_cast<uint32_t>(s), base, width, flags,
                           columns) < 0)
      MsgError("DoStr : Cannot convert", -1);
    FileWrite(1, hout, buf + n, static_cast<uint32_t>(s));
    if (n == 0) break;
  }
  FileOutClose(1, hout);
  FileClose(hin);
  MemFree(buf);
  return 0;
}

namespace {

// Where -bin failed, for people: the line and column of the item in the text, the item itself
// and why. The converter keeps only the item's offset; the lines are counted here by reading
// the text again from its start, so that only a failed run pays for them.
void BinFailDetail(int32_t hin, const char* name, uint32_t nameLen, uint64_t at, uint32_t n,
                   uint8_t* buf, uint32_t size) {
  if (FileSeek(0, hin, 0, 0) != 0) return;
  uint64_t pos = 0, line = 1, lineStart = 0;
  uint8_t item[kShowBytes + 1];
  uint32_t got = 0;
  while (got < sizeof item) {
    const int32_t r = FileRead(0, hin, buf, size);
    if (r <= 0) break;
    const uint8_t* b = buf;
    uint64_t k = static_cast<uint64_t>(r);
    if (pos < at) {
      const uint64_t before = std::min<uint64_t>(k, at - pos);
      for (const uint8_t* q = b; (q = static_cast<const uint8_t*>(std::memchr(q, '\n', b + before - q)));
           ++q) {
        ++line;
        lineStart = pos + static_cast<uint64_t>(q - b) + 1;
      }
      b += before, k -= before, pos += before;
    }
    const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(k, sizeof item - got));
    std::memcpy(item + got, b, take);
    got += take;
    pos += k;
  }
  // The item: a string to its closing quote, a number to its separator; one line either way.
  uint32_t len = 1;
  if (got && item[0] == '"') {
    while (len < got && item[len] != '"' && item[len] != '\r' && item[len] != '\n') ++len;
    if (len < got && item[len] == '"') ++len;
  } else {
    while (len < got && !Sep(item[len])) ++len;
  }
  len = std::min(len, got);
  const bool badWidth = got >= 2 && item[0] != '"' && item[1] == ':' && item[0] != '1' &&
                        item[0] != '2' && item[0] != '4';
  const std::string shown = StrShow(item, len);
  if (badWidth)
    MsgDetail("%.*s: line %llu, column %llu: %s: an item's width is 1, 2 or 4", int(nameLen), name,
              static_cast<unsigned long long>(line),
              static_cast<unsigned long long>(at - lineStart + 1), shown.c_str());
  else
    MsgDetail("%.*s: line %llu, column %llu: %s: the binary result would be longer than the text (%u bytes)",
              int(nameLen), name, static_cast<unsigned long long>(line),
              static_cast<unsigned long long>(at - lineStart + 1), shown.c_str(), n);
}

}  // namespace

int32_t DoBin(const char* in, uint32_t inLen, const char* out, uint32_t outLen, uint8_t base,
              uint8_t width) {
  if (!in || !out) MsgError("DoBin : Missing file name(s)", -2);
  const int32_t hin = FileOpen(1, in, inLen, 1);
  FileDistinct(1, in, inLen, out, outLen);
  FileOutCreate(1, out, outLen);
  const int32_t hout = FileOutOpen(1, out, outLen);
  const uint32_t n = FileLength(hin);
  // A text of 4 GiB or more has no 32-bit size: refused as the block for it would be.
  if (n == UINT32_MAX) MsgError("MemGet : Not enough memory", -5);
  uint8_t* buf = static_cast<uint8_t*>(MemGet(1, DoBinStreamBytes(kBinWindow)));
  uint64_t failAt = 0;
  const int32_t r = DoBinStream(hin, n, hout, base, width, buf, kBinWindow, &failAt);
  if (r < 0) {
    if (r == -1) BinFailDetail(hin, in, inLen, failAt, n, buf, DoBinStreamBytes(kBinWindow));
    MsgError(r == -1 ? "DoBin : Cannot convert" : "FileRead : Read file", r == -1 ? -1 : -6);
  }
  FileOutClose(1, hout);
  FileClose(hin);
  MemFree(buf);
  return 0;
}
