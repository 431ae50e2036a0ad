// Diagnostics and the text helpers every stage shares.
#include "tools/compiler/source.h"

#include "platform/cp932.h"

namespace vc {

std::string FormatDiagnostic(const Diagnostic& d) {
  std::string out = d.file;
  if (d.line > 0) out += ":" + std::to_string(d.line) + ":" + std::to_string(d.col);
  out += d.warning ? ": warning: " : ": error: ";
  out += d.message;
  return out;
}

// The file name stays empty when files is null or p.file is outside the list, so a position such
// as {-1, 0, 0} still yields a diagnostic.
static Diagnostic Make(const SourceFiles* files, const Pos& p, bool warning, const std::string& m) {
  Diagnostic d;
  if (files && p.file >= 0 && p.file < static_cast<int>(files->size())) d.file = (*files)[p.file].path;
  d.line = p.line;
  d.col = p.col;
  d.warning = warning;
  d.message = m;
  return d;
}

void Diags::Error(const Pos& p, const std::string& message) {
  if (p.file == last_error.file && p.line == last_error.line && p.col == last_error.col && p.line > 0) return;
  last_error = p;
  ++errors;
  // With kMaxErrors 50, errors 1 to 49 are recorded, the 50th becomes the single stop notice, and
  // later ones are only counted.
  if (errors < kMaxErrors) {
    list.push_back(Make(files, p, false, message));
  } else if (errors == kMaxErrors) {
    list.push_back(Make(files, p, false, "too many errors; stopping here"));
  }
}

// Warnings are not counted in errors, but they stop once the shared list holds 200 entries of
// either kind.
void Diags::Warning(const Pos& p, const std::string& message) {
  if (list.size() < 200) list.push_back(Make(files, p, true, message));
}

int Utf8SeqLen(const std::string& s, size_t i) {
  if (i >= s.size()) return 0;
  uint8_t c = static_cast<uint8_t>(s[i]);
  if (c < 0x80) return 1;
  int n;
  uint32_t cp;
  // Lead bytes 0x80 to 0xC1 and 0xF5 and above fall through to 0: stray continuation bytes, the
  // two-byte overlong leads, and leads past U+10FFFF.
  if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; }
  else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; }
  else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; }
  else return 0;
  if (i + n > s.size()) return 0;
  for (int k = 1; k < n; ++k) {
    uint8_t t = static_cast<uint8_t>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (t & 0x3F);
  }
  // Example: E0 80 80 decodes to 0, below 0x800, so the overlong three-byte form is rejected; ED
  // A0 80 decodes to 0xD800, a surrogate, and is rejected too.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

int ColumnAt(const std::string& s, size_t line_start, size_t at) {
  int col = 1;
  for (size_t k = line_start; k < at && k < s.size(); ++k)
    if ((static_cast<uint8_t>(s[k]) & 0xC0) != 0x80) ++col;
  return col;
}

bool ToCp932(const std::string& utf8, std::string* out, int* bad_char) {
  if (plat::Cp932FromUtf8(utf8, out)) return true;
  // Find the first character that does not convert, for the column.
  int index = 0;
  // index counts the characters that convert alone. It stops at an invalid sequence or at the
  // first character without a form, so bad_char is that character's 0-based index.
  for (size_t i = 0; i < utf8.size(); ++index) {
    int n = Utf8SeqLen(utf8, i);
    if (n == 0) break;
    std::string one;
    if (!plat::Cp932FromUtf8(utf8.substr(i, n), &one)) break;
    i += n;
  }
  *bad_char = index;
  return false;
}

}  // namespace vc
