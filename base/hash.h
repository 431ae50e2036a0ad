// Name hashes and the code scramble. Functions, variables, builtins, events
// and archive members are named by the CRC-32 of their name; loose files and
// V3 archive members by a CRC-64. The scramble XORs a fixed 1024-byte table
// (the 256 words of the CRC-32 table, little-endian) over "X" objects, and a
// key derived from a name over image data.
#pragma once
#include <cstddef>
#include <cstdint>

namespace base {

uint32_t NameCrc32(const char* text);
uint32_t NameCrc32Bytes(const void* data, size_t n);
uint64_t NameCrc64(const char* text);

// The scramble table as 1024 bytes (little-endian words).
const uint8_t* ScrambleTable();

void UnscrambleCode(void* buf, size_t len);  // applying twice restores the data
void MakeNameKey(const char* name);
void ApplyNameKey(void* buf, size_t len);
// The same with an explicit key (for tools and threads that keep their own).
void BuildNameKey(const char* name, uint8_t key[1024]);
void ApplyKey(const uint8_t key[1024], void* buf, size_t len);

}  // namespace base
