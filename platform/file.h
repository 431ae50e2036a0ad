// Files the runtime writes: always to a temporary file in the same folder,
// flushed, then renamed over the old one, so that a crash or a full disk never
// leaves a damaged file in place of a good one.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

namespace plat {

// Writes the bytes to path atomically. With sync, the data and the folder
// entry are flushed to disk before returning. False when anything failed; the
// previous file is then untouched.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size, bool sync = true);

// Copies the whole of the open file src to path the same way (flushed), and
// gives the copy src's access and modification times, so that a copy made
// to stand in for src compares as current. False when anything failed.
bool CopyFileAtomic(FILE* src, const std::string& path);

// Test seam: when set, WriteFileAtomic fails after writing the temporary file
// and before the rename (simulating a crash at the worst moment).
void SetAtomicWriteFailureForTest(bool fail);

// Test seam: one failure injected into a step of WriteFileAtomic, on the
// nth call of that step in this process (counted from the moment it is set).
// kShortWrite writes half of the bytes and fails the next write with ENOSPC
// (a disk filling up mid-file); kNoSpace fails the write with ENOSPC; the
// others fail with EIO. With only set, only writes to paths that hold it
// count (one writer tried on its own). The environment variable
// VELNOR_FAULT=STEP:N[:ONLY] (STEP one of the names below) sets it once at the
// first write, so the real binary can be tried; nothing fires without it. When the fault fires, the
// write it failed says so on standard error ("velnor: injected fault
// STEP:N in writing PATH"), so a test knows which writer it reached.
enum class WriteStep { kNone, kOpen, kWrite, kShortWrite, kNoSpace, kFsync, kClose, kRename, kFolderSync };
void InjectWriteFault(WriteStep step, int nth, const std::string& only = "");
// "open", "write", "short", "nospace", "fsync", "close", "rename", "dirsync".
const char* WriteStepName(WriteStep step);
// The temporary name WriteFileAtomic writes path under in process pid, and
// whether a file name (no folder) has that form for some process.
std::string AtomicTempName(const std::string& path, long pid);
bool IsAtomicTempName(const std::string& name, long* pid);
// Removes from folder (not below it) the temporary files that writes of
// processes no longer running left behind when they were killed mid-write.
// Only names of that form are touched; the number removed.
int RemoveStaleAtomicTemps(const std::string& folder);

// Reads a whole file. False when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string* out);

// Creates the folder and every missing parent. False on failure.
bool MakeFolders(const std::string& path);

// The folder holding the running executable, without a trailing slash.
std::string ExecutableFolder();

}  // namespace plat
