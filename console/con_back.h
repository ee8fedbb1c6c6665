// The console's two back ends behind one table: the standard streams (batch mode, or no screen
// attached) and the simulated screen with its keyboard. The table is chosen when the console,
// the keyboard or the display opens or closes, never per call.
#pragma once
#include <cstdint>

struct ConBack {
  // ---- console text
  void (*bell)();
  void (*putChar)(uint8_t c);
  void (*putRaw)(uint8_t c);
  void (*putBuf)(const uint8_t* text, uint32_t count);
  void (*newLine)();
  void (*advance)();
  int32_t (*backSpace)();
  uint8_t (*attrGet)();
  void (*attrSet)(uint8_t attr);
  void (*clear)(uint16_t x, uint16_t y, uint16_t w, uint16_t h);
  void (*scroll)(int16_t n, uint16_t x, uint16_t y, uint16_t w, uint16_t h);
  void (*redraw)();
  int32_t (*getChar)();
  uint32_t (*getLine)(uint8_t* buffer, uint32_t size);
  // ---- keyboard driver
  void (*kbdHook)();
  void (*kbdUnhook)();
  int32_t (*kbdRaw)(uint8_t remove, uint8_t* scan, uint16_t* flags);
  void (*kbdLeds)(uint16_t flags);
  const char* kbdInfo;
  // ---- key input
  int32_t (*kbdEvent)(uint8_t remove, uint8_t* ch, uint8_t* key, uint16_t* state);
  int32_t (*kbdHit)();
  int32_t (*kbdKeyHit)();
  int32_t (*kbdWaitEvent)(uint8_t* ch, uint8_t* key, uint16_t* state);
  int32_t (*kbdWaitKey)(uint8_t* ch, uint8_t* key, uint16_t* state);
  uint8_t (*kbdWaitChar)();
  void (*kbdFlush)();
};

extern const ConBack kConStreams;  // con_streams.cpp
extern const ConBack kConScreen;   // con_screen.cpp
// The back end in use; the streams until a screen is attached.
extern const ConBack* conBack;
// Takes the screen back end while a simulated screen is attached, else the streams.
void ConBackChoose();

// The screen's keyboard entries, for its table (kbd.cpp, kbd_driver.cpp).
void KbdScreenHook();
void KbdScreenUnhook();
int32_t KbdScreenRaw(uint8_t remove, uint8_t* scan, uint16_t* flags);
void KbdScreenLeds(uint16_t flags);
int32_t KbdScreenEvent(uint8_t remove, uint8_t* ch, uint8_t* key, uint16_t* state);
int32_t KbdScreenHit();
int32_t KbdScreenKeyHit();
int32_t KbdScreenWaitEvent(uint8_t* ch, uint8_t* key, uint16_t* state);
int32_t KbdScreenWaitKey(uint8_t* ch, uint8_t* key, uint16_t* state);
uint8_t KbdScreenWaitChar();
void KbdScreenFlush();
