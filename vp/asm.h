// The fixed-column text form of VP programs: the mnemonic table and the two in-memory
// conversions between 9-byte text lines and 2-byte instruction words.
#pragma once
#include <array>
#include <cstdint>

// Entry n: the mnemonic of operation n padded with blanks to four bytes, or four zero bytes
// when operation n has none.
extern const std::array<std::array<uint8_t, 4>, 256> VpMnemonics;

// Operation number of a four-byte mnemonic (case and blanks count), -1 when there is none.
int32_t VpMnemonicFind(const uint8_t* name4);

// Text lines to instruction words; out may be the same block as text. Returns 0, with the
// number of instructions in *count, or 1 with *count = -1 for a length that is not a multiple
// of 9, else the 1-based number of the first line whose mnemonic is unknown. count may be null
// and needs no alignment.
uint32_t VpAsm(const uint8_t* text, uint8_t* out, uint32_t length, void* count);

// Instruction words to text lines; out must not overlap code. *count as for VpAsm, with -1 for
// an odd length, else the 1-based number of the first word whose operation has no mnemonic
// (whose four zero bytes have been written).
uint32_t VpDis(const uint8_t* code, uint8_t* out, uint32_t length, void* count);
