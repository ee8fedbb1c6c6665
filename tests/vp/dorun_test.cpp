// The -run mode entry: missing names, a block size that cannot exist, and the block given back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/modes.h"
#include "framed_exit.h"
#include "runtime/mem.h"
#include "vp/vp.h"

namespace {

class DoRunMode : public ::testing::Test {
 protected:
  void SetUp() override {
    MemInit();
    char tmpl[] = "/tmp/qelrun.XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    name_ = tmpl;
  }
  void TearDown() override { std::remove(name_.c_str()); }
  void Write(const std::vector<uint8_t>& bytes) const {
    FILE* f = std::fopen(name_.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  int32_t Run(uint32_t memSize) const {
    return DoRun(name_.data(), static_cast<uint32_t>(name_.size()), memSize);
  }
  std::string name_;
};

TEST_F(DoRunMode, MissingNameStops) {
  EXPECT_FRAMED_EXIT(DoRun(nullptr, 0, 65000), 254, "DoRun : Missing file name");
}

// Image and memory that together pass 4 GiB would wrap to a small block and the file would
// be read past its end; it is reported as memory that cannot be had.
TEST_F(DoRunMode, SizeBeyondTheSpaceIsNotEnoughMemory) {
  Write(std::vector<uint8_t>(1 << 20, 0));
  EXPECT_FRAMED_EXIT(Run(0xFFF00000), 251, "MemGet : Not enough memory");
}

TEST_F(DoRunMode, RunsToTheEndAndGivesTheBlockBack) {
  void* probe = MemGet(1, 64);
  MemFree(probe);
  // "X4" 07, "X4" 05, "+" 00, end: the state afterwards is the program's.
  Write({0x05, 0x07, 0x05, 0x05, 0x0F, 0x00, 0x00, 0x00});
  EXPECT_EQ(Run(100), 0);
  const VpState s = VpStateGet();
  EXPECT_EQ(s.FL, FlHalted | FlEnded);
  EXPECT_EQ(s.IP, PtrToLin(probe) + 6);
  EXPECT_EQ(s.SP, PtrToLin(probe) + 8 + 256 - 4);
  EXPECT_EQ(s.Dat, 8u + 256);
  EXPECT_EQ(VpLd32(s.SP), 12u);
  void* again = MemGet(1, 64);
  EXPECT_EQ(again, probe) << "the program block was not freed";
  MemFree(again);
}

}  // namespace
