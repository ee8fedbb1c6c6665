// Runs random texts through the evaluator under the sanitizers: the text is a level's initial
// text, with no input and no output, in the smallest work buffer.
//
// The program's fatal errors end the process; here they are thrown instead, so that a text that
// stops with a framed message ends only its own run. The message routines are defined in this
// file, which keeps the runtime's versions out of the link.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "eval/eval.h"
#include "eval/state.h"
#include "runtime/mem.h"
#include "runtime/msg.h"

namespace {

struct Stopped {
  int32_t code;
};

// Expansions may repeat themselves forever by design; a run is cut off after this many steps.
constexpr uint32_t kMaxSteps = 20000;

}  // namespace

void MsgError(const char*, int32_t code) { throw Stopped{code}; }
void MsgWarning(const char*) {}
void MsgExit(int32_t code) { throw Stopped{code}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 60000) return 0;
  MemInit();
  EvalInit(65000);
  try {
    BreakCmd(nullptr, 0, nullptr, 0, data, static_cast<uint32_t>(size));
    for (uint32_t i = 0; i < kMaxSteps && !EvalStep(); ++i) {
    }
  } catch (const Stopped&) {
  }
  EvalDone();
  return 0;
}
