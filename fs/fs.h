// The resource file system: a bare resource name (CP932, "\" separated) is
// found through an ordered list of search folders (loose folders scanned once
// into name tables, and V1/V2/V3 archives) and opened as a bounded stream.
// Every operation is safe to call from any thread: one lock guards the search
// order, and it is never held while a box is shown.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vfs {

// An open resource. For an archive member the stream is the archive file
// itself and reads are confined to the member: [start, start + size).
// For a loose file start is 0 and size the file length.
struct FfFile {
  FILE* fp = nullptr;
  int64_t start = 0;
  int64_t size = 0;
  int64_t pos = 0;  // position inside the resource, 0..size
};

// Reads up to n bytes at the current position, never past the resource end.
size_t FfRead(FfFile* f, void* buf, size_t n);
// Moves to a position inside the resource (whence as for fseek). False when
// the target lies outside 0..size.
bool FfSeek(FfFile* f, int64_t offset, int whence);
int64_t FfTell(const FfFile* f);
// Reads one line (up to size - 1 bytes, keeping "\n") like fgets, inside the
// resource. Carriage returns before the line feed are dropped, as a text-mode
// read would. Null at the end.
char* FfGets(FfFile* f, char* buf, int size);
void FfClose(FfFile* f);  // closes and frees

// Search folders. Results: -1 nothing found, 0 loose folder, 1 32-bit-hash
// archive, 2 64-bit-hash archive.
int AddSearchFolder(const char* name, int audio);
void DropSearchFolder(const char* name);
void SetBaseFolder(const char* folder);

// Opening. mode is "rb" or "rt". FfopenTry returns null when not found;
// Ffopen retries through the Retry/Cancel box until it succeeds (Cancel ends
// the program).
FfFile* FfopenTry(const char* name, const char* mode);
FfFile* Ffopen(const char* name, const char* mode);

int64_t Ffsize(const char* name);                 // 0 when not found
bool Ffpath(const char* name, std::string* path);  // loose file path or archive location (CP932)
int Ffexists(const char* name);
uint64_t Fftime(const char* name);  // 100-ns units since 1601; 0 in archives or when absent

void CacheArchive(const char* name);

// --- life cycle (host/startup.cpp calls these in order) ---
// Start-up: registers update.../fastdata... and decides the run mode
// (development when a loose folder was found).
void RegisterStartupFolders();
// Start-up after the environment file: base folder and fast-read file.
void SetupBaseFolder();
// Start-up: scenario, data, slowdata, stream and voice groups.
void RegisterContentFolders();

// Forgets every search folder and setting (tests and restarts of the process state).
void ResetFileSystem();

// Turns a CP932 resource path ("\" separated, relative to the working folder)
// into an OS path (UTF-8, "/" separated). False when it cannot be converted.
bool OsPath(const char* cp932, std::string* out);

// Opens for reading a path that Ffpath gave (or any CP932 path), matching
// its components without case when the exact path does not exist. Null when
// there is no such regular file.
FILE* OpenPath(const char* cp932_path);

// The base folder (CP932, empty or ending in "\").
std::string BaseFolder();
// The disk cache folder named by the fast-read file (CP932; empty: none).
std::string DiskCacheFolder();
// The non-empty lines of the fast-read file ("fastread.inf", else
// "fastread.txt", in the working folder) after comments are cut and blanks
// trimmed; empty when there is none. Start-up takes the save folder from
// the first and the editor command from the third.
std::vector<std::string> FastReadLines();
// Set when the user agreed to discard the disk cache after an abnormal end.
void SetDiscardCache(bool discard);

// --- calls to other subsystems ---
// Installed by host::WireSubsystems before any folder is registered.
struct FsSeams {
  // Keeps the window answering while a big loose folder is scanned.
  void (*pump)() = [] {};
};
extern FsSeams g_fs_seams;

// Whether the disk cache is used: only for a working folder on a slow drive
// (read-only, network or optical mounts) other than the cache folder's.
// -1 decides from the file systems; 0 and 1 force the answer (tests).
void SetSlowDriveOverride(int slow);

}  // namespace vfs
