// The settings that QEL's command line gathers, and the parser that fills them.
#pragma once
#include <cstdint>

struct CmdLine {
  uint8_t mode = 0;  // 0 eval, 1 run, 2 asm, 3 dis, 4 str, 5 bin, 6 font
  const char* file1 = nullptr;
  uint32_t len1 = 0;
  const char* file2 = nullptr;
  uint32_t len2 = 0;
  uint32_t memorySize = 0;
  uint8_t base = 16, width = 1;
  uint16_t strFlags = 0;
  uint32_t columns = 16;
  uint16_t dispFlags = 0;
  uint8_t dispRes = 0, dispColor = 0;
  const char* fontName = "";
  uint32_t fontLen = 0;
  bool signalsOn = false;
};

// What the command line asks for: a mode run, the usage text (-help, -h, -?; exit code 1), the
// usage text as GNU tools give it (--help, exit code 0) or the version (--version).
enum : int32_t { kAskRun = 0, kAskUsage = 1, kAskHelp = 2, kAskVersion = 3 };

// Fills c from the arguments, warning about each one it cannot use; the current display flags,
// resolution and colour index are the display defaults. The first of the requests for help or
// the version decides, as -help does; later arguments are not looked at.
int32_t CmdLineParse(int32_t argc, char** argv, uint16_t curFlags, uint8_t curRes,
                     uint8_t curColor, CmdLine& c);
