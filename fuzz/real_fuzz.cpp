// Fuzz target for the real-number text: the reader on any bytes, and the writer on any double,
// counts and flags into a buffer of exactly the size it reports (and of its bound).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "text/real.h"

namespace {

uint32_t Take32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Writes into a heap block of exactly `size` bytes, so that the address checks catch any byte
// written past it.
int32_t WriteInto(size_t size, double x, uint32_t n, uint32_t w, uint32_t flags) {
  std::vector<uint8_t> block(size);
  return RealOut(x, block.data(), n, w, flags);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t length = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
  (void)RealIn(data, length);

  constexpr size_t kHead = 8 + 4 + 4 + 4 + 2;
  if (size < kHead) return 0;
  double x;
  std::memcpy(&x, data, 8);
  uint32_t n = Take32(data + 8), w = Take32(data + 12);
  const uint32_t flags = Take32(data + 16) & 0xFFFF;
  RealPoint = data[20];
  RealSeparator = data[21];

  // Huge counts are sized without writing; the writing itself then runs on smaller ones, so
  // that one input stays quick.
  const int32_t reported = RealOut(x, nullptr, n, w, flags);
  if (reported < 1 || static_cast<uint32_t>(reported) > RealOutBound(n, w)) std::abort();
  if (RealOutBound(n, w) > (1u << 20)) {
    n %= 4096;
    w %= 4096;
  }
  const int32_t len = RealOut(x, nullptr, n, w, flags);
  if (len < 1 || static_cast<uint32_t>(len) > RealOutBound(n, w)) std::abort();
  if (WriteInto(RealOutBound(n, w), x, n, w, flags) != len) std::abort();
  if (WriteInto(static_cast<size_t>(len), x, n, w, flags) != len) std::abort();

  // The writer's own text must read without trouble whatever the point and separator are.
  std::vector<uint8_t> text(static_cast<size_t>(len));
  RealOut(x, text.data(), n, w, flags);
  (void)RealIn(text.data(), static_cast<uint32_t>(len));

  RealPoint = '.';
  RealSeparator = ',';
  return 0;
}
