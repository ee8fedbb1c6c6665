// Real numbers to text and back: ".<" and ".>".
// Their places in CmdTable are fixed; until they are built they decline every command.
#include "eval/cmdtable.h"

int32_t CmdRealIn() { return 1; }
int32_t CmdRealOut() { return 1; }
