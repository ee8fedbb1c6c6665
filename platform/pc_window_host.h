// What the window front end, a module loaded only when the window is chosen, is given of the
// program that loads it: the routines it calls, passed as one table so that
// the program exports nothing and the module's calls are checked against these declarations.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_machine.h"
#include "platform/pc_surface.h"

// Raised whenever this table, PcSurface, PcFrame or PcFrontEnd change shape, so that a module
// left from another build is refused rather than called.
constexpr uint32_t kPcWindowAbi = 3;

struct PcWindowHost {
  uint32_t abi = kPcWindowAbi;
  uint32_t size = sizeof(PcWindowHost);
  uint32_t surfaceSize = sizeof(PcSurface);
  uint64_t* framesDrawn;
  void (*kbdFeed)(uint8_t code);
  uint8_t (*kbdLeds)();
  void (*mouseEvent)(int32_t dx, int32_t dy, uint8_t buttons);
  void (*screenGone)(const char* why);  // does not return
  void (*interruptKey)();
  void (*pasteAdd)(std::string_view utf8);
  void (*pasteStop)();
  bool (*pasteActive)();
  bool (*pasteNext)(bool capsLockOn, std::vector<uint8_t>& codes);
  std::string (*textLayer)();
};

// The module's one entry: the front end with its window open, or null with the reason in why.
constexpr char kPcWindowEntry[] = "QelWindowOpen";
using PcWindowEntry = PcFrontEnd* (*)(const PcWindowHost* host, std::string* why);
// The module's file name, beside the program (the build tree) or in the library folder of the
// install prefix.
constexpr char kPcWindowModule[] = "qel-window.so";
