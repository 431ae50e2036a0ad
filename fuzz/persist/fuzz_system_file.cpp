// System file reader: any bytes give a seen table and either no eternal
// variables or cells that can be released again.
//
// The input's first 8 bytes become the record count and pool size behind the
// magic and an empty seen table; the rest follows the header. The raw input
// is tried as a file too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "persist/records.h"
#include "persist/system_file.h"

static void Try(const uint8_t* data, size_t size) {
  static uint32_t seen[10000];
  std::vector<rt::Cell> eternal;
  persist::ParseSystemFile(data, size, seen, &eternal);
  persist::ReleaseCells(&eternal);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Try(data, size);
  std::vector<uint8_t> file(persist::kSystemHeaderSize, 0);
  std::memcpy(file.data(), persist::kSystemMagic, 16);
  size_t counts = size < 8 ? size : 8;
  std::memcpy(file.data() + 16, data, counts);
  file.insert(file.end(), data + counts, data + size);
  Try(file.data(), file.size());
  return 0;
}
