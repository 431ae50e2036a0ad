// The About dialog and the development-mode start-up notice.
#pragma once

namespace host {

// Menu command 40004. In development mode the template with the developer
// options ("ReprotNoVoice", "ReprotNoPic", "AutoOpenErrorLine",
// "FastVoicePlay", "LogNoVoice", "LogNoPic", "WatchList", "Editor"), which
// OK writes. stats_utf8, when given (Ctrl held), replaces the game's texts
// with the built-in ones and the statistics line.
void AboutDialog(const char* stats_utf8 = nullptr);

// "NAMECACHE" while the search folders are read (development mode).
void ShowNameCacheNotice(bool open);

}  // namespace host
