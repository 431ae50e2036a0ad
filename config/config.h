// Configuration: the environment file that fixes what a game is (read once,
// never written), and the settings store that keeps what the user changes
// (the registry of the original platform: one text file per key under
// $XDG_CONFIG_HOME/velnor/<global>/<local>.ini, written atomically; the
// machine-wide keys live in <local>.machine.ini beside it). Every key, value
// and text is CP932. The file format is described in settings_file.h.
#pragma once
#include <cstddef>
#include <string>

namespace cfg {

// --- environment file ---
int EnvLoad(const char* name);  // 0 read (even when empty), -1 not opened
int EnvInt(const char* key, int def);
char* EnvString(const char* key, char* buf, size_t n, const char* def);
void EnvReset();  // forgets every entry and the settings key's names (tests)

// C atoi: optional white space and sign, then digits; anything else reads as
// 0. Values beyond the int range are clamped instead of overflowing.
int Atoi(const char* s);

// --- settings store ---
enum Root { kCurrentUser = 0, kLocalMachine = 1 };

// The settings key's two names (REG_GLOBAL and REG_LOCAL from the environment,
// fetched on first use).
const char* RegGlobalName();
const char* RegLocalName();
// Forgets them, so that the next use fetches them again (a new environment).
void ForgetSettingsKeyNames();
// The folder that holds the settings files: $XDG_CONFIG_HOME/velnor (an unset
// or relative XDG_CONFIG_HOME means ~/.config).
std::string SettingsFolder();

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

// --- life cycle (host/startup.cpp calls these in order) ---
// Start-up, before anything runs: reg_read_int, reg_write_int,
// reg_read_string and reg_write_string. (EnvLoad above reads the
// environment file first.)
void RegisterBuiltins();

}  // namespace cfg
