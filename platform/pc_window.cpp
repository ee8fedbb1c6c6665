/*
 * Answers a request for the window with the headless front end.
 */
#include "platform/pc_machine.h"
PcFrontEnd* PcWindowOpen() { return PcHeadlessOpen(); }
