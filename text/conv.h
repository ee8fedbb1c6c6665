// Binary data to a column listing of numbers and back, on memory buffers; the -str and -bin
// modes (DoStr, DoBin) wrap these around files.
#pragma once
#include <cstdint>

// Sizes are exact 64-bit counts, -1 meaning failure: a listing can outgrow 32 bits although its
// input does not, and callers must see that rather than a wrapped size.

// The listing's size for n input bytes, or -1 for an invalid base, width or column count (0),
// or an n that is not a multiple of the width. minDigits and field may be null.
int64_t DoStrSize(uint32_t n, uint32_t base, uint32_t width, uint32_t flags, uint32_t columns,
                  uint32_t* minDigits, uint32_t* field);
// Writes the listing of in[0..n) to out; the bytes written (DoStrSize), or -1 when the
// parameters are invalid or the listing would exceed the capacity.
int64_t DoStrConv(const uint8_t* in, uint32_t n, uint8_t* out, uint32_t cap, uint32_t base,
                  uint32_t width, uint32_t flags, uint32_t columns);
// Reads numbers and quoted strings from text[0..n); the bytes produced, or -1 for an invalid
// width or an output that would exceed the capacity. A null out only counts the bytes. The
// output must not overlap text still to be read.
int64_t DoBinConv(const uint8_t* text, uint32_t n, uint8_t* out, uint32_t cap, uint32_t base,
                  uint32_t width);

// -bin over open files: reads n bytes of text from `in` a window at a time and writes to `out`
// the bytes that DoBinConv gives for the whole text with capacity n, as each window is done.
// Windows end after whole items; a string or a number longer than a window goes on across
// windows. buf holds DoBinStreamBytes(window) bytes and is all the memory used; window is 16
// or more. 0 on success, -1 where DoBinConv fails, -2 when the text cannot be read. After -1,
// *failAt (when given) is the offset in the text of the item that failed.
int32_t DoBinStream(int32_t in, uint32_t n, int32_t out, uint32_t base, uint32_t width,
                    uint8_t* buf, uint32_t window, uint64_t* failAt = nullptr);
uint32_t DoBinStreamBytes(uint32_t window);

// The same conversions step by step, without the table-driven and vector fast paths: the
// reference that the fast paths must match byte for byte.
int64_t DoStrConvPlain(const uint8_t* in, uint32_t n, uint8_t* out, uint32_t cap, uint32_t base,
                       uint32_t width, uint32_t flags, uint32_t columns);
int64_t DoBinConvPlain(const uint8_t* text, uint32_t n, uint8_t* out, uint32_t cap, uint32_t base,
                       uint32_t width);

// The -str and -bin modes: the listing of a binary file, and the binary file of a listing. File
// names travel as a pointer and a 32-bit length; a null pointer means that the name was not given.
int32_t DoStr(const char* in, uint32_t inLen, const char* out, uint32_t outLen, uint8_t base,
              uint8_t width, uint16_t flags, uint32_t columns);
int32_t DoBin(const char* in, uint32_t inLen, const char* out, uint32_t outLen, uint8_t base,
              uint8_t width);
