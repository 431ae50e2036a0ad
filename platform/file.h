// Files the runtime writes: always to a temporary file in the same folder,
// flushed, then renamed over the old one, so that a crash or a full disk never
// leaves a damaged file in place of a good one.
#pragma once
#include <cstddef>
#include <string>

namespace plat {

// Writes the bytes to path atomically. With sync, the data and the folder
// entry are flushed to disk before returning. False when anything failed; the
// previous file is then untouched.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size, bool sync = true);

// Test seam: when set, WriteFileAtomic fails after writing the temporary file
// and before the rename (simulating a crash at the worst moment).
void SetAtomicWriteFailureForTest(bool fail);

// Reads a whole file. False when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string* out);

// Creates the folder and every missing parent. False on failure.
bool MakeFolders(const std::string& path);

// The folder holding the running executable, without a trailing slash.
std::string ExecutableFolder();

}  // namespace plat
