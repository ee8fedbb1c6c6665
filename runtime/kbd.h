// Key input: key events, characters and waits. With the standard streams there are no key
// events; waits read standard input instead.
#pragma once
#include <cstdint>

extern uint16_t KeyState;

void KbdOpen();
void KbdClose();
void KbdInfo();
int32_t KbdEvent(uint8_t remove, uint8_t* ch, uint8_t* key, uint16_t* state);
int32_t KbdKey(uint8_t remove, uint8_t* ch, uint8_t* key, uint16_t* state);
int32_t KbdHit();
int32_t KbdKeyHit();
int32_t KbdWaitEvent(uint8_t* ch, uint8_t* key, uint16_t* state);
int32_t KbdWaitKey(uint8_t* ch, uint8_t* key, uint16_t* state);
uint8_t KbdWaitChar();
void KbdFlush();

constexpr uint8_t kKeyEsc = 51;
