// Variable records and the data pool: the form in which save files and the
// system file store value cells.
//
// A record is 16 bytes (little-endian words):
//   0  name hash
//   4  kind: 0 int, 1 float, 2 string, 3 int array, 4 float array, 5 string array
//   8  kinds 2-5: offset of the value's object in the data pool;
//      kinds 0-1: the cell's scope (ignored when read)
//   12 kinds 0-1: the value (int, or the float's bits); kinds 2-5: ignored
//
// Pool objects, at the offsets records give:
//   string        refs, marker (its own offset), size incl. terminator; the bytes
//   int/float arr refs, marker, A, B, C; A×B×C words; one ignored word
//   string array  refs, marker, A, B, C; one ignored word; A×B×C words, each
//                 the pool offset of that element's string or -1; the strings
//                 follow
// An object shared by several references is written once.
//
// Reading is two passes so that a damaged file is refused before anything is
// built: IndexRecords checks every record and every object it reaches (kinds,
// bounds, terminators, objects that overlap), then BuildRecords, which cannot
// fail, makes the cells, sharing one object per pool offset.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "runtime/value.h"

namespace persist {

constexpr size_t kRecordSize = 16;

// --- writing ---

// A data pool being written. Objects get their pool offset in their save
// marker while the pool is built; the destructor puts every marker back to
// -1, so the live objects are left as they were.
struct PoolWriter {
  std::vector<uint8_t> bytes;
  std::vector<rt::Str*> marked_strs;
  std::vector<rt::Arr*> marked_arrs;

  PoolWriter() = default;
  PoolWriter(const PoolWriter&) = delete;
  PoolWriter& operator=(const PoolWriter&) = delete;
  ~PoolWriter();

  uint32_t Put(rt::Str* s);  // offset of the string, written when new
  uint32_t Put(rt::Arr* a);  // offset of the array, written when new
};

// Appends one record per cell to records; referenced objects go to the pool.
void WriteRecords(const rt::Cell* cells, size_t n, PoolWriter* pool, std::vector<uint8_t>* records);

// --- reading ---

// The objects of a pool found so far: start offset -> end and kind.
struct PoolIndex {
  const uint8_t* pool = nullptr;
  uint32_t size = 0;
  struct Span {
    uint32_t end;
    int kind;
  };
  std::map<uint32_t, Span> spans;
  std::vector<uint32_t> added;  // every offset Check put into spans, in order

  PoolIndex(const uint8_t* p, uint32_t n) : pool(p), size(n) {}
  // True when a well-formed object of the kind starts at the offset (a string
  // array's strings included) and overlaps no other object.
  bool Check(uint32_t offset, int kind);
};

// Checks n records (n × 16 bytes at data) and the objects they reach.
bool IndexRecords(const uint8_t* data, uint32_t n, PoolIndex* index);
// For a file that failed IndexRecords: checks each record on its own and
// returns those that pass (16 bytes each, in order), indexed for
// BuildRecords. A record that fails leaves none of its objects behind, so a
// later record cannot share a half-checked one.
std::vector<uint8_t> SoundRecords(const uint8_t* data, uint32_t n, PoolIndex* index);

// Builds cells from records that IndexRecords accepted. Each pool object is
// made once, with one reference per record or string-array element that
// names it. The cells take the given scope.
struct PoolBuilder {
  const PoolIndex* index;
  std::unordered_map<uint32_t, void*> built;  // pool offset -> Str* or Arr*
  explicit PoolBuilder(const PoolIndex* i) : index(i) {}
};
void BuildRecords(const uint8_t* data, uint32_t n, int scope, PoolBuilder* builder, std::vector<rt::Cell>* out);

// Releases every cell of the vector and empties it.
void ReleaseCells(std::vector<rt::Cell>* cells);

}  // namespace persist
