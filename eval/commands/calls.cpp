// Calls and returns within the text, and argument lists.
// Their places in CmdTable are fixed; until they are built they decline every command.
#include "eval/cmdtable.h"

int32_t CmdCall() { return 1; }
int32_t CmdRet() { return 1; }
int32_t CmdArgList() { return 1; }
