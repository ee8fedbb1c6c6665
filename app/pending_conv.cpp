// Placeholder until the converter modes are built.
#include "app/modes.h"
#include "runtime/msg.h"

int32_t DoStr(const char*, uint32_t, const char*, uint32_t, uint8_t, uint8_t, uint16_t, uint32_t) {
  MsgError("DoStr : Mode not available", -2);
}
int32_t DoBin(const char*, uint32_t, const char*, uint32_t, uint8_t, uint8_t) {
  MsgError("DoBin : Mode not available", -2);
}
