// System functions of the keyboard: raw driver events and lights (7, 8), key events, the
// modifier state and characters (9-12), the key tables by address (13-16), key presses and
// waits (157-163), and the name searches (164, 165). Outside the console's keyboard the
// routines report no events, and the waits read standard input, as the routines decide.
#include "console/kbd.h"
#include "vp/sys/adapters.h"

namespace {

// The three out-values of a key event, written back when the call is over.
struct KeyOut {
  VpCell<uint8_t> ch, key;
  VpCell<uint16_t> flags;
  KeyOut(A c, A k, A f) : ch(c), key(k), flags(f) {}
};

}  // namespace

D32 VpSysKbdRaw(B8 remove, A scan, A flags) {
  VpCell<uint8_t> s(scan);
  VpCell<uint16_t> f(flags);
  return {static_cast<uint32_t>(KbdRaw(remove.v, s.get(), f.get()))};
}

void VpSysKbdLeds(W16 flags) { KbdLeds(flags.v); }

D32 VpSysKbdEvent(B8 remove, A ch, A key, A flags) {
  KeyOut o(ch, key, flags);
  return {static_cast<uint32_t>(KbdEvent(remove.v, o.ch.get(), o.key.get(), o.flags.get()))};
}

W16 VpSysKbdShift(B8 key, W16 flags) { return {KbdShift(key.v, flags.v)}; }

B8 VpSysKbdChar(B8 key, W16 flags) { return {KbdChar(key.v, flags.v)}; }

// The event is filtered in place; without both cells there is no event to filter, and the
// filter is not run (it could hand out its pending event into nowhere).
void VpSysKbdNameEntry(A key, A flags) {
  VpCell<uint8_t> k(key);
  VpCell<uint16_t> f(flags);
  if (k.get() && f.get()) KbdNameEntry(k.get(), f.get());
}

A VpSysKbdScanTable() { return VpAddr(KbdScanTable()); }
A VpSysKbdCharTable(B8 n) { return VpAddr(KbdCharTable(n.v)); }
A VpSysKbdKeyNames() { return VpAddr(KbdKeyNames()); }
A VpSysKbdCharNames() { return VpAddr(KbdCharNames()); }

W16 VpSysKbdKey(B8 remove, A ch, A key, A flags) {
  KeyOut o(ch, key, flags);
  return {static_cast<uint16_t>(KbdKey(remove.v, o.ch.get(), o.key.get(), o.flags.get()))};
}

W16 VpSysKbdHit() { return {static_cast<uint16_t>(KbdHit())}; }

W16 VpSysKbdKeyHit() { return {static_cast<uint16_t>(KbdKeyHit())}; }

void VpSysKbdWaitEvent(A ch, A key, A flags) {
  KeyOut o(ch, key, flags);
  KbdWaitEvent(o.ch.get(), o.key.get(), o.flags.get());
}

void VpSysKbdWaitKey(A ch, A key, A flags) {
  KeyOut o(ch, key, flags);
  KbdWaitKey(o.ch.get(), o.key.get(), o.flags.get());
}

B8 VpSysKbdWaitChar() { return {KbdWaitChar()}; }

void VpSysKbdFlush() { KbdFlush(); }

B8 VpSysKeyFind(D32 name) { return {KeyFind(name.v)}; }

B8 VpSysCharFind(D32 name) { return {CharFind(name.v)}; }
