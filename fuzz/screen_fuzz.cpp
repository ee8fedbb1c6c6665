// The display on the simulated PC's headless screen with wild arguments: a mode from the input,
// then primitives, cells, the text window, the cursor, console output, scrolling and screen
// fills and lines at any coordinates and sizes. Nothing may crash or write outside video memory,
// the text buffer or the VP space (the address sanitizer watches the host side; the adapter's
// memory is host memory too). Areas are cut so that one input stays quick.
//
// The program's fatal errors end one input (fuzz_stop.h).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "display/disp.h"
#include "display/xdraw.h"
#include "fuzz/fuzz_stop.h"
#include "platform/pc.h"
#include "console/con.h"
#include "runtime/libmain.h"
#include "runtime/mem.h"
#include "runtime/msg.h"

namespace {

class Input : public FuzzInput {
 public:
  using FuzzInput::FuzzInput;
  // A coordinate: mostly near the screen, sometimes anywhere in 16 bits.
  uint16_t C() { return B() & 1 ? W() : static_cast<uint16_t>(W() % 1400); }
  // A size whose area stays small enough for a quick input.
  uint16_t S() { return static_cast<uint16_t>(W() % 300); }
};

void Run(Input& in) {
  // A mode set clears the whole screen, so it is kept from input to input while they ask for
  // the same one.
  const uint8_t mode = in.B(), colour = static_cast<uint8_t>(in.B() % 6);
  static int current = -1;
  const int want = mode << 8 | colour;
  if (want != current) {
    current = want;
    DispModSet(0, static_cast<uint16_t>(mode & 7), static_cast<uint8_t>((mode >> 3) % 6), colour);
  }
  std::vector<uint32_t> buf;
  for (int op = 0; op < 48 && in.More(); ++op) {
    switch (in.B() % 16) {
      case 0: DispPutPixel(in.C(), in.C(), in.D()); break;
      case 1: (void)DispGetPixel(in.C(), in.C()); break;
      case 2: DispPutCell(in.C(), in.C(), in.B(), in.B()); break;
      case 3: DispFillRect(in.C(), in.C(), in.S(), in.S(), in.D()); break;
      case 4: DispCopyRect(in.C(), in.C(), in.S(), in.S(), in.C(), in.C()); break;
      case 5:
      case 6: {
        const uint16_t x = in.C(), y = in.C(), w = static_cast<uint16_t>(in.B() % 64),
                       h = static_cast<uint16_t>(in.B() % 64);
        buf.assign(size_t{w} * h, in.D());
        if (in.B() & 1)
          DispGetRect(x, y, w, h, buf.data());
        else
          DispPutRect(x, y, w, h, buf.data());
        break;
      }
      case 7: DispCellPut(in.W(), in.W(), in.B(), in.B()); break;
      case 8: DispWinSet(in.W(), in.W(), in.W(), in.W()); break;
      case 9: DispCurSet(in.W(), in.W()); break;
      case 10: DispCurShapeSet(in.B()); break;
      case 11: {
        uint8_t text[64];
        const uint32_t n = in.B() % 64;
        for (uint32_t i = 0; i < n; ++i) text[i] = in.B();
        ConPutBuf(text, n);
        break;
      }
      case 12: ConScroll(static_cast<int16_t>(in.W()), in.W(), in.W(), in.W(), in.W()); break;
      case 13: ConClear(in.W(), in.W(), in.W(), in.W()); break;
      case 14: DispXLine(in.C(), in.C(), in.C(), in.C(), in.D(), nullptr); break;
      case 15: {
        const uint32_t c = in.D();
        DispXFill(in.B() & 1 ? 0 : 0xFF, c, in.B() & 1 ? c : in.D(), in.C(), in.C(), in.C(), in.C(), nullptr);
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool open = [] {
    MemInit();
    BatchMode = 0;
    setenv("QEL_SCREEN", "headless", 1);
    unsetenv("QEL_KEYS");
    unsetenv("QEL_SHOTS");
    PcOpen();
    ConWatchDisp();
    DispOpen();
    return true;
  }();
  (void)open;
  Input in(data, size);
  try {
    Run(in);
  } catch (const FuzzStop&) {
  }
  return 0;
}
