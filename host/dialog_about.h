// The About and user support dialogs.
#pragma once
#include <string>

namespace host {

// Menu command 40004. In development mode the template with the developer
// options ("ReprotNoVoice", "ReprotNoPic", "AutoOpenErrorLine",
// "FastVoicePlay", "LogNoVoice", "LogNoPic", "WatchList", "Editor"), which
// OK writes, and before it opens the caption shows the script position
// ("START.MJO(12)"). With Ctrl held the game's texts give way to the
// built-in ones and the statistics line.
void AboutDialog();

// What the statistics line counts: sprites, pages, the image cache's page
// copies ("extra pages"), its budget in MiB and hit rate, script threads.
struct AboutCounts {
  int sprites = 0, pages = 0, extra_pages = 0, cache_mb = 0, cache_percent = 0, threads = 0;
};
AboutCounts CurrentAboutCounts();
// "SPR(%d) PAGE(%d) EXTPAGE(%d) CACHE(%dM/%d%%)\nThread(%d)"
std::string AboutStatistics(const AboutCounts& c);
// The current thread's object and line as "%s(%d)"; empty when no script runs.
std::string ScriptPositionText();

// Menu command 40041: SUPPORTSTR (every "▼" a line break) and the
// SUPPORTURL link.
void UserSupportDialog();

}  // namespace host
