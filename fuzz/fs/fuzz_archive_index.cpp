// Feeds arbitrary bytes to the archive reader as a whole archive file, and
// looks up members in whatever it accepts: no input may read outside the
// buffer, allocate without bound or let a member reach past the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fs/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vfs::ArcIndex index;
  std::string why;
  size_t index_bytes = 0;
  if (!vfs::ParseArcHeader(data, size, size, &index, &index_bytes, &why)) return 0;
  if (index_bytes > size - vfs::kArcHeaderSize) std::abort();
  if (!vfs::ParseArcIndex(data + vfs::kArcHeaderSize, index_bytes, size, &index, &why)) return 0;
  for (const vfs::ArcMember& m : index.members) {
    if (static_cast<uint64_t>(m.offset) + m.size > size) std::abort();
    const vfs::ArcMember* found = vfs::FindMember(index, m.hash);
    if (!found || found->hash != m.hash) std::abort();
  }
  return 0;
}
