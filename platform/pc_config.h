// What the simulated adapter reports about itself: VBE presence and version, the mode table
// (one row per mode, from which the VBE mode list, the mode information of 4F01h and the checks
// of 4F02h all come) and a few machine answers. Tests change these fields to drive every check
// of the display's mode set; PcConfigReset puts back the defaults (a VBE 3.0 adapter offering
// every mode with banked 64 KiB windows at A000h).
#pragma once
#include <cstdint>

// One mode as the adapter describes it; field names follow the VBE ModeInfoBlock.
struct PcModeInfo {
  uint16_t number = 0;          // VBE mode number (0x100 and up)
  bool present = true;          // false: absent from the mode list and 4F01h/4F02h fail
  uint16_t ModeAttributes = 0x1F;  // bit 0 supported, bit 1 extended information, 3 colour, 4 graphics
  uint8_t WinAAttributes = 7;   // bit 0 exists, bit 1 readable, bit 2 writable
  uint8_t WinBAttributes = 0;
  uint16_t WinGranularity = 64;  // KiB
  uint16_t WinSize = 64;         // KiB
  uint16_t WinASegment = 0xA000;
  uint16_t WinBSegment = 0xA000;
  uint16_t BytesPerScanLine = 0;
  uint16_t XResolution = 0, YResolution = 0;
  uint8_t XCharSize = 8, YCharSize = 16;
  uint8_t NumberOfPlanes = 1;
  uint8_t BitsPerPixel = 8;
  uint8_t MemoryModel = 4;  // 3 planar, 4 packed pixel, 6 direct colour
  uint8_t RedMaskSize = 0, RedFieldPosition = 0;
  uint8_t GreenMaskSize = 0, GreenFieldPosition = 0;
  uint8_t BlueMaskSize = 0, BlueFieldPosition = 0;
  uint8_t RsvdMaskSize = 0, RsvdFieldPosition = 0;
};

constexpr int kPcModeCount = 19;  // 102h-107h and 110h-11Bh, plus 101h

struct PcConfig {
  bool vbePresent = true;        // false: 4F00h answers AX = 014Fh
  char signature[4] = {'V', 'E', 'S', 'A'};  // written at the start of VbeInfoBlock
  uint16_t vbeVersion = 0x0300;  // minor byte, major byte
  uint16_t totalMemory = 128;    // in 64 KiB blocks (8 MiB)
  uint8_t startMode = 3;         // the BIOS mode the machine is in when the program starts
  PcModeInfo modes[kPcModeCount];
};

// The live configuration: read by the adapter at each BIOS or VBE call, so a test may change a
// field between calls.
PcConfig& PcConfigGet();
// Defaults as described above; also resets the machine's state (memory, registers, keyboard,
// vectors) so that each test starts from a machine just switched on.
void PcConfigReset();
// The row of the mode table for a VBE mode number, or null.
PcModeInfo* PcConfigMode(uint16_t number);
