/*
 * Allocates and frees the reference-counted string and array objects that cells point to, and
 * gives cells their retain, release, default and truth rules. Each new object starts with one
 * reference and save_marker -1, and Release frees it once the count falls to zero or below; an
 * array also releases each of its strings. Strings are sized to their text plus a terminator, and
 * arrays hold dim_a * dim_b * dim_c elements plus one spare slot. Array indices wrap by modulus,
 * comparison steps over CP932 characters, and FormatValues writes cells as text into a fixed
 * buffer.
 */
#include "runtime/value.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "platform/cp932.h"

namespace rt {

// --- strings ---

// A string of n text bytes (cut to the largest size a cell can hold), its
// terminator written, its text left for the caller to fill.
static Str* AllocStr(size_t n) {
  size_t size = n + 1;
  // The cap keeps size within the int32 size field; for example n 5 gives size 6 with text[5]
  // zero.
  if (size > 0x7FFFFFF0u) size = 0x7FFFFFF0u;
  Str* s = static_cast<Str*>(base::Alloc(offsetof(Str, text) + size));
  s->refs = 1;
  s->save_marker = -1;
  s->size = static_cast<int32_t>(size);
  s->text[size - 1] = '\0';
  return s;
}

Str* NewStrBytes(const char* bytes, size_t n) {
  Str* s = AllocStr(n);
  // Copies size - 1 bytes, which is n unless the cap cut it; n 0 copies nothing.
  if (s->size > 1) std::memcpy(s->text, bytes, static_cast<size_t>(s->size) - 1);
  return s;
}

Str* NewStr(const char* text) { return NewStrBytes(text, std::strlen(text)); }

Str* EmptyStr() { return NewStrBytes("", 0); }

Str* NewStrJoin(const char* a, size_t la, const char* b, size_t lb) {
  Str* s = AllocStr(la + lb);
  size_t room = static_cast<size_t>(s->size) - 1;
  // a takes as much of the room as fits, and b only what is left.
  size_t na = la < room ? la : room;
  size_t nb = lb < room - na ? lb : room - na;
  if (na) std::memcpy(s->text, a, na);
  if (nb) std::memcpy(s->text + na, b, nb);
  return s;
}

Str* NewStrConcat(const Str* a, const Str* b) {
  // Lengths come from strlen, so each part ends at its first zero byte.
  return NewStrJoin(a->text, std::strlen(a->text), b->text, std::strlen(b->text));
}

void Release(Str* s) {
  if (--s->refs <= 0) std::free(s);
}

// --- arrays ---

Arr* NewArr(int kind, int32_t a, int32_t b, int32_t c) {
  Arr* arr = static_cast<Arr*>(base::Alloc(sizeof(Arr)));
  arr->refs = 1;
  arr->save_marker = -1;
  arr->dim_a = a;
  arr->dim_b = b;
  arr->dim_c = c;
  arr->kind = static_cast<int16_t>(kind);
  // Room for one payload beyond the last element, as the save file copies it.
  size_t n = static_cast<size_t>(a) * static_cast<size_t>(b) * static_cast<size_t>(c) + 1;
  if (kind == kStringArray) {
    arr->strs = static_cast<Str**>(base::Alloc(n * sizeof(Str*)));
    // Each element gets its own empty string; the spare slot stays null.
    for (size_t i = 0; i + 1 < n; ++i) arr->strs[i] = EmptyStr();
    arr->strs[n - 1] = nullptr;
  } else {
    arr->ints = static_cast<int32_t*>(base::Alloc(n * sizeof(int32_t)));
    // All-zero bytes also read as 0.0f, so this serves float arrays too.
    std::memset(arr->ints, 0, n * sizeof(int32_t));
  }
  return arr;
}

Arr* CopyArr(const Arr* src) {
  Arr* arr = NewArr(src->kind, src->dim_a, src->dim_b, src->dim_c);
  int32_t n = src->count();
  if (src->kind == kStringArray) {
    for (int32_t i = 0; i < n; ++i) {
      // Drops the empty string NewArr put there before storing a fresh copy, so the copy shares no
      // string with src.
      Release(arr->strs[i]);
      arr->strs[i] = NewStr(src->strs[i]->text);
    }
  } else if (n > 0) {
    std::memcpy(arr->ints, src->ints, static_cast<size_t>(n) * sizeof(int32_t));
  }
  return arr;
}

void Release(Arr* a) {
  if (--a->refs > 0) return;
  if (a->kind == kStringArray) {
    int32_t n = a->count();
    for (int32_t i = 0; i < n; ++i)
      if (a->strs[i]) Release(a->strs[i]);
  }
  // The element block is freed through ints, which shares storage with strs and floats.
  std::free(a->ints);
  std::free(a);
}

// --- cells ---

void RetainCell(const Cell& c) {
  if (c.kind == kString) Retain(c.s);
  else if (IsArrayKind(c.kind)) Retain(c.a);
}

void ReleaseCell(Cell& c) {
  if (c.kind == kString) {
    if (c.s) Release(c.s);
  } else if (IsArrayKind(c.kind)) {
    if (c.a) Release(c.a);
  }
  // The cell is left as an int with a null payload, so releasing it again does nothing.
  c.s = nullptr;
  c.kind = kInt;
}

void MakeDefault(Cell& c) {
  switch (c.kind) {
    case kInt: c.s = nullptr; c.i = 0; break;
    case kFloat: c.s = nullptr; c.f = 0.0f; break;
    case kString: c.s = EmptyStr(); break;
    case kIntArray: case kFloatArray: case kStringArray: c.a = NewArr(c.kind, 1, 1, 1); break;
    // A kind no compiler writes (damaged code): no payload, so nothing to
    // own or release.
    default: c.s = nullptr; c.i = 0; break;
  }
}

bool CellTruth(const Cell& c) {
  switch (c.kind) {
    case kInt: return c.i != 0;
    case kFloat: return c.f != 0.0f;
    // size counts the terminator, so only a string with at least one text byte is true.
    case kString: return c.s && c.s->size > 1;
    default: return c.a != nullptr;
  }
}

static int32_t Mod(int32_t i, int32_t n) {
  if (n <= 0) return 0;
  // Example: Mod(-1, 5) computes -1 % 5 = -1 and raises it to 4; a nonpositive n gives 0.
  int32_t r = static_cast<int32_t>(static_cast<int64_t>(i) % n);
  return r < 0 ? r + n : r;
}

int32_t ArrayIndex(const Arr* arr, int n, const int32_t* idx) {
  switch (n) {
    // With dims 2x3x4, indices {1, 2, 3} give (1*3 + 2)*4 + 3 = 23; one index uses only dim_c, two
    // use dim_b and dim_c.
    case 1: return Mod(idx[0], arr->dim_c);
    case 2: return Mod(idx[0], arr->dim_b) * arr->dim_c + Mod(idx[1], arr->dim_c);
    default:
      return (Mod(idx[0], arr->dim_a) * arr->dim_b + Mod(idx[1], arr->dim_b)) * arr->dim_c +
             Mod(idx[2], arr->dim_c);
  }
}

// Compares one character at a time; a double-byte character is one unit,
// compared by its two bytes. Single-byte letters fold when nocase.
static int CompareUnits(const char* a, const char* b, bool nocase) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(a);
  const uint8_t* q = reinterpret_cast<const uint8_t*>(b);
  for (;;) {
    int la = plat::CharLen(reinterpret_cast<const char*>(p));
    int lb = plat::CharLen(reinterpret_cast<const char*>(q));
    unsigned ua = p[0], ub = q[0];
    // A double-byte character becomes one unit with its first byte high.
    if (la == 2) ua = (ua << 8) | p[1];
    if (lb == 2) ub = (ub << 8) | q[1];
    if (nocase) {
      if (la == 1 && ua >= 'a' && ua <= 'z') ua -= 32;
      if (lb == 1 && ub >= 'a' && ub <= 'z') ub -= 32;
    }
    // A single byte compares below any double-byte unit that starts higher.
    if (la != lb) {
      // With different lengths the first bytes decide; equal first bytes fall through to the unit
      // test.
      unsigned fa = p[0], fb = q[0];
      if (fa != fb) return fa < fb ? -1 : 1;
    }
    if (ua != ub) return ua < ub ? -1 : 1;
    // Equal zero units mean both strings ended together.
    if (ua == 0) return 0;
    p += la;
    q += lb;
  }
}

int CompareText(const char* a, const char* b) { return CompareUnits(a, b, true); }
int CompareTextCase(const char* a, const char* b) { return CompareUnits(a, b, false); }

void FormatValues(const Cell* const* cells, int n, char* out, size_t size) {
  if (size == 0) return;
  size_t len = 0;
  out[0] = '\0';
  for (int k = 0; k < n && len + 1 < size; ++k) {
    const Cell& c = *cells[k];
    int w = 0;
    switch (c.kind) {
      case kInt: w = std::snprintf(out + len, size - len, "%d ", c.i); break;
      case kFloat: w = std::snprintf(out + len, size - len, "%f ", static_cast<double>(c.f)); break;
      case kString: w = std::snprintf(out + len, size - len, "%s ", c.s ? c.s->text : ""); break;
      case kIntArray: w = std::snprintf(out + len, size - len, "[INT_ARRAY] "); break;
      case kFloatArray: w = std::snprintf(out + len, size - len, "[FIXED_ARRAY] "); break;
      default: w = std::snprintf(out + len, size - len, "[STRING_ARRAY] "); break;
    }
    if (w < 0) break;
    len += static_cast<size_t>(w);
    // snprintf returns the untruncated length, so len is held at size - 1: with size 8, writes of
    // 6 and then 4 bytes would give 10, held to 7.
    if (len >= size) len = size - 1;
  }
  out[len] = '\0';
}

}  // namespace rt
