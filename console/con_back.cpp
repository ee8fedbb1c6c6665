// Which of the console's back ends is in use.
#include "console/con_back.h"

#include "display/disp_state.h"

const ConBack* conBack = &kConStreams;

// Outside batch mode the console is the simulated screen once the machine is running; code that
// runs without it (before the console opens, after it closes, in unit tests of other layers)
// talks through the standard streams as in batch mode.
void ConBackChoose() { conBack = DispBatch() ? &kConStreams : &kConScreen; }
