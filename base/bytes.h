// Little-endian bytes: the one set of readers and writers for every file
// format and for bytecode operands, and a bounded cursor for every reader of
// outside data (script objects, archives, images, sounds, saves, settings,
// glyph caches).
//
// The cursor never reads past the end of the window it was given. A read that
// does not fit fails, leaves the position where it was and marks the cursor
// bad; later reads fail too and give zeros. So a parser reads a whole header
// and checks `ok` once, the way stb_image reads its files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace base {

// --- raw access at a pointer (the caller has checked the bounds) ---

inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline int16_t GetI16(const uint8_t* p) { return static_cast<int16_t>(GetU16(p)); }
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }
inline uint64_t GetU64(const uint8_t* p) { return GetU32(p) | static_cast<uint64_t>(GetU32(p + 4)) << 32; }
inline float GetF32(const uint8_t* p) {
  uint32_t u = GetU32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutI16(uint8_t* p, int16_t v) { PutU16(p, static_cast<uint16_t>(v)); }
inline void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void PutI32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }
inline void PutU64(uint8_t* p, uint64_t v) {
  PutU32(p, static_cast<uint32_t>(v));
  PutU32(p + 4, static_cast<uint32_t>(v >> 32));
}

// --- appending to a growing buffer (writers) ---

// Grows the buffer and copies: GCC 12 at -O3 misreads vector::insert of a
// byte range as an overflow (-Wstringop-overflow), a false alarm.
inline void AppendBytes(std::vector<uint8_t>* out, const void* data, size_t n) {
  if (n == 0) return;
  size_t at = out->size();
  out->resize(at + n);
  std::memcpy(out->data() + at, data, n);
}
inline void AppendU16(std::vector<uint8_t>* out, uint16_t v) {
  uint8_t b[2];
  PutU16(b, v);
  AppendBytes(out, b, 2);
}
inline void AppendU32(std::vector<uint8_t>* out, uint32_t v) {
  uint8_t b[4];
  PutU32(b, v);
  AppendBytes(out, b, 4);
}
inline void AppendI32(std::vector<uint8_t>* out, int32_t v) { AppendU32(out, static_cast<uint32_t>(v)); }
// A zero-padded text field of n bytes; the text is cut to n - 1 bytes so the
// field always holds its terminator.
inline void AppendTextField(std::vector<uint8_t>* out, const char* text, size_t n) {
  size_t len = std::strlen(text);
  if (len > n - 1) len = n - 1;
  size_t at = out->size();
  out->resize(at + n, 0);
  std::memcpy(out->data() + at, text, len);
}

// --- the bounded cursor ---

struct ByteCursor {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  bool ok = true;  // false from the first read that did not fit

  ByteCursor() = default;
  ByteCursor(const uint8_t* d, size_t n) : data(d), size(n) {}
  ByteCursor(const std::vector<uint8_t>& v) : data(v.data()), size(v.size()) {}

  size_t left() const { return size - pos; }
  // True when n more bytes can be read (n is 64-bit so that callers may pass
  // a product of counts without overflow).
  bool has(uint64_t n) const { return ok && n <= left(); }
  // True when n bytes lie at offset `at` of the window (absolute offsets, for
  // formats read by position rather than in sequence).
  bool has_at(uint64_t at, uint64_t n) const { return at <= size && n <= size - at; }

  // The next n bytes, or nullptr (and the cursor bad) when they do not fit.
  const uint8_t* take(uint64_t n) {
    if (!has(n)) {
      ok = false;
      return nullptr;
    }
    const uint8_t* p = data + pos;
    pos += static_cast<size_t>(n);
    return p;
  }
  bool skip(uint64_t n) { return take(n) != nullptr; }
  // Moves to an absolute offset inside the window (the end included).
  bool seek(uint64_t at) {
    if (!ok || at > size) {
      ok = false;
      return false;
    }
    pos = static_cast<size_t>(at);
    return true;
  }
  bool read(void* dst, size_t n) {
    const uint8_t* p = take(n);
    if (p) std::memcpy(dst, p, n);
    return p != nullptr;
  }

  uint8_t u8() {
    const uint8_t* p = take(1);
    return p ? p[0] : 0;
  }
  uint16_t u16() {
    const uint8_t* p = take(2);
    return p ? GetU16(p) : 0;
  }
  uint32_t u32() {
    const uint8_t* p = take(4);
    return p ? GetU32(p) : 0;
  }
  uint64_t u64() {
    const uint8_t* p = take(8);
    return p ? GetU64(p) : 0;
  }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  float f32() {
    const uint8_t* p = take(4);
    return p ? GetF32(p) : 0.0f;
  }

  // Reads at an absolute offset without moving; 0 (and the cursor bad) when
  // the bytes are not in the window.
  uint16_t u16_at(uint64_t at) {
    if (!has_at(at, 2)) return fail16();
    return GetU16(data + at);
  }
  uint32_t u32_at(uint64_t at) {
    if (!has_at(at, 4)) return fail32();
    return GetU32(data + at);
  }
  int32_t i32_at(uint64_t at) { return static_cast<int32_t>(u32_at(at)); }

 private:
  uint16_t fail16() {
    ok = false;
    return 0;
  }
  uint32_t fail32() {
    ok = false;
    return 0;
  }
};

}  // namespace base
