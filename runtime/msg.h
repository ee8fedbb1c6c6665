// The message core: error and warning reports and the single exit path of both programs. How a
// report is shown and how the run ends are hooks that the top installs (the console frames
// them on its screen); until then a report is a line "<program>: <message>" on standard error.
#pragma once
#include <cstdint>

[[noreturn]] void MsgError(const char* msg, int32_t code);
void MsgWarning(const char* msg);
[[noreturn]] void MsgExit(int32_t code);

enum class MsgKind : uint8_t { kError, kWarning };
// Shows one report; the detail line (MsgDetail) follows it from the core.
using MsgReportHook = void (*)(MsgKind kind, const char* msg);
// Ends the run with the exit code; it does not come back (it may throw). The outputs still
// open are ended before it is called.
using MsgExitHook = void (*)(int32_t code);
// Null restores the default of either hook.
void MsgHooksSet(MsgReportHook report, MsgExitHook exit);
// The default ending: what standard output still holds goes out, and the process ends with the
// low 16 bits of the code.
[[noreturn]] void MsgEnd(int32_t code);

// What the program adds for people beside a framed report goes to standard error, as lines
// "<program>: <text>"; standard output keeps exactly the system's own texts.
// The name in front of those lines ("qel", "zuva"): the base name of the program's path.
void MsgProgramSet(const char* path);
const char* MsgProgram();
// One line that says what failed and where, written after the frame of the next report (the
// latest call wins; a report takes it).
void MsgDetail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line written to standard error at once.
void MsgNote(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A layer that knows where the program is when an error is raised (the evaluator: which command
// of which text) installs a hook; MsgError calls it with the error's code after the frame, when no
// detail is waiting, so that the hook may give one through MsgDetail. Null removes it. Nothing is
// asked before an error, so the work itself pays nothing for it.
using MsgWhereFn = void (*)(int32_t code);
void MsgWhereSet(MsgWhereFn fn);
