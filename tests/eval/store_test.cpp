// Value store: record bytes, hashing, hiding and deletion, resizing, compaction with pointer
// correction and the pack mark, the iterator, temporary and positional records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "eval/state.h"
#include "eval/store.h"
#include "runtime/mem.h"

namespace {

// The tests add, find, resize, delete and compact named records and compare the raw record
// pointers and the StoreBytes total. Records are laid down from EvTop() towards lower addresses,
// so the newest one starts at EvLow(), and a search by name meets newer records before older ones.
// Deleting a record only marks it unless it lies at the low end; ValPack closes the gaps that
// remain, and this moves records, so a pointer kept across it holds only if it was handed over for
// correction. Each test starts with an empty store of 65000 bytes.
class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    MemInit();
    EvalInit(65000);
  }
  void TearDown() override { EvalDone(); }

  // The leading 1 asks ValAdd to stop the program when there is no room; with 0 it returns null
  // instead. The name length is cut to one byte, so names may have at most 255 characters.
  static uint8_t* Add(const std::string& name, const std::string& data, uint32_t cap = 0) {
    return ValAdd(1, name.data(), static_cast<uint8_t>(name.size()), data.data(),
                  static_cast<uint32_t>(data.size()), cap);
  }
  static uint8_t* Find(const std::string& name) {
    return ValFind(name.data(), static_cast<uint8_t>(name.size()));
  }
  // Copies the length in use, not the capacity. The record must exist, which is why some tests
  // assert that Find succeeded before they call this.
  static std::string Data(uint8_t* r) {
    return std::string(reinterpret_cast<char*>(RecData(r)), RecLen(r));
  }
};

TEST_F(Store, RecordBytesAreTheFileLayout) {
  uint8_t* r = Add("ab", "xyz", 5);
  // Flags, name length, hash, capacity 5 and length 3, numbers low byte first, then name and data.
  // The two spare data bytes are left out of the comparison because nothing has written them.
  const uint8_t head[] = {0, 2, 0x61, 0x62, 5, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'x', 'y', 'z'};
  EXPECT_EQ(std::memcmp(r, head, sizeof head), 0);
  EXPECT_EQ(Ld32(r + 2 + 5 + 12), 23u);  // trailing Total after the 5 data bytes
  // 12 bytes of head, 2 of name, 5 of capacity and 4 of trailer make 23.
  EXPECT_EQ(Ev().StoreBytes, 23u);
  EXPECT_EQ(r, EvTop() - 23);
}

TEST_F(Store, Hash) {
  struct {
    // Names are summed as 16-bit words, low byte first. With an odd length the first byte is added
    // alone and the words start at the second: "abc" is 0x61 + 0x6362 = 0x63C3.
    const char* name;
    uint16_t hash;
  } cases[] = {{"AB", 0x4241}, {"abc", 0x63C3}, {"", 0}, {"a", 0x61}, {"abcd", 0x6261 + 0x6463}};
  for (auto& c : cases)
    EXPECT_EQ(ValHash(c.name, static_cast<uint8_t>(std::strlen(c.name))), c.hash) << c.name;
  const uint8_t high[] = {0xFF, 0xFF, 0xFF};
  // The sum 0x100FE is cut to 16 bits, giving 0x00FE; bytes above 0x7F count as unsigned.
  EXPECT_EQ(ValHash(high, 3), static_cast<uint16_t>(0xFF + 0xFFFF));
}

TEST_F(Store, NewerHidesOlderAndDeletionUncoversIt) {
  Add("x", "first");
  uint8_t* second = Add("x", "second");
  EXPECT_EQ(Find("x"), second);
  ValRemove("x", 1);
  ASSERT_NE(Find("x"), nullptr);
  EXPECT_EQ(Data(Find("x")), "first");
  // The empty name is a name like others: it matches nothing until a record with that name is
  // added.
  EXPECT_EQ(Find(""), nullptr);
  Add("", "empty name");
  EXPECT_EQ(Data(Find("")), "empty name");
}

TEST_F(Store, DeletionReleasesOnlyAtTheLowEnd) {
  uint8_t* a = Add("a", "1");
  uint8_t* b = Add("b", "22");
  uint8_t* c = Add("c", "333");
  const uint32_t all = Ev().StoreBytes;
  ValDel(b);
  EXPECT_EQ(Ev().StoreBytes, all);  // b keeps its room until compaction
  ValDel(c);                        // c is the lowest: it and the deleted b above it go
  // Only a is left, so the room of b was released together with that of c.
  EXPECT_EQ(Ev().StoreBytes, static_cast<uint32_t>(RecTotal(a)));
  EXPECT_EQ(Find("a"), a);
}

TEST_F(Store, SetRewritesInPlaceOrReplaces) {
  uint8_t* r = ValSet(1, "x", 1, "abc", 3);
  EXPECT_EQ(ValSet(1, "x", 1, "z", 1), r);
  EXPECT_EQ(Data(r), "z");
  // The shorter value leaves the capacity at 3, so the 6 bytes of the next one do not fit and need
  // a new record at the low end.
  EXPECT_EQ(RecCap(r), 3u);
  uint8_t* bigger = ValSet(1, "x", 1, "longer", 6);
  EXPECT_NE(bigger, r);
  EXPECT_EQ(bigger, EvLow());
  EXPECT_EQ(Data(Find("x")), "longer");
}

TEST_F(Store, SizeGrowsAndKeepsTheContent) {
  Add("keep", "ab");
  // Lies below "keep", so that the record to be grown is not the one at the low end.
  Add("other", "o");
  uint8_t* r = ValSize(1, "keep", 4, 10);
  EXPECT_EQ(RecLen(r), 10u);
  // Only the two old bytes are compared; the other eight are not defined by the call.
  EXPECT_EQ(std::memcmp(RecData(r), "ab", 2), 0);
  EXPECT_EQ(Find("keep"), r);
  ValDel(r);
  EXPECT_EQ(Find("keep"), nullptr);  // the old record was deleted, not merely hidden
  uint8_t* fresh = ValSize(1, "new", 3, 4);
  EXPECT_EQ(RecLen(fresh), 4u);
  EXPECT_EQ(RecCap(fresh), 4u);
}

TEST_F(Store, PackDropsDeletedRecordsAndCorrectsPointers) {
  uint8_t* a = Add("a", "AAAA");
  uint8_t* b = Add("b", "BBBBBBBB");
  uint8_t* c = Add("c", "CCCC");
  // Taken before packing, as c then moves over the place where b stood.
  const uint32_t gap = static_cast<uint32_t>(RecTotal(b));
  const uint32_t before = Ev().StoreBytes;
  ValDel(b);
  uint8_t* intoC = RecData(c) + 1;
  uint8_t* intoA = RecData(a);
  uint8_t* text = EvBuf() + 10;
  uint8_t* above = EvTop() + 5;
  // The pointers are passed in no address order, and two of them lie outside the records: text
  // below the store and above past its top. Those two must come back unchanged.
  uint8_t** vars[] = {&above, &intoC, &text, &intoA};
  ValPack(4, vars);
  EXPECT_EQ(Ev().StoreBytes, before - gap);
  // c moves up by the size of b. The rest is the way into its data: the head, one name byte, and
  // the offset of 1.
  EXPECT_EQ(intoC, c + 1 + kValHead + 1 + gap);
  EXPECT_EQ(*intoC, 'C');
  EXPECT_EQ(intoA, RecData(a));
  EXPECT_EQ(text, EvBuf() + 10);
  EXPECT_EQ(above, EvTop() + 5);
  EXPECT_EQ(Data(Find("c")), "CCCC");
  EXPECT_EQ(Find("c"), EvLow());
}

TEST_F(Store, PackMarkProtectsRecords) {
  Add("a", "1");
  uint8_t* b = Add("b", "2");
  Add("c", "3");
  ValDel(b);
  const uint32_t bytes = Ev().StoreBytes;
  ValMark(3);  // nothing may move
  ValPack(0, nullptr);
  EXPECT_EQ(Ev().StoreBytes, bytes);
  const uint32_t prev = ValMark(2);  // what is stored so far stays put
  // ValMark returns the mark it replaces; mode 3 had put it at the start of the buffer, which
  // covers every record.
  EXPECT_EQ(prev, Ev().BufferAddr);
  uint8_t* d = Add("d", "4");
  uint8_t* e = Add("e", "5");
  ValDel(d);
  ValPack(0, nullptr);
  // Only d, stored after the mark, is dropped; the deleted b above the mark keeps its room.
  EXPECT_EQ(Ev().StoreBytes, bytes + RecTotal(e));
  EXPECT_EQ(ValMark(1), PtrToLin(EvTop() - bytes));
  // Without the mark the gap of b closes too, so c and e move and must still be found.
  ValPack(0, nullptr);
  EXPECT_EQ(Find("b"), nullptr);
  EXPECT_EQ(Data(Find("c")), "3");
  EXPECT_EQ(Data(Find("e")), "5");
}

TEST_F(Store, AddCompactsWhenShortAndFailsQuietlyWithoutStop) {
  const uint32_t big = 40000;
  std::vector<uint8_t> data(big, 'x');
  // Two values of 40000 bytes exceed the buffer. With b below it, deleting this one frees nothing
  // until the store is packed.
  uint8_t* first = ValAdd(1, "a", 1, data.data(), big, 0);
  Add("b", "small");
  ValDel(first);
  // Only compaction makes room for a second large value.
  uint8_t* second = ValAdd(1, "c", 1, data.data(), big, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Data(Find("b")), "small");
  EXPECT_EQ(ValAdd(0, "d", 1, data.data(), big, 0), nullptr);
  // The 16 bytes are what a record takes besides name and data: 12 of head and 4 of trailer.
  EXPECT_EQ(ValRoom(0), 65000 - Ev().StoreBytes - 16);
}

TEST_F(Store, AddTakesNameAndDataFromTheStoreItself) {
  Add("source", "payload");
  uint8_t* s = Find("source");
  ValDel(Add("gap", std::string(20000, 'g')));
  Add("pin", "p");
  ValDel(Find("gap"));  // not at the low end: its room needs compaction
  // Ask for more than the free room so that the store is packed under the pointers.
  uint8_t* r = ValAdd(1, RecName(s), 6, RecData(s), 7, 65000 - Ev().StoreBytes - 6 - 16 - 100);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(RecName(r)), 6), "source");
  EXPECT_EQ(std::memcmp(RecData(r), "payload", 7), 0);
}

TEST_F(Store, IteratorVisitsEveryRecordBothWays) {
  uint8_t* a = Add("a", "1");
  uint8_t* b = Add("b", "2");
  uint8_t* c = Add("c", "3");
  ValDel(b);
  std::vector<uint8_t*> up, down;
  for (uint8_t* r = ValIter(1); r; r = ValIter(3)) up.push_back(r);
  for (uint8_t* r = ValIter(2); r; r = ValIter(3)) down.push_back(r);
  // Mode 1 starts at the newest record, mode 2 at the oldest, and 3 goes on in the same direction.
  // The deleted b is returned as well, so a caller has to check the flags itself.
  EXPECT_EQ(up, (std::vector<uint8_t*>{c, b, a}));
  EXPECT_EQ(down, (std::vector<uint8_t*>{a, b, c}));
  // The walk is kept in Ev(), so only one can run at a time; reaching the end resets it.
  EXPECT_EQ(Ev().IterMode, 0u);
  EXPECT_EQ(ValIter(7), nullptr);
  EvalDone();
  EvalInit(65000);
  EXPECT_EQ(ValIter(1), nullptr);
  EXPECT_EQ(ValIter(2), nullptr);
}

TEST_F(Store, TemporariesAndPositionalResults) {
  Add("old temp", "t");
  // Byte 0 holds the flags, so this turns an ordinary record into a temporary one that is older
  // than frame.
  Find("old temp")[0] |= kValTemp;
  uint8_t* frame = Add("frame", "f");
  ValAddTemp(1, "t1", 2, "x", 1, 0);
  Ev().ScanPos = 77;
  // Position 0 stands for the current ScanPos, so the result is filed under 77.
  uint8_t* pr = SetPosResult(1, 0, "res", 3);
  EXPECT_EQ(pr[0], kValTemp | kValPos);
  EXPECT_EQ(Ld32(RecName(pr)), 0u);
  EXPECT_EQ(Ld32(RecName(pr) + 4), 77u);
  EXPECT_EQ(PosResultFind(77), pr);
  EXPECT_EQ(PosResultFind(78), nullptr);
  EXPECT_EQ(SetPosResult(1, 77, "r", 1), pr);  // a later result for the same place reuses it
  // Frees the temporaries stored after frame, t1 and the positional result; a null limit frees
  // them all.
  ValFreeTemps(frame);
  EXPECT_EQ(PosResultFind(77), nullptr);
  EXPECT_EQ(Find("t1"), nullptr);
  EXPECT_NE(Find("old temp"), nullptr);  // above the limit
  ValFreeTemps(nullptr);
  EXPECT_EQ(Find("old temp"), nullptr);
  EXPECT_NE(Find("frame"), nullptr);
}

}  // namespace
