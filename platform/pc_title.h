// What the front ends put in their title (the window's, the terminal's through OSC 2): the
// program and its job, the display mode in force, the evaluator's open break level and a
// passing note (a screen dump written, a character that no key gives).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The program ("QEL", "ZUVA") and its job ("-eval", "1 4 0"), said once at the start.
void PcTitleJob(std::string_view program, std::string_view job);
// The break level open on the console, 0 for none. The evaluator tells it here as levels are
// pushed and popped, so that the screen code needs nothing of the evaluator.
void PcTitleBreakLevel(uint32_t level);
// A note for a few seconds, until another replaces it.
void PcTitleNote(std::string_view note);
// The whole title, in UTF-8, free of control characters.
std::string PcTitle();
