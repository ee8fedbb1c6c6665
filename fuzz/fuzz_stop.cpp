// The message hooks of the fuzz targets that catch fatal errors (see fuzz_stop.h): a report
// shows nothing and the exit throws, so that a framed error ends one input and not the process.
#include "fuzz/fuzz_stop.h"

#include "runtime/msg.h"

namespace {

void Quiet(MsgKind, const char*) {}
void Stop(int32_t code) { throw FuzzStop{code}; }

// Installed before the first input, as this file is linked into each target that needs it.
[[maybe_unused]] const bool installed = (MsgHooksSet(Quiet, Stop), true);

}  // namespace
