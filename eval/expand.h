// The placeholder processor behind every expansion, for the handlers that expand elsewhere than
// over their own command.
#pragma once
#include <cstdint>
#include <vector>

// The body with its placeholders filled, parameter a standing for the macro and b holding its
// name or body. The result lives until the next call.
const std::vector<uint8_t>& ValExpand(const uint8_t* body, uint32_t len, uint32_t a, uint32_t b);
// The body that expanding by the name in parameter b uses ("<Val/Def>" when that name is not
// defined), or null; *length receives its length.
const uint8_t* ValBody(uint32_t b, uint32_t* length);
