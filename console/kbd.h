// The keyboard: the driver that owns the keyboard interrupt and its 16-entry event queue, the
// key-input layer that turns raw events into key codes, modifier state and characters, the
// key-by-name filter, and the key and character tables that VP programs reach by address.
// With the standard streams there are no key events; waits read standard input instead.
#pragma once
#include <cstdint>

#include "platform/keytable.h"  // the key codes: kKeyEnt, kKeyTab, ...

// The state word: lock states (bits 0-3), held locks and modifiers (bits 4-13), release (14),
// event present (15).
extern uint16_t KeyState;

// ---- driver
void KbdHook();
void KbdUnhook();
int32_t KbdRaw(uint8_t remove, uint8_t* scan, uint16_t* flags);
void KbdLeds(uint16_t flags);
// The information line ("!Kbd: ...\n") for the program to print.
const char* KbdInfo();
// The interrupt handler installed on vector 9 while the driver is hooked.
void KbdIsr();
// The queue: 16 entries, each standing for up to 255 identical events.
constexpr uint32_t kKbdQueueEntries = 16, kKbdRepeatMax = 255;
constexpr uint32_t kKbdQueueEvents = kKbdQueueEntries * kKbdRepeatMax;
// True when the driver's queue holds no event (the waits then ask the front end for keys).
bool KbdQueueEmpty();

// ---- key input
void KbdOpen();
void KbdClose();
int32_t KbdEvent(uint8_t remove, uint8_t* ch, uint8_t* key, uint16_t* state);
uint16_t KbdShift(uint8_t key, uint16_t state);
uint8_t KbdChar(uint8_t key, uint16_t state);
void KbdNameEntry(uint8_t* key, uint16_t* state);
int32_t KbdKey(uint8_t remove, uint8_t* ch, uint8_t* key, uint16_t* state);
int32_t KbdHit();
int32_t KbdKeyHit();
int32_t KbdWaitEvent(uint8_t* ch, uint8_t* key, uint16_t* state);
int32_t KbdWaitKey(uint8_t* ch, uint8_t* key, uint16_t* state);
uint8_t KbdWaitChar();
void KbdFlush();

// ---- tables (writable VP data at fixed addresses; a VP program may change the layout)
uint8_t* KbdScanTable();          // 256 bytes: scan code -> key code
uint8_t* KbdCharTable(uint8_t n);  // 256 bytes each, by key code; null for n > 3
uint8_t* KbdKeyNames();           // 102 names of 4 characters
uint8_t* KbdCharNames();          // 256 names of 4 characters
uint8_t KeyFind(uint32_t name);   // the first character of the name in the low byte
uint8_t CharFind(uint32_t name);
