// The drawing routines with wild arguments on a wrapping 256 x 256 host store: nothing may
// crash or read or write outside its buffers, and the two ways of filling a polygon (the list
// of active edges and the scan of every edge on every row) must make the same calls. Sizes are
// cut where the work grows with the area asked for; coordinates and angles are used whole.
//
// The program's fatal errors (a fill that can never end) are thrown here, and end one input.
#include <cstdint>
#include <cstring>
#include <vector>

#include "display/xdraw.h"
#include "fuzz/fuzz_stop.h"
#include "runtime/mem.h"
#include "runtime/msg.h"

namespace {

struct Store {
  struct ReadCell {
    DispXRead cell;
    Store* s;
  };
  struct WriteCell {
    DispXWrite cell;
    Store* s;
  };
  uint32_t px[256 * 256] = {};
  std::vector<uint32_t> writes;
  bool logging = false;
  ReadCell rc{{[](uint16_t x, uint16_t y, DispXRead* c) {
                return reinterpret_cast<ReadCell*>(c)->s->px[(y & 255) << 8 | (x & 255)];
              }},
              this};
  WriteCell wc{{[](uint16_t x, uint16_t y, uint32_t v, DispXWrite* c) {
                 Store* s = reinterpret_cast<WriteCell*>(c)->s;
                 s->px[(y & 255) << 8 | (x & 255)] = v;
                 if (s->logging) s->writes.push_back(x | uint32_t{y} << 16);
               }},
               this};
  DispXRecord rec{&rc.cell, &wc.cell};
};

using Input = FuzzInput;

Store* store;

void One(Input& in) {
  Store& s = *store;
  DispXRecord* r = &s.rec;
  switch (in.B() % 10) {
    case 0: DispXCell(in.W(), in.W(), in.B(), in.B(), r); break;
    case 1: DispXRect(in.W(), in.W(), in.W() & 1023, in.W() & 1023, in.D(), r); break;
    case 2: DispXCopy(in.W(), in.W(), in.W() & 511, in.W() & 511, in.W(), in.W(), r); break;
    case 3: {
      uint8_t buf[4 * 64 + 3];
      const uint64_t room = in.B() % 65;
      const uint16_t x = in.W(), y = in.W(), w = in.W(), h = in.W();
      DispXGetRect(x, y, w, h, buf + 3, r, room);
      DispXPutRect(y, x, h, w, buf + 3, r, room);
      break;
    }
    case 4: DispXLine(in.W(), in.W(), in.W(), in.W(), in.D(), r); break;
    case 5: DispXEllipse(in.W(), in.W(), in.W() & 4095, in.W() & 4095, in.D(), r); break;
    case 6: DispXArc(in.W(), in.W(), in.W() & 4095, in.W() & 4095, in.D(), r, in.W(), in.W()); break;
    case 7: {
      const uint8_t mode = in.B();
      const uint32_t f = in.B(), c = in.B();
      DispXFill(mode, f, c, in.B(), in.B(), in.B(), in.B(), r);
      break;
    }
    default: {
      const uint8_t mode = in.B(), rule = in.B();
      const uint32_t n = in.B() % 48;
      std::vector<uint8_t> pts(4 * n);
      // Rows are costly: y is kept to 10 bits, x is whole.
      for (uint32_t i = 0; i < n; ++i) {
        const uint16_t x = in.W(), y = in.W() & 1023;
        pts[4 * i] = static_cast<uint8_t>(x);
        pts[4 * i + 1] = static_cast<uint8_t>(x >> 8);
        pts[4 * i + 2] = static_cast<uint8_t>(y);
        pts[4 * i + 3] = static_cast<uint8_t>(y >> 8);
      }
      s.logging = true;
      s.writes.clear();
      DispXPolyFill(mode, rule, n, pts.data(), 9, r);
      const std::vector<uint32_t> fast = s.writes;
      s.writes.clear();
      DispXPolyScan = true;
      DispXPolyFill(mode, rule, n, pts.data(), 9, r);
      DispXPolyScan = false;
      s.logging = false;
      if (fast != s.writes) __builtin_trap();
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    MemInit();
    store = new Store;
    return true;
  }();
  (void)ready;
  Input in(data, size);
  for (int calls = 0; calls < 16 && in.More(); ++calls) {
    try {
      One(in);
    } catch (const FuzzStop&) {
    }
    DispXPolyScan = false;
  }
  // The queue and the crossing lists give back every block, however the call ended.
  if (DispXFillStats.live != 0) __builtin_trap();
  return 0;
}
