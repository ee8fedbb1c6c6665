// The paths that re-enter the VP or the evaluator from inside a run: a common limit on their
// nesting, the one place where such runs start, and the check that a VP program has left the
// evaluator's state record fit to use.
#pragma once
#include <cstdint>

// Every re-entry holds one level while it lasts: the task runs of system functions 2 and 3,
// the evaluator entered from VP code (203, 205), and the VP commands "@@#", "@@*" and "@@+".
// Each level costs host stack, so one past this depth ends the program with
// "<routine> : Too many nested calls" (-5).
constexpr uint32_t kVpMaxNest = 64;

class VpNest {
 public:
  explicit VpNest(const char* routine);
  VpNest(const VpNest&) = delete;
  VpNest& operator=(const VpNest&) = delete;
  ~VpNest();
  static uint32_t Depth();
};

// Runs the current block with VpRun mode 0 or 1 (mode 2 with index sys), within the bounds
// below.
uint32_t VpNestedRun(uint8_t mode, uint8_t sys = 0);

// For harnesses: with on set, each run of VpNestedRun executes at most steps instructions and
// only runs of them happen in all; later ones return at once, the block untouched.
struct VpRunCap {
  bool on = false;
  uint32_t runs = 0;
  uint64_t steps = 0;
};
extern VpRunCap VpNestCap;

// EvalState lies in VP memory, where VP code may overwrite it. Before the evaluator runs on it
// again, its buffer must lie inside the space and its text, parameters and store inside its
// buffer; otherwise "<routine> : Invalid evaluator state" ends the program (-1).
void VpEvalCheck(const char* routine);
