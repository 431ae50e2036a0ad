// The environment file: what the game is (screen size, title, features,
// defaults), read once at start-up through the resource file system and
// never written. Lookups take the first entry whose key matches exactly.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "config/config.h"
#include "config/env_reader.h"
#include "fs/fs.h"
#include "platform/cp932.h"

namespace cfg {
namespace {

constexpr int kMaxReads = 400;
constexpr int kLineBuffer = 512;
constexpr int kMaxGap = 99;  // separator bytes between key and value

struct EnvState {
  std::vector<EnvEntry> entries;
} g_env;

// "|" stands for a blank; the trail byte of a double-byte character is
// never taken for it.
void UnbarValue(std::string* v) {
  for (size_t i = 0; i < v->size();) {
    int n = plat::CharLen(v->c_str() + i);
    if (n == 1 && (*v)[i] == '|') (*v)[i] = ' ';
    i += static_cast<size_t>(n);
  }
}

// One line in its zero-filled 512-byte buffer; false when it holds no entry.
bool ParseLine(char* line, EnvEntry* out) {
  uint8_t first = static_cast<uint8_t>(line[0]);
  if (first <= 0x20 || first == '/') return false;
  for (int i = 0; i < kLineBuffer; ++i)
    if (static_cast<uint8_t>(line[i]) <= 0x20) line[i] = '\0';
  size_t key_len = std::strlen(line);  // line[511] is always zero
  size_t v = key_len + 1;
  size_t limit = std::min<size_t>(v + kMaxGap, kLineBuffer);
  while (v < limit && line[v] == '\0') ++v;
  if (v >= limit) return false;
  out->key.assign(line, key_len);
  out->value.assign(line + v, strnlen(line + v, kLineBuffer - v));
  UnbarValue(&out->value);
  return true;
}

bool ReadFromStream(void* ctx, char* buf, int size) {
  return vfs::FfGets(static_cast<vfs::FfFile*>(ctx), buf, size) != nullptr;
}

const EnvEntry* Find(const char* key) {
  if (!key) return nullptr;
  for (const EnvEntry& e : g_env.entries)
    if (e.key == key) return &e;
  return nullptr;
}

}  // namespace

void EnvParse(EnvLineReader next, void* ctx, std::vector<EnvEntry>* out) {
  char line[kLineBuffer];
  for (int reads = 0; reads < kMaxReads; ++reads) {
    std::memset(line, 0, sizeof line);
    if (!next(ctx, line, kLineBuffer)) break;
    if (std::memcmp(line, "[EOF]", 5) == 0) break;
    EnvEntry e;
    if (ParseLine(line, &e)) out->push_back(std::move(e));
  }
}

int EnvLoad(const char* name) {
  g_env.entries.clear();
  ForgetSettingsKeyNames();
  vfs::FfFile* f = name ? vfs::FfopenTry(name, "rt") : nullptr;
  if (!f) return -1;
  EnvParse(ReadFromStream, f, &g_env.entries);
  vfs::FfClose(f);
  return 0;
}

int EnvInt(const char* key, int def) {
  const EnvEntry* e = Find(key);
  return e ? Atoi(e->value.c_str()) : def;
}

char* EnvString(const char* key, char* buf, size_t n, const char* def) {
  if (!buf || n == 0) return buf;
  const EnvEntry* e = Find(key);
  const char* src = e ? e->value.c_str() : def ? def : "";
  size_t len = strnlen(src, n - 1);
  std::memcpy(buf, src, len);
  buf[len] = '\0';
  return buf;
}

void EnvReset() {
  g_env.entries.clear();
  ForgetSettingsKeyNames();
}

int Atoi(const char* s) {
  if (!s) return 0;
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  bool negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  int64_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    v = v * 10 + (*s - '0');
    if (v > static_cast<int64_t>(INT32_MAX) + 1) v = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int>(v);
}

}  // namespace cfg
