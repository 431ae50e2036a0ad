// The About and user support dialogs.
#pragma once

namespace host {

// Menu command 40004. In development mode the template with the developer
// options ("ReprotNoVoice", "ReprotNoPic", "AutoOpenErrorLine",
// "FastVoicePlay", "LogNoVoice", "LogNoPic", "WatchList", "Editor"), which
// OK writes. stats_utf8, when given (Ctrl held), replaces the game's texts
// with the built-in ones and the statistics line.
void AboutDialog(const char* stats_utf8 = nullptr);

// Menu command 40041: SUPPORTSTR (every "▼" a line break) and the
// SUPPORTURL link.
void UserSupportDialog();

}  // namespace host
