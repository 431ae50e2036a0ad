// Resource names: CP932 text with "\" between folders. Every scan for an
// ASCII byte goes character by character, so the trail byte of a double-byte
// character (ソ and 表 end in 0x5C) is never taken for "\", "." or "|"; case
// folding touches the single-byte letters A-Z only, never a double-byte
// character.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vfs {

// The single-byte letters A-Z lowered; double-byte characters kept.
std::string LowerName(std::string_view cp932);
// True when the two names are equal with single-byte letters compared
// without case.
bool SameNameNoCase(std::string_view a, std::string_view b);
// True when the name holds a "\" character (not a trail byte).
bool HasBackslash(std::string_view cp932);
// The last path component (after the last "\" or "/").
std::string_view FinalComponent(std::string_view cp932);
// The last extension of a file name, from its last "." (empty when none).
std::string_view Extension(std::string_view file);
// The file-name part of a path: no folder, no extension.
std::string_view BaseNameNoExtension(std::string_view cp932);

// Member keys: the CRC of the lower-cased file name.
uint32_t NameKey32(std::string_view file);
uint64_t NameKey64(std::string_view file);

}  // namespace vfs
