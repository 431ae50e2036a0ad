// Configuration: the environment file that fixes what a game is (read once,
// never written), and the settings store that keeps what the user changes
// (the registry of the original platform: one text file per key under
// $XDG_CONFIG_HOME/velnor/<global>/<local>.ini, written atomically).
// Every key, value and text is CP932.
#pragma once
#include <cstddef>

namespace cfg {

// --- environment file ---
int EnvLoad(const char* name);  // 0 read (even when empty), -1 not opened
int EnvInt(const char* key, int def);
char* EnvString(const char* key, char* buf, size_t n, const char* def);
void EnvReset();  // forgets every entry (tests)

// --- settings store ---
enum Root { kCurrentUser = 0, kLocalMachine = 1 };

// The settings key's two names (REG_GLOBAL and REG_LOCAL from the environment,
// fetched on first use).
const char* RegGlobalName();
const char* RegLocalName();

int RegReadInt(const char* global, const char* local, const char* value, int def);
int RegWriteInt(const char* global, const char* local, const char* value, int v);
int RegReadString(const char* global, const char* local, const char* value, const char* def,
                  char* buf, size_t n);
int RegWriteString(const char* global, const char* local, const char* value, const char* text);
int RegWriteStringFlushed(const char* global, const char* local, const char* value, const char* text);
int RegDeleteSettings(Root root, const char* global, const char* local);
int SystemRegReadString(Root root, const char* key, const char* value, const char* def, char* buf,
                        size_t n);
int SystemRegWriteString(Root root, const char* key, const char* value, const char* text, bool flush);

// Shorthands on the program's own settings key.
int SettingInt(const char* value, int def);
void SetSettingInt(const char* value, int v);

}  // namespace cfg
