// Archives (".arc"): a 28-byte header, an index of hashed member names sorted
// by hash, then the members' bytes. The reader validates everything before a
// member is ever read, and is shared by the runtime, the archive tool and the
// fuzz target; the writer serves the tool and the tests.
//
//   offset  size  field
//   0       16    magic "VelnorArcV1.000", "...V2.000" or "...V3.000" + zero
//   16      4     N, number of members (signed)
//   20      8     two words the runtime does not read (written as zero)
//   28      ...   index, then member data (offsets are from the file start)
//
//   V1: N + 1 records {u32 hash, u32 offset}; member i spans offset[i] to
//       offset[i+1]; record N ends the data and its hash is not used.
//   V2: N records {u32 hash, u32 offset, u32 size}.
//   V3: N records {u64 hash, u32 offset, u32 size}.
//
// Member hashes are the CRC-32 (V1, V2) or CRC-64 (V3) of the lower-cased
// CP932 file name. The file must end exactly where the data ends.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vfs {

constexpr size_t kArcHeaderSize = 28;

struct ArcMember {
  uint64_t hash;  // 32-bit hashes zero-extended
  uint32_t offset;
  uint32_t size;
};

struct ArcIndex {
  int format = 0;  // 1, 2 or 3
  int kind = 0;    // 1: 32-bit hashes (V1, V2), 2: 64-bit hashes (V3)
  int32_t count = 0;
  uint8_t header[kArcHeaderSize] = {};
  std::vector<ArcMember> members;  // sorted by hash
  uint64_t end = 0;                // where the data ends (the file length)
};

// Reads the header; gives the number of index bytes that follow it. False
// (with a reason) when the file cannot be this kind of archive.
bool ParseArcHeader(const uint8_t* data, size_t n, uint64_t file_size, ArcIndex* out, size_t* index_bytes,
                    std::string* why);
// Reads the index bytes that ParseArcHeader asked for and checks order,
// bounds and length against the file size.
bool ParseArcIndex(const uint8_t* data, size_t n, uint64_t file_size, ArcIndex* out, std::string* why);
// Both, from an open file (its length from the file itself).
bool ReadArcIndex(FILE* f, ArcIndex* out, std::string* why);

// The member with this hash, or null.
const ArcMember* FindMember(const ArcIndex& index, uint64_t hash);

// One member to write: its CP932 file name, and its bytes either given or
// read from a file (UTF-8 path).
struct ArcInput {
  std::string name;
  std::string data;
  std::string source;  // when set, the bytes come from this file
};

// Writes an archive of the given format to a temporary file beside path and
// renames it into place. Refuses two names with the same hash (naming both),
// an archive the runtime could not read (V2 or V3 without members) and one
// larger than 32-bit offsets allow.
bool WriteArchive(const std::string& os_path, int format, const std::vector<ArcInput>& inputs,
                  std::string* why);

}  // namespace vfs
