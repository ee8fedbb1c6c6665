// Flow control commands: skip mode, jumps, the loop, searches, comparisons and text edits.
// Their places in CmdTable are fixed; until they are built they decline every command.
#include "eval/cmdtable.h"

int32_t CmdCond() { return 1; }
int32_t CmdSearch() { return 1; }
int32_t CmdGoTo() { return 1; }
int32_t CmdCompare() { return 1; }
int32_t CmdPass() { return 1; }
int32_t CmdLoop() { return 1; }
int32_t CmdComment() { return 1; }
int32_t CmdCut() { return 1; }
int32_t CmdChar() { return 1; }
