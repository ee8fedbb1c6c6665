// Placeholder until the real-number text is built.
#include "text/real.h"

uint8_t RealPoint = '.';
uint8_t RealSeparator = ',';

int32_t RealOut(double, uint8_t*, uint32_t, uint32_t, uint32_t) { return 0; }
double RealIn(const uint8_t*, uint32_t) { return 0; }
uint32_t RealOutBound(uint32_t fraction, uint32_t field) { return 400 + fraction + field; }
