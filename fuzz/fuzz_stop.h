// What the fuzz targets that catch the program's fatal errors share: the message hooks
// (fuzz_stop.cpp) throw FuzzStop at the exit, so that a framed error ends one input and not the
// process; and a reader of the input's bytes that gives 0 past its end.
#pragma once
#include <cstddef>
#include <cstdint>

struct FuzzStop {
  int32_t code;
};

class FuzzInput {
 public:
  FuzzInput(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  bool More() const { return i_ < n_; }
  uint8_t B() { return i_ < n_ ? d_[i_++] : 0; }
  uint16_t W() { return static_cast<uint16_t>(B() | B() << 8); }
  uint32_t D() { return W() | static_cast<uint32_t>(W()) << 16; }

 private:
  const uint8_t* d_;
  size_t n_, i_ = 0;
};
