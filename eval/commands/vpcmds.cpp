// Commands that drive the virtual processor from the text.
// Their places in CmdTable are fixed; until they are built they decline every command.
#include "eval/cmdtable.h"

int32_t CmdSys() { return 1; }
int32_t CmdVpPre() { return 1; }
int32_t CmdVpRun() { return 1; }
int32_t CmdVpStat() { return 1; }
int32_t CmdVpRep() { return 1; }
