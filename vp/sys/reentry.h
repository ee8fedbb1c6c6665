// The paths that re-enter the VP or the evaluator from inside a run: a common limit on their
// nesting, and the one place where such runs start.
#pragma once
#include <cstdint>

// Every re-entry holds one level while it lasts: the task runs of system functions 2 and 3,
// the evaluator entered from VP code (203, 205), the drawing functions that call VP pixel
// routines (177 to 187), and the VP commands "@@#", "@@*" and "@@+". Each level costs host
// stack, so one past this depth ends the program with "<routine> : Too many nested calls" (-5).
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
// below. The block is a task of its own, which may switch to the other tasks of its table.
uint32_t VpNestedRun(uint8_t mode, uint8_t sys = 0);

// Runs VP code on the current task's registers as a callback of the system function in
// progress: mode 0 until it stops, with no task switch, within the bounds below. With
// FlMultitask set the run also comes back, not halted, when the task's slice runs out.
// Returns 1 when the code stopped.
uint32_t VpCallbackRun();

// For harnesses: with on set, each run of VpNestedRun or VpCallbackRun executes at most steps
// instructions and only runs of them happen in all; later ones return at once, the block
// untouched.
struct VpRunCap {
  bool on = false;
  uint32_t runs = 0;
  uint64_t steps = 0;
};
extern VpRunCap VpNestCap;
