// Which file a failure concerns, for the line that goes with the file layer's reports: the
// names of the handles the layer opened, and names made fit to stand in one line of text.
#pragma once
#include <cstdint>

void FileWhyKeep(int32_t handle, const char* path);
void FileWhyForget(int32_t handle);
// "'name'" for a handle the layer opened, "handle N" for any other.
const char* FileWhyHandle(int32_t handle);
// "'name'" with control characters shown as "?"; the last two results stay valid.
const char* FileWhyName(const char* path);
