// The font mode: the adapter's built-in 8 x 16 font written to a font file that -f loads again.
#include "display/disp.h"
#include "runtime/file.h"
#include "runtime/msg.h"
#include "text/str.h"

int32_t DoFont(const char* name, uint32_t length) {
  const uint8_t* font = DispFontRom();
  if (!font) MsgError("DoFont : Not enough memory", -5);
  if (!name) {
    name = "asc0816.fnt";
    length = StrLen(name);
  }
  FileOutCreate(1, name, length);
  const int32_t h = FileOutOpen(1, name, length);
  FileWrite(1, h, font, 4096);
  FileOutClose(1, h);
  return 0;
}
