// The -asm and -dis modes: convert a whole file piece by piece, each piece a whole number of
// lines or words, and name the first bad line or word by its number in the file.
#include <cstdint>

#include "app/modes.h"
#include "runtime/file.h"
#include "runtime/mem.h"
#include "runtime/msg.h"
#include "text/fmtargs.h"
#include "vp/asm.h"

// A buffer too small for one record gives no piece at all: nothing is read and the output file
// stays empty, where reading pieces of 0 bytes would never end.
int32_t DoAsm(const char* in, uint32_t inLen, const char* out, uint32_t outLen, uint32_t memSize) {
  if (!in || !out) MsgError("DoAsm : Missing file name(s)", -2);
  const uint32_t piece = memSize - memSize % 9;
  uint8_t* buf = static_cast<uint8_t*>(MemGet(1, piece));
  const int32_t text = FileOpen(1, in, inLen, 1);
  FileDistinct(1, in, inLen, out, outLen);
  FileOutCreate(1, out, outLen);
  const int32_t prog = FileOutOpen(1, out, outLen);
  uint32_t rest = FileLength(text), total = 0;
  while (piece && rest > 0) {
    const uint32_t k = rest < piece ? rest : piece;
    FileRead(1, text, buf, k);
    int32_t n = 0;
    if (VpAsm(buf, buf, k, &n)) {
      if (n == -1) MsgError("DoAsm : Invalid Text length", -1);
      FmtArgs args;
      args.Num32(total + static_cast<uint32_t>(n), 1, 1).Text(buf + 9 * (n - 1), 4);
      MsgError(FmtStr("DoAsm : Invalid Operation name : [%nd4] %s", args).c_str(), -1);
    }
    rest -= k;
    total += static_cast<uint32_t>(n);
    FileWrite(1, prog, buf, 2 * static_cast<uint32_t>(n));
  }
  FileOutClose(1, prog);
  FileClose(text);
  MemFree(buf);
  return 0;
}

int32_t DoDis(const char* in, uint32_t inLen, const char* out, uint32_t outLen, uint32_t memSize) {
  if (!in || !out) MsgError("DoDis : Missing file name(s)", -2);
  const uint32_t words = memSize / 11;
  uint8_t* buf = static_cast<uint8_t*>(MemGet(1, 11 * words));
  uint8_t* lines = buf + 2 * words;
  const int32_t prog = FileOpen(1, in, inLen, 1);
  FileDistinct(1, in, inLen, out, outLen);
  FileOutCreate(1, out, outLen);
  const int32_t text = FileOutOpen(1, out, outLen);
  uint32_t rest = FileLength(prog), total = 0;
  while (words && rest > 0) {
    const uint32_t k = rest < 2 * words ? rest : 2 * words;
    FileRead(1, prog, buf, k);
    int32_t n = 0;
    if (VpDis(buf, lines, k, &n)) {
      if (n == -1) MsgError("DoDis: Invalid Code length", -1);
      const uint8_t* word = buf + 2 * (n - 1);
      FmtArgs args;
      args.Num32(total + static_cast<uint32_t>(n), 1, 1).Num16(word[0], 2, 2).Num16(word[1], 2, 2);
      MsgError(FmtStr("DoDis : Invalid Operation code : [%nd4] %nh1 %nh1", args).c_str(), -1);
    }
    rest -= k;
    total += static_cast<uint32_t>(n);
    FileWrite(1, text, lines, 9 * static_cast<uint32_t>(n));
  }
  FileOutClose(1, text);
  FileClose(prog);
  MemFree(buf);
  return 0;
}
