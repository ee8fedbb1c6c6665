// Library entry shared by both programs: takes the global batch switch, opens the program's
// console, runs the program's own main and leaves through the common exit path.
#pragma once
#include <cstdint>

// Set by -b, and when nobody is at a terminal to see a screen.
extern int32_t BatchMode;
// The programs' version, as --version prints it after the program's name.
extern const char kLibVersion[];

// Each program supplies its own main routine; its result becomes the exit code.
int32_t AppMain(int32_t argc, char** argv);

// `open` opens the console (the programs pass ConOpen), which installs the message hooks.
[[noreturn]] void LibMain(int argc, char** argv, void (*open)());
