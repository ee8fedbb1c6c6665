// Real-number text: the writer with its fixed and exponent forms, grouping and field, and the
// reader that turns number texts into doubles.
#include "text/real.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

uint8_t RealPoint = '.';
uint8_t RealSeparator = ',';

namespace {

// The longest texts apart from the fraction digits: a whole number of 309 digits with its sign
// and 102 separators, and a number with 15 integer digits, 4 separators, sign and point.
constexpr uint32_t kWholeMax = 1 + 309 + 102;
constexpr uint32_t kFractionExtra = 1 + 15 + 4 + 1;

// Writes into the caller's buffer, or only counts when there is none.
class Sink {
 public:
  explicit Sink(uint8_t* out) : p_(out) {}
  void Put(uint8_t c) {
    if (p_) p_[n_] = c;
    ++n_;
  }
  void Fill(uint8_t c, uint32_t count) {
    if (p_ && count) std::memset(p_ + n_, c, count);
    n_ += count;
  }
  void Text(const char* s, uint32_t count) {
    if (p_ && count) std::memcpy(p_ + n_, s, count);
    n_ += count;
  }
  uint32_t Count() const { return n_; }

 private:
  uint8_t* p_;
  uint32_t n_ = 0;
};

// The significant digits of |x| (at most 16, cut, no trailing zeros) and the decimal exponent
// of the first. They come from the shortest text that reads back as x, so whole numbers and
// short decimals keep their exact digits (100 stays 1, 0, 0 and not 9, 9, 9, ...).
struct Digits {
  char d[16];
  uint32_t count;
  int32_t exp;
};

Digits Split(double magnitude) {
  Digits g{{'0'}, 1, 0};
  if (magnitude == 0) return g;
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
  const char* p = buf;
  g.count = 0;
  for (; p < r.ptr && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9' && g.count < 16) g.d[g.count++] = *p;
  while (g.count > 1 && g.d[g.count - 1] == '0') --g.count;
  // The exponent text is "e", a sign and two or three digits.
  bool negative = false;
  if (p < r.ptr) ++p;
  if (p < r.ptr && (*p == '-' || *p == '+')) negative = *p++ == '-';
  int32_t e = 0;
  for (; p < r.ptr; ++p) e = e * 10 + (*p - '0');
  g.exp = negative ? -e : e;
  return g;
}

struct Form {
  uint8_t sign;  // 0 for none
  Digits g;
  uint32_t n;
  bool zeros;
  uint32_t flags;
};

// The integer digits, grouped in threes from the right when asked; positions beyond the
// significant digits are zeros.
void PutInteger(Sink& s, const Form& f, uint32_t k) {
  const bool group = f.flags & kRealGroup;
  const uint8_t sep = (f.flags & kRealBlankGroup) ? ' ' : RealSeparator;
  for (uint32_t i = 0; i < k; ++i) {
    if (group && i > 0 && (k - i) % 3 == 0) s.Put(sep);
    s.Put(i < f.g.count ? static_cast<uint8_t>(f.g.d[i]) : '0');
  }
}

// Up to n fraction digits: lead zeros, then the given digits, then zeros only when kept.
void PutFraction(Sink& s, const Form& f, uint64_t leadZeros, const char* digits, uint32_t count) {
  uint64_t room = f.n;
  const uint64_t z = leadZeros < room ? leadZeros : room;
  s.Fill('0', static_cast<uint32_t>(z));
  room -= z;
  const uint32_t c = count < room ? count : static_cast<uint32_t>(room);
  s.Text(digits, c);
  room -= c;
  if (f.zeros) s.Fill('0', static_cast<uint32_t>(room));
}

void PutFixed(Sink& s, const Form& f) {
  if (f.sign) s.Put(f.sign);
  const int64_t k = int64_t{f.g.exp} + 1;
  const uint32_t count = f.g.count;
  if (k <= 0) {
    s.Put('0');
    s.Put(RealPoint);
    PutFraction(s, f, static_cast<uint64_t>(-k), f.g.d, count);
  } else if (count > k) {
    PutInteger(s, f, static_cast<uint32_t>(k));
    s.Put(RealPoint);
    PutFraction(s, f, 0, f.g.d + k, count - static_cast<uint32_t>(k));
  } else {
    PutInteger(s, f, static_cast<uint32_t>(k));
  }
}

void PutExponent(Sink& s, const Form& f) {
  if (f.sign) s.Put(f.sign);
  s.Put(static_cast<uint8_t>(f.g.d[0]));
  if (f.n > 0 && (f.g.count > 1 || f.zeros)) {
    s.Put(RealPoint);
    PutFraction(s, f, 0, f.g.d + 1, f.g.count - 1);
  }
  if (f.g.exp != 0) {
    s.Put('E');
    s.Put(f.g.exp < 0 ? '-' : '+');
    char buf[8];
    const auto r = std::to_chars(buf, buf + sizeof buf, f.g.exp < 0 ? -f.g.exp : f.g.exp);
    s.Text(buf, static_cast<uint32_t>(r.ptr - buf));
  }
}

// Infinities and NaN have no digits: they are written as INF and NAN, an infinity with the sign
// rules of numbers, NaN with no sign at all since its sign bit means nothing.
void PutSpecial(Sink& s, const Form& f, bool nan) {
  if (f.sign && !nan) s.Put(f.sign);
  s.Text(nan ? "NAN" : "INF", 3);
}

}  // namespace

int32_t RealOut(double x, uint8_t* out, uint32_t fraction, uint32_t field, uint32_t flags) {
  Form f{};
  f.n = fraction < kRealMaxFraction ? fraction : kRealMaxFraction;
  f.zeros = flags & kRealZeros;
  f.flags = flags;
  uint32_t w = field < kRealMaxField ? field : kRealMaxField;
  // -0.0 keeps its sign so that the text reads back as the same value.
  if (std::signbit(x))
    f.sign = '-';
  else if (flags & kRealSign)
    f.sign = '+';

  const bool special = !std::isfinite(x);
  bool exponent = (flags & kRealExp) != 0;
  if (!special) f.g = Split(std::fabs(x));
  if ((flags & kRealAuto) && exponent) {
    // The choice measures the fixed form as it would really be written.
    Sink probe(nullptr);
    if (!special) PutFixed(probe, f);
    exponent = probe.Count() > w;
    if (flags & kRealNoPad) w = 1;
  }

  auto body = [&](Sink& s) {
    if (special)
      PutSpecial(s, f, std::isnan(x));
    else if (exponent)
      PutExponent(s, f);
    else
      PutFixed(s, f);
  };
  Sink probe(nullptr);
  body(probe);
  const uint32_t r = probe.Count();
  const uint32_t pad = w > r ? w - r : 0;
  if (out) {
    const bool right = flags & kRealRight;
    Sink s(out + (right ? pad : 0));
    body(s);
    std::memset(out + (right ? 0 : r), ' ', pad);
  }
  return static_cast<int32_t>(r + pad);
}

uint32_t RealOutBound(uint32_t fraction, uint32_t field) {
  const uint32_t n = fraction < kRealMaxFraction ? fraction : kRealMaxFraction;
  const uint32_t w = field < kRealMaxField ? field : kRealMaxField;
  uint32_t bound = n + kFractionExtra;
  if (bound < kWholeMax) bound = kWholeMax;
  return w > bound ? w : bound;
}

namespace {

// Digits kept for the exact reading: more than the 767 that can decide a rounding, followed by
// one sticky digit that stands for every non-zero digit cut off.
constexpr uint32_t kKeptDigits = 800;
constexpr int64_t kExpLimit = 1000000000000;

// The lenient reading, kept for texts that are not plain numbers: v is built digit by digit in
// doubles, so non-digits add (code - 48), and the result is v * 10^exponent.
double Lenient(const uint8_t* t, uint32_t i, uint32_t length, bool negative) {
  double v = 0;
  int64_t exp = 0;
  bool fraction = false;
  for (; i < length && t[i] != 'E'; ++i) {
    const uint8_t c = t[i];
    if (c == ' ' || c == RealSeparator) continue;
    if (c == RealPoint) {
      fraction = true;
      continue;
    }
    v = 10 * v + (int{c} - 48);
    if (fraction) --exp;
  }
  if (i < length) {
    ++i;
    bool down = false;
    if (i < length && (t[i] == '+' || t[i] == '-')) down = t[i++] == '-';
    // The exponent digits as the integer reader takes them: 32 bits, wrapping, unchecked.
    uint32_t e = 0;
    for (; i < length; ++i) e = e * 10 + static_cast<uint32_t>(int{t[i]} - 48);
    const int64_t se = static_cast<int32_t>(e);
    exp += down ? -se : se;
  }
  const double r = v * std::pow(10.0, static_cast<double>(exp));
  return negative ? -r : r;
}

}  // namespace

double RealIn(const uint8_t* text, uint32_t length) {
  if (!text) return 0;
  uint32_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const uint32_t start = i;

  // Gather the significant digits of a plain number: value = digits * 10^scale.
  char sig[kKeptDigits + 1 + 24];  // digits, sticky digit, "e" and the exponent
  uint32_t kept = 0;
  bool sticky = false, point = false, plain = true, anyDigit = false;
  int64_t scale = 0;
  for (; i < length && text[i] != 'E'; ++i) {
    const uint8_t c = text[i];
    if (c == ' ' || c == RealSeparator) continue;
    if (c == RealPoint) {
      if (point) {
        plain = false;
        break;
      }
      point = true;
      continue;
    }
    if (c < '0' || c > '9') {
      plain = false;
      break;
    }
    anyDigit = true;
    if (point) --scale;
    if (kept == 0 && c == '0') continue;
    if (kept < kKeptDigits) {
      sig[kept++] = static_cast<char>(c);
    } else {
      ++scale;
      sticky |= c != '0';
    }
  }
  int64_t e = 0;
  if (plain && i < length) {
    ++i;
    bool down = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) down = text[i++] == '-';
    for (; i < length; ++i) {
      const uint8_t c = text[i];
      if (c < '0' || c > '9') {
        plain = false;
        break;
      }
      e = e * 10 + (c - '0');
      if (e > kExpLimit) e = kExpLimit;
    }
    if (down) e = -e;
  }
  if (!plain || !anyDigit) return Lenient(text, start, length, negative);

  double v = 0;
  if (kept > 0) {
    int64_t x = scale + e;
    if (sticky) {
      sig[kept++] = '1';
      --x;
    }
    // Beyond these the value is infinite or zero whatever the kept digits are.
    if (x > 100000) x = 100000;
    if (x < -100000) x = -100000;
    const int64_t lead = x + kept - 1;
    sig[kept++] = 'e';
    const auto end = std::to_chars(sig + kept, sig + sizeof sig, x).ptr;
    const auto r = std::from_chars(sig, end, v);
    if (r.ec == std::errc::result_out_of_range) v = lead >= 0 ? HUGE_VAL : 0.0;
  }
  return negative ? -v : v;
}
