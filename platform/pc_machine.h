// Inside the simulated PC: the devices' shared state and the hooks between the adapter, the
// keyboard controller and the front ends. Not for the display or keyboard code, which reach the
// machine only through platform/pc.h.
#pragma once
#include <cstdint>

// Everything back to a machine just switched on (in the start-up mode of the configuration).
void PcMachineReset();
