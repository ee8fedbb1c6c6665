// The screen kept alive while the program runs without looking at the keyboard: a host timer
// raises a flag every few milliseconds, and the loops that may run for long (the VP's, the
// evaluator's) test it at cheap safe points and then let the front end draw and read input.
// Nothing sets the flag unless a front end that a person watches has started the timer.
#pragma once
#include <atomic>
#include <cstdint>

namespace alive_detail {
extern std::atomic<bool> due;
extern uint64_t span;
}

// Period of the timer: 40 times a second, well above the 20 redraws a second a busy screen gets.
constexpr uint32_t kAliveMs = 25;
// Starts the timer with the routine that a safe point runs when the flag is up (once; a second
// start replaces the routine), and stops it again. Without a start the flag never rises.
void AliveStart(void (*pump)());
void AliveStop();
bool AliveRunning();
// At a safe point: whether the flag is up (one relaxed load), and the routine that takes it down
// and runs the pump. The pump may end the program; it does not touch the VP's registers.
inline bool AliveDue() { return alive_detail::due.load(std::memory_order_relaxed); }
void AlivePump();
// Takes the flag down for a safe point that does its own pumping (a look at the keyboard):
// whether it was up.
inline bool AliveTake() { return AliveDue() && alive_detail::due.exchange(false, std::memory_order_relaxed); }
// How many instructions compiled VP code may run before it is back at a safe point: a few
// hundred microseconds' worth while the timer runs, no limit otherwise.
inline uint64_t AliveSpan() { return alive_detail::span; }
inline void AlivePoint() {
  if (__builtin_expect(AliveDue(), 0)) AlivePump();
}
