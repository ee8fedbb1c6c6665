// Placeholder until the run mode is built.
#include "app/modes.h"
#include "runtime/msg.h"

int32_t DoRun(const char*, uint32_t, uint32_t) { MsgError("DoRun : Mode not available", -2); }
