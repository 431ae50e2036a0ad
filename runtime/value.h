// Values: the 16-byte cell that lives on value stacks and in variable tables,
// and the reference-counted string and array objects cells refer to.
//
// A cell's payload is 32 bits of script data (int or float) or a reference to
// a string or array object. On this 64-bit platform the reference is a
// pointer, so kind and scope are kept in 16 bits each to hold the cell at 16
// bytes; the save file writes cells in their 16-byte file form separately.
#pragma once
#include <cstddef>
#include <climits>
#include <cstdint>

namespace rt {

enum Kind : int16_t {
  kInt = 0,
  kFloat = 1,
  kString = 2,
  kIntArray = 3,
  kFloatArray = 4,
  kStringArray = 5,
};

enum Scope : int16_t {
  kEternal = 0,
  kGame = 1,
  kThreadScope = 2,
  kLocal = 3,
};

inline bool IsRefKind(int kind) { return kind >= kString && kind <= kStringArray; }
inline bool IsArrayKind(int kind) { return kind >= kIntArray && kind <= kStringArray; }

// Immutable text, shared by reference. size counts the terminating zero.
struct Str {
  int32_t refs;
  int32_t save_marker;  // data-pool offset while a save is written, else -1
  int32_t size;
  char text[1];  // size bytes, CP932, zero-terminated
};

// Arrays of 1 to 3 dimensions, row-major. A = 0 marks an array that is not
// initialised. Elements are ints, floats or string references by kind.
struct Arr {
  int32_t refs;
  int32_t save_marker;
  int32_t dim_a, dim_b, dim_c;
  int16_t kind;  // kIntArray, kFloatArray or kStringArray
  union {
    int32_t* ints;
    float* floats;
    Str** strs;
  };
  int32_t count() const { return dim_a * dim_b * dim_c; }
};

struct Cell {
  uint32_t hash;  // variable name hash; meaningful for variables only
  int16_t kind;
  int16_t scope;
  union {
    int32_t i;
    float f;
    Str* s;
    Arr* a;
  };
};
static_assert(sizeof(Cell) == 16, "a value cell is 16 bytes");

// --- strings ---
Str* NewStr(const char* text);                  // refs 1
Str* NewStrBytes(const char* bytes, size_t n);  // n bytes + terminator; refs 1
Str* NewStrConcat(const Str* a, const Str* b);  // refs 1
// la bytes of a, then lb bytes of b, in one new string; refs 1.
Str* NewStrJoin(const char* a, size_t la, const char* b, size_t lb);
Str* EmptyStr();                                // a new empty string, refs 1
inline void Retain(Str* s) { ++s->refs; }
void Release(Str* s);

// --- arrays ---
// A zeroed array of the given dimensions; string elements are empty strings.
Arr* NewArr(int kind, int32_t a, int32_t b, int32_t c);
Arr* CopyArr(const Arr* src);  // deep copy, strings copied into new objects
inline void Retain(Arr* a) { ++a->refs; }
void Release(Arr* a);

// --- cells ---
void RetainCell(const Cell& c);   // count up the referenced object, if any
void ReleaseCell(Cell& c);        // count down; the cell's payload is then stale
void MakeDefault(Cell& c);        // payload = the default value of c.kind
inline Cell IntCell(int32_t v) {
  Cell c;
  c.hash = 0;
  c.kind = kInt;
  c.scope = kLocal;
  c.s = nullptr;  // clears the upper half of the payload word
  c.i = v;
  return c;
}
inline Cell FloatCell(float v) {
  Cell c = IntCell(0);
  c.kind = kFloat;
  c.f = v;
  return c;
}

// Float to int, truncating toward zero. NaN and values outside the int
// range give the most negative int, as the processor's conversion
// instruction does, instead of undefined behaviour.
inline int32_t FloatToInt(float f) {
  if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(f);
}

// Truth of a cell as the conditional jumps test it.
bool CellTruth(const Cell& c);

// Element index of 1..3 indices into arr (modulus rule; negative counts from
// the end). idx[0] is the outermost index.
int32_t ArrayIndex(const Arr* arr, int n, const int32_t* idx);

// String comparison of the runtime: byte-wise, double-byte characters as
// units, single-byte letters without case. <0, 0, >0.
int CompareText(const char* a, const char* b);
// Byte-wise with double-byte characters as units, case kept.
int CompareTextCase(const char* a, const char* b);

// The value formatter: appends "%d ", "%f ", "%s " or the array names for each
// of n cells, first cell first. Cut to fit size bytes (always terminated).
void FormatValues(const Cell* const* cells, int n, char* out, size_t size);

}  // namespace rt
