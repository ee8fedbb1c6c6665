// The standard-output buffer: what the console writes to standard output waits here, so that a
// stop signal can write out exactly what is waiting.
#pragma once
#include <cstdint>

// Takes the line discipline of standard output (a terminal sees each finished line) and has
// the stop signals write out what waits.
void OutOpen();
void OutByte(uint8_t c);
void OutBytes(const uint8_t* p, uint32_t count);
void OutFlush();  // pushes what waits out (before waits, before standard error, at exit)
