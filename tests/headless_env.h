// The simulated PC as tests start it: VP memory, the headless front end with neither key script
// nor screen dumps, and the adapter's answers at their defaults.
#pragma once
#include <cstdlib>

#include "platform/pc_config.h"
#include "runtime/mem.h"

inline void HeadlessEnv() {
  MemInit();
  setenv("QEL_SCREEN", "headless", 1);
  unsetenv("QEL_KEYS");
  unsetenv("QEL_SHOTS");
  PcConfigReset();
}
