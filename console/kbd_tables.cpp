// The keyboard layout as VP data: scan code to key code, the four character tables and the names
// of the 102 keys, laid out from the rows of the one key table, and the names of the 256
// characters. They live in VP memory at fixed addresses, because system functions hand their
// addresses to VP programs, which may rewrite them.
#include <cstring>

#include "console/kbd.h"
#include "runtime/mem.h"

namespace {

constexpr uint32_t kScanAddr = kKbdTablesAddr;             // 256 bytes
constexpr uint32_t kCharAddr = kKbdTablesAddr + 0x100;     // 4 x 256 bytes
constexpr uint32_t kKeyNameAddr = kKbdTablesAddr + 0x500;  // 102 x 4 bytes
constexpr uint32_t kCharNameAddr = kKbdTablesAddr + 0x6A0; // 256 x 4 bytes, ends at +0xAA0
static_assert(kKeyNameAddr + 4 * kKeyCount <= kCharNameAddr);
static_assert(kCharNameAddr + 4 * 256 <= kFmtScratchAddr);

constexpr const char* kCharNameList =
    "Nul Fac IFac Sym1 Sym2 Sym3 Sym4 MPt IMPt Cir ICir Boy Girl Ton1 Ton2 Sun "
    "Rtr Ltr UD Exc2 PI Par HBox UD_ Up Dn Rgt Lft LBc LR Utr Dtr "
    "Spc Exc Qte Hash Dol Pcn Et Rap Lp1 Rp1 Sta Pls Cma Mns Pnt Per "
    "0 1 2 3 4 5 6 7 8 9 Col Scl Le Equ Gr Ask "
    "At A B C D E F G H I J K L M N O P Q R S T U V W X Y Z Lp2 Bsl Rp2 Exp ULn "
    "Lap a b c d e f g h i j k l m n o p q r s t u v w x y z Lp3 Vert Rp3 Wave Tri "
    "SM u2 e1 a3 a2 a1b a0 Sm e3 e2 e1b i2 i3 i1b A2 A0 "
    "E1 Ae AE o3 o2 o1b u3 u1b y2 O2 U2 Cent Pnd Yen Pt f2 "
    "a1 i1 o1 u1 n3 N3 aa oo AskB LUc RUc 1p2 1p4 ExcB Lft2 Rgt2 "
    "Blk1 Blk2 Blk3 V1 T1R T3R T4R T4RU T3RU T2R V2 T2RU T2RB T4RB T3RB T1RU "
    "T1LB T1B T1U T1L H1 T1 T3L T4L T2LB T2LU T2B T2U T2L H2 T2 T3B "
    "T4B T3U T4U T4LB T3LB T3LU T4LU T4 T3 T1RB T1LU Blk BlkD BlkL BlkR BlkU "
    "Alfa Beta Gama Pi Sigm Ordo Mu Tau Fi Thet Omeg Delt Inf Zero In Intr "
    "Same PlMn GrEq LeEq Int1 Int2 Per2 Rnd UCir UPnt Pnt0 Sqrt ExpN Sqr VBox End";

// Blank-separated names into 4-byte blank-padded entries; gives how many were written.
uint32_t PutNames(uint8_t* to, const char* list) {
  uint32_t n = 0;
  for (const char* p = list; *p;) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    std::memset(to + 4 * n, ' ', 4);
    for (uint32_t i = 0; *p && *p != ' '; ++p, ++i) to[4 * n + i] = static_cast<uint8_t>(*p);
    ++n;
  }
  return n;
}

bool ready = false;

void Build() {
  MemInit();
  uint8_t* scan = VpMem + kScanAddr;
  std::memset(scan, 0, kCharNameAddr + 4 * 256 - kScanAddr);
  uint8_t* chars = VpMem + kCharAddr;
  uint8_t* keyNames = VpMem + kKeyNameAddr;
  for (const KeyRow& row : kKeys) {
    if (row.scan) scan[row.scan] = row.code;
    if (row.scan2) scan[row.scan2] = row.code;
    for (uint32_t layer = 0; layer < kKeyLayers; ++layer) chars[256 * layer + row.code] = row.chars[layer];
    std::memset(keyNames + 4 * row.code, ' ', 4);
    std::memcpy(keyNames + 4 * row.code, row.name, std::strlen(row.name));
  }
  PutNames(VpMem + kCharNameAddr, kCharNameList);
}

uint8_t* At(uint32_t addr) {
  if (!ready) {
    Build();
    ready = true;
  }
  return VpMem + addr;
}

uint8_t Find(const uint8_t* names, uint32_t count, uint32_t name) {
  for (uint32_t i = 0; i < count; ++i)
    if (Ld32(names + 4 * i) == name) return static_cast<uint8_t>(i);
  return 0;
}

}  // namespace

uint8_t* KbdScanTable() { return At(kScanAddr); }
uint8_t* KbdCharTable(uint8_t n) { return n > 3 ? nullptr : At(kCharAddr + 256u * n); }
uint8_t* KbdKeyNames() { return At(kKeyNameAddr); }
uint8_t* KbdCharNames() { return At(kCharNameAddr); }

uint8_t KeyFind(uint32_t name) { return Find(KbdKeyNames(), kKeyCount, name); }
uint8_t CharFind(uint32_t name) { return Find(KbdCharNames(), 256, name); }
