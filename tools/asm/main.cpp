// velnor-asm: assembles a listing into a script object, or disassembles one.
//   velnor-asm LISTING [-o OUT.mjo] [--scrambled]
//   velnor-asm --disassemble OBJECT.mjo
#include <cstdio>
#include <cstring>
#include <string>

#include "listing.h"
#include "platform/file.h"

namespace {

// Prints both usage forms to stderr and returns 2; main turns this into exit status 0 for --help
// and -h through the comma expression.
int Usage() {
  std::fprintf(stderr,
               "usage: velnor-asm LISTING [-o OUT.mjo] [--scrambled]\n"
               "       velnor-asm --disassemble OBJECT.mjo\n");
  return 2;
}

int DisassembleFile(const char* path) {
  std::string bytes;
  if (!plat::ReadWholeFile(path, &bytes)) {
    std::fprintf(stderr, "velnor-asm: cannot read %s\n", path);
    return 1;
  }
  rt::ObjectImage image;
  std::string why;
  // The file's bytes are held in a std::string, so they are reinterpreted as unsigned bytes for
  // the parser, which explains a rejection through why.
  if (!rt::ParseObject(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image, &why)) {
    std::fprintf(stderr, "velnor-asm: %s: not a script object (%s)\n", path, why.c_str());
    return 1;
  }
  std::fputs(velasm::Disassemble(image).c_str(), stdout);
  return 0;
}

// out is taken by value so an empty one can be replaced by the derived default path below.
int AssembleFile(const char* in, std::string out, bool scrambled) {
  std::string source;
  if (!plat::ReadWholeFile(in, &source)) {
    std::fprintf(stderr, "velnor-asm: cannot read %s\n", in);
    return 1;
  }
  rt::ObjectImage image;
  std::vector<velasm::Diagnostic> errors;
  if (!velasm::Assemble(source, &image, &errors)) {
    for (auto& e : errors) std::fprintf(stderr, "%s:%d: %s\n", in, e.line, e.message.c_str());
    return 1;
  }
  // --scrambled can only set the flag, never clear one the listing already set.
  if (scrambled) image.scrambled = true;
  if (out.empty()) {
    out = in;
    size_t dot = out.rfind('.');
    size_t slash = out.rfind('/');
    // The extension is cut only when the last dot follows the last slash, so "src/intro.lst"
    // becomes "src/intro.mjo" while "v1.2/intro" becomes "v1.2/intro.mjo".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) out.resize(dot);
    out += ".mjo";
  }
  std::vector<uint8_t> bytes = rt::WriteObject(image);
  if (!plat::WriteFileAtomic(out, bytes.data(), bytes.size(), false)) {
    std::fprintf(stderr, "velnor-asm: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* input = nullptr;
  std::string output;
  bool disassemble = false, scrambled = false;
  // A trailing -o with no value fails its test and falls through to the dash check, giving usage.
  // A later bare argument replaces an earlier input.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--disassemble")) disassemble = true;
    else if (!std::strcmp(argv[i], "--scrambled")) scrambled = true;
    else if (!std::strcmp(argv[i], "-o") && i + 1 < argc) output = argv[++i];
    else if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) return Usage(), 0;
    else if (argv[i][0] == '-') return Usage();
    else input = argv[i];
  }
  if (!input) return Usage();
  // Disassembly ignores -o and --scrambled and writes the listing to stdout.
  return disassemble ? DisassembleFile(input) : AssembleFile(input, output, scrambled);
}
