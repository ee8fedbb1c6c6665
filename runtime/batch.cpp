// The batch switch, apart from the entry, so that code tested without a main routine has it.
#include "runtime/libmain.h"

int32_t BatchMode = 0;
