/*
 * Process entry point: passes the arguments and ConOpen to LibMain.
 */
#include "console/con.h"
#include "runtime/libmain.h"

int main(int argc, char** argv) { LibMain(argc, argv, ConOpen); }
