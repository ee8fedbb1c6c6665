#include "eval/guard.h"

#include <string>

#include "eval/state.h"
#include "runtime/msg.h"

bool EvalStateSound() {
  const EvalState& e = Ev();
  const uint64_t top = uint64_t{e.Buffer} + e.Size;
  return e.Buffer >= kHeapBase && e.Buffer == e.BufferAddr && top <= kVpSpace &&
         uint64_t{e.TextEnd} + e.ParamBytes + e.StoreBytes <= e.Size && e.ScanPos <= e.TextEnd &&
         e.ParamCount <= kMaxParams;
}

void EvalStateCheck(const char* who) {
  if (!EvalStateSound()) MsgError((std::string(who) + " : Invalid evaluator state").c_str(), -8);
}
