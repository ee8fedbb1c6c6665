// The mode entries that QEL's main routine dispatches to. File names travel as a pointer and a
// 32-bit length; a null pointer means that the name was not given.
#pragma once
#include <cstdint>

// The converters' modes (DoStr, DoBin) and the font mode (DoFont) live with their layers.
#include "display/disp.h"
#include "text/conv.h"

int32_t DoEval(const char* in, uint32_t inLen, const char* out, uint32_t outLen, uint32_t memSize);
int32_t DoRun(const char* in, uint32_t inLen, uint32_t memSize);
int32_t DoAsm(const char* in, uint32_t inLen, const char* out, uint32_t outLen, uint32_t memSize);
int32_t DoDis(const char* in, uint32_t inLen, const char* out, uint32_t outLen, uint32_t memSize);

// The first line of the banner, also the start of the usage text.
extern const char kBanner[];
