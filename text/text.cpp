// The text subsystem's start-up, shutdown, resets and builtin registration.
#include "text/text.h"

#include "config/config.h"
#include "runtime/vm.h"
#include "text/console.h"
#include "text/glyph_cache.h"
#include "text/history.h"
#include "text/raster.h"
#include "text/render.h"

namespace txt {

// The hooks start as no-op defaults, so the text code can run before anything installs real
// callbacks.
TextHooks g_text_hooks;

void FreeThreadStyles(rt::Thread* t);  // fontout.cpp
void RemoveAddedFonts();               // fontout.cpp
void RegisterFontoutBuiltins();        // fontout.cpp

namespace {

// Runs when the runtime resets a thread. It frees that thread's style stacks and forgets any
// replay tied to its id.
void OnThreadReset(rt::Thread* t) {
  FreeThreadStyles(t);
  ForgetThreadReplay(t->id);
}

// Reads one set of font-cache environment keys. An unset name gives an empty string and unset
// sizes give 0, and these are passed to PrebuildCacheFile as they are.
void PrebuildFromEnvironment(const char* name_key, const char* height_key, const char* width_key,
                             const char* proportional_key) {
  char name[260];
  cfg::EnvString(name_key, name, sizeof name, "");
  int height = cfg::EnvInt(height_key, 0), width = cfg::EnvInt(width_key, 0);
  (void)cfg::EnvInt(proportional_key, 0);  // read; every glyph keeps its own width anyway
  PrebuildCacheFile(name, height, width);
}

}  // namespace

void RegisterBuiltins() {
  RegisterConsoleBuiltins();
  RegisterFontoutBuiltins();
  RegisterHistoryBuiltins();
}

void Init() {
  // Keeps the listener from being added twice when Init runs again. The check comes before the
  // LOADSAVEDISABLE test, so the listener is installed even when prebuilding is skipped.
  static bool listening = false;
  if (!listening) rt::AddThreadResetListener(OnThreadReset);
  listening = true;
  // Any nonzero LOADSAVEDISABLE skips both cache prebuilds.
  if (cfg::EnvInt("LOADSAVEDISABLE", 0) != 0) return;
  PrebuildFromEnvironment("FC_NAME", "FC_HEIGHT", "FC_WIDTH", "FC_PROPORTIONAL");
  PrebuildFromEnvironment("FC_NAME2", "FC_HEIGHT2", "FC_WIDTH2", "FC_PROPORTIONAL2");
}

void Shutdown() {
  SaveAndCloseGlyphCache();
  RemoveAddedFonts();
  ResetRenderer();
  ShutdownRaster();
}

void BeginRun() {
  // Clears the console fields one by one and leaves the rest of the console as it is, unlike
  // ResetTextForTest, which calls ResetConsole.
  Console& c = TheConsole();
  c.has_pending = false;
  c.pending.clear();
  c.last_recorded = nullptr;
  c.window_shown = false;
  c.skip_next_newline = false;
  c.wait_requested = false;
  ClearHistory();
  ResetHistoryState();
  SpeechClear();
}

// Unlike BeginRun, this also frees the open glyph cache, resets the whole console, sets antialias
// mode back to 1 and sets fill width to 0.
void ResetTextForTest() {
  FreeCache(&OpenCache());
  ResetConsole();
  ClearHistory();
  ResetHistoryState();
  SpeechClear();
  SetAntialiasMode(1);
  SetFillWidth(0);
  ResetRenderer();
}

}  // namespace txt
