#include "text/fmtargs.h"

#include <cstring>

#include "runtime/mem.h"
#include "text/num.h"
#include "text/real.h"
#include "text/str.h"

namespace {

uint32_t scratchUsed = 0;  // texts of the formatter calls in progress

constexpr uint32_t kNumRoom = 48;   // sign, prefix and 32 binary digits, with room to spare

}  // namespace

FmtArgs::FmtArgs() : mark_(scratchUsed) { MemInit(); }

FmtArgs::~FmtArgs() {
  for (void* b : blocks_) MemFree(b);
  scratchUsed = mark_;
}

void FmtArgs::Put(const void* p, uint32_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  area_.insert(area_.end(), b, b + n);
}

// A text goes to the scratch area when it fits, else to a heap block of its own. A block that
// lies beyond the reach of a segmented reference is not used: the text is then cut to what is
// left of the scratch, behind the texts already there, and `length` says how much was kept.
uint32_t FmtArgs::Place(const void* text, uint32_t& length, bool terminate) {
  const uint32_t end = terminate ? 1 : 0;
  const uint64_t need = uint64_t{length} + end;
  const uint32_t room = kFmtScratchSize - scratchUsed;
  uint32_t at = 0;
  if (need <= room) {
    at = kFmtScratchAddr + scratchUsed;
    scratchUsed += static_cast<uint32_t>(need);
  } else {
    void* b = need <= UINT32_MAX ? MemGet(0, static_cast<uint32_t>(need)) : nullptr;
    if (b && PtrToLin(b) + need <= kSegReach) {
      blocks_.push_back(b);
      at = PtrToLin(b);
    } else {
      MemFree(b);
      if (room == 0) {
        length = 0;
        return 0;  // the null reference: an empty text
      }
      length = room - end;
      at = kFmtScratchAddr + scratchUsed;
      scratchUsed = kFmtScratchSize;
    }
  }
  std::memcpy(VpMem + at, text, length);
  if (terminate) VpMem[at + length] = 0;
  extra_ += length;
  return StrSegRef(at);
}

FmtArgs& FmtArgs::Char(uint8_t c) {
  const uint16_t v = c;
  Put(&v, 2);
  extra_ += 1;
  return *this;
}

FmtArgs& FmtArgs::Text0(const char* text) {
  uint32_t length = StrLen(text);
  const uint32_t ref = Place(text, length, true);
  Put(&ref, 4);
  return *this;
}

FmtArgs& FmtArgs::Text(const void* text, uint32_t length) {
  const uint32_t ref = Place(text, length, false);  // the length kept, should the text be cut
  Put(&ref, 4);
  Put(&length, 4);
  return *this;
}

FmtArgs& FmtArgs::Num16(uint16_t v, uint32_t minDigits, uint32_t field) {
  Put(&v, 2);
  Put(&minDigits, 4);
  Put(&field, 4);
  extra_ += kNumRoom + minDigits + field;
  return *this;
}

FmtArgs& FmtArgs::Num32(uint32_t v, uint32_t minDigits, uint32_t field) {
  Put(&v, 4);
  Put(&minDigits, 4);
  Put(&field, 4);
  extra_ += kNumRoom + minDigits + field;
  return *this;
}

FmtArgs& FmtArgs::Real(double v, uint32_t fraction, uint32_t field) {
  Put(&v, 8);
  Put(&fraction, 4);
  Put(&field, 4);
  extra_ += RealOutBound(fraction, field);
  return *this;
}

std::string FmtStr(const char* format, const FmtArgs& args) {
  std::string out(StrFormatBound(format, args.Area()), '\0');
  const int32_t n = StrFormat(reinterpret_cast<uint8_t*>(out.data()), format, args.Area());
  out.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
  return out;
}
