// The VGA adapter's ports, register indexes and bits, and the video BIOS and VBE function
// numbers, by name: one list that the adapter, the BIOS, the display and the tests all read.
#pragma once
#include <cstdint>

// ---- the adapter's memory map (real-mode linear addresses)
constexpr uint32_t kVgaGraphicsWindow = 0xA0000, kVgaTextScreen = 0xB8000;

// ---- ports
constexpr uint16_t kVgaAttrPort = 0x3C0;      // attribute index and data, by the flip-flop
constexpr uint16_t kVgaAttrRead = 0x3C1;      // the data of the indexed attribute register
constexpr uint16_t kVgaSeqIndex = 0x3C4, kVgaSeqData = 0x3C5;
constexpr uint16_t kVgaDacMask = 0x3C6;
constexpr uint16_t kVgaDacReadIndex = 0x3C7;  // written: entry to read; read: the DAC state
constexpr uint16_t kVgaDacWriteIndex = 0x3C8;
constexpr uint16_t kVgaDacData = 0x3C9;       // red, green, blue in turn, then the next entry
constexpr uint16_t kVgaGcIndex = 0x3CE, kVgaGcData = 0x3CF;
constexpr uint16_t kVgaCrtcIndex = 0x3D4, kVgaCrtcData = 0x3D5;
constexpr uint16_t kVgaStatus1 = 0x3DA;       // input status 1; reading it resets the flip-flop

// DAC state read at 3C7h.
constexpr uint8_t kDacStateWrite = 0, kDacStateRead = 3;
// Input status 1 bits, which come and go with the beam.
constexpr uint8_t kStatusNoDisplay = 0x01, kStatusRetrace = 0x08;

// ---- sequencer
constexpr uint8_t kSeqCount = 8;
constexpr uint8_t kSeqMapMask = 0x02;     // planes that a write reaches, a bit a plane
constexpr uint8_t kSeqMemoryMode = 0x04;
constexpr uint8_t kSeqExtMemory = 0x02, kSeqNoOddEven = 0x04;

// ---- graphics controller
constexpr uint8_t kGcCount = 16;
constexpr uint8_t kGcSetReset = 0x00, kGcEnableSetReset = 0x01, kGcColourCompare = 0x02,
                  kGcDataRotate = 0x03, kGcReadMap = 0x04, kGcMode = 0x05, kGcMisc = 0x06,
                  kGcColourDontCare = 0x07, kGcBitMask = 0x08;
// Data rotate: the count and the logical function applied with the latches.
constexpr uint8_t kGcRotateCount = 0x07, kGcFunction = 0x18, kGcFunctionShift = 3;
enum GcFunction : uint8_t { kGcFuncNone = 0, kGcFuncAnd = 1, kGcFuncOr = 2, kGcFuncXor = 3 };
constexpr uint8_t kGcReadMapMask = 0x03;
// Mode register: write mode in bits 0-1, read mode 1 (colour compare), odd/even.
constexpr uint8_t kGcWriteMode = 0x03, kGcReadCompare = 0x08, kGcOddEven = 0x10;
enum GcWriteMode : uint8_t { kGcWrite0 = 0, kGcWrite1 = 1, kGcWrite2 = 2, kGcWrite3 = 3 };
// Miscellaneous register: graphics, odd/even chaining and the memory map.
constexpr uint8_t kGcMiscGraphics = 0x01, kGcMiscChain = 0x02, kGcMiscMapA0000 = 0x04,
                  kGcMiscMapB8000 = 0x0C;

// ---- attribute controller
constexpr uint8_t kAttrCount = 32, kAttrPalettes = 16, kAttrRegisters = 0x15;
constexpr uint8_t kAttrModeControl = 0x10, kAttrOverscan = 0x11, kAttrPlaneEnable = 0x12,
                  kAttrHPan = 0x13, kAttrColourSelect = 0x14;
// Index bits: the register and palette address source (set: the screen shows again).
constexpr uint8_t kAttrIndexMask = 0x1F, kAttrIndexBits = 0x3F, kAttrPaletteSource = 0x20;
// Mode control bits.
constexpr uint8_t kAttrGraphics = 0x01, kAttrLineGraphics = 0x04, kAttrBlink = 0x08,
                  kAttrP54 = 0x80;

// ---- CRT controller
constexpr uint8_t kCrtcCount = 32;
constexpr uint8_t kCrtcCursorStart = 0x0A, kCrtcCursorEnd = 0x0B, kCrtcCursorHigh = 0x0E,
                  kCrtcCursorLow = 0x0F;
constexpr uint8_t kCrtcCursorOff = 0x20;   // in the cursor start register
constexpr uint8_t kCrtcCursorLines = 0x1F;

// ---- video BIOS, interrupt 10h: functions by AH, subfunctions by AL
constexpr uint8_t kIntVideo = 0x10;
constexpr uint8_t kBiosSetMode = 0x00, kBiosCursorShape = 0x01, kBiosCursorPos = 0x02,
                  kBiosCursorGet = 0x03, kBiosPutPixel = 0x0C, kBiosGetPixel = 0x0D,
                  kBiosGetMode = 0x0F, kBiosPalette = 0x10, kBiosCharGen = 0x11,
                  kBiosCombination = 0x1A, kBiosVbe = 0x4F;
constexpr uint8_t kBiosModeMask = 0x7F, kBiosModeKeep = 0x80;  // AL of a mode set: keep memory
constexpr uint8_t kBiosModeText = 0x03, kBiosMode12 = 0x12;
constexpr uint8_t kBiosModeVbe = 0x7F;          // what 0Fh answers in a VBE mode
constexpr uint8_t kBiosPixelXor = 0x80;         // in the colour of 0Ch
// Function 10h.
constexpr uint8_t kPalSetAttr = 0x00, kPalSetOverscan = 0x01, kPalSetAll = 0x02,
                  kPalBlink = 0x03, kPalGetAttr = 0x07, kPalGetOverscan = 0x08,
                  kPalGetAll = 0x09, kPalSetDac = 0x10, kPalSetDacBlock = 0x12,
                  kPalGetDac = 0x15, kPalGetDacBlock = 0x17;
// Function 11h.
constexpr uint8_t kFontLoad = 0x00, kFontRom8x16 = 0x04, kFontLoadMode = 0x10,
                  kFontRom8x16Mode = 0x14, kFontInfo = 0x30;
constexpr uint8_t kFontInfoRom8x16 = 0x06;      // BH of 1130h
constexpr uint16_t kCombinationVga = 0x0008;    // BX of 1A00h: a VGA with colour display

// VBE: AL of 4Fxxh.
constexpr uint8_t kVbeInfo = 0x00, kVbeModeInfo = 0x01, kVbeSetMode = 0x02, kVbeGetMode = 0x03,
                  kVbeWindow = 0x05;
constexpr uint16_t kVbeOk = 0x004F, kVbeFailed = 0x014F;
// Mode number bits of 4F02h.
constexpr uint16_t kVbeModeMask = 0x01FF, kVbeLinear = 0x4000, kVbeKeepMemory = 0x8000;
constexpr uint16_t kVbeFirstMode = 0x100;
// BH of 4F05h and the window function.
constexpr uint8_t kVbeWinSet = 0, kVbeWinGet = 1;
// ModeAttributes bits, and window attribute bits.
constexpr uint16_t kVbeModeSupported = 0x01, kVbeModeExtInfo = 0x02;
constexpr uint8_t kVbeWinExists = 0x01, kVbeWinReadable = 0x02, kVbeWinWritable = 0x04;
// Memory models of the mode information.
constexpr uint8_t kVbeModelPlanar = 3, kVbeModelPacked = 4, kVbeModelDirect = 6;

// AX of a BIOS call: function in AH, subfunction in AL.
constexpr uint16_t BiosAx(uint8_t function, uint8_t sub = 0) {
  return uint16_t(function << 8 | sub);
}
constexpr uint16_t VbeAx(uint8_t function) { return BiosAx(kBiosVbe, function); }
