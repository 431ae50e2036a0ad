/*
 * Converts value cells to 16-byte records plus a shared data pool, and back. On writing,
 * WriteRecords emits one record per cell while PoolWriter::Put appends each string or array once,
 * caching its offset in the object's save marker until the writer's destructor clears it. On
 * reading, IndexRecords (or SoundRecords, record by record) has PoolIndex::Check prove every
 * referenced object well formed and free of overlaps. BuildRecords then makes one runtime object
 * per pool offset, reading the pool without bounds checks, so it must only see records the index
 * accepted.
 */
#include "base/bytes.h"
// Variable records and the data pool (see records.h for the format).
#include "persist/records.h"

#include <climits>
#include <cstring>


namespace persist {

using rt::Arr;
using rt::Cell;
using rt::Str;

namespace {

// The string header's three words: refs, marker and size.
constexpr uint32_t kStringHeader = 12;
// The array header's five words: refs, marker, A, B and C.
constexpr uint32_t kArrayHeader = 20;
constexpr uint32_t kNoString = 0xFFFFFFFFu;  // an empty string-array element

// Any kind outside this range makes the record refused, whether or not it touches the pool.
bool IsRecordKind(int32_t kind) { return kind >= rt::kInt && kind <= rt::kStringArray; }

// Element count of an array object, checked so that the runtime's own index
// arithmetic (A × B first, then × C) stays inside 32 bits and the elements fit
// in room bytes. False for negative or oversized dimensions.
bool ArrayCount(int32_t a, int32_t b, int32_t c, uint64_t room, uint32_t* count) {
  if (a < 0 || b < 0 || c < 0) return false;
  uint64_t ab = static_cast<uint64_t>(a) * static_cast<uint64_t>(b);
  // A×B is refused on its own, so 65536 × 65536 fails even when C is 0.
  if (ab > INT32_MAX) return false;
  uint64_t n = ab * static_cast<uint64_t>(c);
  // For example, 2 × 3 × 4 is 24 elements needing 96 bytes, so a room of 95 refuses it.
  if (n > INT32_MAX || n * 4 > room) return false;
  *count = static_cast<uint32_t>(n);
  return true;
}

}  // namespace

// --- writing ---

PoolWriter::~PoolWriter() {
  // Put treats a non-negative marker as already written, so markers left set would leak offsets
  // into the next pool.
  for (Str* s : marked_strs) s->save_marker = -1;
  for (Arr* a : marked_arrs) a->save_marker = -1;
}

uint32_t PoolWriter::Put(Str* s) {
  // A string shared by several cells or elements is written once; every reference gets the first
  // offset.
  if (s->save_marker >= 0) return static_cast<uint32_t>(s->save_marker);
  uint32_t at = static_cast<uint32_t>(bytes.size());
  // The marker is set before the header is written, so the marker word in the file equals the
  // object's own offset.
  s->save_marker = static_cast<int32_t>(at);
  marked_strs.push_back(s);
  base::AppendI32(&bytes, s->refs);
  base::AppendI32(&bytes, s->save_marker);
  base::AppendI32(&bytes, s->size);
  base::AppendBytes(&bytes, s->text, static_cast<size_t>(s->size));
  return at;
}

uint32_t PoolWriter::Put(Arr* a) {
  if (a->save_marker >= 0) return static_cast<uint32_t>(a->save_marker);
  uint32_t at = static_cast<uint32_t>(bytes.size());
  a->save_marker = static_cast<int32_t>(at);
  marked_arrs.push_back(a);
  // Refs, marker and the three dimensions.
  for (int32_t v : {a->refs, a->save_marker, a->dim_a, a->dim_b, a->dim_c}) base::AppendI32(&bytes, v);
  int32_t n = a->count();
  if (a->kind != rt::kStringArray) {
    base::AppendBytes(&bytes, a->ints, static_cast<size_t>(n) * 4);
    base::AppendU32(&bytes, 0);  // the word readers ignore
    return at;
  }
  base::AppendU32(&bytes, 0);  // the word readers ignore
  size_t entries = bytes.size();
  // The element slots are reserved first because nested strings are appended after them.
  bytes.resize(entries + static_cast<size_t>(n) * 4);
  for (int32_t i = 0; i < n; ++i) {
    uint32_t off = a->strs[i] ? Put(a->strs[i]) : kNoString;
    // bytes.data() is taken after Put has run, since Put may reallocate the vector.
    base::PutU32(bytes.data() + entries + static_cast<size_t>(i) * 4, off);
  }
  return at;
}

void WriteRecords(const Cell* cells, size_t n, PoolWriter* pool, std::vector<uint8_t>* records) {
  for (size_t i = 0; i < n; ++i) {
    const Cell& c = cells[i];
    // Each record is hash and kind, then either a pool offset and a zero word, or scope and value.
    base::AppendU32(records, c.hash);
    base::AppendI32(records, c.kind);
    if (c.kind == rt::kString) {
      base::AppendU32(records, pool->Put(c.s));
      base::AppendU32(records, 0);
    } else if (rt::IsArrayKind(c.kind)) {
      base::AppendU32(records, pool->Put(c.a));
      base::AppendU32(records, 0);
    } else {
      base::AppendI32(records, c.scope);
      base::AppendI32(records, c.i);
    }
  }
}

// --- reading: the checking pass ---

bool PoolIndex::Check(uint32_t offset, int kind) {
  // An offset at or past the pool's end can start no object.
  if (offset >= size) return false;
  // next is the first object starting after offset; its predecessor is the last one starting at or
  // before it.
  auto next = spans.upper_bound(offset);
  if (next != spans.begin()) {
    auto prev = std::prev(next);
    // An object already checked is accepted again only under the same kind, and its strings are
    // not rechecked.
    if (prev->first == offset) return prev->second.kind == kind;  // seen before: shared
    if (prev->second.end > offset) return false;                  // inside another object
  }
  base::ByteCursor c(pool + offset, size - offset);
  uint32_t end;
  std::vector<uint32_t> strings;
  if (kind == rt::kString) {
    // Refs and marker are skipped unchecked.
    c.take(8);
    int32_t n = c.i32();
    // At least one byte is needed for the terminator, so an empty string has n = 1.
    if (!c.ok || n < 1 || !c.has(static_cast<uint32_t>(n))) return false;
    const uint8_t* text = c.take(static_cast<uint32_t>(n));
    if (text[n - 1] != '\0') return false;  // a string without its terminator
    end = offset + kStringHeader + static_cast<uint32_t>(n);
  } else {
    // Both array layouts are 24 + 4 × count bytes: number arrays hold their
    // elements from +20 and the ignored word last, string arrays the ignored
    // word at +20 and their element offsets from +24.
    c.take(8);
    int32_t a = c.i32(), b = c.i32(), cc = c.i32();
    uint32_t count;
    // has(4) comes first so that left() - 4 cannot wrap; the 4 bytes are the ignored word.
    if (!c.ok || !c.has(4) || !ArrayCount(a, b, cc, c.left() - 4, &count)) return false;
    const uint8_t* body = c.take(4 + static_cast<uint64_t>(count) * 4);
    if (!body) return false;
    if (kind == rt::kStringArray) {
      for (uint32_t i = 0; i < count; ++i) {
        // A string array's offsets start after the ignored word.
        uint32_t s = base::GetU32(body + 4 + static_cast<size_t>(i) * 4);
        if (s != kNoString) strings.push_back(s);
      }
    }
    // With A=2, B=1, C=3 the count is 6 and end = offset + 48.
    end = offset + kArrayHeader + 4 + count * 4;
  }
  // next was found before this object was recorded, and recursion has not yet run, so it is still
  // the nearest later object.
  if (next != spans.end() && next->first < end) return false;  // overlaps the next object
  // The span is recorded before the strings are checked, so a string offset that points inside
  // this array is refused.
  spans.emplace(offset, Span{end, kind});
  added.push_back(offset);
  for (uint32_t s : strings)
    if (!Check(s, rt::kString)) return false;
  return true;
}

bool IndexRecords(const uint8_t* data, uint32_t n, PoolIndex* index) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* r = data + static_cast<size_t>(i) * kRecordSize;
    int32_t kind = base::GetI32(r + 4);
    if (!IsRecordKind(kind)) return false;
    // Only reference kinds have a pool offset at +8; number records pass on their kind alone.
    if (rt::IsRefKind(kind) && !index->Check(base::GetU32(r + 8), kind)) return false;
  }
  return true;
}

std::vector<uint8_t> SoundRecords(const uint8_t* data, uint32_t n, PoolIndex* index) {
  std::vector<uint8_t> kept;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* r = data + static_cast<size_t>(i) * kRecordSize;
    // added is cleared so that it lists only the spans this record adds.
    index->added.clear();
    if (IndexRecords(r, 1, index)) {
      kept.insert(kept.end(), r, r + kRecordSize);
      continue;
    }
    // Rolls back the failed record's objects; objects an earlier record already accepted are left
    // alone, because Check never re-adds a known offset.
    for (uint32_t offset : index->added) index->spans.erase(offset);
  }
  return kept;
}

// --- reading: the building pass ---

namespace {

Str* BuildString(PoolBuilder* b, uint32_t offset) {
  // A second reference to the same offset shares the object and takes one more reference on it.
  auto it = b->built.find(offset);
  if (it != b->built.end()) {
    Str* s = static_cast<Str*>(it->second);
    rt::Retain(s);
    return s;
  }
  const uint8_t* p = b->index->pool + offset;
  // The size counts the terminator, which Check proved present, so n - 1 bytes are copied.
  int32_t n = base::GetI32(p + 8);
  Str* s = rt::NewStrBytes(reinterpret_cast<const char*>(p + kStringHeader), static_cast<size_t>(n - 1));
  b->built.emplace(offset, s);
  return s;
}

Arr* BuildArray(PoolBuilder* b, uint32_t offset, int kind) {
  auto it = b->built.find(offset);
  if (it != b->built.end()) {
    Arr* a = static_cast<Arr*>(it->second);
    rt::Retain(a);
    return a;
  }
  const uint8_t* p = b->index->pool + offset;
  Arr* a = rt::NewArr(kind, base::GetI32(p + 8), base::GetI32(p + 12), base::GetI32(p + 16));
  int32_t n = a->count();
  if (kind == rt::kStringArray) {
    // The entries start at +24, past the header and the ignored word.
    const uint8_t* entries = p + kArrayHeader + 4;
    for (int32_t i = 0; i < n; ++i) {
      uint32_t s = base::GetU32(entries + static_cast<size_t>(i) * 4);
      if (s == kNoString) continue;  // stays the empty string NewArr put there
      // Releases the default element NewArr put in the slot before replacing it.
      rt::Release(a->strs[i]);
      a->strs[i] = BuildString(b, s);
    }
  } else if (n > 0) {
    // Number elements start at +20; the copy is skipped when any dimension is 0.
    std::memcpy(a->ints, p + kArrayHeader, static_cast<size_t>(n) * 4);
  }
  b->built.emplace(offset, a);
  return a;
}

}  // namespace

void BuildRecords(const uint8_t* data, uint32_t n, int scope, PoolBuilder* builder, std::vector<Cell>* out) {
  out->reserve(out->size() + n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* r = data + static_cast<size_t>(i) * kRecordSize;
    // The cell starts as an int cell, and the fields the kind needs are then overwritten.
    Cell c = rt::IntCell(0);
    c.hash = base::GetU32(r);
    // The kind fits in 16 bits because IndexRecords has limited it to 0-5.
    c.kind = static_cast<int16_t>(base::GetI32(r + 4));
    // The record's own scope word is never read; every cell takes the given scope.
    c.scope = static_cast<int16_t>(scope);
    if (c.kind == rt::kString) c.s = BuildString(builder, base::GetU32(r + 8));
    else if (rt::IsArrayKind(c.kind)) c.a = BuildArray(builder, base::GetU32(r + 8), c.kind);
    else c.i = base::GetI32(r + 12);
    out->push_back(c);
  }
}

void ReleaseCells(std::vector<Cell>* cells) {
  for (Cell& c : *cells) rt::ReleaseCell(c);
  cells->clear();
}

}  // namespace persist
