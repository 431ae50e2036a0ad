// Feeds arbitrary bytes to the environment file reader through an fgets-like
// line reader over memory, as the runtime's stream gives them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/env_reader.h"

namespace {

struct Memory {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

bool NextLine(void* ctx, char* buf, int size) {
  Memory* m = static_cast<Memory*>(ctx);
  int n = 0;
  while (n < size - 1 && m->pos < m->size) {
    char c = static_cast<char>(m->data[m->pos++]);
    buf[n++] = c;
    if (c == '\n') break;
  }
  buf[n] = '\0';
  return n > 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Memory m{data, size, 0};
  std::vector<cfg::EnvEntry> entries;
  cfg::EnvParse(NextLine, &m, &entries);
  if (entries.size() > 400) std::abort();
  for (const cfg::EnvEntry& e : entries) {
    if (e.key.empty() || e.value.empty() || e.key.size() > 511 || e.value.size() > 511) std::abort();
    if (std::any_of(e.key.begin(), e.key.end(), [](char c) { return static_cast<uint8_t>(c) <= 0x20; }))
      std::abort();
  }
  return 0;
}
