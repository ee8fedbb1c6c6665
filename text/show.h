// Input text as a line for people shows it: quoted, control bytes escaped, cut short.
#pragma once
#include <cstdint>
#include <string>

// At most this many bytes of the input are shown; a longer text ends in "..." after the quote.
constexpr uint32_t kShowBytes = 40;

// text[0..n) in double quotes, with \r \n \t \" \\ and \xHH for the other bytes outside
// 32..126, so that the line stays one line whatever the input holds.
std::string StrShow(const uint8_t* text, uint32_t n);
