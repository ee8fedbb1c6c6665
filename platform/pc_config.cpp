// The adapter's configurable answers and their defaults.
#include "platform/pc_config.h"

#include "platform/pc_machine.h"

namespace {

// Holds the single live configuration, which callers reach by reference or pointer and may edit in
// place. Small tables crossing resolution with colour depth are turned into the rows of its mode
// table. This happens once at static initialisation and again on each PcConfigReset, which also
// resets the machine.
PcConfig config;

// Resolutions of the rows of the mode table, and the mode numbers by colour depth 4, 8, 15,
// 16 and 24 bits (mode 12h of 640 x 480 x 4 is the VGA's own and not a VBE mode).
constexpr uint16_t kWidth[4] = {640, 800, 1024, 1280};
constexpr uint16_t kHeight[4] = {480, 600, 768, 1024};
// The 4 x 5 grid less its one zero gives 19 rows, exactly kPcModeCount; a number added here needs
// that constant raised too, or DefaultConfig writes past the array.
constexpr uint16_t kNumber[4][5] = {{0, 0x101, 0x110, 0x111, 0x112},
                                    {0x102, 0x103, 0x113, 0x114, 0x115},
                                    {0x104, 0x105, 0x116, 0x117, 0x118},
                                    {0x106, 0x107, 0x119, 0x11A, 0x11B}};

PcModeInfo DefaultMode(uint16_t number, int res, int depth) {
  PcModeInfo m;
  m.number = number;
  m.XResolution = kWidth[res];
  m.YResolution = kHeight[res];
  switch (depth) {
    case 0:
      m.MemoryModel = 3, m.BitsPerPixel = 4, m.NumberOfPlanes = 4;
      // Each plane holds one bit of a pixel, so 800 pixels take 100 bytes a line.
      m.BytesPerScanLine = uint16_t(m.XResolution / 8);
      break;
    case 1:
      m.MemoryModel = 4, m.BitsPerPixel = 8;
      m.BytesPerScanLine = m.XResolution;
      break;
    case 2:
      m.MemoryModel = 6, m.BitsPerPixel = 15;
      m.BytesPerScanLine = uint16_t(2 * m.XResolution);
      m.RedMaskSize = 5, m.RedFieldPosition = 10, m.GreenMaskSize = 5, m.GreenFieldPosition = 5;
      m.BlueMaskSize = 5, m.BlueFieldPosition = 0, m.RsvdMaskSize = 1, m.RsvdFieldPosition = 15;
      break;
    case 3:
      m.MemoryModel = 6, m.BitsPerPixel = 16;
      m.BytesPerScanLine = uint16_t(2 * m.XResolution);
      m.RedMaskSize = 5, m.RedFieldPosition = 11, m.GreenMaskSize = 6, m.GreenFieldPosition = 5;
      m.BlueMaskSize = 5, m.BlueFieldPosition = 0;
      break;
    default:
      m.MemoryModel = 6, m.BitsPerPixel = 24;
      m.BytesPerScanLine = uint16_t(3 * m.XResolution);
      m.RedMaskSize = 8, m.RedFieldPosition = 16, m.GreenMaskSize = 8, m.GreenFieldPosition = 8;
      m.BlueMaskSize = 8, m.BlueFieldPosition = 0;
      break;
  }
  return m;
}

void DefaultConfig() {
  config = PcConfig{};
  int i = 0;
  for (int res = 0; res < 4; res++)
    for (int depth = 0; depth < 5; depth++)
      if (kNumber[res][depth]) config.modes[i++] = DefaultMode(kNumber[res][depth], res, depth);
}

struct Init {
  // Leaves the machine alone: its devices are static objects of other source files and may not be
  // constructed yet.
  Init() { DefaultConfig(); }
} init;

}  // namespace

PcConfig& PcConfigGet() { return config; }

void PcConfigReset() {
  // The defaults go in first because the machine restarts in the configuration's start mode.
  DefaultConfig();
  PcMachineReset();
}

PcModeInfo* PcConfigMode(uint16_t number) {
  // A row with present false is still returned, so the caller has to test that field.
  for (auto& m : config.modes)
    if (m.number == number) return &m;
  return nullptr;
}
