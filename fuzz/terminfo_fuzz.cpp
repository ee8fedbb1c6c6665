// Compiled terminfo entries: any bytes are read without reading past them, and what a refused
// entry gives is the empty answer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/pc_terminfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view entry(reinterpret_cast<const char*>(data), size);
  PcTermCaps caps;
  const bool ok = PcTermCapsParse(entry, caps);
  if (ok != caps.found) __builtin_trap();
  if (!ok && (caps.cup || caps.colors != -1)) __builtin_trap();
  if (caps.colors < -1) __builtin_trap();
  return 0;
}
