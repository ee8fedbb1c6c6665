// The system information record that "%%" hands to texts and system function 0 to VP programs,
// and the check that a store image holds whole records before it joins the store.
#pragma once
#include <cstdint>

constexpr uint32_t kSysInfoBytes = 16;

// Refreshes the record at kSysInfoAddr and copies its 16 bytes to info (a host pointer, which may
// be VpMem + a VP address).
void CmdEnvFill(void* info);

// True when the n bytes at p are consecutive value-store records that tile them exactly, each
// with its trailing Total equal to the size its header implies, Length within Capacity and the
// hash of its name.
bool StoreImageValid(const uint8_t* p, uint32_t n);
