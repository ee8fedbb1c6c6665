// Bytes from a raw terminal turned into set-1 make and break codes: each key pressed and then
// released (a terminal reports no releases), with Shift, Ctrl and Alt around it as the byte or
// the escape sequence tells; besides keys, the terminal's mouse reports (SGR form) and
// bracketed pastes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The make and break codes of one key, with its modifiers around it.
using PcKeyCodes = std::vector<uint8_t>;

struct PcTermEvent {
  // kShot: Ctrl+F5, which asks the front end for a screen dump and is no key of the program.
  enum Kind : uint8_t { kKey, kMouse, kPaste, kShot };
  Kind kind = kKey;
  PcKeyCodes codes;         // a key
  int col = 0, row = 0;     // a mouse report: the cell under the pointer, from 1 ...
  uint8_t buttons = 0;      // ... and the buttons then held: bit 0 left, bit 1 right, bit 2 middle
  std::string text;         // a bracketed paste: the bytes between its start and end marks
};

class PcTermInput {
 public:
  // Appends every complete key, mouse report and paste in the bytes, in order; an incomplete
  // escape sequence, or a paste whose end mark has not come, waits for the next bytes.
  void Feed(std::string_view bytes, std::vector<PcTermEvent>& events);
  // Bytes kept back (a lone Esc, or the start of a sequence); never inside a paste, whose text
  // may come in pieces as slowly as it likes.
  bool Pending() const { return !held_.empty() && !inPaste_; }
  bool LoneEsc() const { return !inPaste_ && held_ == "\x1b"; }
  // Nothing more came: what is held back stands for itself (Esc, Alt and a key, ...); a paste
  // without its end mark ends with what came.
  void Flush(std::vector<PcTermEvent>& events);

 private:
  // Length of the event at the start of s, 0 when more bytes are needed.
  size_t One(std::string_view s, bool final, PcTermEvent& ev);
  // Inside a paste: takes its text up to the end mark; false when the mark has not come yet.
  bool PasteText(std::vector<PcTermEvent>& events);
  std::string held_;
  bool inPaste_ = false;
  std::string paste_;
  uint8_t buttons_ = 0;
};
