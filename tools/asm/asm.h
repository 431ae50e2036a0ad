// The assembler as a library: a listing in, object bytes out, and back. The
// velnor-asm program and the tests both link it, so a test makes its script
// objects in process with exactly the tool an author uses.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velasm {

// Assembles a listing (UTF-8) into the bytes of a script object. False with
// the diagnostics, one "LINE: message" a line, in *error.
bool AssembleListing(const std::string& listing, std::vector<uint8_t>* object, std::string* error);

// Disassembles the bytes of a script object into a listing that assembles
// back to the same bytes. False with the reason when they are no object.
bool DisassembleObject(const std::vector<uint8_t>& object, std::string* listing, std::string* error);

}  // namespace velasm
