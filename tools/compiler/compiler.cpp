// A compilation from the main source to an object image: parse (following
// includes), then generate. Diagnostics are sorted by file and position so the
// output reads top to bottom.
#include <algorithm>

#include "tools/compiler/codegen.h"
#include "tools/compiler/parser.h"

namespace vc {
namespace {

CompileResult Compile(SourceFile main, const CompileOptions& options) {
  CompileResult result;
  SourceFiles files;
  if (main.text.compare(0, 3, "\xEF\xBB\xBF") == 0) main.text.erase(0, 3);
  files.push_back(std::move(main));
  Diags diags;
  diags.files = &files;
  Program prog;
  ParseContext ctx;
  ctx.files = &files;
  ctx.diags = &diags;
  ctx.options = &options;
  ctx.included.insert(files[0].path);
  ParseFile(0, ctx, &prog);
  // Generation runs even after syntax errors so that one run also reports
  // the independent mistakes of the rest of the file; no object is written.
  if (!diags.Full()) {
    Gen gen;
    gen.after_parse_errors = diags.errors > 0;
    gen.diags = &diags;
    gen.files = &files;
    gen.prog = &prog;
    gen.Generate(&result.image);
    result.image.scrambled = options.scrambled;
  }
  result.ok = diags.errors == 0;
  // Files in the order they were met, then by position.
  auto order = [&](const std::string& path) {
    for (size_t i = 0; i < files.size(); ++i)
      if (files[i].path == path) return i;
    return files.size();
  };
  std::stable_sort(diags.list.begin(), diags.list.end(), [&](const Diagnostic& a, const Diagnostic& b) {
    size_t fa = order(a.file), fb = order(b.file);
    if (fa != fb) return fa < fb;
    return a.line != b.line ? a.line < b.line : a.col < b.col;
  });
  result.diagnostics = std::move(diags.list);
  if (!result.ok) result.image = rt::ObjectImage();
  return result;
}

}  // namespace

CompileResult CompileFile(const std::string& path, const CompileOptions& options) {
  SourceFile main;
  main.path = path;
  if (!ReadSource(options, path, &main.text)) {
    CompileResult r;
    Diagnostic d;
    d.file = path;
    d.message = "cannot read the source file";
    r.diagnostics.push_back(d);
    return r;
  }
  return Compile(std::move(main), options);
}

CompileResult CompileText(const std::string& name, const std::string& text, const CompileOptions& options) {
  SourceFile main;
  main.path = name;
  main.text = text;
  return Compile(std::move(main), options);
}

}  // namespace vc
