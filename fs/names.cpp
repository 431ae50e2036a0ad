// Character-wise helpers over CP932 resource names.
#include "fs/names.h"

#include "base/hash.h"
#include "platform/cp932.h"

namespace vfs {
namespace {

// Length of the character at s[i] within the view (1 or 2).
size_t CharAt(std::string_view s, size_t i) {
  // A lead byte in the last position counts as one byte, so a name cut off mid-character never
  // makes any caller step past the end of the view.
  return plat::IsLeadByte(static_cast<uint8_t>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

// Only 'A'-'Z' change; every other byte, including those of 0x80 and above, passes through
// unchanged.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string LowerName(std::string_view s) {
  std::string out(s);
  // Stepping by whole characters keeps the trail byte of a double-byte character from being
  // lowered, even when it falls in the 'A'-'Z' range.
  for (size_t i = 0; i < out.size();) {
    size_t n = CharAt(out, i);
    if (n == 1) out[i] = FoldAscii(out[i]);
    i += n;
  }
  return out;
}

bool SameNameNoCase(std::string_view a, std::string_view b) {
  // Folding never changes a length, so names of unequal byte length can never match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size();) {
    size_t n = CharAt(a, i);
    // Both names must split into characters at the same offsets; double-byte characters are then
    // compared byte for byte, without folding.
    if (n != CharAt(b, i)) return false;
    if (n == 1 ? FoldAscii(a[i]) != FoldAscii(b[i]) : a.substr(i, 2) != b.substr(i, 2)) return false;
    i += n;
  }
  return true;
}

bool HasBackslash(std::string_view s) {
  for (size_t i = 0; i < s.size(); i += CharAt(s, i))
    if (s[i] == '\\') return true;
  return false;
}

std::string_view FinalComponent(std::string_view s) {
  size_t start = 0;
  // Keeps the offset just after the last separator: no separator returns the whole name, and a
  // trailing separator returns an empty view.
  for (size_t i = 0; i < s.size(); i += CharAt(s, i))
    if (s[i] == '\\' || s[i] == '/') start = i + 1;
  return s.substr(start);
}

std::string_view Extension(std::string_view file) {
  size_t dot = std::string_view::npos;
  // Keeps the last "." seen, so "a.tar.gz" gives ".gz", a name without "." gives an empty view,
  // and ".txt" gives the whole name.
  for (size_t i = 0; i < file.size(); i += CharAt(file, i))
    if (file[i] == '.') dot = i;
  return dot == std::string_view::npos ? std::string_view() : file.substr(dot);
}

std::string_view BaseNameNoExtension(std::string_view s) {
  std::string_view file = FinalComponent(s);
  // Only the final component's extension is cut off, e.g. "a.b\\map.bmp" gives "map" and
  // "a.b\\map" gives "map".
  return file.substr(0, file.size() - Extension(file).size());
}

// Both keys hash the lower-cased name, so names that differ only in the case of single-byte
// letters share a key.
uint32_t NameKey32(std::string_view file) {
  std::string lower = LowerName(file);
  return base::NameCrc32Bytes(lower.data(), lower.size());
}

uint64_t NameKey64(std::string_view file) { return base::NameCrc64(LowerName(file).c_str()); }

}  // namespace vfs
