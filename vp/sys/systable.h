// The numbered system functions that ":" n and VpRun mode 2 call. Each entry works on the
// current register block: it pops its arguments, pushes one result and advances IP by 2.
#pragma once
#include <array>
#include <cstdint>

// Returns 0: a system function never stops the task.
using VpSysFn = uint32_t (*)();

// One row of the table: the adapter, the library routine behind it, its arguments in push
// order ("name:kind" separated by blanks, kinds b8, w16, d32, a, f64) and the kind of its
// result ("0" when the routine gives nothing, "-1" for the invalid entry).
struct VpSysRow {
  VpSysFn fn;
  const char* routine;
  const char* args;
  const char* result;
  // The group whose work brings the routine (the display, the keyboard tables, ...), for
  // numbers that are reserved but hold the invalid entry until then; null otherwise.
  const char* pending;
};
extern const std::array<VpSysRow, 256> VpSysRows;

// Entry n is system function n, VpSysRows[n].fn. Writable so that a test can put a probe into
// a slot.
extern std::array<VpSysFn, 256> VpSysTable;

// The entry of every number without a function: pops nothing, pushes -1, advances IP.
uint32_t VpSysInvalid();
