// The VP keyboard tables, laid out from the one key table, byte for byte as they were when each
// had its own transcription of the layout.
#include <gtest/gtest.h>

#include <string>

#include "console/kbd.h"
#include "runtime/mem.h"

namespace {

#include "kbd_tables_frozen.inc"

std::string Hex(const uint8_t* p, size_t n) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += kDigits[p[i] >> 4], s += kDigits[p[i] & 15];
  return s;
}

// Where a byte lies, for the message: the table and the entry in it.
std::string Place(size_t at) {
  if (at < 0x100) return "scan code " + std::to_string(at);
  if (at < 0x500) return "character table " + std::to_string((at - 0x100) / 256) + ", key " + std::to_string((at - 0x100) % 256);
  if (at < 0x6A0) return "name of key " + std::to_string((at - 0x500) / 4);
  return "name of character " + std::to_string((at - 0x6A0) / 4);
}

TEST(KbdTables, ByteForByteAsFrozen) {
  const uint8_t* tables = KbdScanTable();
  ASSERT_EQ(tables, VpMem + kKbdTablesAddr);
  EXPECT_EQ(KbdCharTable(0), tables + 0x100);
  EXPECT_EQ(KbdKeyNames(), tables + 0x500);
  EXPECT_EQ(KbdCharNames(), tables + 0x6A0);
  std::string frozen;
  for (const char* line : kFrozenKbdTables) frozen += line;
  ASSERT_EQ(frozen.size(), 2u * 0xAA0);
  const std::string now = Hex(tables, 0xAA0);
  int shown = 0;
  for (size_t i = 0; i < 0xAA0 && shown < 8; ++i)
    if (now.compare(2 * i, 2, frozen, 2 * i, 2) != 0) {
      ADD_FAILURE() << Place(i) << " (+" << std::hex << i << "): " << now.substr(2 * i, 2) << ", was "
                    << frozen.substr(2 * i, 2);
      ++shown;
    }
}

}  // namespace
