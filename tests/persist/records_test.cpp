// Variable records and the data pool: cells written and read back with their
// sharing, and pools that must be refused (objects outside the pool, inside
// other objects, without a terminator, of the wrong kind, too large).
#include <cstring>

#include <gtest/gtest.h>

#include "base/bytes.h"
#include "persist/records.h"
#include "runtime/value.h"

namespace {

using base::AppendI32;
using base::AppendU32;

// Makes a cell of the given kind whose object pointer is obj; it takes no reference of its own, so
// the caller's reference becomes the cell's.
rt::Cell Ref(int kind, void* obj) {
  rt::Cell c = rt::IntCell(0);
  c.kind = static_cast<int16_t>(kind);
  c.s = static_cast<rt::Str*>(obj);
  return c;
}

// Owns the cells BuildRecords produced and releases them at scope end, including when a Read
// failed and left the vector empty.
struct Built {
  std::vector<rt::Cell> cells;
  ~Built() { persist::ReleaseCells(&cells); }
};

// Runs the reader's two passes: IndexRecords checks every record against the pool, and only when
// all pass does BuildRecords create the objects, so a refused pool builds nothing.
bool Read(const std::vector<uint8_t>& records, const std::vector<uint8_t>& pool, Built* out) {
  // Records are 16 bytes each: the name hash, the kind, the pool offset and a fourth word; any
  // trailing partial record is ignored.
  uint32_t n = static_cast<uint32_t>(records.size() / 16);
  persist::PoolIndex index(pool.data(), static_cast<uint32_t>(pool.size()));
  if (!persist::IndexRecords(records.data(), n, &index)) return false;
  persist::PoolBuilder builder(&index);
  persist::BuildRecords(records.data(), n, rt::kGame, &builder, &out->cells);
  return true;
}

TEST(Records, CellsRoundTripWithTheirSharing) {
  rt::Str* shared = rt::NewStr("shared");
  rt::Arr* ints = rt::NewArr(rt::kIntArray, 2, 3, 4);
  for (int i = 0; i < 24; ++i) ints->ints[i] = i * i;
  rt::Arr* strs = rt::NewArr(rt::kStringArray, 1, 1, 3);
  // Swaps the array's own element 1 for the shared string; the Retain gives the array its own
  // reference, so the string now has two.
  rt::Release(strs->strs[1]);
  strs->strs[1] = shared;
  rt::Retain(shared);
  rt::Arr* empty = rt::NewArr(rt::kFloatArray, 0, 0, 0);
  std::vector<rt::Cell> cells = {rt::IntCell(-7), rt::FloatCell(0.5f), Ref(rt::kString, shared),
                                 Ref(rt::kIntArray, ints), Ref(rt::kIntArray, ints), Ref(rt::kStringArray, strs),
                                 Ref(rt::kFloatArray, empty)};
  for (size_t i = 0; i < cells.size(); ++i) cells[i].hash = 100 + static_cast<uint32_t>(i);
  // The ints array now has two references, one for each of cells 3 and 4; the release loop at the
  // end drops both.
  rt::Retain(ints);  // two cells hold it

  std::vector<uint8_t> records, bytes;
  {
    persist::PoolWriter pool;
    persist::WriteRecords(cells.data(), cells.size(), &pool, &records);
    // Cells 0 and 1 hold no objects, so the shared string (cell 2) is the first object written and
    // gets pool offset 0.
    EXPECT_EQ(shared->save_marker, 0) << "the first object at offset 0";
    bytes = pool.bytes;
  }
  EXPECT_EQ(shared->save_marker, -1) << "markers go back with the writer";
  EXPECT_EQ(ints->save_marker, -1);
  // The string is written once although a record and an element name it.
  std::string text(bytes.begin(), bytes.end());
  // The second find starts one byte past the first match, so npos means the text occurs exactly
  // once.
  EXPECT_EQ(text.find("shared", text.find("shared") + 1), std::string::npos);

  Built got;
  ASSERT_TRUE(Read(records, bytes, &got));
  ASSERT_EQ(got.cells.size(), cells.size());
  EXPECT_EQ(got.cells[0].i, -7);
  EXPECT_EQ(got.cells[1].f, 0.5f);
  EXPECT_STREQ(got.cells[2].s->text, "shared");
  EXPECT_EQ(got.cells[2].s, got.cells[5].a->strs[1]) << "record and element share the string";
  // Two references after reading: one from record 2 and one from element 1 of the string array.
  EXPECT_EQ(got.cells[2].s->refs, 2);
  EXPECT_EQ(got.cells[3].a, got.cells[4].a);
  EXPECT_EQ(got.cells[3].a->refs, 2);
  EXPECT_EQ(got.cells[3].a->dim_a, 2);
  EXPECT_EQ(got.cells[3].a->dim_c, 4);
  EXPECT_EQ(got.cells[3].a->ints[23], 23 * 23);
  EXPECT_STREQ(got.cells[5].a->strs[0]->text, "");
  EXPECT_EQ(got.cells[6].a->count(), 0);
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(got.cells[i].hash, 100 + i);
    EXPECT_EQ(got.cells[i].scope, rt::kGame);
  }
  for (rt::Cell& c : cells) rt::ReleaseCell(c);
}

// A pool with hand-made objects.
struct Pool {
  std::vector<uint8_t> bytes;
  // Writes a string object: the i32 1, its own offset, the size (text plus terminator unless
  // overridden), the text and an optional 0. For example, "abc" takes 12 + 4 = 16 bytes.
  uint32_t String(const std::string& text, bool terminated = true, int32_t size = -1) {
    uint32_t at = static_cast<uint32_t>(bytes.size());
    AppendI32(&bytes, 1);
    AppendU32(&bytes, at);
    AppendI32(&bytes, size >= 0 ? size : static_cast<int32_t>(text.size() + (terminated ? 1 : 0)));
    bytes.insert(bytes.end(), text.begin(), text.end());
    if (terminated) bytes.push_back(0);
    return at;
  }
  // Writes an array object: the i32 1, its own offset, the three dimensions a, b and c, a zero
  // word, then the raw element words as given, whether or not their count matches a × b × c.
  uint32_t Array(int32_t a, int32_t b, int32_t c, const std::vector<uint32_t>& words) {
    uint32_t at = static_cast<uint32_t>(bytes.size());
    for (int32_t v : {1, static_cast<int32_t>(at), a, b, c}) AppendI32(&bytes, v);
    AppendU32(&bytes, 0);
    for (uint32_t w : words) AppendU32(&bytes, w);
    return at;
  }
};

// Every record gets hash 1 and a zero fourth word; only the kind and the offset vary between
// cases.
std::vector<uint8_t> Records(const std::vector<std::pair<int32_t, uint32_t>>& kinds_and_offsets) {
  std::vector<uint8_t> r;
  for (auto [kind, offset] : kinds_and_offsets) {
    AppendU32(&r, 1);
    AppendI32(&r, kind);
    AppendU32(&r, offset);
    AppendU32(&r, 0);
  }
  return r;
}

TEST(Records, DamagedPoolsAreRefused) {
  struct Case {
    const char* what;
    Pool pool;
    std::vector<std::pair<int32_t, uint32_t>> records;
  };
  std::vector<Case> cases;
  {
    Case c{"offset past the pool", {}, {}};
    uint32_t s = c.pool.String("abc");
    // The string spans 0 to 16, so the offset s + 16 = 16 is the first byte past the pool.
    c.records = {{rt::kString, s + static_cast<uint32_t>(c.pool.bytes.size())}};
    cases.push_back(c);
  }
  {
    // A string whose text holds a well-formed string object, named both ways.
    Pool inner;
    inner.String("xy");
    std::string body(inner.bytes.begin(), inner.bytes.end());
    for (bool outer_first : {true, false}) {
      Case c{outer_first ? "into the middle of an object (outer first)" : "into the middle of an object (inner first)",
             {}, {}};
      uint32_t outer = c.pool.String(body);
      // Offset outer + 12 is where the outer string's text begins, and those bytes are a complete
      // string object of their own.
      std::vector<std::pair<int32_t, uint32_t>> r = {{rt::kString, outer}, {rt::kString, outer + 12}};
      c.records = outer_first ? r : decltype(r){r[1], r[0]};
      cases.push_back(c);
    }
  }
  {
    Case c{"string without its terminator", {}, {}};
    c.records = {{rt::kString, c.pool.String("abc", false)}};
    cases.push_back(c);
  }
  {
    Case c{"string of size 0", {}, {}};
    c.records = {{rt::kString, c.pool.String("", false, 0)}};
    cases.push_back(c);
  }
  {
    Case c{"string longer than the pool", {}, {}};
    c.records = {{rt::kString, c.pool.String("abc", true, 1000)}};
    cases.push_back(c);
  }
  {
    Case c{"negative dimension", {}, {}};
    // The product (-1) × (-1) × 4 = 4 matches the four words, so only the signs make this case
    // bad.
    c.records = {{rt::kIntArray, c.pool.Array(-1, -1, 4, {1, 2, 3, 4})}};
    cases.push_back(c);
  }
  {
    Case c{"elements past the pool", {}, {}};
    c.records = {{rt::kIntArray, c.pool.Array(1, 1, 100, {1, 2, 3})}};
    cases.push_back(c);
  }
  {
    Case c{"dimensions that overflow", {}, {}};
    // Here a × b is 2^32, which does not fit in 32 bits; the case must be refused even though c is
    // 0 and no elements follow.
    c.records = {{rt::kIntArray, c.pool.Array(0x10000, 0x10000, 0, {})}};
    cases.push_back(c);
  }
  {
    Case c{"string-array element past the pool", {}, {}};
    // The pool is only 28 bytes, so offset 0x7000 lies far outside it.
    c.records = {{rt::kStringArray, c.pool.Array(1, 1, 1, {0x7000})}};
    cases.push_back(c);
  }
  {
    Case c{"string-array element naming an array", {}, {}};
    uint32_t ints = c.pool.Array(1, 1, 1, {5});
    c.records = {{rt::kIntArray, ints}, {rt::kStringArray, c.pool.Array(1, 1, 1, {ints})}};
    cases.push_back(c);
  }
  {
    Case c{"one object as two kinds", {}, {}};
    // Both records name the same offset, once as an int array and once as a float array.
    uint32_t a = c.pool.Array(1, 1, 1, {5});
    c.records = {{rt::kIntArray, a}, {rt::kFloatArray, a}};
    cases.push_back(c);
  }
  {
    Case c{"unknown kind", {}, {{6, 0}}};
    cases.push_back(c);
  }
  // Each case gets its own Built, so a case that wrongly built cells would still release them.
  for (Case& c : cases) {
    Built got;
    EXPECT_FALSE(Read(Records(c.records), c.pool.bytes, &got)) << c.what;
  }
}

// A damaged file keeps the records that pass on their own. A record that
// failed leaves none of its objects behind: the second record naming the
// same broken array must fail again, not share it.
TEST(Records, SoundRecordsAreKeptOneByOne) {
  Pool p;
  uint32_t good = p.String("kept");
  uint32_t bad = p.String("lost", false);
  // The layout is "kept" at 0 to 17, the unterminated "lost" at 17 to 33, and the array at 33.
  uint32_t arr = p.Array(1, 1, 2, {good, 0x7000});  // the second element lies past the pool
  std::vector<uint8_t> records = Records({{rt::kInt, 0}, {rt::kString, good}, {rt::kStringArray, arr},
                                          {rt::kString, bad}, {rt::kStringArray, arr}, {6, 0}, {rt::kString, good}});
  persist::PoolIndex index(p.bytes.data(), static_cast<uint32_t>(p.bytes.size()));
  ASSERT_FALSE(persist::IndexRecords(records.data(), 7, &index));
  // Uses a fresh index rather than the one the failed IndexRecords pass used.
  persist::PoolIndex sound(p.bytes.data(), static_cast<uint32_t>(p.bytes.size()));
  std::vector<uint8_t> kept = persist::SoundRecords(records.data(), 7, &sound);
  // The three kept records are the int and both records naming "kept"; the two array records, the
  // bad string and kind 6 are dropped.
  ASSERT_EQ(kept.size(), 3u * 16);
  Built got;
  persist::PoolBuilder builder(&sound);
  persist::BuildRecords(kept.data(), 3, rt::kEternal, &builder, &got.cells);
  ASSERT_EQ(got.cells.size(), 3u);
  EXPECT_EQ(got.cells[0].kind, rt::kInt);
  ASSERT_EQ(got.cells[1].kind, rt::kString);
  EXPECT_STREQ(got.cells[1].s->text, "kept");
  EXPECT_EQ(got.cells[1].s, got.cells[2].s) << "one string, as written";
}

TEST(Records, EmptyStringArrayElementsAndZeroDimensions) {
  Pool p;
  uint32_t s = p.String("x");
  // An element word of 0xFFFFFFFF reads back as an empty string, and two elements naming offset s
  // become one shared string.
  uint32_t sa = p.Array(1, 1, 3, {0xFFFFFFFFu, s, s});
  // A zero first dimension gives 0 elements, so no element words follow and the array is still
  // accepted.
  uint32_t none = p.Array(0, 5, 7, {});
  Built got;
  ASSERT_TRUE(Read(Records({{rt::kStringArray, sa}, {rt::kFloatArray, none}}), p.bytes, &got));
  rt::Arr* a = got.cells[0].a;
  EXPECT_STREQ(a->strs[0]->text, "");
  EXPECT_EQ(a->strs[1], a->strs[2]);
  EXPECT_EQ(a->strs[1]->refs, 2);
  EXPECT_EQ(got.cells[1].a->count(), 0);
}

}  // namespace
