// The value store's index against the plain walk: random runs of store operations and raw damage
// replayed with and without the index, hiding and uncovering, compaction moving records, and the
// index's own memory.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "eval/state.h"
#include "eval/store.h"
#include "eval/valindex.h"
#include "runtime/mem.h"
#include "text_fixture.h"

namespace {

std::string Pos8(uint32_t pos) {
  std::string s(8, '\0');
  St32(s.data() + 4, pos);
  return s;
}

class StoreIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    MemInit();
    ValIdxEnable(true);
    EvalInit(65000);
  }
  void TearDown() override {
    EvalDone();
    ValIdxEnable(true);
  }

  static uint8_t* Add(const std::string& name, const std::string& data, uint32_t cap = 0) {
    return ValAdd(1, name.data(), static_cast<uint8_t>(name.size()), data.data(),
                  static_cast<uint32_t>(data.size()), cap);
  }
  static uint8_t* Find(const std::string& name) {
    return ValFind(name.data(), static_cast<uint8_t>(name.size()));
  }
  static uint8_t* Walk(const std::string& name) {
    return ValFindWalk(name.data(), static_cast<uint8_t>(name.size()));
  }
  static std::string Data(const uint8_t* r) {
    return r ? std::string(reinterpret_cast<const char*>(r + kValHead + r[1]), RecLen(r)) : "<none>";
  }
};

// One random step. Everything it picks comes from the generator or from the store as it stands,
// so two runs that agree so far take the same step.
struct Step {
  uint32_t kind, a, b, c;
};

const char* const kNames[] = {"", "x", "y", "xy", "^1", "<Call/Pos>", "a name of some length"};

std::string NameOf(uint32_t k) {
  const uint32_t n = sizeof kNames / sizeof kNames[0];
  if (k % 10 < n) return kNames[k % 10];
  return Pos8(k % 4);  // a name that a positional result for position 0..3 uses too
}

// The k-th record in iteration order (deleted ones included), or null for an empty store.
uint8_t* NthRecord(uint32_t k) {
  std::vector<uint8_t*> all;
  for (uint8_t* r = ValIter(1); r && all.size() < 4096; r = ValIter(3)) all.push_back(r);
  return all.empty() ? nullptr : all[k % all.size()];
}

uint64_t Mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001B3ull; }

uint64_t Off(const uint8_t* r) { return r ? static_cast<uint64_t>(r - VpMem) : 0; }

// Runs one step and returns what it answered, as VP addresses and values.
uint64_t Run(const Step& s) {
  const std::string name = NameOf(s.a);
  const uint8_t n = static_cast<uint8_t>(name.size());
  const std::string data(s.b % 300, static_cast<char>('a' + s.c % 26));
  const uint32_t len = static_cast<uint32_t>(data.size());
  EvalState& e = Ev();
  switch (s.kind % 20) {
    case 0: case 1:
      return Off(ValAdd(0, name.data(), n, data.data(), len, s.c % 400));
    case 2:
      return Off(ValAddTemp(0, name.data(), n, data.data(), len, 0));
    case 3: case 4:
      return Off(ValSet(0, name.data(), n, data.data(), len));
    case 5:
      return Off(ValSize(0, name.data(), n, s.c % 500));
    case 6:
      ValRemove(name.data(), n);
      return 0;
    case 7: {
      uint8_t* r = NthRecord(s.c);
      ValDel(r);
      return Off(r);
    }
    case 8:
      return Off(SetPosResult(0, s.c % 4, data.data(), len));
    case 9:
      ValFreeTemps(s.c % 3 ? NthRecord(s.c) : nullptr);
      return 0;
    case 10: {
      uint8_t* p = NthRecord(s.c);
      uint8_t* q = p ? p + s.b % 40 : nullptr;
      uint8_t* t = EvBuf() + 7;
      uint8_t** vars[] = {&p, &q, &t};
      ValPack(3, vars);
      return Mix(Mix(Off(p), Off(q)), Off(t));
    }
    case 11:
      return ValMark(s.c % 4 == 3 ? 1 : s.c % 4);
    case 12: {
      // A damaged trailer can make the downward walk stand still: a bounded number of steps.
      uint64_t h = 0;
      int k = 0;
      for (uint8_t* r = ValIter(1 + s.c % 2); r && k < 4096; r = ValIter(3), ++k) h = Mix(h, Off(r));
      return h;
    }
    case 13:
      return ValRoom(n);
    case 14: {
      // A raw write into a record, as a VP program or an element write makes it.
      uint8_t* r = NthRecord(s.c);
      if (!r) return 0;
      const uint32_t field = s.b % 8;
      if (field == 0) r[0] ^= static_cast<uint8_t>(1 << (s.c % 3));     // a flag
      else if (field == 1) r[kValHead + s.c % (r[1] + 1)] ^= 1;         // a name byte
      else if (field == 2) St16(r + 2, static_cast<uint16_t>(s.c));    // the hash
      else if (field == 3) St32(r + 4, RecCap(r) + s.c % 64);          // the capacity
      else if (field == 4) St32(r + 8, s.c);                           // the length
      else if (field == 5) r[1] = static_cast<uint8_t>(s.c);           // the name length
      else if (field == 6 && e.StoreBytes >= 4) St32(EvTop() - 4, s.c % 500);  // a trailer
      else e.StoreBytes = e.StoreBytes ? e.StoreBytes - 1 : 0;        // the store's extent
      MemTouch();
      return 0;
    }
    case 15: {
      // Records read from a store file directly below the low end.
      const uint64_t total = kValOverhead + n + len;
      if (EvFree() < static_cast<int64_t>(total)) return 0;
      uint8_t* at = EvLow() - total;
      at[0] = static_cast<uint8_t>(s.c % 8 & ~kValTemp);
      at[1] = n;
      St16(at + 2, ValHash(name.data(), n));
      St32(at + 4, len);
      St32(at + 8, len);
      std::memcpy(at + kValHead, name.data(), n);
      std::memcpy(at + kValHead + n, data.data(), len);
      St32(at + total - 4, static_cast<uint32_t>(total));
      ValAdopt(static_cast<uint32_t>(total));
      return Off(at);
    }
    case 16: case 17:
      return Off(PosResultFind(s.c % 5));
    default:
      return Off(ValFind(name.data(), n));
  }
}

// Every answer the store can give on its present bytes, looked up both ways on the same buffer.
void ExpectLookupsAgree(size_t step) {
  for (uint32_t k = 0; k < 14; ++k) {
    const std::string name = NameOf(k);
    const uint8_t n = static_cast<uint8_t>(name.size());
    ASSERT_EQ(ValFind(name.data(), n), ValFindWalk(name.data(), n)) << "step " << step << " name " << k;
  }
  for (uint32_t pos = 0; pos < 5; ++pos)
    ASSERT_EQ(PosResultFind(pos), PosResultFindWalk(pos)) << "step " << step << " pos " << pos;
}

// The buffer and the store's part of EvalState, with the step's answer.
uint64_t Digest(uint64_t answer) {
  const EvalState& e = Ev();
  uint64_t h = Mix(answer, e.StoreBytes);
  h = Mix(Mix(Mix(h, e.PackMark), e.IterMode), e.IterCursor);
  const uint8_t* b = EvBuf();
  for (uint32_t i = 0; i < e.Size; i += 8) {
    uint64_t w = 0;
    std::memcpy(&w, b + i, std::min<uint32_t>(8, e.Size - i));
    h = Mix(h, w);
  }
  return h;
}

std::vector<Step> Steps(uint32_t seed, size_t count) {
  std::mt19937 g(seed);
  auto next = [&] { return static_cast<uint32_t>(g()); };
  std::vector<Step> steps(count);
  for (Step& s : steps) s = {next() % 20, next(), next(), next()};
  // Damage only now and then, so that long stretches run on a rebuilt index.
  for (Step& s : steps)
    if (s.kind % 20 == 14 && g() % 4) s.kind = 18;
  return steps;
}

std::vector<uint64_t> Replay(const std::vector<Step>& steps, bool indexed, bool check) {
  ValIdxEnable(indexed);
  EvalDone();
  EvalInit(65000);
  // Data that no operation writes is whatever the buffer held: the same zeros in both runs.
  std::memset(EvBuf(), 0, Ev().Size);
  std::vector<uint64_t> digests;
  for (size_t i = 0; i < steps.size(); ++i) {
    digests.push_back(Digest(Run(steps[i])));
    if (check) {
      ExpectLookupsAgree(i);
      if (::testing::Test::HasFatalFailure()) break;
    }
  }
  return digests;
}

TEST_F(StoreIndex, RandomRunsAgreeWithTheWalkStepByStep) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    const std::vector<Step> steps = Steps(seed, 600);
    const std::vector<uint64_t> walked = Replay(steps, false, false);
    const std::vector<uint64_t> indexed = Replay(steps, true, true);
    ASSERT_FALSE(HasFatalFailure()) << "seed " << seed;
    ASSERT_EQ(walked.size(), indexed.size());
    for (size_t i = 0; i < walked.size(); ++i)
      ASSERT_EQ(walked[i], indexed[i]) << "seed " << seed << " step " << i << " kind "
                                       << steps[i].kind % 20;
  }
}

TEST_F(StoreIndex, HidingAndUncovering) {
  uint8_t* x1 = Add("x", "1");
  Add("y", "other");
  uint8_t* x2 = Add("x", "2");
  uint8_t* x3 = Add("x", "3");
  EXPECT_EQ(Find("x"), x3);
  ValDel(x2);  // an older one in the middle goes: the newest still hides the oldest
  EXPECT_EQ(Find("x"), x3);
  ValDel(x3);
  EXPECT_EQ(Find("x"), x1);
  ValRemove("x", 1);
  EXPECT_EQ(Find("x"), nullptr);
  EXPECT_EQ(Data(Find("y")), "other");
  // Growing a value puts a new record in front and drops the old one behind it.
  uint8_t* y = ValSize(1, "y", 1, 40);
  EXPECT_EQ(Find("y"), y);
  EXPECT_EQ(Data(Find("y")).substr(0, 5), "other");
  ValDel(y);
  EXPECT_EQ(Find("y"), nullptr);
}

TEST_F(StoreIndex, PositionalResultsHideByPositionOnly) {
  // A value whose name happens to be a position's is no positional result, but the result
  // stored for that position takes it over, as the name search finds it first.
  const std::string p3 = Pos8(3);
  uint8_t* plain = Add(p3, "plain");
  EXPECT_EQ(PosResultFind(3), nullptr);
  uint8_t* r = SetPosResult(1, 3, "r", 1);
  EXPECT_EQ(r, plain);
  EXPECT_EQ(PosResultFind(3), plain);
  uint8_t* newer = Add(p3, "newer plain");
  EXPECT_EQ(PosResultFind(3), plain);  // passed over: not positional
  EXPECT_EQ(Find(p3), newer);
  ValFreeTemps(nullptr);
  EXPECT_EQ(PosResultFind(3), nullptr);
  EXPECT_EQ(Find(p3), newer);
}

TEST_F(StoreIndex, CompactionMovesRecordsAndTheIndexFollows) {
  Add("a", "A");
  uint8_t* gone = Add("gone", std::string(100, 'g'));
  Add("b", "B");
  SetPosResult(1, 9, "nine", 4);
  ValDel(gone);
  ValPack(0, nullptr);
  EXPECT_EQ(Find("a"), Walk("a"));
  EXPECT_EQ(Data(Find("b")), "B");
  EXPECT_EQ(Find("b"), EvLow() + RecTotal(EvLow()));
  EXPECT_EQ(Data(PosResultFind(9)), "nine");
  EXPECT_EQ(Find("gone"), nullptr);
}

TEST_F(StoreIndex, RawWritesAreSeenOnceMemoryIsTouched) {
  uint8_t* r = Add("ab", "data");
  Add("cd", "more");
  // Renamed behind the store's back, hash and all: the old name is gone, the new one found.
  r[kValHead] = 'z';
  St16(r + 2, ValHash("zb", 2));
  MemTouch();
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(Find("ab"), nullptr);
    EXPECT_EQ(Find("zb"), r);
  }
  // A capacity past the top: the walk stops in that record, and so does every lookup.
  St32(r + 4, 0x7FFFFFFF);
  MemTouch();
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(Find("zb"), Walk("zb"));
    EXPECT_EQ(Find("cd"), Walk("cd"));
    EXPECT_EQ(Find("nothing"), nullptr);
  }
}

TEST_F(StoreIndex, LoadedRecordsBecomeTheNewest) {
  Add("v", "old");
  const std::string name = "v", data = "loaded";
  const uint32_t total = kValOverhead + 1 + 6;
  uint8_t* at = EvLow() - total;
  std::memset(at, 0, total);
  at[1] = 1;
  St16(at + 2, ValHash("v", 1));
  St32(at + 4, 6);
  St32(at + 8, 6);
  at[kValHead] = 'v';
  std::memcpy(at + kValHead + 1, data.data(), 6);
  St32(at + total - 4, total);
  ValAdopt(total);
  EXPECT_EQ(Data(Find("v")), "loaded");
  ValDel(Find("v"));
  EXPECT_EQ(Data(Find("v")), "old");
}

TEST_F(StoreIndex, MissesOnAStoreOfManyRecordsAnswerAsTheWalk) {
  EvalDone();
  EvalInit(16u << 20);
  for (uint32_t i = 0; i < 100000; ++i) Add("v" + std::to_string(i), "d");
  for (uint32_t i = 0; i < 100000; i += 997) {
    EXPECT_EQ(Find("v" + std::to_string(i)), Walk("v" + std::to_string(i)));
    EXPECT_EQ(Find("w" + std::to_string(i)), nullptr);
  }
}

TEST_F(StoreIndex, HoldsAtMostFortyBytesPerLiveRecord) {
  EvalDone();
  EvalInit(64u << 20);
  std::vector<uint8_t*> recs;
  for (uint32_t n : {1000u, 10000u, 100000u, 1000000u}) {
    while (recs.size() < n) recs.push_back(Add("n" + std::to_string(recs.size()), ""));
    ASSERT_EQ(ValIdxLive(), n);
    EXPECT_LE(ValIdxBytes(), 40ull * n + (1 << 16)) << n << " records";
  }
  // Deleting most of them gives the room back.
  for (size_t i = 0; i + 1000 < recs.size(); ++i) ValDel(recs[i]);
  EXPECT_EQ(ValIdxLive(), 1000u);
  EXPECT_LE(ValIdxBytes(), 40ull * 1000 + (1 << 16));
}

// A macro whose Length VP code raised past its room expands to the bytes its record holds, not
// to gigabytes of what lies beyond it.
using DamagedStore = EvalText;

TEST_F(DamagedStore, RaisedLengthExpandsOnlyTheRecord) {
  Eval("{{.}{}{{m}{=}{<{^1}>}}$}$");
  uint8_t* r = ValFind("m", 1);
  ASSERT_NE(r, nullptr);
  St32(r + 8, 0xFFFFFFF0u);
  MemTouch();
  EXPECT_EQ(Eval("{{m}{x}}$"), "<x>");
}

}  // namespace
