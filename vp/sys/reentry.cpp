// The nesting limit of re-entrant paths and the bounded start of nested runs.
#include "vp/sys/reentry.h"

#include <string>

#include "runtime/msg.h"
#include "vp/vp.h"

VpRunCap VpNestCap;

namespace {

uint32_t depth = 0;

[[noreturn]] void Fail(const char* routine, const char* reason, int32_t code) {
  const std::string msg = std::string(routine) + " : " + reason;
  MsgError(msg.c_str(), code);
}

}  // namespace

VpNest::VpNest(const char* routine) {
  if (depth >= kVpMaxNest) Fail(routine, "Too many nested calls", -5);
  ++depth;
}

VpNest::~VpNest() { --depth; }

uint32_t VpNest::Depth() { return depth; }

uint32_t VpNestedRun(uint8_t mode, uint8_t sys) {
  if (!VpNestCap.on || mode != 0) return VpRun(mode, sys);
  if (VpNestCap.runs == 0) return VpRun(0xFF, 0);
  --VpNestCap.runs;
  return VpRunBounded(VpNestCap.steps);
}
