// Byte-level entry points of the assembler library, on top of the listing
// reader and writer (listing.h), which work on parsed object images.
#include "asm.h"

#include "listing.h"
#include "runtime/object.h"

namespace velasm {

bool AssembleListing(const std::string& listing, std::vector<uint8_t>* object, std::string* error) {
  rt::ObjectImage image;
  std::vector<Diagnostic> errors;
  if (!Assemble(listing, &image, &errors)) {
    if (error) {
      error->clear();
      for (const Diagnostic& d : errors) *error += std::to_string(d.line) + ": " + d.message + "\n";
    }
    return false;
  }
  *object = rt::WriteObject(image);
  return true;
}

bool DisassembleObject(const std::vector<uint8_t>& object, std::string* listing, std::string* error) {
  rt::ObjectImage image;
  std::string why;
  if (!rt::ParseObject(object.data(), object.size(), &image, &why)) {
    if (error) *error = why;
    return false;
  }
  *listing = Disassemble(image);
  return true;
}

}  // namespace velasm
