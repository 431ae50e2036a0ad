// Little-endian helpers for the persistence files: appending words to a byte
// buffer when writing, and a bounded cursor when reading. Every read goes
// through the cursor, which never reads past the end of the data it was given
// and remembers the first failure, so a parser can read a whole header and
// check once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace persist {

inline void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void PutI32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }

inline void AppendU32(std::vector<uint8_t>* out, uint32_t v) {
  uint8_t b[4];
  PutU32(b, v);
  out->insert(out->end(), b, b + 4);
}
inline void AppendI32(std::vector<uint8_t>* out, int32_t v) { AppendU32(out, static_cast<uint32_t>(v)); }
inline void AppendBytes(std::vector<uint8_t>* out, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + n);
}
// A zero-padded text field of n bytes; the text is cut to n - 1 bytes so the
// field always holds its terminator.
inline void AppendTextField(std::vector<uint8_t>* out, const char* text, size_t n) {
  size_t len = std::strlen(text);
  if (len > n - 1) len = n - 1;
  size_t at = out->size();
  out->resize(at + n, 0);
  std::memcpy(out->data() + at, text, len);
}

// A read-only window on bytes. A read that does not fit fails, leaves the
// position unchanged and marks the cursor bad; later reads fail too.
struct Cursor {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  bool ok = true;

  Cursor() = default;
  Cursor(const uint8_t* d, size_t n) : data(d), size(n) {}

  size_t left() const { return size - pos; }
  // True when n more bytes can be read (n counted in 64 bits by callers that
  // multiply counts).
  bool has(uint64_t n) const { return ok && n <= left(); }
  const uint8_t* take(uint64_t n) {
    if (!has(n)) {
      ok = false;
      return nullptr;
    }
    const uint8_t* p = data + pos;
    pos += static_cast<size_t>(n);
    return p;
  }
  uint32_t u32() {
    const uint8_t* p = take(4);
    return p ? GetU32(p) : 0;
  }
  int32_t i32() { return static_cast<int32_t>(u32()); }
};

}  // namespace persist
