// The %-directive formatter StrFormat, its size bound, and the matching scanner StrScan. Both
// read and write a packed little-endian argument area; texts are named by segmented references.
#include <cstring>

#include "runtime/mem.h"
#include "text/num.h"
#include "text/real.h"
#include "text/str.h"

namespace {

// One directive of a StrFormat format, as both the formatter and its bound read it.
struct Directive {
  // kEnd is a '%' that ends the format and kNone is "%,"; both write nothing and take no argument
  // slot.
  enum Kind { kEnd, kNone, kLiteral, kChar, kText0, kText, kNum, kReal } kind = kNone;
  uint8_t literal = 0;
  // The defaults stand for any option left out, so a bare "%n" is an unsigned decimal number from
  // a 4-byte slot.
  uint32_t flags = 0, base = 10, width = 4;
  uint32_t next = 0;  // format index after the directive
};

// f[i] is the '%' that starts the directive.
Directive Parse(const char* f, uint32_t i) {
  // Options are read in one fixed order and each is optional. The first character that does not
  // fit at its place ends the directive and is ordinary format text again.
  Directive d;
  const char c = f[i + 1];
  uint32_t j = i + 2;
  switch (c) {
    case 0:
      d.kind = Directive::kEnd;
      // The index stays on the terminator, so the caller's loop ends there; i + 2 would step past
      // the end of the format.
      j = i + 1;
      break;
    // Separates a directive from text that would be read as its options: "%n%,4" writes a number
    // and then a 4, while "%n4" takes the 4 as the width.
    case ',':
      d.kind = Directive::kNone;
      break;
    case 'c':
      d.kind = Directive::kChar;
      break;
    case 's':
      if (f[j] == '0') {
        d.kind = Directive::kText0;
        ++j;
      } else {
        d.kind = Directive::kText;
      }
      break;
    case 'n':
      d.kind = Directive::kNum;
      // Left alignment is the default, so '<' sets no flag. As an example, "%n>-@h2" gives
      // kNumRight, kNumSigned and kNumPrefix (1 + 2 + 8 = 11), base 16 and width 2.
      if (f[j] == '<') ++j;
      else if (f[j] == '>') { d.flags |= kNumRight; ++j; }
      if (f[j] == '-') { d.flags |= kNumSigned; ++j; }
      else if (f[j] == '+') { d.flags |= kNumSign; ++j; }
      if (f[j] == '@') { d.flags |= kNumPrefix; ++j; }
      switch (f[j]) {
        case 'b': d.base = 2; ++j; break;
        case 'd': d.base = 10; ++j; break;
        case 'h': case 'x': d.base = 16; ++j; break;
        default: break;
      }
      // The width also decides the slot size, so it must agree with what the caller put into the
      // area.
      if (f[j] == '1' || f[j] == '2' || f[j] == '4') d.width = static_cast<uint32_t>(f[j++] - '0');
      break;
    case 'r':
      d.kind = Directive::kReal;
      // RealOut heeds kRealAuto only together with kRealExp: "%r.E" takes the exponent form just
      // when the fixed form is longer than the field.
      if (f[j] == '.') { d.flags |= kRealAuto; ++j; }
      if (f[j] == 'E') { d.flags |= kRealExp; ++j; }
      if (f[j] == '<') ++j;
      else if (f[j] == '>') { d.flags |= kRealRight; ++j; }
      if (f[j] == '+') { d.flags |= kRealSign; ++j; }
      if (f[j] == '!') { d.flags |= kRealZeros; ++j; }
      if (f[j] == ';') {
        d.flags |= kRealGroup;
        ++j;
        if (f[j] == ' ') { d.flags |= kRealBlankGroup; ++j; }
      }
      break;
    default:  // "%%" and any unknown letter: the character itself is format text
      d.kind = Directive::kLiteral;
      d.literal = static_cast<uint8_t>(c);
      break;
  }
  d.next = j;
  return d;
}

// Slots are taken front to back; a missing area reads as zeros.
struct Slots {
  const uint8_t* p;
  uint16_t U16() { return Take<uint16_t>(); }
  uint32_t U32() { return Take<uint32_t>(); }
  double F64() { return Take<double>(); }
  template <class T> T Take() {
    // The value-initialised v is the zero that a null area yields.
    T v{};
    if (p) {
      // Slots are packed without padding, so a value may be misaligned and has to be copied out
      // bytewise. The area carries no length: it must hold a slot for every directive that takes
      // one.
      std::memcpy(&v, p, sizeof v);
      p += sizeof v;
    }
    return v;
  }
};

// The text a reference names, with the bytes that lie between it and the end of the VP space;
// the null reference names no text.
const uint8_t* RefText(uint32_t ref, uint64_t* avail) {
  const uint32_t lin = StrSegLin(ref);
  *avail = 0;
  if (!lin || !VpMem) return nullptr;
  *avail = kVpSpace - lin;
  return VpMem + lin;
}

// Without a zero byte the text runs to the end of the VP space, which keeps the search inside that
// memory.
uint64_t Text0Length(const uint8_t* t, uint64_t avail) {
  if (!t) return 0;
  const void* z = std::memchr(t, 0, avail);
  return z ? static_cast<uint64_t>(static_cast<const uint8_t*>(z) - t) : avail;
}

uint64_t CountedLength(const uint8_t* t, uint64_t avail, uint32_t length) {
  return t ? (length < avail ? length : avail) : 0;
}

const uint8_t* U(const char* p) { return reinterpret_cast<const uint8_t*>(p); }

}  // namespace

// Returns the bytes written with the terminator counted, so an empty or null format gives 1 and
// only a null out gives 0. There is no capacity argument: out needs the room that StrFormatBound
// reports for the same format and area.
int32_t StrFormat(uint8_t* out, const char* format, const uint8_t* area) {
  if (!out) return 0;
  uint8_t* p = out;
  Slots a{area};
  uint32_t i = 0;
  if (format) {
    while (format[i]) {
      if (format[i] != '%') {
        *p++ = static_cast<uint8_t>(format[i++]);
        continue;
      }
      const Directive d = Parse(format, i);
      i = d.next;
      switch (d.kind) {
        case Directive::kEnd:
        case Directive::kNone:
          break;
        case Directive::kLiteral:
          *p++ = d.literal;
          break;
        // A character fills a 2-byte slot, of which the low byte is written.
        case Directive::kChar:
          *p++ = static_cast<uint8_t>(a.U16());
          break;
        case Directive::kText0: {
          uint64_t avail;
          const uint8_t* t = RefText(a.U32(), &avail);
          const uint64_t n = Text0Length(t, avail);
          // Skipping n == 0 keeps a null t away from memmove, which also allows the output to
          // overlap the text.
          if (n) std::memmove(p, t, n);
          p += n;
          break;
        }
        case Directive::kText: {
          uint64_t avail;
          const uint8_t* t = RefText(a.U32(), &avail);
          // The length slot follows the reference and is taken even for a null reference, or later
          // directives would read the wrong slots.
          const uint64_t n = CountedLength(t, avail, a.U32());
          if (n) std::memmove(p, t, n);
          p += n;
          break;
        }
        case Directive::kNum: {
          // Widths 1 and 2 both occupy a 2-byte slot; NumOutField then cuts the value to its
          // width.
          const uint32_t v = d.width == 4 ? a.U32() : a.U16();
          // Separate declarators fix the order, minimum digits before field. As arguments of one
          // call, the two reads could happen in either order.
          const uint32_t m = a.U32(), field = a.U32();
          const int32_t r = NumOutField(d.base, v, d.width, p, m, field, d.flags);
          // The result can be 0: a left-aligned zero with no minimum digits, sign, prefix or field
          // writes nothing.
          if (r > 0) p += r;
          break;
        }
        case Directive::kReal: {
          const double x = a.F64();
          const uint32_t fraction = a.U32(), field = a.U32();
          const int32_t r = RealOut(x, p, fraction, field, d.flags);
          if (r > 0) p += r;
          break;
        }
      }
    }
  }
  *p++ = 0;
  return static_cast<int32_t>(p - out);
}

// Walks the format with the same Parse and Slots as StrFormat and must take the same slots in the
// same order. A new directive or slot size has to be changed in both. The count starts at 1 for
// the terminator.
uint64_t StrFormatBound(const char* format, const uint8_t* area) {
  uint64_t n = 1;
  Slots a{area};
  uint32_t i = 0;
  if (!format) return n;
  while (format[i]) {
    if (format[i] != '%') {
      ++n;
      ++i;
      continue;
    }
    const Directive d = Parse(format, i);
    i = d.next;
    switch (d.kind) {
      case Directive::kEnd:
      case Directive::kNone:
        break;
      case Directive::kLiteral:
      case Directive::kChar:
        // A literal has no slot, but a character's slot must be passed over although its value
        // does not matter here.
        if (d.kind == Directive::kChar) a.U16();
        ++n;
        break;
      case Directive::kText0: {
        uint64_t avail;
        const uint8_t* t = RefText(a.U32(), &avail);
        n += Text0Length(t, avail);
        break;
      }
      case Directive::kText: {
        uint64_t avail;
        const uint8_t* t = RefText(a.U32(), &avail);
        n += CountedLength(t, avail, a.U32());
        break;
      }
      case Directive::kNum: {
        if (d.width == 4) a.U32();
        else a.U16();
        const uint32_t m = a.U32(), field = a.U32();
        const uint32_t digits = NumMaxDigits(d.base, d.width);
        // One place is always reserved for a sign. With "%n@h2", no minimum and field 0 this is 1
        // + 2 + 4 = 7; a field of 10 raises it to 10.
        const uint64_t text = 1 + ((d.flags & kNumPrefix) ? 2 : 0) + (m > digits ? m : digits);
        n += text > field ? text : field;
        break;
      }
      case Directive::kReal: {
        a.F64();
        const uint32_t fraction = a.U32(), field = a.U32();
        n += RealOutBound(fraction, field);
        break;
      }
    }
  }
  return n;
}

// Returns -1 when the whole format was matched, whatever text is left over, else the format index
// where the scan stopped. Slots stored before a stop stay filled. For "a=12;" and "a=%n;" the
// number ends at the ';', 12 is stored and the result is -1.
int32_t StrScan(const char* text, const char* format, uint8_t* area) {
  const uint32_t tl = StrLen(text), fl = StrLen(format);
  const uint8_t* t = U(text);
  uint32_t ti = 0, fi = 0;
  uint8_t* slot = area;
  auto put = [&slot](const void* v, uint32_t n) {
    std::memcpy(slot, v, n);
    slot += n;
  };
  // A captured text must be nameable by a segmented reference: it lies in VP memory below
  // kSegReach. Anything else stops the scan at its directive rather than store a wrong name.
  auto refOf = [](const uint8_t* p, uint32_t* ref) {
    if (!VpMem) return false;
    // The difference is unsigned, so a pointer below VpMem wraps to a huge value and fails the
    // range test too. Offset 0 is refused because its reference would be the null one.
    const uintptr_t lin = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(VpMem);
    if (lin == 0 || lin >= kSegReach) return false;
    *ref = StrSegRef(static_cast<uint32_t>(lin));
    return true;
  };

  while (fi < fl) {
    if (ti >= tl) return static_cast<int32_t>(fi);
    const char c = format[fi];
    if (c != '%') {
      if (text[ti] != c) return static_cast<int32_t>(fi);
      ++ti;
      ++fi;
      continue;
    }
    // A stop inside a directive reports an index after its '%', which tells it from a mismatch in
    // literal text.
    const uint32_t letter = fi + 1;
    const char k = letter < fl ? format[letter] : 0;
    switch (k) {
      case '%':
        if (text[ti] != '%') return static_cast<int32_t>(letter);
        ++ti;
        fi = letter + 1;
        break;
      case 'c': {
        if (!slot) return static_cast<int32_t>(letter);
        // Here the area is input: the slot holds the character expected, in the 2-byte form
        // StrFormat uses, and nothing is stored.
        const uint16_t want = Ld16(slot);
        slot += 2;
        if (t[ti] != static_cast<uint8_t>(want)) return static_cast<int32_t>(letter);
        ++ti;
        fi = letter + 1;
        break;
      }
      case 's':
      case 'n':
      case 'r': {
        const uint32_t ds = letter + 1;
        // The literal text up to the next '%' delimits the captured field.
        uint32_t de = ds;
        while (de < fl && format[de] != '%') ++de;
        // Two directives with nothing between them leave no way to tell where the first field
        // ends.
        if (de == ds && de < fl) return static_cast<int32_t>(ds);
        const int32_t at = StrStr(format + ds, de - ds, t + ti, tl - ti);
        if (at < 0 || !slot) return static_cast<int32_t>(letter);
        const uint8_t* field = t + ti;
        const uint32_t len = static_cast<uint32_t>(at);
        if (k == 's') {
          uint32_t ref;
          // The reference is checked before either slot is written, so a refused text leaves no
          // half-stored pair.
          if (!refOf(field, &ref)) return static_cast<int32_t>(letter);
          put(&ref, 4);
          put(&len, 4);
        } else if (k == 'n') {
          // Base 10 is only the default, since NumIn obeys a prefix: "0x1F" is stored as 31.
          // Unlike the slots StrFormat reads, no minimum digits or field follow the value.
          const uint32_t v = NumIn(field, len, 10);
          put(&v, 4);
        } else {
          const double v = RealIn(field, len);
          put(&v, 8);
        }
        // The delimiter was already matched by the search, so text and format both move past it.
        ti += len + (de - ds);
        fi = de;
        break;
      }
      case 'u': {
        // The directive needs its opening and closing characters right after the letter.
        if (fl - letter - 1 < 2) return static_cast<int32_t>(letter);
        const uint8_t open = static_cast<uint8_t>(format[letter + 1]);
        const uint8_t close = static_cast<uint8_t>(format[letter + 2]);
        if (t[ti] != open || !slot) return static_cast<int32_t>(letter);
        const int32_t g = StrPair(open, close, t + ti, tl - ti);
        uint32_t ref;
        if (g < 0 || !refOf(t + ti + 1, &ref)) return static_cast<int32_t>(letter);
        // The count g covers both delimiters, which the stored text leaves out: for "(ab)" it is 4
        // and the length 2, while the scan moves on by 4.
        const uint32_t inner = static_cast<uint32_t>(g) - 2;
        put(&ref, 4);
        put(&inner, 4);
        ti += static_cast<uint32_t>(g);
        fi = letter + 3;
        break;
      }
      // Also reached by a '%' that ends the format, where the result equals the format's length.
      default:
        return static_cast<int32_t>(letter);
    }
  }
  return -1;
}
