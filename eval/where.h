// Where the evaluator is, told to people: the line and column of a place in the current level's
// text, a command's text cut and escaped to stay on one line, and the line that an error of the
// evaluator's own classes gets on standard error.
#pragma once
#include <cstdint>
#include <string>

// Both count from 1; the column counts bytes.
struct TextSpot {
  uint32_t line, column;
};

// The text of a level is the text of its work buffer as it stands: what its input has given so
// far (or the text it was started with), with every command in front already replaced by what it
// gave. Lines are its line feeds counted from its start up to pos.
TextSpot EvalSpot(uint32_t pos);
// Adds the line feeds of b[from, to) to line and moves lineStart behind the last of them.
void EvalCountLines(const uint8_t* b, uint32_t from, uint32_t to, uint32_t* line,
                    uint32_t* lineStart);

// Parameters and command texts are shown up to this many bytes, then "...".
constexpr uint32_t kShowCut = 40;
// Appends up to cut of the n bytes at p to out; "\" and the bytes outside 0x20-0x7E are written
// as \\, \n, \r, \t or \xHH, so that the result is one line of plain ASCII.
void EvalEscape(std::string& out, const uint8_t* p, uint32_t n, uint32_t cut);

// The hook that the evaluator gives MsgError: for the classes -5, -7 and -8 raised while a
// command runs, the detail "at [level L, ]line N, column C of the text: <start of the command>".
void EvalWhere(int32_t code);
