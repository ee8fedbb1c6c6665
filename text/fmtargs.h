// Builds a formatter argument area from host values. Texts are copied into VP memory below the
// first megabyte so that a segmented reference can name them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class FmtArgs {
 public:
  FmtArgs();
  FmtArgs(const FmtArgs&) = delete;
  FmtArgs& operator=(const FmtArgs&) = delete;
  ~FmtArgs();

  FmtArgs& Char(uint8_t c);                                        // %c
  FmtArgs& Text0(const char* text);                                // %s0
  FmtArgs& Text(const void* text, uint32_t length);                // %s
  FmtArgs& Num16(uint16_t v, uint32_t minDigits, uint32_t field);  // %n..1 and %n..2
  FmtArgs& Num32(uint32_t v, uint32_t minDigits, uint32_t field);  // %n..4
  FmtArgs& Real(double v, uint32_t fraction, uint32_t field);      // %r

  const uint8_t* Area() const { return area_.data(); }
  // Room the formatted text can need at most, terminator included, for a format of n bytes.
  uint32_t Bound(uint32_t formatLength) const {
    const uint64_t n = uint64_t{formatLength} + extra_ + 1;
    return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
  }

 private:
  uint32_t Place(const void* text, uint32_t& length, bool terminate);
  void Put(const void* p, uint32_t n);

  std::vector<uint8_t> area_;
  std::vector<void*> blocks_;
  uint64_t extra_ = 0;
  uint32_t mark_;
};

// StrFormat into a buffer sized from the arguments; the text without its terminator.
std::string FmtStr(const char* format, const FmtArgs& args);
