// Framed error and warning reports and the single exit path of both programs.
#pragma once
#include <cstdint>

[[noreturn]] void MsgError(const char* msg, int32_t code);
void MsgWarning(const char* msg);
[[noreturn]] void MsgExit(int32_t code);
