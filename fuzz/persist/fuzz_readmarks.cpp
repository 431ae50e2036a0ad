// Read-mark file reader: any bytes give whole records only, each with as many
// bitmap bytes as it announces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "runtime/readmarks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t used = 0;
  for (const rt::ReadMarkRecord& r : rt::ParseReadMarks(data, size)) {
    if (r.name.size() > 127) std::abort();
    used += rt::kReadMarkHeader + r.bits.size();
  }
  if (used > size) std::abort();
  return 0;
}
