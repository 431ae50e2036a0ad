// Source files, positions and the diagnostics list shared by every stage of
// the compiler.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "tools/compiler/compiler.h"

namespace vc {

struct SourceFile {
  std::string path;  // as opened
  std::string text;  // UTF-8, a leading byte-order mark removed
  // The line of the main file this file's code is attributed to: its own
  // lines for the main file (0), the line of the outermost include directive
  // for included files. Line instructions and read marks use it.
  int main_line = 0;
};

// Files stay where they are as includes are added (lexers keep references).
using SourceFiles = std::deque<SourceFile>;

struct Pos {
  int file = 0;
  int line = 1;
  int col = 1;
};

// Collects diagnostics; stops recording errors after a limit so a badly broken
// file cannot flood the output.
struct Diags {
  const SourceFiles* files = nullptr;
  std::vector<Diagnostic> list;
  int errors = 0;
  static constexpr int kMaxErrors = 50;
  Pos last_error{-1, 0, 0};  // a second error at the same place is the first one's echo

  void Error(const Pos& p, const std::string& message);
  void Warning(const Pos& p, const std::string& message);
  bool Full() const { return errors >= kMaxErrors; }
};

// UTF-8 helpers.
// Length of the UTF-8 sequence starting at s[i] (1..4), or 0 when it is not a
// valid sequence (overlong forms, surrogates and values above U+10FFFF included).
int Utf8SeqLen(const std::string& s, size_t i);
// 1-based column of byte offset `at` on the line that starts at `line_start`.
int ColumnAt(const std::string& s, size_t line_start, size_t at);

// UTF-8 to CP932 for scripts. On failure *bad_char is the 0-based index (in
// characters) of the first character without a CP932 form.
bool ToCp932(const std::string& utf8, std::string* out, int* bad_char);

}  // namespace vc
