// Bytes from a raw terminal turned into set-1 make and break codes: each key pressed and then
// released (a terminal reports no releases), with Shift, Ctrl and Alt around it as the byte or
// the escape sequence tells.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The make and break codes of one key, with its modifiers around it.
using PcKeyCodes = std::vector<uint8_t>;

class PcTermInput {
 public:
  // Appends the codes of every complete key in the bytes, one entry a key; an incomplete
  // escape sequence waits for the next bytes.
  void Feed(std::string_view bytes, std::vector<PcKeyCodes>& keys);
  // Bytes kept back (a lone Esc, or the start of a sequence).
  bool Pending() const { return !held_.empty(); }
  bool LoneEsc() const { return held_ == "\x1b"; }
  // Nothing more came: what is held back stands for itself (Esc, Alt and a key, ...).
  void Flush(std::vector<PcKeyCodes>& keys);

 private:
  // Length of the key at the start of s, 0 when more bytes are needed.
  size_t One(std::string_view s, bool final, PcKeyCodes& codes);
  std::string held_;
};
