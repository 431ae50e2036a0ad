// Script errors: the message with the call trace of the current thread, the
// log line, then the Retry/Cancel box. The boxes, the log, the run mode and
// the exit path themselves are base's (base/boxes.h, base/log.h,
// base/run_mode.h, base/exit.h); this adds what only the runtime knows, the
// script frames. Formats and arguments are CP932, as there.
#pragma once
#include <cstdarg>
#include <cstdint>

namespace rt {

// Reports a script error at the current instruction: the call trace, the log
// line, then the Retry/Cancel box. Returns on Retry; Cancel ends the program
// with exit code -1 after the exit hook. Silent in release mode.
void ScriptError(const char* format, ...);
// The same, raised after switching the run mode to development, so that it is
// shown and logged even in release mode (the function-not-found error).
void ScriptErrorAlways(const char* format, ...);

}  // namespace rt
