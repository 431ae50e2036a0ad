// Allocation helpers: every allocation asks for 32 bytes more than requested;
// when the system refuses, the out-of-memory box is shown and the program ends.
#pragma once
#include <cstddef>

namespace base {

void* Alloc(size_t size);                 // never returns null
void* Realloc(void* block, size_t size);  // never returns null

}  // namespace base
