// The placeholder processor behind every expansion, for the handlers that expand elsewhere than
// over their own command.
#pragma once
#include <cstdint>

// Processes the placeholders of the text from p to end, with parameter a standing for the macro
// and b holding its name or body; returns the new end.
uint32_t ValExpand(uint32_t p, uint32_t end, uint32_t a, uint32_t b);
// The body that expanding by the name in parameter b uses ("<Val/Def>" when that name is not
// defined), or null; *length receives its length.
const uint8_t* ValBody(uint32_t b, uint32_t* length);
