// The evaluator's record lies in VP memory, where element writes and VP programs can change it.
// Before the core trusts it again it checks that its layout fields still describe the buffer.
#pragma once

// Ends the program with "<who> : Invalid evaluator state" (-8) when the record's buffer, text,
// parameter and store extents no longer fit inside each other and the VP space.
void EvalStateCheck(const char* who);
