// Small services of the operating system the runtime asks for: the
// single-instance lock, opening a file or URL with the desktop's handler, the
// screen saver, memory and processor counts, and the user's documents folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

enum class InstanceLock { Acquired, AlreadyRunning, Failed };

// Takes the advisory lock that marks a running copy of the game with this
// caption (CP932). The lock file is named from a hash of the caption, in
// $XDG_RUNTIME_DIR when that is a usable folder or else the temporary folder,
// and is held until the process ends. folder: where to put it (empty: the
// default place). Failed (said on stderr) when the file cannot be made.
InstanceLock AcquireInstanceLock(const char* caption, const std::string& folder = "");
// The lock file's path for a caption (for tests and messages).
std::string InstanceLockPath(const char* caption, const std::string& folder = "");

// Opens a file or URL (UTF-8) with the desktop's default handler: xdg-open is
// started with an argument vector, never through a shell. False when it could
// not be started.
bool OpenWithDesktop(const std::string& target);

// Runs a program found on PATH with an argument vector (never a shell) and
// waits for it: its exit status, or -1 when it could not be started.
int RunAndWait(const std::vector<std::string>& argv);
// Whether a program of that name is on PATH.
bool ProgramOnPath(const std::string& name);

// The screen saver: whether it is enabled now, and switching it.
bool ScreenSaverEnabled();
void SetScreenSaverEnabled(bool on);

// Available physical memory in bytes (MemAvailable of /proc/meminfo), or -1
// when the system does not say.
int64_t AvailablePhysicalMemory();
int ProcessorCount();

// The user's documents folder (UTF-8, no trailing slash): XDG_DOCUMENTS_DIR of
// the user-dirs file, else $HOME/Documents.
std::string DocumentsFolder();

}  // namespace plat
