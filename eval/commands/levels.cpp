// Nested evaluation levels, store files, the environment record and the exit command.
// Their places in CmdTable are fixed; until they are built they decline every command.
#include "eval/cmdtable.h"

int32_t CmdLevelIn() { return 1; }
int32_t CmdLevelOut() { return 1; }
int32_t CmdLoad() { return 1; }
int32_t CmdSave() { return 1; }
int32_t CmdEnv() { return 1; }
int32_t CmdExit() { return 1; }
