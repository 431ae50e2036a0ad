// Allocation helpers: a refused allocation ends the program through the
// out-of-memory box instead of handing the caller a null pointer.
#include "base/memory.h"

#include <cstdlib>

#include "base/exit.h"

namespace base {

void* Alloc(size_t size) {
  void* p = std::malloc(size + 32);
  if (!p) OutOfMemory("malloc");
  return p;
}

void* Realloc(void* block, size_t size) {
  void* p = std::realloc(block, size + 32);
  if (!p) OutOfMemory("realloc");
  return p;
}

}  // namespace base
