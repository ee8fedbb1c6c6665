// The -asm and -dis modes: convert a whole file piece by piece, each piece a whole number of
// lines or words, and name the first bad line or word by its number in the file.
#include <cstdint>

#include "app/modes.h"
#include "runtime/file.h"
#include "runtime/mem.h"
#include "runtime/msg.h"
#include "text/fmtargs.h"
#include "text/show.h"
#include "vp/asm.h"

namespace {

constexpr char kLineForm[] = "a line is 9 bytes: 4 of the name, a blank, 2 hex digits, CR LF";

bool EndsInCrLf(const uint8_t* line) { return line[7] == '\r' && line[8] == '\n'; }

// The text of one piece is not whole lines: the first line in it that does not end in CR LF
// (lines ending in LF alone shift all that follows), or else the short line at its end.
void AsmLengthDetail(const char* name, uint32_t nameLen, const uint8_t* piece, uint32_t k,
                     uint32_t linesBefore) {
  uint32_t j = 0;
  while (9 * j + 9 <= k && EndsInCrLf(piece + 9 * j)) ++j;
  const uint8_t* line = piece + 9 * j;
  const uint32_t len = 9 * j + 9 <= k ? 9 : k - 9 * j;
  MsgDetail("%.*s: line %u: %s: %s (%s)", int(nameLen), name, linesBefore + j + 1,
            StrShow(line, len).c_str(), len == 9 ? "no CR LF at its end" : "too short", kLineForm);
}

void AsmNameDetail(const char* name, uint32_t nameLen, const uint8_t* line, uint32_t number) {
  MsgDetail("%.*s: line %u: %s: no operation is named %s%s", int(nameLen), name, number,
            StrShow(line, 9).c_str(), StrShow(line, 4).c_str(),
            EndsInCrLf(line) ? "" : " (and the line has no CR LF at its end)");
}

}  // namespace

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
      if (n == -1) {
        AsmLengthDetail(in, inLen, buf, k, total);
        MsgError("DoAsm : Invalid Text length", -1);
      }
      AsmNameDetail(in, inLen, buf + 9 * (n - 1), total + static_cast<uint32_t>(n));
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
      if (n == -1) {
        MsgDetail("%.*s: %u bytes: the last instruction, %u at offset %u, has one byte of its two",
                  int(inLen), in, total * 2 + k, total + k / 2 + 1, total * 2 + k - 1);
        MsgError("DoDis: Invalid Code length", -1);
      }
      const uint8_t* word = buf + 2 * (n - 1);
      const uint32_t number = total + static_cast<uint32_t>(n);
      MsgDetail("%.*s: instruction %u at offset %u: operation byte %02X has no name", int(inLen),
                in, number, 2 * (number - 1), word[0]);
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
