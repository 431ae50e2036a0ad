/*
 * Builds one shared set of lookup tables on first use and uses it for the name hashes, the fixed
 * code scramble and name-derived keys. The tables are filled once inside a function-local static.
 * The XOR functions repeat a 1024-byte key over the buffer, so applying the same key twice
 * restores the data. MakeNameKey replaces the single key that ApplyNameKey uses, so a name's key
 * must be made before its data is applied.
 */
#include "base/hash.h"

#include <cstring>
#include <mutex>

namespace base {
namespace {

struct Tables {
  uint32_t crc32[256];
  uint64_t crc64[256];
  uint8_t scramble[1024];
};

const Tables& GetTables() {
  static const Tables tables = [] {
    Tables t;
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      // Table-driven with right shifts: the table is indexed by low bytes, and the update in
      // NameCrc32Bytes shifts right to match.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      t.crc32[i] = c;
      uint64_t v = i;
      for (int k = 0; k < 8; ++k) {
        // Here the XOR comes before the shift, in the 32-bit loop after it; changing either order
        // changes every hash made from that table.
        if (v & 1) v ^= 0x85E1C3D753D46D27ull;
        v >>= 1;
      }
      t.crc64[i] = v;
      // Scramble byte 4i + b is byte b of crc32[i], low byte first.
      for (int b = 0; b < 4; ++b) t.scramble[i * 4 + b] = static_cast<uint8_t>(t.crc32[i] >> (8 * b));
    }
    return t;
  }();
  return tables;
}

// The process-wide name key (Part of the image decoder's protocol: one
// current key, replaced by MakeNameKey).
uint8_t g_name_key[1024];

}  // namespace

uint32_t NameCrc32Bytes(const void* data, size_t n) {
  const uint32_t* t = GetTables().crc32;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t r = 0xFFFFFFFFu;
  // Starts from all ones and inverts at the end; n of zero gives 0.
  for (size_t i = 0; i < n; ++i) r = (r >> 8) ^ t[(r ^ p[i]) & 0xFF];
  return r ^ 0xFFFFFFFFu;
}

uint32_t NameCrc32(const char* text) { return NameCrc32Bytes(text, std::strlen(text)); }

uint64_t NameCrc64(const char* text) {
  const uint64_t* t = GetTables().crc64;
  uint64_t r = ~0ull;
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; ++p) r = (r >> 8) ^ t[(r ^ *p) & 0xFF];
  return ~r;
}

const uint8_t* ScrambleTable() { return GetTables().scramble; }

void ApplyKey(const uint8_t key[1024], void* buf, size_t len) {
  uint8_t* p = static_cast<uint8_t*>(buf);
  // j & 1023 repeats the key every 1024 bytes: byte 1024 uses key[0] again.
  for (size_t j = 0; j < len; ++j) p[j] ^= key[j & 1023];
}

void UnscrambleCode(void* buf, size_t len) { ApplyKey(ScrambleTable(), buf, len); }

void BuildNameKey(const char* name, uint8_t key[1024]) {
  const uint32_t* t = GetTables().crc32;
  uint32_t h = NameCrc32(name);
  for (uint32_t i = 0; i < 256; ++i) {
    // Word i is the table entry at (low byte of h + i) mod 256, XORed with h: for low byte 0xF0
    // and i = 0x20 it takes entry 0x10.
    uint32_t w = t[((h & 0xFF) + i) & 0xFF] ^ h;
    for (int b = 0; b < 4; ++b) key[i * 4 + b] = static_cast<uint8_t>(w >> (8 * b));
  }
}

void MakeNameKey(const char* name) { BuildNameKey(name, g_name_key); }

void ApplyNameKey(void* buf, size_t len) { ApplyKey(g_name_key, buf, len); }

}  // namespace base
