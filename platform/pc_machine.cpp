// The machine as a whole: reset of every device.
#include "platform/pc_machine.h"

void PcMachineReset() {}
