// The evaluator core as other layers call it: the loop, input and output of a level, nested
// levels, the text replacement and the command scanner. DoEval itself is in app/modes.h.
#pragma once
#include <cstdint>

// Sets up EvalState and a work buffer of memSize bytes (at least 65000) with no input and no
// output; EvalDone releases them. DoEval runs a whole evaluation between the two.
void EvalInit(uint32_t memSize);
void EvalDone();

void EvalLoop();
// One pass of the loop: one command, or one piece of input; non-zero when the evaluation is
// complete (its output written).
int32_t EvalStep();
int32_t InpRead();
void EvalWrite();
// A length of -1 means a zero-terminated name (measured here); null or 0 means none.
void BreakCmd(const char* in, int32_t inLen, const char* out, int32_t outLen, const void* text,
              uint32_t textLen);
int32_t EvalReturn();
// The level that runs now: 1 for the outermost, one more for each level parked below it.
uint32_t EvalLevel();

// Replaces oldLen bytes of the text at pos by newLen bytes from src (null: leave them undefined).
// When room is short it compacts the store first and follows src if that lies in the store; any
// other record pointer a caller holds is stale afterwards.
void vBufAlt(uint32_t pos, uint32_t oldLen, const void* src, uint32_t newLen);

void ExecCmd();
// The first half of ExecCmd: recognises the command at ScanPos and builds its parameters. False
// when the "$" was text or a doubled "$" was removed (ScanPos then already set).
bool CmdScan();
// Tells the scanner that the text changed other than through vBufAlt.
void CmdScanForget();
// Tells the scanner that the text changed from pos on (vBufAlt).
void CmdScanEdit(uint32_t pos);
