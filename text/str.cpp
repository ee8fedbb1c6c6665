/*
 * Copies, compares, searches and edits byte runs in plain memory, keeping no state between calls.
 * Forward searches for a byte or a substring use the C library, while the backward ones step down
 * from a pointer to the last byte and return the distance from it. The forms ending in Last also
 * look from the end but give an index from the start. Group searches count nesting depth, or in
 * FindPair keep a stack.
 */
#include "text/str.h"

#include <cstring>
#include <vector>

namespace {
using B = const uint8_t*;
inline B P(const void* p) { return static_cast<B>(p); }
}  // namespace

// count is in items of the given width for widths 2 and 4; any other width stores the low byte of
// value count times.
void StrFill(uint32_t value, uint32_t width, void* dst, uint32_t count) {
  if (!dst) return;
  uint8_t* d = static_cast<uint8_t*>(dst);
  if (width == 2 || width == 4) {
    // The offset is 64-bit because i * width would wrap for large counts, and memcpy lets dst be
    // unaligned.
    for (uint32_t i = 0; i < count; ++i) std::memcpy(d + static_cast<uint64_t>(i) * width, &value, width);
  } else {
    std::memset(d, static_cast<uint8_t>(value), count);
  }
}

void StrCopy(const void* src, void* dst, uint32_t count) {
  if (!dst) return;
  // A null source stands for an empty text: one zero byte is written even when count is 0.
  if (!src) {
    *static_cast<uint8_t*>(dst) = 0;
    return;
  }
  if (src != dst && count) std::memmove(dst, src, count);
}

// A null run gives 0, the same answer as a difference in the first byte.
int32_t StrComp(const void* a, const void* b, uint32_t count) {
  if (!a || !b) return 0;
  B x = P(a), y = P(b);
  for (uint32_t i = 0; i < count; ++i)
    if (x[i] != y[i]) return static_cast<int32_t>(i);
  return -1;
}

int32_t StrCompRev(const void* aLast, const void* bLast, uint32_t count) {
  if (!aLast || !bLast) return 0;
  B x = P(aLast), y = P(bLast);
  for (uint32_t i = 0; i < count; ++i)
    if (*(x - i) != *(y - i)) return static_cast<int32_t>(i);
  return -1;
}

int32_t StrCompLast(const void* a, const void* b, uint32_t count) {
  if (!a || !b) return 0;
  // Leaves before count - 1 can wrap.
  if (count == 0) return -1;
  const int32_t r = StrCompRev(P(a) + count - 1, P(b) + count - 1, count);
  // r counts back from the last byte: with count 5 and r = 1 the last difference is at index 3.
  return r < 0 ? -1 : static_cast<int32_t>(count - 1 - static_cast<uint32_t>(r));
}

void StrRev(const void* src, void* dst, uint32_t count) {
  if (!dst) return;
  uint8_t* d = static_cast<uint8_t*>(dst);
  if (!src) {
    *d = 0;
    return;
  }
  B s = P(src);
  // In place, bytes are swapped from both ends inwards and the middle one of an odd count stays.
  // The loop below would overwrite bytes it has yet to read.
  if (s == d) {
    for (uint32_t i = 0, j = count; i < count / 2; ++i) {
      --j;
      const uint8_t t = d[i];
      d[i] = d[j];
      d[j] = t;
    }
    return;
  }
  for (uint32_t i = 0; i < count; ++i) d[count - 1 - i] = s[i];
}

uint32_t StrLen(const void* text) {
  if (!text) return 0;
  return static_cast<uint32_t>(std::strlen(static_cast<const char*>(text)));
}

int32_t StrChr(uint8_t c, const void* run, uint32_t count) {
  if (!run || !count) return -1;
  const void* hit = std::memchr(run, c, count);
  return hit ? static_cast<int32_t>(P(hit) - P(run)) : -1;
}

// The result is a distance back from last, 0 being the last byte itself; StrChrLast gives the
// index from the start instead.
int32_t StrChrRev(uint8_t c, const void* last, uint32_t count) {
  if (!last) return -1;
  B p = P(last);
  for (uint32_t i = 0; i < count; ++i)
    if (*(p - i) == c) return static_cast<int32_t>(i);
  return -1;
}

int32_t StrChrLast(uint8_t c, const void* run, uint32_t count) {
  if (!run || !count) return -1;
  const void* hit = memrchr(run, c, count);
  return hit ? static_cast<int32_t>(P(hit) - P(run)) : -1;
}

int32_t StrStr(const void* needle, uint32_t nlen, const void* hay, uint32_t hlen) {
  if (!needle || nlen == 0) return 0;
  if (!hay || hlen < nlen) return -1;
  const void* hit = memmem(hay, hlen, needle, nlen);
  return hit ? static_cast<int32_t>(P(hit) - P(hay)) : -1;
}

int32_t StrStrRev(const void* needleLast, uint32_t nlen, const void* hayLast, uint32_t hlen) {
  if (!needleLast || nlen == 0) return 0;
  if (!hayLast || hlen < nlen) return -1;
  B n = P(needleLast), h = P(hayLast);
  // i is the distance from the haystack's last byte to the match's last byte; the bound keeps the
  // whole needle inside the haystack.
  for (uint32_t i = 0; i + nlen <= hlen; ++i)
    if (*(h - i) == *n && StrCompRev(h - i, n, nlen) == -1) return static_cast<int32_t>(i);
  return -1;
}

// An empty needle stands last at the very end of the haystack.
int32_t StrStrLast(const void* needle, uint32_t nlen, const void* hay, uint32_t hlen) {
  if (!needle || nlen == 0) return static_cast<int32_t>(hlen);
  if (!hay || hlen < nlen) return -1;
  const int32_t r = StrStrRev(P(needle) + nlen - 1, nlen, P(hay) + hlen - 1, hlen);
  // Turns the distance from the end into a start index: "bc" in "abcabc" has r = 0, so 6 - 2 - 0 =
  // 4.
  return r < 0 ? -1 : static_cast<int32_t>(hlen - nlen - static_cast<uint32_t>(r));
}

// A new text that lies anywhere in the part of the buffer that moves is taken from a copy made
// before anything moves, so it always reads as it was.
int32_t StrReplace(void* buffer, uint32_t length, uint32_t capacity, uint32_t pos,
                   uint32_t oldLength, const void* text, uint32_t newLength) {
  uint8_t* b = static_cast<uint8_t*>(buffer);
  B n = P(text);
  const int64_t tail = static_cast<int64_t>(length) - pos;
  const int64_t room = static_cast<int64_t>(capacity) - pos;
  // Only growth can fail, and it does so before anything is written. Length 10, pos 4, 2 bytes
  // replaced by 5: the tail of 6 becomes 9, so capacity must be at least 13.
  if (oldLength < newLength && tail + newLength - oldLength > room) return -1;
  std::vector<uint8_t> copy;
  if (n && newLength && n < b + length && n + newLength > b + pos) {
    copy.assign(n, n + newLength);
    n = copy.data();
  }
  const int64_t rest = tail - oldLength;
  // The bytes after the old text move first, since a longer new text would overwrite them. A null
  // text still opens the gap and counts in the returned length.
  if (rest > 0 && oldLength != newLength)
    std::memmove(b + pos + newLength, b + pos + oldLength, static_cast<size_t>(rest));
  if (newLength > 0 && n) std::memmove(b + pos, n, newLength);
  return static_cast<int32_t>(length - oldLength + newLength);
}

// Returns the group's length with both end characters, 7 for "(a(b)c)", or -1 if the run does not
// start with open or the group stays unclosed.
int32_t StrPair(uint8_t open, uint8_t close, const void* run, uint32_t count) {
  if (!run || count == 0) return -1;
  B p = P(run);
  if (p[0] != open) return -1;
  uint32_t depth = 1;
  for (uint32_t i = 1; i < count; ++i) {
    // Both tests run on each byte, so with equal characters depth rises and falls again and never
    // reaches 0.
    if (p[i] == open) ++depth;
    if (p[i] == close && --depth == 0) return static_cast<int32_t>(i + 1);
  }
  return -1;
}

int32_t StrPairRev(uint8_t open, uint8_t close, const void* last, uint32_t count) {
  if (!last || count == 0) return -1;
  B p = P(last);
  if (*p != close) return -1;
  uint32_t depth = 1;
  for (uint32_t i = 1; i < count; ++i) {
    const uint8_t c = *(p - i);
    if (c == close) ++depth;
    if (c == open && --depth == 0) return static_cast<int32_t>(i + 1);
  }
  return -1;
}

// One pass with a stack of open positions: a closing character closes the group of the latest
// open one, exactly as the group search from that position would find it. The first opening
// character whose group closes is the lowest position ever closed; once the stack runs empty no
// later position can be lower. A pair of equal characters never closes.
namespace {

// at(i) supplies the byte at step i, so one scan serves both directions. *length is left alone
// when no opening character was seen, and is -1 when one was seen but none closed.
template <typename At>
int32_t FindPair(uint8_t open, uint8_t close, uint32_t count, int32_t* length, At at) {
  bool seen = false;
  if (open == close) {
    for (uint32_t i = 0; i < count && !seen; ++i) seen = at(i) == open;
    if (seen && length) *length = -1;
    return -1;
  }
  std::vector<uint32_t> opens;
  int64_t best = -1, bestLen = -1;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t c = at(i);
    if (c == open) {
      seen = true;
      opens.push_back(i);
    } else if (c == close && !opens.empty()) {
      const uint32_t p = opens.back();
      opens.pop_back();
      // In "(a(b)(c)" position 2 closes first and the later 5 does not replace it; position 0
      // would, if it closed.
      if (best < 0 || p < best) {
        best = p;
        bestLen = i - p + 1;
      }
      if (opens.empty()) break;
    }
  }
  if (seen && length) *length = static_cast<int32_t>(bestLen);
  return static_cast<int32_t>(best);
}

}  // namespace

int32_t StrFindPair(uint8_t open, uint8_t close, const void* run, uint32_t count, int32_t* length) {
  if (!run) return -1;
  B p = P(run);
  return FindPair(open, close, count, length, [p](uint32_t i) { return p[i]; });
}

int32_t StrFindPairRev(uint8_t open, uint8_t close, const void* last, uint32_t count,
                       int32_t* length) {
  if (!last) return -1;
  B p = P(last);
  // Walking backward, a group begins with its closing character, so the two swap roles. The result
  // is the distance from last to that character.
  return FindPair(close, open, count, length, [p](uint32_t i) { return *(p - i); });
}
