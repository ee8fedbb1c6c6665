/*
 * Turns raw bytes into one quoted, printable string, escaping byte by byte in a single pass.
 */
#include "text/show.h"

std::string StrShow(const uint8_t* text, uint32_t n) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string r = "\"";
  const uint32_t k = n < kShowBytes ? n : kShowBytes;
  for (uint32_t i = 0; i < k; ++i) {
    const uint8_t c = text[i];
    switch (c) {
      case '\r': r += "\\r"; break;
      case '\n': r += "\\n"; break;
      case '\t': r += "\\t"; break;
      case '"': r += "\\\""; break;
      case '\\': r += "\\\\"; break;
      default:
        if (c >= 32 && c < 127) {
          r += static_cast<char>(c);
        } else {
          r += "\\x";
          // High digit first: byte 0x1B takes kHex[1], then kHex[11].
          r += kHex[c >> 4];
          r += kHex[c & 15];
        }
    }
  }
  r += '"';
  // Input bytes count here, not escaped characters: n = 41 adds the dots, n = 40 does not.
  if (n > k) r += "...";
  return r;
}
