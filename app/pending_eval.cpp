// Placeholder until the eval mode is built.
#include "app/modes.h"
#include "runtime/msg.h"

int32_t DoEval(const char*, uint32_t, const char*, uint32_t, uint32_t) { MsgError("DoEval : Mode not available", -2); }
