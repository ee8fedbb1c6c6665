// The evaluator's record lies in VP memory, where element writes and VP programs can change it.
// Before the core trusts it again it checks that its layout fields still describe the buffer.
#pragma once

// True when the record's buffer, text, parameter and store extents fit inside each other and the
// VP space.
bool EvalStateSound();
// Ends the program with "<who> : Invalid evaluator state" (-8) when they do not.
void EvalStateCheck(const char* who);
