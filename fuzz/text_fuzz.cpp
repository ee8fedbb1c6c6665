// Fuzzes the integer text layer and the converters: NumIn, StrFormat over a fixed area of random
// slots, StrScan, DoBinConv and DoStrConv, each fast path against its plain form, and the
// streaming -bin reader against the whole-text one.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/mem.h"
#include "text/conv.h"
#include "text/num.h"

namespace {

constexpr uint32_t kTextRoom = 4096;
constexpr uint32_t kMaxFormat = 4096;
// A short format can ask for a very long output, so a format whose bound is above 1 MiB is skipped
// before any buffer is allocated.
constexpr uint64_t kMaxOutput = 1 << 20;

struct Fixture {
  std::vector<uint8_t> area;  // every directive takes at most 16 bytes
  uint8_t* texts = nullptr;   // zero-terminated runs in VP memory that the references name
  uint8_t* scan = nullptr;    // the scanned text's place in VP memory, below the segmented reach

  Fixture() {
    MemInit();
    // The seed is fixed, so the slots are the same in every process and a failing input fails
    // again when replayed alone.
    std::mt19937 rng(1234);
    texts = static_cast<uint8_t*>(MemGet(1, kTextRoom));
    for (uint32_t i = 0; i < kTextRoom; ++i)
      texts[i] = rng() % 16 == 0 ? 0 : static_cast<uint8_t>(' ' + rng() % 95);
    scan = static_cast<uint8_t*>(MemGet(1, kMaxFormat * 4 + 1));
    const uint32_t base = PtrToLin(texts);
    // A directive takes at least two characters, so 4096 characters hold at most 2048 of them; at
    // 16 bytes each they stay inside this area, with 16 bytes to spare.
    while (area.size() < 16 * (kMaxFormat / 2 + 1)) {
      auto put = [this](const void* p, size_t n) {
        area.insert(area.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
      };
      switch (rng() % 5) {
        case 0: { const uint16_t v = static_cast<uint16_t>(rng()); put(&v, 2); break; }
        case 1: { const uint32_t v = rng() % 40; put(&v, 4); break; }
        case 2: { const uint32_t v = rng(); put(&v, 4); break; }
        // The reference may land on any byte of texts: the start of a run, its middle, or a zero,
        // which reads as an empty string.
        case 3: { const uint32_t v = StrSegRef(base + rng() % kTextRoom); put(&v, 4); break; }
        default: {
          const double v = std::ldexp(static_cast<double>(rng()) - 2147483648.0, static_cast<int>(rng() % 80) - 40);
          put(&v, 8);
        }
      }
    }
  }
};

// Built on the first call and kept for all later inputs, so MemInit and the two MemGet calls run
// once from here.
Fixture& F() {
  static Fixture f;
  return f;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

void FuzzFormat(const uint8_t* d, size_t n) {
  if (n > kMaxFormat) return;
  std::vector<char> format(d, d + n);
  format.push_back(0);
  const uint64_t bound = StrFormatBound(format.data(), F().area.data());
  if (bound > kMaxOutput) return;
  // The buffer has exactly the promised size, so a bound that is too low shows up as a write past
  // the heap block. The result counts the closing zero, hence at least 1.
  std::vector<uint8_t> out(bound);
  const int32_t r = StrFormat(out.data(), format.data(), F().area.data());
  Check(r >= 1 && static_cast<uint64_t>(r) <= bound && out[r - 1] == 0);
}

void FuzzScan(const uint8_t* d, size_t n) {
  if (n > 2 * kMaxFormat) return;
  // The first cut bytes become the text and the rest the format. With n = 10 and d[0] = 25, cut is
  // 25 % 11 = 3: three bytes of text, seven of format.
  const size_t cut = n ? d[0] % (n + 1) : 0;
  std::vector<char> format(d + cut, d + n);
  format.push_back(0);
  uint8_t* text = F().scan;
  std::memcpy(text, d, cut);
  text[cut] = 0;
  std::vector<uint8_t> area(8 * (format.size() + 1));
  const int32_t r = StrScan(reinterpret_cast<char*>(text), format.data(), area.data());
  // The upper limit uses strlen and not n, because a zero byte inside the input ends the format
  // early.
  Check(r >= -1 && r <= static_cast<int32_t>(std::strlen(format.data())));
}

// The -bin reader over files, a small window at a time, against the whole text read at once.
void FuzzBinStream(const uint8_t* t, uint32_t len, uint32_t base, uint32_t width,
                   uint32_t window, int64_t whole, const uint8_t* bytes) {
  const int in = memfd_create("text", 0), out = memfd_create("bytes", 0);
  Check(in >= 0 && out >= 0);
  Check(write(in, t, len) == static_cast<ssize_t>(len));
  // The write left the file position at the end; without the rewind the reader would find no text.
  lseek(in, 0, SEEK_SET);
  std::vector<uint8_t> buf(DoBinStreamBytes(window));
  const int32_t r = DoBinStream(in, len, out, base, width, buf.data(), window);
  Check(r == (whole < 0 ? -1 : 0));
  if (r == 0) {
    // One byte more than expected is asked for, so that an output that is too long fails the count
    // as well as one that is too short.
    std::vector<uint8_t> got(static_cast<size_t>(whole) + 1);
    Check(pread(out, got.data(), got.size(), 0) == whole);
    Check(whole == 0 || std::memcmp(got.data(), bytes, static_cast<size_t>(whole)) == 0);
  }
  close(in);
  close(out);
}

void FuzzBin(const uint8_t* d, size_t n) {
  if (n < 2) return;
  // Low bits 3 pass d[0] itself as the base, which gives odd values such as 3, 7 or 255 that the
  // readers must also agree on.
  const uint32_t base = (d[0] & 3) == 0 ? 2 : (d[0] & 3) == 1 ? 10 : (d[0] & 3) == 2 ? 16 : d[0];
  const uint32_t width = (d[0] >> 2 & 3) + 1;  // 3 stands for an invalid default width
  const uint8_t* t = d + 2;
  const uint32_t len = static_cast<uint32_t>(n - 2);
  // From 128 up the capacity shrinks to between half and all of the text length: 100 characters
  // with d[1] = 200 leave 78 bytes.
  const uint32_t cap = d[1] < 128 ? len : len * d[1] / 255;
  const int64_t size = DoBinConv(t, len, nullptr, 0, base, width);
  Check(size == DoBinConvPlain(t, len, nullptr, 0, base, width));
  std::vector<uint8_t> fast(cap + 1), plain(cap + 1);  // never null, even for a capacity of 0
  const int64_t rf = DoBinConv(t, len, fast.data(), cap, base, width);
  const int64_t rp = DoBinConvPlain(t, len, plain.data(), cap, base, width);
  Check(rf == rp);
  // A text that cannot be converted and a result larger than cap both give -1; otherwise the count
  // must equal the one from the sizing call without a buffer.
  Check(size >= 0 && size <= cap ? rf == size : rf == -1);
  if (rf > 0) Check(std::memcmp(fast.data(), plain.data(), static_cast<size_t>(rf)) == 0);
  (void)NumIn(t, len, base);
  // The stream reader is given len and not cap, so a refusal caused by a reduced capacity could
  // not be compared with it. Windows run from 16 to 63.
  if (cap == len) FuzzBinStream(t, len, base, width, 16 + d[1] % 48, rp, plain.data());
}

void FuzzStr(const uint8_t* d, size_t n) {
  if (n < 3) return;
  const uint32_t base = d[0] % 3 == 0 ? 2 : d[0] % 3 == 1 ? 10 : 16;
  const uint32_t width = (d[0] >> 2 & 3) >= 2 ? 4 : (d[0] >> 2 & 3) + 1;
  const uint32_t flags = d[1] & 15, cols = d[2] % 20 == 0 ? 16 : d[2] % 20;
  // Only whole items are converted: 10 data bytes at width 4 become 8, and the tail is ignored.
  const uint32_t len = static_cast<uint32_t>((n - 3) / width * width);
  const int64_t size = DoStrSize(len, base, width, flags, cols, nullptr, nullptr);
  Check(size >= 0);
  std::vector<uint8_t> fast(size), plain(size);
  Check(DoStrConv(d + 3, len, fast.data(), static_cast<uint32_t>(size), base, width, flags, cols) == size);
  Check(DoStrConvPlain(d + 3, len, plain.data(), static_cast<uint32_t>(size), base, width, flags, cols) == size);
  Check(fast == plain);
  // The round trip: the text must read back to the original bytes under every flag and column
  // count. plain is reused as the destination, which is fine only after the comparison above.
  Check(DoBinConv(fast.data(), static_cast<uint32_t>(size), plain.data(), static_cast<uint32_t>(size), base,
                  width) == len);
  Check(len == 0 || std::memcmp(plain.data(), d + 3, len) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the target and is not passed on, so each routine sees its own header at
  // d[0].
  switch (data[0] % 4) {
    case 0: FuzzFormat(data + 1, size - 1); break;
    case 1: FuzzScan(data + 1, size - 1); break;
    case 2: FuzzBin(data + 1, size - 1); break;
    default: FuzzStr(data + 1, size - 1); break;
  }
  return 0;
}
