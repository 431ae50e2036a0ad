// The diagnostic log: "debugout.log" under the save root, one stamped line per
// entry, written only in development mode. The text is CP932 and is written
// as UTF-8.
#pragma once

namespace base {

// Appends one stamped line to the diagnostic log (development mode only).
void LogLine(const char* text);

}  // namespace base
