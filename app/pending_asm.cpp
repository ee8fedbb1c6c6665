// Placeholder until the asm mode is built.
#include "app/modes.h"
#include "runtime/msg.h"

int32_t DoAsm(const char*, uint32_t, const char*, uint32_t, uint32_t) { MsgError("DoAsm : Mode not available", -2); }
