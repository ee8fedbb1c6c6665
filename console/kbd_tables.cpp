// The keyboard layout as data: scan code to key code, the four character tables, and the names
// of the 102 keys and of the 256 characters. They live in VP memory at fixed addresses, because
// system functions hand their addresses to VP programs, which may rewrite them.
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

// Key codes by scan code: {scan code, key code}.
constexpr uint8_t kScanToKey[][2] = {
    {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7}, {9, 8}, {10, 9}, {11, 10},
    {30, 11}, {48, 12}, {46, 13}, {32, 14}, {18, 15}, {33, 16}, {34, 17}, {35, 18}, {23, 19},
    {36, 20}, {37, 21}, {38, 22}, {50, 23}, {49, 24}, {24, 25}, {25, 26}, {16, 27}, {19, 28},
    {31, 29}, {20, 30}, {22, 31}, {47, 32}, {17, 33}, {45, 34}, {21, 35}, {44, 36},
    {52, 37}, {51, 38}, {39, 39}, {12, 40}, {13, 41}, {41, 42}, {40, 43}, {53, 44}, {43, 45},
    {26, 46}, {27, 47}, {57, 48}, {14, 49}, {28, 50}, {1, 51}, {15, 52},
    {82, 53}, {83, 54}, {71, 55}, {79, 56}, {73, 57}, {81, 58}, {84, 60},
    {72, 61}, {80, 62}, {75, 63}, {77, 64}, {42, 65}, {86, 65}, {54, 66}, {56, 67}, {91, 67},
    {92, 68}, {29, 69}, {93, 70}, {58, 71}, {69, 72}, {70, 73},
    {59, 74}, {60, 75}, {61, 76}, {62, 77}, {63, 78}, {64, 79}, {65, 80}, {66, 81}, {67, 82},
    {68, 83}, {87, 84}, {88, 85}, {76, 91}, {78, 96}, {74, 97}, {55, 98},
};

// Characters of keys 1 to 48 without and with shift; keys 86 to 100 (the keypad) only plain.
constexpr char kPlain[] = "1234567890abcdefghijklmnopqrstuvwxyz.,;-=`'/\\[] ";
constexpr char kShifted[] = "!@#$%^&*()ABCDEFGHIJKLMNOPQRSTUVWXYZ><:_+~\"?|{}";
constexpr char kPad[] = "0123456789+-*/.";

// Code-page-437 letters of the second layer (Caps Lock held): {key, table 2, table 3}.
constexpr uint8_t kCapsLayer[][3] = {
    {10, 148, 153}, {39, 130, 144}, {40, 129, 154}, {41, 147, 167}, {42, 161, 141},
    {43, 160, 143}, {45, 150, 152}, {46, 162, 149}, {47, 163, 151},
};

constexpr const char* kKeyNameList =
    "Nul 1 2 3 4 5 6 7 8 9 0 A B C D E F G H I J K L M N O P Q R S T U V W X Y Z "
    "Pnt Cma Scl Mns Equ Lap Rap Per Bsl Lp2 Rp2 Spc Bsp Ent Esc Tab "
    "Ins Del Hom End Pup Pdn Brk Sys Up Dn Lft Rgt LSh RSh LAlt RAlt LCtl RCtl "
    "CapL NumL ScrL F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12 "
    "N0 N1 N2 N3 N4 N5 N6 N7 N8 N9 NPls NMns NSta NPer NPnt NEnt";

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
  for (const auto& e : kScanToKey) scan[e[0]] = e[1];
  uint8_t* t0 = VpMem + kCharAddr;
  uint8_t* t1 = t0 + 256;
  for (uint32_t k = 0; kPlain[k]; ++k) t0[k + 1] = static_cast<uint8_t>(kPlain[k]);
  for (uint32_t k = 0; kShifted[k]; ++k) t1[k + 1] = static_cast<uint8_t>(kShifted[k]);
  for (uint32_t k = 0; kPad[k]; ++k) t0[k + 86] = static_cast<uint8_t>(kPad[k]);
  for (const auto& e : kCapsLayer) {
    t0[512 + e[0]] = e[1];
    t0[768 + e[0]] = e[2];
  }
  PutNames(VpMem + kKeyNameAddr, kKeyNameList);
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
