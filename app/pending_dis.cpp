// Placeholder until the dis mode is built.
#include "app/modes.h"
#include "runtime/msg.h"

int32_t DoDis(const char*, uint32_t, const char*, uint32_t, uint32_t) { MsgError("DoDis : Mode not available", -2); }
