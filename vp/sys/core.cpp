// System functions 0 to 6: the system information record, the bell, running and stepping a
// task from its register block, and memory blocks.
#include "eval/commands/levels.h"
#include "console/con.h"
#include "runtime/mem.h"
#include "vp/sys/adapters.h"
#include "vp/sys/reentry.h"
#include "vp/vp.h"

namespace {

// The caller's block is kept on the host stack while the task's block is the current one, so
// that the caller comes back exactly as it was apart from the popped argument.
void RunTask(uint32_t task, uint8_t mode) {
  if (!VpFits(task, sizeof(VpState))) return;
  VpNest nest("VpRun");
  VpFlagsSync();
  const VpState caller = VpStateGet();
  VpStateSet(VpStateAt(task));
  VpFlagsDrop();
  VpNestedRun(mode);
  VpFlagsSync();
  VpStatePut(task, VpStateGet());
  VpStateSet(caller);
}

}  // namespace

// The record as "%%" hands it out; one that does not fit below the top is not written.
void VpSysInfo(A info) {
  if (VpFits(info.v, kSysInfoBytes)) CmdEnvFill(VpMem + info.v);
}

void VpSysBell() { ConBell(); }

void VpSysTaskRun(A task) { RunTask(task.v, 0); }

void VpSysTaskStep(A task) { RunTask(task.v, 1); }

A VpSysMemGet(B8 fatal, D32 size) { return VpAddr(MemGet(fatal.v, size.v)); }

A VpSysMemAlt(B8 fatal, A block, D32 size) {
  return VpAddr(MemAlt(fatal.v, LinToPtr(block.v), size.v));
}

void VpSysMemFree(A block) { MemFree(LinToPtr(block.v)); }
