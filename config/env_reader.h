// The environment file reader, apart from the file it reads, so that the
// tests and the fuzz target drive it from memory.
#pragma once
#include <string>
#include <vector>

namespace cfg {

struct EnvEntry {
  std::string key;
  std::string value;
};

// Reads the next line as fgets does (at most size - 1 bytes, keeping "\n");
// false at the end.
using EnvLineReader = bool (*)(void* ctx, char* buf, int size);

// Appends the entries of the lines the reader gives: at most 400 reads, a
// line starting "[EOF]" ends the file, a line starting with a blank, a
// control byte or "/" is a comment; key and value are separated by 1 to 99
// bytes of white space; "|" in the value stands for a blank.
void EnvParse(EnvLineReader next, void* ctx, std::vector<EnvEntry>* out);

}  // namespace cfg
