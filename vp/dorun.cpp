// The -run mode: load a program file behind its stack space, run it, report an unusual stop.
#include <cstdint>

#include "app/modes.h"
#include "runtime/file.h"
#include "runtime/mem.h"
#include "runtime/msg.h"
#include "vp/vp.h"

int32_t DoRun(const char* name, uint32_t nameLen, uint32_t memSize) {
  if (!name) MsgError("DoRun : Missing file name", -2);
  const int32_t file = FileOpen(1, name, nameLen, 1);
  const uint32_t size = FileLength(file);
  const uint32_t extra = memSize < 256 ? 256 : memSize;
  // A block of 4 GiB or more cannot exist; the wrapped sum would be too small for the file.
  if (static_cast<uint64_t>(size) + extra > 0xFFFFFFFFu) MsgError("MemGet : Not enough memory", -5);
  uint8_t* block = static_cast<uint8_t*>(MemGet(1, size + extra));
  FileRead(1, file, block, size);
  FileClose(file);

  const uint32_t start = PtrToLin(block);
  VpStateSet(VpState{0, start, start + size + extra, 0, 0, 0, 0, size + extra});
  VpFlagsDrop();
  VpRun(0, 0);
  const VpState end = VpStateGet();
  if (VpLd16(end.IP) != 0) VpReport(end);
  MemFree(block);
  return 0;
}
