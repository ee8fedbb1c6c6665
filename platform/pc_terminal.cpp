#include "platform/pc_machine.h"
PcFrontEnd* PcTerminalOpen() { return PcHeadlessOpen(); }
[[noreturn]] void PcHangUp(const char* why);
