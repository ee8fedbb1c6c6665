// Calls and returns within the text: frames in the value store, the ^k argument values of the
// running call, and the packed argument lists of the list call.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "eval/cmdtable.h"
#include "eval/state.h"
#include "eval/store.h"
#include "runtime/msg.h"
#include "text/num.h"

namespace {

const char kFrame[] = "<Call/Pos>";
const char kRet[] = "<Call/Ret>";
constexpr uint8_t kFixedLen = 10;

// A record's data as far as the record holds it: a Length above the Capacity (possible only if
// VP code wrote the record) never reaches past it.
uint32_t DataLen(const uint8_t* r) { return std::min(RecLen(r), RecCap(r)); }

// "^" and the index in decimal, no leading zeros; at most 11 bytes.
uint8_t ArgName(uint32_t k, uint8_t* name) {
  name[0] = '^';
  return static_cast<uint8_t>(1 + NumOut(10, k, 4, name + 1, 1, 1, 0));
}

void StoreArg(uint32_t k, const void* data, uint32_t length) {
  uint8_t name[12];
  ValAddTemp(1, name, ArgName(k, name), data, length, 0);
}

void StoreCount(uint32_t count) {
  uint8_t b[4];
  St32(b, count);
  ValAddTemp(1, "^?", 2, b, 4, 0);
}

// The frame holds the call's own "$"; it is an ordinary value, so that freeing temporaries
// inside the call cannot take it.
void StoreFrame() {
  uint8_t b[4];
  St32(b, Ev().ScanPos);
  ValAdd(1, kFrame, kFixedLen, b, 4, 0);
}

void Jump(uint32_t target) { Ev().ScanPos = std::min(target, Ev().TextEnd); }

// The index of an argument name "^" digits (decimal, no leading zeros, 32-bit), or -1.
int64_t ArgIndex(const uint8_t* name, uint8_t n) {
  if (n < 2 || n > 11 || name[0] != '^' || (name[1] == '0' && n > 2)) return -1;
  uint64_t v = 0;
  for (uint8_t i = 1; i < n; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    v = v * 10 + (name[i] - '0');
  }
  return v > 0xFFFFFFFFu ? -1 : static_cast<int64_t>(v);
}

struct Item {
  uint32_t index;
  std::vector<uint8_t> bytes;
};

// The values ^k .. ^(k + n - 1) that exist, as finding each name would give them, in index
// order. One walk of the store finds them, so a huge n costs no more than a small one.
std::vector<Item> ArgRange(uint32_t k, uint32_t n) {
  std::vector<std::pair<uint32_t, const uint8_t*>> hits;
  const uint64_t last = static_cast<uint64_t>(k) + n;
  uint8_t* const top = EvTop();
  for (uint8_t* r = EvLow(); r < top;) {
    if (!(RecFlags(r) & kValDeleted)) {
      const int64_t i = ArgIndex(RecName(r), RecNameLen(r));
      if (i >= k && static_cast<uint64_t>(i) < last) hits.push_back({static_cast<uint32_t>(i), r});
    }
    const uint64_t t = RecTotal(r);
    if (t > static_cast<uint64_t>(top - r)) break;
    r += t;
  }
  // The walk meets the newest record of a name first; the stable sort keeps it first among
  // the older ones it hides.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  hits.erase(std::unique(hits.begin(), hits.end(),
                         [](const auto& a, const auto& b) { return a.first == b.first; }),
             hits.end());
  std::vector<Item> items;
  for (const auto& [index, r] : hits) {
    const uint8_t* d = r + kValHead + RecNameLen(r);
    items.push_back({index, std::vector<uint8_t>(d, d + DataLen(r))});
  }
  return items;
}

}  // namespace

// {{@>}{p}{a1}...}$ calls p with its arguments; {{@:}{p}{list}}$ with the items of a list.
int32_t CmdCall() {
  EvalState& e = Ev();
  const uint32_t pc = e.ParamCount;
  if (ParLen(0) != 2 || ParPtr(0)[0] != '@') return 1;
  const uint8_t how = ParPtr(0)[1];
  if (how == '>') {
    if (pc < 2) return 1;
    const uint32_t target = ParU32(1);
    StoreFrame();
    for (uint32_t k = 0; k + 1 < pc; ++k) StoreArg(k, ParPtr(k + 1), ParLen(k + 1));
    StoreCount(pc - 1);
    Jump(target);
    return 0;
  }
  if (how != ':' || pc != 3) return 1;
  const uint32_t target = ParU32(1);
  StoreFrame();
  uint8_t p[4];
  St32(p, target);
  StoreArg(0, p, 4);
  uint8_t* list = ValFind(ParPtr(2), ParNameLen(2));
  if (!list) {
    StoreCount(0);
    Jump(target);
    return 0;
  }
  // A copy, since storing the items may compact the store under the list.
  const std::vector<uint8_t> items(RecData(list), RecData(list) + DataLen(list));
  uint32_t count = 0;
  for (size_t at = 0; items.size() - at >= 4;) {
    const uint32_t length = Ld32(items.data() + at);
    at += 4;
    const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(length, items.size() - at));
    StoreArg(++count, items.data() + at, take);
    at += take;
  }
  StoreCount(1 + count);
  Jump(target);
  return 0;
}

// {@<}$ or {{@<}{r}}$: back behind the newest call, which receives r (or "<Call/Ret>").
int32_t CmdRet() {
  EvalState& e = Ev();
  const uint32_t pc = e.ParamCount;
  if ((pc != 1 && pc != 2) || !ParIs(0, "@<", 2)) return 1;
  uint8_t* frame = ValFind(kFrame, kFixedLen);
  if (!frame) MsgError("CmdRet : Cannot return", -8);
  ValFreeTemps(frame);
  uint8_t b[4] = {0, 0, 0, 0};
  std::memcpy(b, RecData(frame), std::min<uint32_t>(DataLen(frame), 4));
  const uint32_t pos = Ld32(b);
  ValDel(frame);
  e.ScanPos = pos;
  if (pc == 2) {
    SetPosResult(1, pos, ParPtr(1), ParLen(1));
  } else if (uint8_t* r = ValFind(kRet, kFixedLen)) {
    SetPosResult(1, pos, RecData(r), DataLen(r));
    ValRemove(kRet, kFixedLen);
  }
  Ev().ScanPos = pos < Ev().TextEnd ? pos + 1 : Ev().TextEnd;
  return 0;
}

// {{@+}{list}{item}}$ appends one item; {{@+}{list}{k}{n}}$ the call's values ^k .. ^(k+n-1).
int32_t CmdArgList() {
  const uint32_t pc = Ev().ParamCount;
  if ((pc != 3 && pc != 4) || !ParIs(0, "@+", 2)) return 1;
  std::vector<Item> taken;
  const uint8_t* one = nullptr;
  uint64_t add = 0;
  if (pc == 3) {
    one = ParPtr(2);
    add = 4 + static_cast<uint64_t>(ParLen(2));
  } else {
    taken = ArgRange(ParU32(2), ParU32(3));
    for (const Item& it : taken) add += 4 + it.bytes.size();
  }
  const uint8_t* old = ValFind(ParPtr(1), ParNameLen(1));
  const uint32_t was = old ? RecLen(old) : 0;
  if (was + add > 0xFFFFFFFFu) MsgError("ValAdd : Not enough memory", -5);
  uint8_t* r = ValSize(1, ParPtr(1), ParNameLen(1), static_cast<uint32_t>(was + add));
  uint8_t* at = RecData(r) + was;
  auto put = [&](const uint8_t* bytes, uint32_t length) {
    St32(at, length);
    if (length) std::memcpy(at + 4, bytes, length);
    at += 4 + length;
  };
  if (one) put(one, ParLen(2));
  for (const Item& it : taken) put(it.bytes.data(), static_cast<uint32_t>(it.bytes.size()));
  r[0] |= kValTemp;
  CmdNext();
  return 0;
}
