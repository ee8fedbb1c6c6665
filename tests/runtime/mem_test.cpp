// Heap blocks in the flat VP space: placement, resizing, release, and address conversion.
#include <gtest/gtest.h>

#include "msg_catch.h"

#include <vector>

#include "runtime/mem.h"

namespace {

// Checks the heap through its public calls and, at the end, raw loads, stores and the sort on
// addresses of the same space. MemInit runs before each test, and the tests that take blocks hand
// them back through MemFree or a resize to 0. Several expectations lean on lowest-address-first
// placement, so the order of the gets and frees in a test is part of what it checks.
class Mem : public ::testing::Test {
 protected:
  void SetUp() override { MemInit(); }
};

TEST_F(Mem, ZeroSizeGivesNullWithoutStopping) {
  EXPECT_EQ(MemGet(1, 0), nullptr);
  EXPECT_EQ(MemAlt(1, nullptr, 0), nullptr);
  MemFree(nullptr);
}

TEST_F(Mem, BlocksLieInTheSpaceAboveTheFixedRecords) {
  void* a = MemGet(1, 100);
  void* b = MemGet(1, 100);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_GE(PtrToLin(a), kHeapBase);
  EXPECT_GE(PtrToLin(b), PtrToLin(a) + 100);
  EXPECT_EQ(LinToPtr(PtrToLin(a)), a);
  EXPECT_EQ(PtrToLin(nullptr), 0u);
  EXPECT_EQ(LinToPtr(0), nullptr);
  MemFree(a);
  MemFree(b);
}

TEST_F(Mem, FreedNeighboursMergeAndLowestAddressesComeFirst) {
  void* a = MemGet(1, 64);
  void* b = MemGet(1, 64);
  void* c = MemGet(1, 64);
  MemFree(a);
  MemFree(b);
  void* d = MemGet(1, 128);  // fits only in the merged run of a and b
  EXPECT_EQ(d, a);
  MemFree(c);
  MemFree(d);
}

TEST_F(Mem, ResizeKeepsContentsWhetherInPlaceOrMoved) {
  uint8_t* a = static_cast<uint8_t*>(MemGet(1, 32));
  for (int i = 0; i < 32; ++i) a[i] = static_cast<uint8_t>(i);
  // Taken straight after a, this block sits in the way of a's growth, so the next resize has to
  // move the contents.
  void* blocker = MemGet(1, 16);
  uint8_t* b = static_cast<uint8_t*>(MemAlt(1, a, 100000));  // cannot grow in place
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, a);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(b[i], i);
  uint8_t* c = static_cast<uint8_t*>(MemAlt(1, b, 200000));  // the space above is free
  EXPECT_EQ(c, b);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(c[i], i);
  EXPECT_EQ(MemAlt(1, c, 0), nullptr);  // releases
  MemFree(blocker);
}

TEST_F(Mem, RequestsThatCannotBeMetGiveNullOrStop) {
  EXPECT_EQ(MemGet(0, 0xFFFFFFF0u), nullptr);
  void* a = MemGet(1, 16);
  EXPECT_EQ(MemAlt(0, a, 0xFFFFFFF0u), nullptr);
  EXPECT_EQ(MemSize(a), 16u);  // the old block stays valid
  MemFree(a);
  EXPECT_STOPS(MemGet(1, 0xFFFFFFF0u), 251,
              "MemGet : Not enough memory");
}

TEST_F(Mem, ForeignOrDoubleFreeLeavesTheHeapIntact) {
  void* a = MemGet(1, 64);
  MemFree(a);
  MemFree(a);
  // Three bytes past the heap base is not an address that MemGet handed out here.
  MemFree(static_cast<uint8_t*>(LinToPtr(kHeapBase)) + 3);
  // Had the second free listed the block twice, these two requests could both receive it.
  void* b = MemGet(1, 64);
  void* c = MemGet(1, 64);
  EXPECT_NE(b, c);
  MemFree(b);
  MemFree(c);
}

TEST_F(Mem, EveryAddressPlusEightBytesIsInsideTheSpace) {
  // The store from 0xFFFFFFFF ends at 0x100000006, so the space needs 7 bytes beyond 4 GiB.
  VpSt64(0xFFFFFFFFu, 0x0102030405060708ull);
  EXPECT_EQ(VpLd64(0xFFFFFFFFu), 0x0102030405060708ull);
  VpSt32(0xFFFFFFFFu, 0);
}

TEST_F(Mem, PtrSortOrdersByTheAddressInEachCell) {
  const uint32_t cells[3] = {kFmtScratchAddr, kFmtScratchAddr + 4, kFmtScratchAddr + 8};
  VpSt32(cells[0], 30);
  VpSt32(cells[1], 10);
  VpSt32(cells[2], 20);
  // Sorting by the cells' own addresses would leave this order unchanged; the contents 30, 10, 20
  // give cells 1, 2, 0.
  uint32_t order[3] = {cells[0], cells[1], cells[2]};
  PtrSort(3, order);
  EXPECT_EQ(order[0], cells[1]);
  EXPECT_EQ(order[1], cells[2]);
  EXPECT_EQ(order[2], cells[0]);
  EXPECT_EQ(VpLd32(cells[0]), 30u);  // the cells themselves stay
}

}  // namespace
