// Script object listings: a readable text form of a script object that
// assembles to exactly the bytes it was disassembled from.
#pragma once
#include <string>
#include <vector>

#include "runtime/object.h"

namespace velasm {

struct Diagnostic {
  int line;
  std::string message;
};

// Assembles a listing (UTF-8). False with diagnostics on errors.
bool Assemble(const std::string& source, rt::ObjectImage* out, std::vector<Diagnostic>* errors);

// Disassembles an object into a listing that assembles back to the same bytes.
std::string Disassemble(const rt::ObjectImage& image);

}  // namespace velasm
