// The two records of VBE as they lie in memory: the controller information of 4F00h and the
// mode information of 4F01h. The BIOS writes them and the display reads them by these fields.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// Fixes the byte layout of two VBE records, so that guest memory can be read and written through
// named fields. Packing removes the padding a compiler would add, and the assertions after the
// structs stop the build if a field moves. Both sizes are part of the layout, 512 and 256 bytes.
struct VbeInfoBlock {
  char VbeSignature[4];
  uint16_t VbeVersion;
  // Not a linear address: C000:1234 is held as 0xC0001234 and means 0xC0000 + 0x1234 = 0xC1234. At
  // offset 6 it is unaligned, which only the packing allows.
  uint32_t OemStringPtr;  // far pointers: segment << 16 | offset
  uint32_t Capabilities;
  uint32_t VideoModePtr;
  uint16_t TotalMemory;  // 64 KiB blocks
  // VBE 2.0 and later, when the caller asked with "VBE2".
  uint16_t OemSoftwareRev;
  uint32_t OemVendorNamePtr;
  uint32_t OemProductNamePtr;
  uint32_t OemProductRevPtr;
  // Pads from offset 34 to 256, so a field added before it must take its bytes from here.
  uint8_t Reserved[222];
  uint8_t OemData[256];
};

struct VbeModeInfoBlock {
  uint16_t ModeAttributes;
  uint8_t WinAAttributes, WinBAttributes;
  uint16_t WinGranularity;  // KiB
  uint16_t WinSize;         // KiB
  uint16_t WinASegment, WinBSegment;
  uint32_t WinFuncPtr;      // segment << 16 | offset
  // Step from row to row by this, not by the width times the pixel size, as rows may be padded.
  uint16_t BytesPerScanLine;
  uint16_t XResolution, YResolution;
  uint8_t XCharSize, YCharSize;
  uint8_t NumberOfPlanes, BitsPerPixel;
  uint8_t NumberOfBanks;
  uint8_t MemoryModel;
  uint8_t BankSize;
  uint8_t NumberOfImagePages;
  uint8_t Reserved1;
  // Size is a bit count and position the lowest bit: in 5:6:5, red has 5 and 11, so it is (pixel
  // >> 11) & 31.
  uint8_t RedMaskSize, RedFieldPosition;
  uint8_t GreenMaskSize, GreenFieldPosition;
  uint8_t BlueMaskSize, BlueFieldPosition;
  uint8_t RsvdMaskSize, RsvdFieldPosition;
  uint8_t DirectColorModeInfo;
  uint32_t PhysBasePtr;
  uint8_t Reserved2[212];
};
#pragma pack(pop)

static_assert(offsetof(VbeInfoBlock, VbeVersion) == 4 && offsetof(VbeInfoBlock, OemStringPtr) == 6);
static_assert(offsetof(VbeInfoBlock, Capabilities) == 10 && offsetof(VbeInfoBlock, VideoModePtr) == 14);
static_assert(offsetof(VbeInfoBlock, TotalMemory) == 18 && offsetof(VbeInfoBlock, OemSoftwareRev) == 20);
static_assert(offsetof(VbeInfoBlock, OemVendorNamePtr) == 22 && offsetof(VbeInfoBlock, OemProductRevPtr) == 30);
// 34 + 222 = 256, and 256 more bytes make 512.
static_assert(offsetof(VbeInfoBlock, OemData) == 256 && sizeof(VbeInfoBlock) == 512);

static_assert(offsetof(VbeModeInfoBlock, WinAAttributes) == 2 && offsetof(VbeModeInfoBlock, WinGranularity) == 4);
static_assert(offsetof(VbeModeInfoBlock, WinSize) == 6 && offsetof(VbeModeInfoBlock, WinASegment) == 8);
static_assert(offsetof(VbeModeInfoBlock, WinBSegment) == 10 && offsetof(VbeModeInfoBlock, WinFuncPtr) == 12);
static_assert(offsetof(VbeModeInfoBlock, BytesPerScanLine) == 16 && offsetof(VbeModeInfoBlock, XResolution) == 18);
static_assert(offsetof(VbeModeInfoBlock, XCharSize) == 22 && offsetof(VbeModeInfoBlock, BitsPerPixel) == 25);
static_assert(offsetof(VbeModeInfoBlock, MemoryModel) == 27 && offsetof(VbeModeInfoBlock, NumberOfImagePages) == 29);
static_assert(offsetof(VbeModeInfoBlock, RedMaskSize) == 31 && offsetof(VbeModeInfoBlock, RedFieldPosition) == 32);
static_assert(offsetof(VbeModeInfoBlock, GreenMaskSize) == 33 && offsetof(VbeModeInfoBlock, BlueMaskSize) == 35);
static_assert(offsetof(VbeModeInfoBlock, RsvdMaskSize) == 37 && offsetof(VbeModeInfoBlock, RsvdFieldPosition) == 38);
// PhysBasePtr ends at 44, and 212 reserved bytes fill the record to 256.
static_assert(offsetof(VbeModeInfoBlock, PhysBasePtr) == 40 && sizeof(VbeModeInfoBlock) == 256);
