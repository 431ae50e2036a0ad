// The archive reader's validation and the writer's refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "fs/archive.h"
#include "fs/names.h"
#include "tests/fs/fixture.h"

namespace {

using fixture::ArchiveBytes;

// Parse runs the reader's two steps in order: ParseArcHeader reads the fixed header and yields the
// index length, then ParseArcIndex reads that many bytes starting at kArcHeaderSize. Both steps
// get the whole file size so that the member extents can be checked against it. ArchiveBytes
// builds archives of formats 1 to 3 in memory from Members, and the damage cases corrupt them at
// fixed offsets, often through PutU32. Any failed parse must leave a reason in why.
bool Parse(const std::string& bytes, vfs::ArcIndex* index, std::string* why) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t index_bytes = 0;
  if (!vfs::ParseArcHeader(p, bytes.size(), bytes.size(), index, &index_bytes, why)) return false;
  return vfs::ParseArcIndex(p + vfs::kArcHeaderSize, index_bytes, bytes.size(), index, why);
}

// Writes v little-endian at byte offset at, so 0x80000000 becomes 00 00 00 80; the string must
// already hold at + 4 bytes.
void PutU32(std::string* s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>(v >> (8 * i));
}

std::vector<std::pair<std::string, std::string>> Members() {
  // The list covers a Shift JIS name and a zero-length member.
  return {{"bg01.png", "first"}, {"BGM.ogg", "second member"}, {vtest::Sjis("表示.txt"), "ソ"}, {"empty.dat", ""}};
}

TEST(Archive, EveryFormatReadsBackItsMembers) {
  for (int format = 1; format <= 3; ++format) {
    SCOPED_TRACE(format);
    std::string bytes = ArchiveBytes(format, Members());
    vfs::ArcIndex index;
    std::string why;
    ASSERT_TRUE(Parse(bytes, &index, &why)) << why;
    // Format 3 reports kind 2 and uses 64-bit keys; formats 1 and 2 report kind 1 and use 32-bit
    // keys, matching the key chosen below.
    EXPECT_EQ(index.kind, format == 3 ? 2 : 1);
    EXPECT_EQ(index.count, 4);
    for (const auto& [name, data] : Members()) {
      // Lookups lower-case the name first: "bgm.OGG" finds "BGM.ogg".
      std::string other = vfs::LowerName(name);
      uint64_t key = format == 3 ? vfs::NameKey64(other) : vfs::NameKey32(other);
      const vfs::ArcMember* m = vfs::FindMember(index, key);
      ASSERT_NE(m, nullptr) << name;
      // The member offset counts from the start of the whole file, not from the end of the index.
      EXPECT_EQ(bytes.substr(m->offset, m->size), data);
    }
    EXPECT_EQ(vfs::FindMember(index, format == 3 ? vfs::NameKey64("none.png") : vfs::NameKey32("none.png")), nullptr);
  }
}

TEST(Archive, DamageIsRecognised) {
  struct Case {
    const char* what;
    int format;
    void (*damage)(std::string*);
  };
  // The cases read the count at byte 16 and the index from byte 28; the unsorted case swaps the
  // first two 12-byte entries.
  const Case cases[] = {
      {"one byte too long (V1)", 1, [](std::string* s) { s->push_back('x'); }},
      {"one byte too long (V3)", 3, [](std::string* s) { s->push_back('x'); }},
      {"one byte short (V2)", 2, [](std::string* s) { s->pop_back(); }},
      {"version digits", 2, [](std::string* s) { (*s)[10] = '4'; }},
      {"terminating zero of the magic", 3, [](std::string* s) { (*s)[15] = ' '; }},
      {"header cut", 3, [](std::string* s) { s->resize(20); }},
      {"negative count", 2, [](std::string* s) { PutU32(s, 16, 0x80000000u); }},
      {"count larger than the file", 3, [](std::string* s) { PutU32(s, 16, 0x7FFFFFFFu); }},
      {"V1 count -1 (empty index)", 1, [](std::string* s) { PutU32(s, 16, 0xFFFFFFFFu); }},
      {"unsorted index", 2, [](std::string* s) { std::swap_ranges(s->begin() + 28, s->begin() + 40, s->begin() + 40); }},
      {"V1 offsets backwards", 1, [](std::string* s) { PutU32(s, 28 + 8 + 4, 29); }},
      {"V3 member past the end", 3, [](std::string* s) { PutU32(s, 28 + 12, 0xFFFFFF00u); }},
  };
  // Each case damages a freshly built, valid archive, so no damage carries over from the previous
  // case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = ArchiveBytes(c.format, Members());
    c.damage(&bytes);
    vfs::ArcIndex index;
    std::string why;
    EXPECT_FALSE(Parse(bytes, &index, &why));
    EXPECT_FALSE(why.empty());
  }
}

TEST(Archive, MagicIsComparedOverAllSixteenBytes) {
  std::string good = ArchiveBytes(3, Members());
  for (size_t i = 0; i < 16; ++i) {
    std::string bytes = good;
    // XOR with 0x20 toggles the case of an ASCII letter, so a compare that ignored case would
    // wrongly accept it; the loop also covers the terminating zero at byte 15.
    bytes[i] ^= 0x20;
    vfs::ArcIndex index;
    std::string why;
    EXPECT_FALSE(Parse(bytes, &index, &why)) << "byte " << i;
  }
}

TEST(Archive, EmptyArchives) {
  // V1 holds its terminator and is readable; V2 and V3 cannot be empty.
  std::string v1 = ArchiveBytes(1, {});
  vfs::ArcIndex index;
  std::string why;
  EXPECT_TRUE(Parse(v1, &index, &why)) << why;
  EXPECT_EQ(index.members.size(), 0u);
  vtest::TempDir dir;
  for (int format : {2, 3}) {
    EXPECT_FALSE(vfs::WriteArchive(dir / "e.arc", format, {}, &why));
    std::string bytes = v1;
    // The 16 bytes copied include the terminating zero of the 15-character literal, so the empty
    // V1 body is relabelled as a V2 or V3 archive, which must then be rejected.
    std::memcpy(bytes.data(), format == 2 ? "VelnorArcV2.000" : "VelnorArcV3.000", 16);
    EXPECT_FALSE(Parse(bytes, &index, &why));
  }
}

TEST(Archive, WriterRefusesNamesWithTheSameHash) {
  vtest::TempDir dir;
  std::string why;
  // Names differing only in single-byte case hash alike.
  EXPECT_FALSE(vfs::WriteArchive(dir / "c.arc", 2, {{"a.png", "1", ""}, {"A.PNG", "2", ""}}, &why));
  EXPECT_NE(why.find("a.png"), std::string::npos);
  EXPECT_NE(why.find("A.PNG"), std::string::npos);
  EXPECT_FALSE(vtest::FileExists(dir / "c.arc"));
}

}  // namespace
