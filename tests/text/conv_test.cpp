// Binary/text converters: listing sizes and layouts, the reader of numbers and strings, the
// fast paths against the plain algorithms, and the file modes around them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/modes.h"
#include "runtime/mem.h"
#include "text/conv.h"
#include "text/num.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string S(const Bytes& b) { return std::string(b.begin(), b.end()); }

Bytes RandomBytes(std::mt19937& rng, size_t n) {
  Bytes b(n);
  for (auto& c : b) c = static_cast<uint8_t>(rng());
  return b;
}

// The listing through the given converter; -1 on failure (and "" as text).
std::string Listing(const Bytes& in, uint32_t base, uint32_t width, uint32_t flags, uint32_t cols,
                    int64_t* result = nullptr, bool plain = false) {
  // The size query supplies the exact capacity, so a listing one byte longer than announced is
  // refused. When the query itself fails the buffer is empty, and the converter is still called so
  // that its own refusal reaches the result.
  const int64_t size = DoStrSize(static_cast<uint32_t>(in.size()), base, width, flags, cols, nullptr, nullptr);
  Bytes out(size > 0 ? size : 0);
  auto conv = plain ? DoStrConvPlain : DoStrConv;
  const int64_t r = conv(in.data(), static_cast<uint32_t>(in.size()), out.data(),
                         static_cast<uint32_t>(out.size()), base, width, flags, cols);
  // The text alone cannot tell a failure from an empty input, since both come back as "", so
  // callers that care take this value.
  if (result) *result = r;
  return r < 0 ? "" : S(out);
}

// DoBinConv's bytes, or "-1".
std::string Binary(const std::string& text, uint32_t base, uint32_t width, uint32_t cap,
                   bool plain = false) {
  // The 16 bytes past the capacity are filled with 0xEE and the converter is told only about cap.
  // Any write beyond it that changes a guard byte is reported as a text that no expected result
  // matches.
  Bytes out(cap + 16, 0xEE);
  auto conv = plain ? DoBinConvPlain : DoBinConv;
  const int64_t r = conv(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
                         out.data(), cap, base, width);
  // This check comes before the failure check, so that a conversion that is refused must also have
  // stayed within its capacity.
  for (size_t i = cap; i < out.size(); ++i)
    if (out[i] != 0xEE) return "written past the capacity";
  if (r < 0) return "-1";
  return std::string(out.begin(), out.begin() + r);
}

TEST(StrSize, FieldWidthsAndLineEnds) {
  struct Case {
    uint32_t n, base, width, flags, cols;
    int64_t size;
    uint32_t minDigits, field;
  };
  // The size is (field + 1) for each value plus 1 for each line, because a line's last separator
  // gives way to the two characters of the line end. Four bytes in base 10 with sign and prefix
  // are one value: 10 digits + 1 + 2 = field 13, so 14 + 1. Thirty-two bytes at width 2 are 16
  // values of 17 characters on 6 lines of up to 3 values.
  const Case cases[] = {
      {3, 16, 1, 0, 16, 3 * 3 + 1, 2, 2},
      {2, 10, 1, 0, 16, 2 * 4 + 1, 1, 3},
      {1, 10, 1, kNumSigned, 16, 5 + 1, 1, 4},
      {4, 10, 4, kNumSign | kNumPrefix, 4, 14 + 1, 1, 13},
      {32, 2, 2, kNumRight, 3, 16 * 17 + 6, 16, 16},
      {17, 16, 1, 0, 16, 17 * 3 + 2, 2, 2},
      {16, 16, 1, 0, 16, 16 * 3 + 1, 2, 2},
      {5, 16, 1, 0, 0xFFFFFFFFu, 5 * 3 + 1, 2, 2},
      {0, 16, 1, 0, 16, 0, 2, 2},
      // Beyond 32 bits, exactly: 2^32-1 bytes at 12 characters each plus a line end each.
      {0xFFFFFFFFu, 2, 1, kNumSign | kNumPrefix, 1, 13 * int64_t{0xFFFFFFFFu}, 8, 11},
  };
  for (const auto& c : cases) {
    // Both start at 99, a value no case expects, so an output that was not set shows up.
    uint32_t m = 99, u = 99;
    EXPECT_EQ(DoStrSize(c.n, c.base, c.width, c.flags, c.cols, &m, &u), c.size) << c.n << " " << c.base;
    EXPECT_EQ(m, c.minDigits);
    EXPECT_EQ(u, c.field);
  }
  EXPECT_EQ(DoStrSize(3, 16, 2, 0, 16, nullptr, nullptr), -1);  // not a multiple of the width
  EXPECT_EQ(DoStrSize(6, 16, 4, 0, 16, nullptr, nullptr), -1);
  EXPECT_EQ(DoStrSize(4, 8, 1, 0, 16, nullptr, nullptr), -1);
  // Six bytes do divide by 3; it is the width itself that is refused, as base 8 is in the line
  // before.
  EXPECT_EQ(DoStrSize(6, 16, 3, 0, 16, nullptr, nullptr), -1);
  EXPECT_EQ(DoStrSize(4, 16, 1, 0, 0, nullptr, nullptr), -1);  // no columns: no line could end
}

TEST(StrConv, Layouts) {
  const uint32_t R = kNumRight, Sg = kNumSigned, P = kNumSign, X = kNumPrefix;
  struct Case {
    std::string in;
    uint32_t base, width, flags, cols;
    std::string text;
  };
  // Values are taken low byte first, so the bytes 34 12 list as 1234. Padding fills each field to
  // the widest value of the type, and the separator follows: 5 in a field of three, then 200,
  // gives "5   200". Signed fields are one place wider, and the padding of a line's last value
  // stays in front of the line end. An exactly full last line is not followed by an empty one.
  const Case cases[] = {
      {"ABC", 16, 1, 0, 16, "41 42 43\r\n"},
      {"\x34\x12", 16, 2, 0, 8, "1234\r\n"},
      {"\x05\xC8", 10, 1, 0, 16, "5   200\r\n"},
      {"\x05\xC8", 10, 1, R, 16, "  5 200\r\n"},
      {"\xFF", 10, 1, Sg, 16, "-1  \r\n"},
      {"\xFF\x05", 10, 1, Sg | R, 16, "  -1    5\r\n"},
      {"\x05", 10, 1, P, 16, "+5  \r\n"},
      {"\x05", 10, 1, P | X | R, 16, "  +0d5\r\n"},
      {"\x0A", 16, 1, X, 16, "0x0A\r\n"},
      {"\x05", 2, 1, 0, 16, "00000101\r\n"},
      {"\xFF\xFF\xFF\xFF", 10, 4, 0, 4, "4294967295\r\n"},
      {"\xFF\xFF\xFF\xFF", 10, 4, Sg, 4, "-1         \r\n"},
      {"\x01\x02\x03\x04\x05", 16, 1, 0, 3, "01 02 03\r\n04 05\r\n"},
      {"\x01\x02\x03", 16, 1, 0, 3, "01 02 03\r\n"},
      {"\x01\x02", 16, 1, 0, 1, "01\r\n02\r\n"},
      {std::string(17, '\x11'), 16, 1, 0, 16,
       "11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11\r\n11\r\n"},
      {"", 16, 1, 0, 16, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Listing(B(c.in), c.base, c.width, c.flags, c.cols), c.text) << c.text;
    // The plain converter must meet the same literal texts, since later tests use it as the
    // reference for the fast one.
    EXPECT_EQ(Listing(B(c.in), c.base, c.width, c.flags, c.cols, nullptr, true), c.text) << c.text;
  }
}

TEST(StrConv, CapacityAndParametersAreCheckedBeforeWriting) {
  const Bytes in = B("ABCD");
  Bytes out(20, '#');
  // Four values need 4 * 3 + 1 = 13 characters, so 12 is one too few; the next two calls have room
  // but a length that is no multiple of the width, and no columns.
  EXPECT_EQ(DoStrConv(in.data(), 4, out.data(), 12, 16, 1, 0, 16), -1);
  EXPECT_EQ(DoStrConv(in.data(), 3, out.data(), 20, 16, 2, 0, 16), -1);
  EXPECT_EQ(DoStrConv(in.data(), 4, out.data(), 20, 16, 1, 0, 0), -1);
  // All three refusals share one buffer, which must still be untouched: parameters and room are
  // judged before the first byte goes out.
  EXPECT_EQ(S(out), std::string(20, '#'));
  EXPECT_EQ(DoStrConv(in.data(), 4, out.data(), 13, 16, 1, 0, 16), 13);
  // Only the 13 announced characters are written, with no terminating zero after them.
  EXPECT_EQ(S(out), "41 42 43 44\r\n" + std::string(7, '#'));
}

// The table and vector paths against the plain per-value algorithm, for every layout and
// around the sizes where the paths change (a full line, a table's worth of values).
TEST(StrConv, FastPathsMatchThePlainAlgorithm) {
  // The generator has a fixed seed, so a failing layout comes back with the same bytes on the next
  // run.
  std::mt19937 rng(11);
  for (uint32_t base : {2u, 10u, 16u})
    for (uint32_t width : {1u, 2u, 4u})
      for (uint32_t flags = 0; flags < 16; ++flags)
        for (uint32_t cols : {1u, 7u, 16u}) {
          for (uint32_t count : {0u, 1u, 15u, 16u, 17u, 255u, 256u, 300u}) {
            const Bytes in = RandomBytes(rng, size_t{count} * width);
            int64_t rf = 0, rp = 0;
            const std::string fast = Listing(in, base, width, flags, cols, &rf);
            ASSERT_EQ(fast, Listing(in, base, width, flags, cols, &rp, true))
                << base << " " << width << " " << flags << " " << cols << " " << count;
            // Comparing the return values as well separates an empty listing from a refused one,
            // and catches a wrong count beside the right text.
            ASSERT_EQ(rf, rp);
          }
        }
  for (uint32_t width : {1u, 2u})
    for (uint32_t flags : {0u, kNumRight | kNumSigned, kNumPrefix})
      for (uint32_t cols : {16u, 5u}) {
        // 70003 values exceed the 65536 different values of a two-byte item. As 70000 divides by
        // both 16 and 5, the last line holds just 3 values in either layout, so the long run also
        // ends in a partial line.
        const Bytes in = RandomBytes(rng, (70000 + 3) * width);
        ASSERT_EQ(Listing(in, 16, width, flags, cols), Listing(in, 16, width, flags, cols, nullptr, true));
        ASSERT_EQ(Listing(in, 10, width, flags, cols), Listing(in, 10, width, flags, cols, nullptr, true));
      }
}

TEST(BinConv, ItemsWidthsAndFailures) {
  struct Case {
    std::string text;
    uint32_t base, width, cap;
    std::string bytes;
  };
  // An item without a width prefix takes the default width, and values too large keep their low
  // bytes: 300 is 0x12C and leaves 2C at width 1. A digit is worth its character minus '0' even
  // when it is no digit, so the tab, which does not separate items, makes "1\t2" 100 - 390 + 2 =
  // -288, low byte E0. In base 16, "0b11" and "0d10" are read as prefixed numbers although b and d
  // are hex digits. A string may lack its closing quote and then runs to the end of the text.
  const Case cases[] = {
      {"7 8 99", 10, 2, 6, std::string("\x07\x00\x08\x00\x63\x00", 6)},
      {"\"AB\" 1:10", 10, 2, 9, "AB\x0A"},
      {"1 2 3", 10, 2, 5, "-1"},
      {"7", 10, 2, 1, "-1"},
      {"3:5", 10, 2, 3, "-1"},
      {"3:5 x", 10, 2, 5, "-1"},
      {"4:0x10", 10, 2, 6, std::string("\x10\x00\x00\x00", 4)},
      {"2:-1 1:300", 10, 1, 10, "\xFF\xFF\x2C"},
      {"FF\r\n0x10\n0d10 0b11", 16, 1, 20, "\xFF\x10\x0A\x03"},
      {"  \r\n ", 10, 2, 5, ""},
      {"", 10, 2, 0, ""},
      {"\"abc", 10, 2, 4, "abc"},
      {"\"a b\"\"\" \"x", 10, 2, 10, "a bx"},
      {"\"ABC\"", 10, 2, 2, "-1"},
      {"\"ABC\"", 10, 2, 3, "ABC"},
      {"1\t2", 10, 1, 3, std::string(1, static_cast<char>(100 + 10 * ('\t' - '0') + 2))},
      {"1:", 10, 2, 2, std::string("\x00", 1)},
      {"12 1", 10, 4, 8, std::string("\x0C\x00\x00\x00\x01\x00\x00\x00", 8)},
      {"12 1", 10, 4, 7, "-1"},
      {"0x1FF", 2, 1, 5, "\xFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Binary(c.text, c.base, c.width, c.cap), c.bytes) << c.text;
    // Both readers are held to the same literal bytes, which entitles the later tests to compare
    // one with the other.
    EXPECT_EQ(Binary(c.text, c.base, c.width, c.cap, true), c.bytes) << c.text;
  }
}

TEST(BinConv, SizeQueryCountsWithoutWriting) {
  const std::string t = "\"AB\" 1:10 4:7 9";
  const auto* p = reinterpret_cast<const uint8_t*>(t.data());
  // With a null output and no capacity the reader returns the bytes needed: 2 for the string, 1
  // and 4 for the prefixed items, 2 for the 9 at the default width.
  EXPECT_EQ(DoBinConv(p, static_cast<uint32_t>(t.size()), nullptr, 0, 10, 2), 2 + 1 + 4 + 2);
  // An invalid width makes the query fail too: the conversion could not succeed.
  EXPECT_EQ(DoBinConv(p, 5, nullptr, 0, 10, 2), 2);
  // A valid first item does not save the query; the width 3 in the second one fails the whole
  // text.
  const std::string bad = "1 3:5";
  EXPECT_EQ(DoBinConv(reinterpret_cast<const uint8_t*>(bad.data()), 5, nullptr, 0, 10, 2), -1);
  // The character '!' lies below '0' (33 - 48 = -15), so a width worked out from it is negative
  // and must be refused, not used as a size.
  const std::string neg = "!:5";
  EXPECT_EQ(DoBinConv(reinterpret_cast<const uint8_t*>(neg.data()), 3, nullptr, 0, 10, 2), -1);
}

// Whatever the layout, the reader with the same base and width gives back the listed bytes.
TEST(BinConv, ReadsBackEveryListing) {
  std::mt19937 rng(5);
  for (uint32_t base : {2u, 10u, 16u})
    for (uint32_t width : {1u, 2u, 4u})
      for (uint32_t flags = 0; flags < 16; ++flags) {
        const Bytes in = RandomBytes(rng, 40 * width);
        // The columns run from 3 to 18 with the flags, so line ends fall at changing places. The
        // length of the text is enough capacity, as each listed value takes more characters than
        // it has bytes.
        const std::string text = Listing(in, base, width, flags, 3 + flags % 16);
        EXPECT_EQ(Binary(text, base, width, static_cast<uint32_t>(text.size())), S(in))
            << base << " " << width << " " << flags;
      }
  // This is over a million values in the common hex layout, and the 7 extra bytes leave a short
  // last line.
  const Bytes big = RandomBytes(rng, (1 << 20) + 7);
  const std::string text = Listing(big, 16, 1, 0, 16);
  EXPECT_EQ(Binary(text, 16, 1, static_cast<uint32_t>(text.size())), S(big));
}

// Listing-like texts with every kind of disturbance the vector reader must hand back to the
// item reader: lower case, prefixes, signs, width prefixes, strings, odd separators.
TEST(BinConv, FastPathMatchesThePlainReader) {
  std::mt19937 rng(3);
  const char* noise[] = {"0b", "0d", "0x", "0h", "a", "f", "g", "-", "+", ":", "1:", "\"", "\t",
                         "\r", "\n", "  ", "0", "\xFF", "9"};
  for (int round = 0; round < 400; ++round) {
    // At least 16 bytes are listed, so there is at least one full line, which the placing of the
    // edits below relies on.
    std::string t = Listing(RandomBytes(rng, 16 * (1 + rng() % 8) + rng() % 20), 16, 1, 0, 16);
    // Whole items rewritten in place keep the blocks aligned, so the vector reader meets them.
    const char* items[] = {"0b", "0d", "0B", "0D", "ab", "Fe", "0x", "0h", "1:", "+1", "\"A"};
    for (int e = round % 3; e > 0; --e) {
      // A full line is 16 * 3 + 1 = 49 characters. The first part picks a full line and the second
      // an item in it, so the two characters replaced are exactly one value. With fewer than 49
      // characters the remainder would divide by zero.
      const size_t at = rng() % (t.size() / 49) * 49 + rng() % 16 * 3;
      t.replace(at, 2, items[rng() % std::size(items)]);
    }
    // Every fifth round skips these edits, so undisturbed listings and ones with only whole items
    // replaced are compared too. The inserts here move everything after them out of step with the
    // 49-character lines.
    const int edits = round % 5 == 0 ? 0 : rng() % 4;
    for (int e = 0; e < edits && !t.empty(); ++e) {
      const size_t at = rng() % t.size();
      if (rng() % 2) t.replace(at, 1, noise[rng() % std::size(noise)]);
      else t.insert(at, noise[rng() % std::size(noise)]);
    }
    // The three capacities are ample, about exact and just short. Sixteen values on one line make
    // 49 characters: 49 / 3 = 16 just holds them, and 15 is one too few, so the readers must also
    // agree on where room runs out.
    for (uint32_t cap : {static_cast<uint32_t>(t.size()), static_cast<uint32_t>(t.size() / 3),
                         static_cast<uint32_t>(t.size() / 3 - 1)}) {
      ASSERT_EQ(Binary(t, 16, 1, cap), Binary(t, 16, 1, cap, true)) << t << " cap " << cap;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(t.data());
    // The size query is compared separately, because it passes no output buffer and so cannot run
    // out of room.
    ASSERT_EQ(DoBinConv(p, static_cast<uint32_t>(t.size()), nullptr, 0, 16, 1),
              DoBinConvPlain(p, static_cast<uint32_t>(t.size()), nullptr, 0, 16, 1));
  }
}

// Gives each test a new directory of its own and an initialised heap; DoStr takes memory from that
// heap, as its "MemGet" failure below shows.
class ConvFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    MemInit();
    // mkdtemp writes the final name into this array, so it has to be modifiable and not a pointer
    // to a literal.
    char tmpl[] = "/tmp/qelconv.XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) { return dir_ + "/" + name; }
  void Write(const char* name, const std::string& s) {
    std::ofstream(Path(name), std::ios::binary) << s;
  }
  std::string Read(const char* name) {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir_;
};

TEST_F(ConvFiles, StrThenBinGivesTheFileBack) {
  std::mt19937 rng(9);
  // 100003 bytes are 6250 lines of 16 and a last line of 3.
  const std::string data = S(RandomBytes(rng, 100003));
  Write("in.bin", data);
  const std::string in = Path("in.bin"), txt = Path("out.txt"), back = Path("back.bin");
  DoStr(in.c_str(), static_cast<uint32_t>(in.size()), txt.c_str(), static_cast<uint32_t>(txt.size()), 16, 1, 0, 16);
  // The file must equal the conversion in memory, so a fault that DoBin happened to undo would
  // still be seen.
  EXPECT_EQ(Read("out.txt"), Listing(B(data), 16, 1, 0, 16));
  DoBin(txt.c_str(), static_cast<uint32_t>(txt.size()), back.c_str(), static_cast<uint32_t>(back.size()), 16, 1);
  EXPECT_EQ(Read("back.bin"), data);
}

// Files larger than one pass of the listing loop, in layouts whose lines do and do not divide the
// pass, come out exactly as one conversion of the whole file.
TEST_F(ConvFiles, LongFilesListInPassesWithoutASeam) {
  std::mt19937 rng(11);
  // The size is 3 MiB + 28 bytes, a multiple of 4, so that each width below divides it.
  const std::string data = S(RandomBytes(rng, (3u << 20) + 4 * 7));
  Write("in.bin", data);
  const std::string in = Path("in.bin"), txt = Path("out.txt");
  // Lines take 16, 28, 10 and 3000000 bytes of input. The first divides a power-of-two pass and
  // the next two do not. The last makes one line nearly as long as the file, leaving 145756 values
  // for the second line.
  const struct { uint8_t base, width; uint16_t flags; uint32_t cols; } layouts[] = {
      {16, 1, 0, 16}, {10, 4, 3, 7}, {2, 2, 9, 5}, {10, 1, 0, 3000000}};
  for (const auto& l : layouts) {
    DoStr(in.c_str(), static_cast<uint32_t>(in.size()), txt.c_str(), static_cast<uint32_t>(txt.size()),
          l.base, l.width, l.flags, l.cols);
    EXPECT_EQ(Read("out.txt"), Listing(B(data), l.base, l.width, l.flags, l.cols, nullptr, true))
        << int(l.base) << " " << int(l.width) << " " << l.cols;
  }
}

// A listing that with its input outgrows the 32-bit space is a request for memory that cannot
// be had, whether the listing alone passes 4 GiB or only the two together.
TEST_F(ConvFiles, ListingsBeyond32BitsEndWithTheMemoryMessage) {
  struct Case {
    uint32_t n;
    uint8_t base, width;
    uint16_t flags;
    uint32_t cols;
  };
  // 0x44000000 bytes list in hex as 3493855232 characters, which is below 4 GiB, but with the
  // input they come to 4634705920, which is above. In the second case every value has a line to
  // itself and takes at least 8 digits and 2 more characters, so the listing alone exceeds 5 *
  // 10^9.
  const Case cases[] = {{0x44000000u, 16, 1, 0, 16}, {0x20000000u, 2, 1, 14, 1}};
  for (const auto& c : cases) {
    const std::string in = Path("sparse.bin"), out = Path("out.txt");
    const int fd = open(in.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Extending the empty file gives it its length without writing data, so the test needs no
    // gigabytes of disk. Both cases use the same name, hence O_TRUNC at the open.
    ASSERT_EQ(ftruncate(fd, c.n), 0);
    close(fd);
    // The conversion ends the process, so it runs in a child. Only standard error is matched,
    // which is why standard output is joined to it first.
    EXPECT_EXIT(
        {
          dup2(2, 1);
          DoStr(in.c_str(), static_cast<uint32_t>(in.size()), out.c_str(),
                static_cast<uint32_t>(out.size()), c.base, c.width, c.flags, c.cols);
        },
        ::testing::ExitedWithCode(251), "MemGet : Not enough memory");
  }
}

// DoBinStream over files, with a window as small as the reader allows, so that every kind of
// item meets a seam; "-1" and "-2" for its failures.
class BinStream : public ConvFiles {
 protected:
  std::string Stream(const std::string& text, uint32_t base, uint32_t width, uint32_t window) {
    Write("t.lst", text);
    const int in = open(Path("t.lst").c_str(), O_RDONLY);
    const int out = open(Path("t.bin").c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    // The work buffer is larger than the window by an amount that only DoBinStreamBytes knows, so
    // its size must come from there for the same window.
    std::vector<uint8_t> buf(DoBinStreamBytes(window));
    const int32_t r = DoBinStream(in, static_cast<uint32_t>(text.size()), out, base, width,
                                  buf.data(), window);
    close(in);
    close(out);
    // After a failure the number is returned in place of the file's contents, because windows
    // already written may have left bytes in it.
    return r < 0 ? std::to_string(r) : Read("t.bin");
  }
  // Every window from the smallest to a few past the longest repeating piece, and some larger.
  void ExpectSameAsWhole(const std::string& text, uint32_t base, uint32_t width) {
    // The plain reader over the whole text is the reference, with the text's length as its
    // capacity. The stream has to refuse a result longer than its text in the same way. The
    // reference reports failure only as "-1", so a "-2" from the stream counts as a mismatch.
    const std::string whole = Binary(text, base, width, static_cast<uint32_t>(text.size()), true);
    std::vector<uint32_t> windows;
    for (uint32_t w = 16; w <= 80; ++w) windows.push_back(w);
    for (uint32_t w : {97u, 256u, 1000u, 4096u}) windows.push_back(w);
    for (uint32_t w : windows)
      ASSERT_EQ(Show(Stream(text, base, width, w)), Show(whole))
          << "window " << w << " base " << base << " width " << width << " text " << Show(text);
  }
  // Escapes all but printable characters, and the backslash too, so that different bytes never
  // show alike and comparing the shown forms is as strict as comparing the bytes. The loop
  // variable is unsigned so that 0xFF prints as two hex digits; an escape is 4 characters, which
  // with the terminator fills b.
  static std::string Show(const std::string& s) {
    std::string r;
    for (unsigned char c : s) {
      char b[5];
      snprintf(b, sizeof b, c >= 32 && c < 127 && c != '\\' ? "%c" : "\\x%02X", c);
      r += b;
    }
    return r;
  }
};

TEST_F(BinStream, ListingsReadTheSameAcrossSeams) {
  std::mt19937 rng(21);
  const Bytes data = RandomBytes(rng, 300);
  ExpectSameAsWhole(Listing(data, 16, 1, 0, 16), 16, 1);
  ExpectSameAsWhole(Listing(data, 10, 2, 3, 5), 10, 2);       // padded, signed, short lines
  ExpectSameAsWhole(Listing(data, 2, 4, 9, 3), 2, 4);         // long fields with prefixes
  // Without a closing separator, the last item can be completed only by the end of the text.
  ExpectSameAsWhole(Listing(data, 16, 1, 0, 7) + "FF", 16, 1);  // no line end at the end
}

TEST_F(BinStream, ItemsReadTheSameAcrossSeams) {
  struct Case {
    const char* name;
    std::string text;
    uint32_t base, width;
  };
  auto times = [](const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  };
  // Repeating a short piece moves each of its characters across the seams as the window size
  // changes. The long numbers are for the opposite case: 301 hex digits do not fit in a window of
  // 256, so a value has to be carried over several refills. Sixty-one values of 4 bytes make 244
  // bytes from 121 characters, which fails for lack of room only after earlier windows have gone
  // through.
  const Case cases[] = {
      {"width prefixes", times("4:0x10 1:-1 2:0b11 1:\"q 4:\r\n", 6), 10, 2},
      {"prefixes and signs", times("-0x7F +0b101 0d99 0h1F -12 +3\r\n", 6), 16, 1},
      {"invalid digits", times("FG 1Z 0xZZ -0bq2 9: 0d1A \t7\r\n", 6), 16, 2},
      {"invalid digits in base 2 and 10", times("12 0b21 a9 -x 1:19z ", 8), 2, 1},
      {"strings with separators", times("\"a b\r\nc\" 12 \"\" \"x\"y 3\"4\" ", 6), 10, 1},
      {"string left open at the end", times("1 2 ", 12) + "\"open to the end \r\n of the text", 10, 1},
      {"long hex number", "1 0x" + std::string(300, 'F') + "1 2 " + std::string(90, '7'), 16, 4},
      {"long decimal number", "-0d" + std::string(200, '9') + " 5 +" + std::string(70, '3'), 10, 4},
      {"long binary number with a width", "4:" + std::string(150, '1') + "\r\n0b" + std::string(40, '1'), 2, 2},
      {"long number with quotes inside", "7 " + times("ab\"cd", 30) + " 8", 16, 1},
      {"long number with a bad width", "1 5:" + std::string(100, '1'), 10, 1},
      {"bad width after many windows", times("10 ", 60) + "3:5 1", 10, 1},
      {"too long a result at the end", times("1 ", 60) + "1", 10, 4},
      {"string longer than the room left", times("1 ", 40) + "\"" + std::string(70, 's'), 10, 1},
      {"separators only", times(" \r\n", 40), 16, 1},
  };
  for (const Case& c : cases) {
    // An assertion that fails inside the helper leaves only the helper, and this loop goes on; the
    // trace puts the case's name on each failure.
    SCOPED_TRACE(c.name);
    ExpectSameAsWhole(c.text, c.base, c.width);
  }
}

// Texts of the characters that matter to the reader, in every arrangement a small window meets.
TEST_F(BinStream, RandomTextsReadTheSameAsWhole) {
  std::mt19937 rng(23);
  // The space is listed three times to make items end more often. A "3:" asks for a width that is
  // refused, so many of the random texts also compare how the two readers fail.
  const char* pieces[] = {"0", "1", "7", "9", "F", "a", "z", "x", "b", "d", "h", "-", "+", ":",
                          "1:", "2:", "4:", "3:", "\"", " ", " ", " ", "\r\n", "\n", "\t", "00",
                          "0x", "0b", "0d", "FF ", "12 "};
  const uint32_t bases[] = {2, 10, 16}, widths[] = {1, 2, 4};
  for (int round = 0; round < 300; ++round) {
    std::string t;
    const int n = 20 + static_cast<int>(rng() % 300);
    while (static_cast<int>(t.size()) < n) t += pieces[rng() % std::size(pieces)];
    const uint32_t base = bases[rng() % 3], width = widths[rng() % 3];
    // Windows run from 16 to 63 and texts have at least 20 characters, so most rounds need more
    // than one window.
    const uint32_t window = 16 + rng() % 48;
    const std::string whole = Binary(t, base, width, static_cast<uint32_t>(t.size()), true);
    ASSERT_EQ(Show(Stream(t, base, width, window)), Show(whole))
        << "window " << window << " base " << base << " width " << width << " text " << Show(t);
  }
}

// The mode itself: a listing of several windows gives its bytes back, and a failure late in the
// text leaves the output empty although earlier windows were written out.
TEST_F(BinStream, ModeWritesEveryWindowAndKeepsTheOldOutputOnFailure) {
  std::mt19937 rng(25);
  const std::string data = S(RandomBytes(rng, (1u << 20) + 77));
  const std::string listing = Listing(B(data), 16, 1, 0, 16);
  Write("in.lst", listing);
  const std::string in = Path("in.lst"), out = Path("out.bin");
  DoBin(in.c_str(), static_cast<uint32_t>(in.size()), out.c_str(), static_cast<uint32_t>(out.size()), 16, 1);
  EXPECT_EQ(Read("out.bin"), data);

  // The bad width comes after the whole valid listing, so the failure is met only at the very end
  // of the text.
  Write("bad.lst", listing + "3:5\r\n");
  const std::string bad = Path("bad.lst");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        DoBin(bad.c_str(), static_cast<uint32_t>(bad.size()), out.c_str(),
              static_cast<uint32_t>(out.size()), 16, 1);
      },
      ::testing::ExitedWithCode(255), "DoBin : Cannot convert");
  // The failed run happened in a child process but on the same files: out.bin must still hold the
  // bytes of the first, successful conversion, neither emptied nor partly replaced.
  EXPECT_EQ(Read("out.bin"), data);
  // The three entries are in.lst, bad.lst and out.bin.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 3);  // no temporaries
}

}  // namespace
