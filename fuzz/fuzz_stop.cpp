// The message routines of the fuzz targets that catch fatal errors: see fuzz_stop.h.
#include "fuzz/fuzz_stop.h"

#include "runtime/msg.h"

void MsgError(const char*, int32_t code) { throw FuzzStop{code}; }
void MsgWarning(const char*) {}
void MsgExit(int32_t code) { throw FuzzStop{code}; }
void MsgProgramSet(const char*) {}
const char* MsgProgram() { return "qel"; }
void MsgDetail(const char*, ...) {}
void MsgNote(const char*, ...) {}
void MsgWhereSet(MsgWhereFn) {}
