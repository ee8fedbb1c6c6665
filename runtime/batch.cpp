// The batch switch, and the one test that every console, keyboard and display routine makes.
#include "runtime/libmain.h"

int32_t BatchMode = 0;

// No simulated screen is attached yet, so every run talks through the standard streams.
bool ConStreams() { return true; }
