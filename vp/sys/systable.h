// The numbered system functions that ":" n and VpRun mode 2 call. Each entry works on the
// current register block: it pops its arguments, pushes one result and advances IP by 2.
#pragma once
#include <cstdint>

// Returns 0: a system function never stops the task.
using VpSysFn = uint32_t (*)();

// Entry n is system function n. Writable so that a test can put a probe into a slot.
extern VpSysFn VpSysTable[256];

// The entry of every number without a function: pops nothing, pushes -1, advances IP.
uint32_t VpSysInvalid();
