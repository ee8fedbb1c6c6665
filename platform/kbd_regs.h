// The keyboard controller's ports, status bits, commands and answers, and those of the board
// around it (interrupt controller, timer, system control port), by name: one list that the
// devices, the keyboard driver, the console's bell and the tests all read.
#pragma once
#include <cstdint>

// ---- keyboard controller
constexpr uint16_t kKbcData = 0x60;    // read: scan codes and answers; written: keyboard commands
constexpr uint16_t kKbcStatus = 0x64;  // read: the status; written: controller commands
// Status bits. The controller passed its self test, the last write went to the command port and
// the keyboard is not locked: that much is always set.
constexpr uint8_t kKbcOutFull = 0x01, kKbcInFull = 0x02, kKbcSystem = 0x04, kKbcLastCommand = 0x08,
                  kKbcUnlocked = 0x10;
constexpr uint8_t kKbcStatusIdle = kKbcUnlocked | kKbcLastCommand | kKbcSystem;

// Commands to the keyboard, through the data port; EDh and F3h take a data byte after them.
constexpr uint8_t kKbdSetLeds = 0xED, kKbdEcho = 0xEE, kKbdIdentify = 0xF2, kKbdSetRepeat = 0xF3,
                  kKbdEnable = 0xF4, kKbdDisable = 0xF5, kKbdDefaults = 0xF6, kKbdReset = 0xFF;
// The keyboard's answers: acknowledge, resend, the self test passed, the two identity bytes.
constexpr uint8_t kKbdAck = 0xFA, kKbdResend = 0xFE, kKbdTestPassed = 0xAA, kKbdId1 = 0xAB,
                  kKbdId2 = 0x83;
// Data of EDh: the lights; of F3h: rate and delay.
constexpr uint8_t kLedScroll = 0x01, kLedNum = 0x02, kLedCaps = 0x04, kLedMask = 0x07;
constexpr uint8_t kRepeatMask = 0x7F;

// Scan codes of set 1: bit 7 marks a break code; E0h, E1h and up are prefixes and answers,
// no key.
constexpr uint8_t kScanBreak = 0x80, kScanKeyMask = 0x7F, kScanExtended = 0xE0;

// ---- system control port (port B)
constexpr uint16_t kSysControl = 0x61;
// Timer 2 gate and speaker data (both set: the tone sounds), the refresh toggle that flips on
// every read, and the bit a keyboard handler pulses to acknowledge the keyboard.
constexpr uint8_t kSysTimer2Gate = 0x01, kSysSpeakerData = 0x02, kSysRefresh = 0x10,
                  kSysKbdAck = 0x80;
constexpr uint8_t kSysSpeaker = kSysTimer2Gate | kSysSpeakerData;

// ---- interrupt controller (the first one, IRQ 0-7)
constexpr uint16_t kPicCommand = 0x20;  // written: end of interrupt; read: the requests
constexpr uint16_t kPicMask = 0x21;     // a set bit masks its IRQ
constexpr uint8_t kPicEoi = 0x20;
constexpr uint8_t kIrqKeyboard = 0x02;  // IRQ 1, as a bit of the mask and request registers
constexpr uint8_t kVecKeyboard = 9;     // the vector IRQ 1 raises

// ---- timer
constexpr uint16_t kPitChannel0 = 0x40, kPitChannel2 = 0x42, kPitControl = 0x43;
constexpr uint32_t kPitClock = 1193182;  // Hz
// Control byte: channel in bits 6-7; B6h is channel 2, low then high byte, square wave.
constexpr uint8_t kPitChannelMask = 0xC0, kPitSelect2 = 0x80, kPitSpeakerTone = 0xB6;
