// Save file reader: any bytes are either refused or decode into frames,
// records and a pool from which every cell can be built and released.
//
// The fixed header is 41,952 bytes, mostly history: the input's first 28
// bytes become the counts (frames, thumbnail, the three tables, the pool)
// behind a zero header, and the rest follows it, so that the fuzzer reaches
// the frames, records and pool. The raw input is tried as a file too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "persist/records.h"
#include "persist/save_file.h"
#include "runtime/value.h"

static void Try(const uint8_t* data, size_t size) {
  persist::SaveImage img;
  if (persist::ParseSaveFile(data, size, &img) == persist::ParseResult::kOk) {
    persist::PoolIndex index(img.pool.data(), static_cast<uint32_t>(img.pool.size()));
    persist::PoolBuilder builder(&index);
    std::vector<rt::Cell> cells;
    for (int t = 0; t < 3; ++t) persist::BuildRecords(img.records[t].data(), img.count(t), rt::kGame, &builder, &cells);
    persist::ReleaseCells(&cells);
  }
  persist::SaveSummary summary;
  persist::ParseSaveSummary(data, size, true, &summary);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Try(data, size);
  std::vector<uint8_t> file(persist::kSaveHeaderSize, 0);
  std::memcpy(file.data(), persist::kSaveMagic, 16);
  size_t counts = size < 28 ? size : 28;
  std::memcpy(file.data() + 144, data, counts);
  file.insert(file.end(), data + counts, data + size);
  Try(file.data(), file.size());
  return 0;
}
