// Library entry shared by both programs: takes the global batch switch, opens the console,
// runs the program's own main and leaves through the common exit path.
#pragma once
#include <cstdint>

extern int32_t BatchMode;
// The programs' version, as --version prints it after the program's name.
extern const char kLibVersion[];

// Each program supplies its own main routine; its result becomes the exit code.
int32_t AppMain(int32_t argc, char** argv);

[[noreturn]] void LibMain(int argc, char** argv);

// True while console, keyboard and display go through the standard streams: in batch mode, and
// whenever no simulated screen is attached.
bool ConStreams();
