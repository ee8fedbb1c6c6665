/*
 * Tests the evaluator record's layout fields against each other and stops the program on a
 * mismatch.
 */
#include "eval/guard.h"

#include <string>

#include "eval/state.h"
#include "runtime/msg.h"

void EvalStateCheck(const char* who) {
  const EvalState& e = Ev();
  // The sums are 64-bit, since large 32-bit fields could otherwise wrap and pass.
  const uint64_t top = uint64_t{e.Buffer} + e.Size;
  const bool sound = e.Buffer >= kHeapBase && e.Buffer == e.BufferAddr && top <= kVpSpace &&
                     uint64_t{e.TextEnd} + e.ParamBytes + e.StoreBytes <= e.Size &&
                     e.ScanPos <= e.TextEnd && e.ParamCount <= kMaxParams;
  if (!sound) MsgError((std::string(who) + " : Invalid evaluator state").c_str(), -8);
}
