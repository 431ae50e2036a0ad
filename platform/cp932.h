// Shift-JIS (code page 932) text: the runtime keeps every text as CP932 bytes,
// as scripts hold it, and converts only at the OS boundary (file names, window
// title, boxes, clipboard, the diagnostic log).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// True for a byte that starts a double-byte character.
inline bool IsLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Length in bytes of the character at s (1 or 2; 1 at a lead byte without trail).
inline int CharLen(const char* s) {
  return IsLeadByte(static_cast<uint8_t>(s[0])) && s[1] != '\0' ? 2 : 1;
}

// CP932 -> UTF-8. Bytes that do not convert become '?'; never fails.
std::string Utf8FromCp932(std::string_view cp932);

// CP932 -> UTF-8, strict: false when some byte sequence has no UTF-8 form
// (file names must not convert leniently, or two names would become one).
bool Utf8FromCp932Strict(std::string_view cp932, std::string* out);

// A CP932 path ("\" or "/" separated) as an OS path (UTF-8, "/"). A "\" that
// is the second byte of a double-byte character is kept. False when some
// character has no UTF-8 form.
bool OsPathFromCp932(std::string_view cp932, std::string* out);

// UTF-8 -> CP932. Returns false (and leaves *out unspecified) when some
// character has no CP932 form or the input is not UTF-8.
bool Cp932FromUtf8(std::string_view utf8, std::string* out);

// The CP932 form of a UTF-8 string literal, converted once and kept for the
// life of the process (the program's own message texts are written in UTF-8
// sources and used as CP932). Thread-safe.
const char* Cp932Literal(const char* utf8);

}  // namespace plat

// Shorthand for the program's own Japanese texts: SJ("ページが存在しません").
#define SJ(s) ::plat::Cp932Literal(s)
