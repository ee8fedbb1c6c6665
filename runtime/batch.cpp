// The batch switch, and the one test that every console, keyboard and display routine makes.
#include "platform/pc.h"
#include "runtime/libmain.h"

int32_t BatchMode = 0;

// Outside batch mode the console is the simulated screen once the machine is running; code that
// runs without it (before the console opens, after it closes, in unit tests of other layers)
// talks through the standard streams as in batch mode.
bool ConStreams() { return BatchMode != 0 || !PcActive(); }
