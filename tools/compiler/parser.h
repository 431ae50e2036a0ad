// The parser: recursive descent over the token stream into a Program. Include
// directives are followed here (each file at most once), so the code generator
// sees one program. Errors are reported and parsing resumes at the next
// statement; nesting is bounded so that no input can exhaust the stack.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "tools/compiler/ast.h"

namespace vc {

struct ParseContext {
  SourceFiles* files = nullptr;
  Diags* diags = nullptr;
  const CompileOptions* options = nullptr;
  std::set<std::string> included;  // files already read, by normalised path
};

// Parses files[file] (and what it includes) into prog.
void ParseFile(int file, ParseContext& ctx, Program* prog);

// Reads a file through the options' reader or from disk.
bool ReadSource(const CompileOptions& options, const std::string& path, std::string* out);

}  // namespace vc
