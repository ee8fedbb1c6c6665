// Screen dumps: NNNN.png (the frame) and NNNN.txt (the text layer), written by the headless
// front end at every wait and, at the user's asking (Ctrl+F5), by the window and the terminal.
#pragma once
#include <string>

#include "platform/pc_render.h"

// Writes base.png (the frame) and base.txt; false with the file that failed in *failed and
// errno set.
bool PcDumpWrite(const std::string& base, const PcFrame& frame, std::string* failed);
// The dump that Ctrl+F5 asks for: the next number after the highest NNNN.png or NNNN.txt in
// QEL_SHOTS (made when missing), else in the current folder, so that no dump is overwritten.
// The title names the file written, or says why there is none.
void PcDumpKey();
