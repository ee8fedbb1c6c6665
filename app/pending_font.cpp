// Placeholder until the font mode is built.
#include "app/modes.h"
#include "runtime/msg.h"

int32_t DoFont(const char*, uint32_t) { MsgError("DoFont : Mode not available", -2); }
