// The boundary between resource names and this platform's files. Names are
// CP932 with "\"; OS paths are UTF-8 with "/". Games name their files in any
// case, so an open that fails is retried with every path component matched
// without case (single-byte letters), through a small cache of folder
// listings that is refreshed whenever a folder's modification time changes;
// no folder is listed again while it is unchanged.
#pragma once
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace vfs {

// CP932 names become OS paths through plat::OsPathFromCp932, the one
// converter (platform/cp932.h).

// An OS path as a CP932 path with "\" separators. False when some character
// has no CP932 form.
bool Cp932PathOf(std::string_view os, std::string* out);

// The path as it exists on disk: the path itself when it exists, else the
// one whose components match it without case. False when there is none.
// Gives the file's status when st is set.
bool ResolveCaseless(const std::string& os_path, std::string* found, struct stat* st = nullptr);

// Opens a regular file for reading (never a folder, a device or a pipe),
// retrying without case. Null when there is none.
FILE* OpenRegularFile(const std::string& os_path, std::string* opened = nullptr);
// The same as a stat: true for an existing regular file.
bool StatRegularFile(const std::string& os_path, struct stat* st, std::string* found = nullptr);
// True for an existing folder (matched without case), giving its real path.
bool FindFolder(const std::string& os_path, std::string* found);

// Forgets the cached folder listings.
void ClearFolderCache();

// The working folder as an OS path, without a trailing "/".
std::string WorkingFolder();

// A file time as 100-nanosecond units since 1601-01-01.
uint64_t FileTime100ns(const struct stat& st);

}  // namespace vfs
