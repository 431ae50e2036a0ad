// Minimal environment reader and an empty settings store, used until the full
// configuration subsystem lands.
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "config/config.h"
#include "fs/fs.h"

namespace cfg {
namespace {
// Entries are kept in file order and lookups take the first match, so a repeated key keeps its
// first value; EnvLoad appends without clearing, so only EnvReset empties the list.
std::vector<std::pair<std::string, std::string>> g_env;
}

// Returns -1 when the file cannot be opened, otherwise 0 however many entries were read; at most
// 400 lines are read and any further lines are ignored.
int EnvLoad(const char* name) {
  vfs::FfFile* f = vfs::FfopenTry(name, "rt");
  if (!f) return -1;
  char line[512];
  for (int reads = 0; reads < 400; ++reads) {
    // Zero-filling makes the bytes past the text read as separators, so the value search below
    // stops at zeros and not at bytes left over from an earlier line.
    std::memset(line, 0, sizeof line);
    if (!vfs::FfGets(f, line, 512)) break;
    if (std::strncmp(line, "[EOF]", 5) == 0) break;
    unsigned char first = static_cast<unsigned char>(line[0]);
    // A line beginning with a blank, a control byte or '/' is a comment.
    if (first <= 0x20 || first == '/') continue;
    // Every byte at or below 0x20 becomes zero, so the key ends at its first blank and the value
    // ends at the next one, which drops the trailing newline.
    for (char& c : line)
      if (static_cast<unsigned char>(c) <= 0x20) c = '\0';
    std::string key = line;
    size_t at = key.size() + 1;
    // Skips up to 99 zero bytes after the key; "W  640\n" gives key "W" with v stopping at '6' and
    // value "640", while a key with no value inside the gap is dropped.
    size_t v = at;
    while (v < at + 99 && v < sizeof line && line[v] == '\0') ++v;
    if (v >= at + 99 || v >= sizeof line) continue;
    std::string value = line + v;
    for (size_t i = 0; i < value.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(value[i]);
      // A CP932 lead byte skips its trail byte, so a trail byte equal to '|' is kept and only a
      // single-byte '|' becomes a blank.
      if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) { ++i; continue; }
      if (c == '|') value[i] = ' ';
    }
    g_env.emplace_back(std::move(key), std::move(value));
  }
  vfs::FfClose(f);
  return 0;
}

int EnvInt(const char* key, int def) {
  for (auto& e : g_env)
    if (e.first == key) return std::atoi(e.second.c_str());
  return def;
}

char* EnvString(const char* key, char* buf, size_t n, const char* def) {
  const char* src = def;
  for (auto& e : g_env)
    if (e.first == key) { src = e.second.c_str(); break; }
  // With n zero nothing is written; otherwise the copy is cut to n - 1 bytes and always ends in a
  // zero.
  if (n == 0) return buf;
  std::strncpy(buf, src, n - 1);
  buf[n - 1] = '\0';
  return buf;
}

void EnvReset() { g_env.clear(); }

// These are fixed names: REG_GLOBAL and REG_LOCAL are not read here.
const char* RegGlobalName() { return "VELNOR_SYSTEM"; }
const char* RegLocalName() { return "VELNOR_RUNTIME"; }
// The store keeps nothing: readers give their default, and writers and the delete return -1.
int RegReadInt(const char*, const char*, const char*, int def) { return def; }
int RegWriteInt(const char*, const char*, const char*, int) { return -1; }
// The default is copied into buf, cut to n - 1 bytes, and -1 is still returned, so the caller sees
// a failure but gets usable text.
int RegReadString(const char*, const char*, const char*, const char* def, char* buf, size_t n) {
  if (n) { std::strncpy(buf, def, n - 1); buf[n - 1] = '\0'; }
  return -1;
}
int RegWriteString(const char*, const char*, const char*, const char*) { return -1; }
int RegWriteStringFlushed(const char*, const char*, const char*, const char*) { return -1; }
int RegDeleteSettings(Root, const char*, const char*) { return -1; }
int SystemRegReadString(Root, const char*, const char*, const char* def, char* buf, size_t n) {
  if (n) { std::strncpy(buf, def, n - 1); buf[n - 1] = '\0'; }
  return -1;
}
int SystemRegWriteString(Root, const char*, const char*, const char*, bool) { return -1; }
// These use the fixed names above, so a read gives def and a write is dropped.
int SettingInt(const char* value, int def) { return RegReadInt(RegGlobalName(), RegLocalName(), value, def); }
void SetSettingInt(const char* value, int v) { RegWriteInt(RegGlobalName(), RegLocalName(), value, v); }

}  // namespace cfg
