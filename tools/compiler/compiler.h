// The script compiler: turns the story-script language (docs/script-language.md)
// into script objects. This header is the whole interface the command line,
// the tests and the fuzz target use; everything else is internal.
//
// A compilation reads one main source and the files it includes, and yields
// either an object image (for rt::WriteObject) or a list of diagnostics that
// name file, line and column. The same sources always give the same bytes.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "runtime/object.h"

namespace vc {

struct Diagnostic {
  std::string file;  // as opened (the path given, or the include as resolved)
  int line = 0;      // 1-based; 0 when the diagnostic concerns the whole file
  int col = 0;       // 1-based, counted in characters
  bool warning = false;
  std::string message;
};

// "file:line:col: error: message", the form editors and build tools parse.
std::string FormatDiagnostic(const Diagnostic& d);

// Reads a whole file; false when it cannot be read. Tests and the fuzz target
// pass their own to compile from memory.
using ReadFileFn = std::function<bool(const std::string& path, std::string* out)>;

struct CompileOptions {
  std::vector<std::string> include_dirs;  // searched after the including file's folder
  bool scrambled = false;                 // write an "X" object
  ReadFileFn read_file;                   // null: read from disk
};

struct CompileResult {
  bool ok = false;  // no errors (warnings allowed)
  rt::ObjectImage image;
  std::vector<Diagnostic> diagnostics;
};

// Compiles the main source at path.
CompileResult CompileFile(const std::string& path, const CompileOptions& options);
// Compiles text as if it were the file `name` (includes go through options.read_file).
CompileResult CompileText(const std::string& name, const std::string& text, const CompileOptions& options);

// The engine's event names: each is a text whose CRC-32 is the hash the engine
// raises the event under, so `hook_add_last(EV_LINE_DRAWN, $f)` reaches it.
struct EventName {
  const char* constant;  // the name scripts use, e.g. "EV_LINE_DRAWN"
  const char* stem;      // the readable start of the text
  uint32_t hash;         // the engine's hash
  std::string text;      // stem + "." + tag, CRC-32 = hash
};
const std::vector<EventName>& EventNames();

// A text that starts with stem + "." and whose CRC-32 is hash, made by solving
// for a tag of letters p..w (three free bits each) of 11 to 21 letters. Empty
// when no tag of those lengths works (none of the engine's events needs more
// than 13).
std::string ForgeName(const std::string& stem, uint32_t hash);

}  // namespace vc
