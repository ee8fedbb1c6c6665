// The three ways a handler finishes a command, shared by every handler.
#include "eval/cmdtable.h"
#include "eval/eval.h"
#include "eval/state.h"
#include "eval/store.h"

void CmdNext() { Ev().ScanPos += 1; }

void CmdResult(const void* data, uint32_t length) {
  SetPosResult(1, 0, data, length);
  Ev().ScanPos += 1;
}

void CmdDelete() {
  EvalState& e = Ev();
  const uint32_t start = e.ScanPos - e.CmdLen;
  vBufAlt(start, e.CmdLen + 1, nullptr, 0);
  e.ScanPos = start;
}
