// The assembler and disassembler on any bytes: whatever one of them accepts, the other must turn
// back into the same thing, and in-place assembly must match assembly into a separate buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vp/asm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t len = static_cast<uint32_t>(size);

  std::vector<uint8_t> words(len / 9 * 2 + 1);
  int32_t n = 0;
  if (VpAsm(data, words.data(), len, &n) == 0) {
    if (n != static_cast<int32_t>(len / 9)) std::abort();
    std::vector<uint8_t> inPlace(data, data + size);
    int32_t m = 0;
    if (VpAsm(inPlace.data(), inPlace.data(), len, &m) != 0 || m != n ||
        std::memcmp(inPlace.data(), words.data(), 2 * n) != 0)
      std::abort();
    std::vector<uint8_t> text(9 * static_cast<size_t>(n) + 1);
    if (VpDis(words.data(), text.data(), 2 * n, &m) != 0 || m != n) std::abort();
    std::vector<uint8_t> again(2 * static_cast<size_t>(n) + 1);
    if (VpAsm(text.data(), again.data(), 9 * n, &m) != 0 || m != n ||
        std::memcmp(again.data(), words.data(), 2 * n) != 0)
      std::abort();
  } else if (n != -1 && (n < 1 || n > static_cast<int32_t>(len / 9))) {
    std::abort();
  }

  std::vector<uint8_t> text(len / 2 * 9 + 1);
  if (VpDis(data, text.data(), len, &n) == 0) {
    std::vector<uint8_t> back(len + 1);
    int32_t m = 0;
    if (VpAsm(text.data(), back.data(), 9 * n, &m) != 0 || m != n ||
        std::memcmp(back.data(), data, size) != 0)
      std::abort();
  } else if (n != -1 && (n < 1 || n > static_cast<int32_t>(len / 2))) {
    std::abort();
  }
  return 0;
}
