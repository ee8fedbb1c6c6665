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

namespace {

// Sets the switch hold for as long as it lives, and puts back what was there, however the run
// ends.
class Hold {
 public:
  explicit Hold(bool on) : was_(VpSwitchHold) { VpSwitchHold = on; }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  ~Hold() { VpSwitchHold = was_; }

 private:
  bool was_;
};

uint32_t Run(uint8_t mode, uint8_t sys) {
  if (!VpNestCap.on || mode != 0) return VpRun(mode, sys);
  if (VpNestCap.runs == 0) return VpRun(0xFF, 0);
  --VpNestCap.runs;
  return VpRunBounded(VpNestCap.steps);
}

}  // namespace

uint32_t VpNestedRun(uint8_t mode, uint8_t sys) {
  Hold hold(false);
  return Run(mode, sys);
}

uint32_t VpCallbackRun() {
  Hold hold(true);
  return Run(0, 0);
}
