// The archive reader with its validation, and the writer.
#include "fs/archive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/bytes.h"
#include "fs/names.h"
#include "platform/cp932.h"

namespace vfs {
namespace {

// Index f holds the magic of format f + 1; each literal fills all 16 bytes, the terminating zero
// included, which is what the 16-byte compare and copy rely on.
const char kMagic[3][16] = {"VelnorArcV1.000", "VelnorArcV2.000", "VelnorArcV3.000"};

// Writes the value little-endian, low byte first.
void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(v >> (8 * i)));
}

// V1 records are {hash, offset}, V2 add a size, and V3 also widen the hash to 64 bits.
size_t RecordSize(int format) { return format == 1 ? 8 : format == 2 ? 12 : 16; }

// Sets the reason and returns false, so callers fail in one statement.
bool Fail(std::string* why, const char* text) {
  *why = text;
  return false;
}

// V1 records become {hash, offset, size}; offsets that go backwards would
// give a member that reaches outside the data, so they count as damage. The
// caller has checked that the index holds count + 1 records.
bool ConvertV1(base::ByteCursor in, ArcIndex* out, std::string* why) {
  size_t n = static_cast<size_t>(out->count);
  out->members.resize(n);
  for (size_t i = 0; i < n; ++i) {
    // Record i's offset sits at 8i + 4, and member i ends where record i + 1 begins. Offsets 100
    // and 160 give a member of 60 bytes.
    uint32_t off = in.u32_at(8 * i + 4), next = in.u32_at(8 * (i + 1) + 4);
    if (next < off) return Fail(why, "member offsets go backwards");
    out->members[i] = {in.u32_at(8 * i), off, next - off};
  }
  // The terminator record's offset is the data end; its hash is never read.
  out->end = in.u32_at(8 * n + 4);
  return true;
}

// The caller has checked that the index holds count records.
void ConvertV2V3(base::ByteCursor in, ArcIndex* out) {
  size_t n = static_cast<size_t>(out->count);
  out->members.resize(n);
  // Members may be stored in any offset order, so the data end is the largest offset + size over
  // all members.
  out->end = 0;
  for (size_t i = 0; i < n; ++i) {
    ArcMember m;
    m.hash = out->format == 2 ? in.u32() : in.u64();
    m.offset = in.u32();
    m.size = in.u32();
    out->members[i] = m;
    // The sum is taken in 64 bits, so offset 0xFFFFFFF0 with size 0x20 yields 0x100000010 rather
    // than wrapping, and the later file-length check rejects it.
    out->end = std::max<uint64_t>(out->end, static_cast<uint64_t>(m.offset) + m.size);
  }
}

}  // namespace

bool ParseArcHeader(const uint8_t* data, size_t n, uint64_t file_size, ArcIndex* out, size_t* index_bytes,
                    std::string* why) {
  base::ByteCursor in(data, n);
  // The header check needs both the bytes actually read and the file length, so a short read and a
  // short file each fail here.
  if (!in.has_at(0, kArcHeaderSize) || file_size < kArcHeaderSize) return Fail(why, "header cannot be read whole");
  out->format = 0;
  for (int f = 0; f < 3; ++f)
    if (std::memcmp(data, kMagic[f], 16) == 0) out->format = f + 1;
  if (out->format == 0) return Fail(why, "unknown magic");
  std::memcpy(out->header, data, kArcHeaderSize);
  out->kind = out->format == 3 ? 2 : 1;
  out->count = in.i32_at(16);
  // V1 has a terminator record; an empty index read fails.
  int64_t records = static_cast<int64_t>(out->count) + (out->format == 1 ? 1 : 0);
  // A negative count also ends here: V1 with count -1 has 0 records, and V2 with count 0 has none
  // either.
  if (records <= 0) return Fail(why, "no index records");
  uint64_t bytes = static_cast<uint64_t>(records) * RecordSize(out->format);
  // At most 2^31 records of 16 bytes fits easily in 64 bits. file_size is at least 28 by this
  // point, so the subtraction cannot underflow.
  if (bytes > file_size - kArcHeaderSize) return Fail(why, "index cannot be read whole");
  *index_bytes = static_cast<size_t>(bytes);
  return true;
}

bool ParseArcIndex(const uint8_t* data, size_t n, uint64_t file_size, ArcIndex* out, std::string* why) {
  // The record count is worked out again from the fields the header left in out, so a caller that
  // passes index bytes directly is held to the same length.
  int64_t records = static_cast<int64_t>(out->count) + (out->format == 1 ? 1 : 0);
  if (records <= 0 || static_cast<uint64_t>(records) * RecordSize(out->format) != n)
    return Fail(why, "index cannot be read whole");
  if (out->format == 1) {
    if (!ConvertV1(base::ByteCursor(data, n), out, why)) return false;
  } else {
    ConvertV2V3(base::ByteCursor(data, n), out);
  }
  // FindMember's binary search depends on hashes never decreasing; equal neighbours pass this
  // check.
  for (size_t i = 1; i < out->members.size(); ++i)
    if (out->members[i].hash < out->members[i - 1].hash) return Fail(why, "index not sorted by hash");
  // Every member ends at or before end, so requiring end to equal the file length also keeps every
  // member inside the file.
  if (out->end != file_size) return Fail(why, "file length differs from the end of the data");
  return true;
}

bool ReadArcIndex(FILE* f, ArcIndex* out, std::string* why) {
  struct stat st;
  if (::fstat(::fileno(f), &st) != 0 || st.st_size < 0) return Fail(why, "cannot be read");
  uint64_t size = static_cast<uint64_t>(st.st_size);
  uint8_t header[kArcHeaderSize];
  // If the seek fails, got stays 0 and ParseArcHeader reports that the header cannot be read
  // whole.
  size_t got = std::fseek(f, 0, SEEK_SET) == 0 ? std::fread(header, 1, sizeof header, f) : 0;
  size_t index_bytes = 0;
  if (!ParseArcHeader(header, got, size, out, &index_bytes, why)) return false;
  std::vector<uint8_t> index(index_bytes);
  // The stream is already just past the header, so the index is read from where the header read
  // stopped.
  if (std::fread(index.data(), 1, index_bytes, f) != index_bytes) return Fail(why, "index cannot be read whole");
  return ParseArcIndex(index.data(), index.size(), size, out, why);
}

const ArcMember* FindMember(const ArcIndex& index, uint64_t hash) {
  auto it = std::lower_bound(index.members.begin(), index.members.end(), hash,
                             [](const ArcMember& m, uint64_t h) { return m.hash < h; });
  return it != index.members.end() && it->hash == hash ? &*it : nullptr;
}

// --- writer ---

namespace {

// Each input's hash and size are fixed before anything is written; the same size sets the index
// offsets and bounds the copy, so the two always agree.
struct Planned {
  const ArcInput* input;
  uint64_t hash;
  uint64_t size;
};

bool InputSize(const ArcInput& in, uint64_t* size, std::string* why) {
  if (in.source.empty()) {
    *size = in.data.size();
    return true;
  }
  struct stat st;
  if (::stat(in.source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = "cannot read " + in.source;
    return false;
  }
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool Plan(int format, const std::vector<ArcInput>& inputs, std::vector<Planned>* out, std::string* why) {
  for (const ArcInput& in : inputs) {
    uint64_t size = 0;
    if (!InputSize(in, &size, why)) return false;
    uint64_t hash = format == 3 ? NameKey64(in.name) : NameKey32(in.name);
    out->push_back({&in, hash, size});
  }
  // The sort is stable, so inputs whose hashes are equal stay in input order and meet as
  // neighbours; the error then names them in that order.
  std::stable_sort(out->begin(), out->end(), [](const Planned& a, const Planned& b) { return a.hash < b.hash; });
  for (size_t i = 1; i < out->size(); ++i) {
    if ((*out)[i].hash == (*out)[i - 1].hash) {
      *why = "two members have the same hash: " + plat::Utf8FromCp932((*out)[i - 1].input->name) + " and " +
             plat::Utf8FromCp932((*out)[i].input->name);
      return false;
    }
  }
  // A V1 archive with no members still has its terminator record, so only V2 and V3 are refused
  // here.
  if (format != 1 && out->empty()) return Fail(why, "a V2 or V3 archive needs at least one member");
  return true;
}

std::string BuildHead(int format, const std::vector<Planned>& plan, uint64_t* end, std::string* why) {
  std::string head(kMagic[format - 1], 16);
  PutU32(&head, static_cast<uint32_t>(plan.size()));
  PutU32(&head, 0);
  PutU32(&head, 0);
  // Member data begins right after the header and every record, V1's terminator included. A V2
  // archive of 3 members starts its data at 28 + 3 × 12 = 64.
  uint64_t pos = kArcHeaderSize + (plan.size() + (format == 1 ? 1 : 0)) * RecordSize(format);
  for (const Planned& p : plan) {
    // pos is 64-bit and grows by each member, so checking each member's end keeps every offset,
    // and the final end, within 32 bits.
    if (pos + p.size > 0xFFFFFFFFull) {
      *why = "the archive would be larger than 32-bit offsets allow";
      return std::string();
    }
    PutU32(&head, static_cast<uint32_t>(p.hash));
    // The V3 hash is written low word first, so the whole u64 is little-endian.
    if (format == 3) PutU32(&head, static_cast<uint32_t>(p.hash >> 32));
    PutU32(&head, static_cast<uint32_t>(pos));
    if (format != 1) PutU32(&head, static_cast<uint32_t>(p.size));
    pos += p.size;
  }
  if (format == 1) {
    PutU32(&head, 0);
    // The terminator record has hash 0 and holds the data end, which the reader takes as the
    // archive's end.
    PutU32(&head, static_cast<uint32_t>(pos));
  }
  *end = pos;
  return head;
}

bool CopyInto(FILE* out, const Planned& p, std::string* why) {
  if (p.input->source.empty()) return std::fwrite(p.input->data.data(), 1, p.size, out) == p.size;
  FILE* in = std::fopen(p.input->source.c_str(), "rb");
  if (!in) {
    *why = "cannot read " + p.input->source;
    return false;
  }
  char buf[65536];
  uint64_t left = p.size;
  while (left > 0) {
    size_t want = left < sizeof buf ? static_cast<size_t>(left) : sizeof buf;
    size_t got = std::fread(buf, 1, want, in);
    // A short read means the source is now smaller than the size planned from stat, so the archive
    // would disagree with its index.
    if (got != want || std::fwrite(buf, 1, got, out) != got) {
      std::fclose(in);
      *why = "cannot copy " + p.input->source + " (changed while packing?)";
      return false;
    }
    left -= got;
  }
  std::fclose(in);
  return true;
}

}  // namespace

bool WriteArchive(const std::string& path, int format, const std::vector<ArcInput>& inputs, std::string* why) {
  if (format < 1 || format > 3) return Fail(why, "format must be 1, 2 or 3");
  std::vector<Planned> plan;
  if (!Plan(format, inputs, &plan, why)) return false;
  uint64_t end = 0;
  std::string head = BuildHead(format, plan, &end, why);
  if (head.empty()) return false;
  // The temporary file sits beside the target and carries the process id, so the rename at the end
  // replaces path in one step.
  std::string temp = path + ".tmp" + std::to_string(::getpid());
  FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) {
    *why = "cannot create " + temp;
    return false;
  }
  bool ok = std::fwrite(head.data(), 1, head.size(), out) == head.size();
  for (const Planned& p : plan)
    if (ok) ok = CopyInto(out, p, why);
  // fflush runs first and always; fsync runs only after every earlier step succeeded, so the data
  // is on disk before the rename.
  ok = std::fflush(out) == 0 && ok && ::fsync(::fileno(out)) == 0;
  // fclose is called even when an earlier step failed, so the stream is never left open.
  ok = std::fclose(out) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    // A reason already set, for example by CopyInto, is kept in place of the generic one.
    if (why->empty()) *why = "cannot write " + path;
    std::remove(temp.c_str());
  }
  return ok;
}

}  // namespace vfs
