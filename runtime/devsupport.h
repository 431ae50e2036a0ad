// Developer support (development mode only): recompiling a script object
// whose source is newer before it is loaded, opening a script line in the
// author's editor, and the watch list shown in the status strip.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace rt {

struct Object;

// The recompile check for an object name; nothing in release mode.
void LoadObject(const char* name);
// Starts the compiler for a source file and returns at once.
void CompileScript(const char* cp932_source_path);
// Starts velnor-compile (beside the source, else beside the runtime) on a
// source path in its folder, with this process's environment plus extra_env;
// the child's id, or -1 when it could not start.
pid_t SpawnCompiler(const std::string& source_os, const std::vector<std::string>& extra_env);
// Runs the editor command on the object's source at a line.
void OpenEditorAt(Object* obj, int line);
// Updates the status strip text from the watch list (at most every 10 ms).
void RefreshWatchList();

// The watch list text for the given names (blank-separated), as the status
// strip shows it.
std::string FormatWatchList(const std::string& names);

// Installed by the host: shows a text in the status strip (CP932), and the
// editor command of the fast-read file (empty when none).
void SetStatusTextSink(void (*sink)(const char* cp932));
void SetFallbackEditorCommand(const std::string& command);

}  // namespace rt
