// Key scripts and raw terminal input: any bytes are read without a crash or a hang, a refused
// script says why, and the terminal decoder keeps nothing after a flush.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/pc_keys.h"
#include "platform/pc_term_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<PcKeyItem> items;
  std::string error;
  if (!PcParseKeys(text, items, &error) && error.empty()) __builtin_trap();
  PcTermInput input;
  std::vector<PcTermEvent> codes;
  // Split the bytes in two feeds, so that sequences cut in the middle are exercised too.
  const size_t half = size / 2;
  input.Feed(text.substr(0, half), codes);
  input.Feed(text.substr(half), codes);
  input.Flush(codes);
  if (input.Pending()) __builtin_trap();
  // Pasted text as the front ends take it: every character typed or skipped, nothing left over.
  PcPasteStop();
  PcPasteAdd(text);
  std::vector<uint8_t> keys;
  while (PcPasteNext(size & 1, keys)) {
  }
  if (PcPasteActive()) __builtin_trap();
  return 0;
}
