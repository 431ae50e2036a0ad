// The watch list shown in the development-mode status strip.
#pragma once
#include <string>

namespace host {

// The strip text for a blank-separated list of variable names (CP932):
// names starting with "@" or "#" (with "@GLOBAL" added when they have no
// group) formatted as int "%d ", float "%e ", string "\"%s\" ", and "??? "
// for other kinds and missing names; other names are left out.
std::string WatchListText(const std::string& list);

// Updates the strip (at most every 10 ms, only when there is a strip and a
// watch list); the interpreter calls it once per pass.
void RefreshWatchList();

}  // namespace host
