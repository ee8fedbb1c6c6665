// Counted byte runs: copies, comparisons, searches and bracket groups. Results are an index or
// -1 (equal, or not found). Backward forms take the position of the last byte of each run.
#pragma once
#include <cstdint>

void StrFill(uint32_t value, uint32_t width, void* dst, uint32_t count);
void StrCopy(const void* src, void* dst, uint32_t count);
int32_t StrComp(const void* a, const void* b, uint32_t count);
int32_t StrCompRev(const void* aLast, const void* bLast, uint32_t count);
int32_t StrCompLast(const void* a, const void* b, uint32_t count);
void StrRev(const void* src, void* dst, uint32_t count);
uint32_t StrLen(const void* text);
int32_t StrChr(uint8_t c, const void* run, uint32_t count);
int32_t StrChrRev(uint8_t c, const void* last, uint32_t count);
int32_t StrChrLast(uint8_t c, const void* run, uint32_t count);
int32_t StrStr(const void* needle, uint32_t nlen, const void* hay, uint32_t hlen);
int32_t StrStrRev(const void* needleLast, uint32_t nlen, const void* hayLast, uint32_t hlen);
int32_t StrStrLast(const void* needle, uint32_t nlen, const void* hay, uint32_t hlen);
int32_t StrReplace(void* buffer, uint32_t length, uint32_t capacity, uint32_t pos,
                   uint32_t oldLength, const void* text, uint32_t newLength);
int32_t StrPair(uint8_t open, uint8_t close, const void* run, uint32_t count);
int32_t StrPairRev(uint8_t open, uint8_t close, const void* last, uint32_t count);
int32_t StrFindPair(uint8_t open, uint8_t close, const void* run, uint32_t count, int32_t* length);
int32_t StrFindPairRev(uint8_t open, uint8_t close, const void* last, uint32_t count,
                       int32_t* length);
