// Reading and writing the settings file format (see settings_file.h).
#include "config/settings_file.h"

#include <cstdio>

#include "fs/names.h"
#include "fs/os_path.h"
#include "platform/cp932.h"

namespace cfg {
namespace {

// A file must start with this text; ParseSettings gives no keys for a file without it and never
// parses its first line.
constexpr std::string_view kMagic = "; velnor settings";

enum class Part { kName, kValue, kSection };

void Hex(std::string* out, uint8_t b) {
  char buf[5];
  std::snprintf(buf, sizeof buf, "\\x%02X", b);
  *out += buf;
}

// Control bytes are hex in every part; a name also hexes '=', which ends it, and a leading ';' or
// '[', which would read as a comment or a header; a section hexes ']'.
bool NeedsHex(char c, size_t at, Part part) {
  uint8_t b = static_cast<uint8_t>(c);
  if (b < 0x20 || b == 0x7F) return true;
  if (part == Part::kName) return c == '=' || (at == 0 && (c == ';' || c == '['));
  if (part == Part::kSection) return c == ']';
  return false;
}

std::string Escape(std::string_view s, Part part) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    uint8_t b = static_cast<uint8_t>(s[i]);
    size_t n = plat::IsLeadByte(b) && i + 1 < s.size() ? 2 : 1;
    // Non-ASCII bytes are written as UTF-8 when the CP932 round trip is exact, otherwise as one
    // \xHH per byte; a lone 0x81 at the end becomes \x81.
    if (b >= 0x80) {
      std::string utf8, back;
      std::string_view ch = s.substr(i, n);
      if (plat::Utf8FromCp932Strict(ch, &utf8) && plat::Cp932FromUtf8(utf8, &back) && back == ch) out += utf8;
      else for (char c : ch) Hex(&out, static_cast<uint8_t>(c));
    } else if (s[i] == '\\') {
      // The backslash is doubled because it starts every escape.
      out += "\\\\";
    } else if (NeedsHex(s[i], i, part)) {
      Hex(&out, b);
    } else {
      out += s[i];
    }
    i += n;
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The CP932 bytes of escaped text; false when it cannot be read.
bool Unescape(std::string_view s, std::string* out) {
  out->clear();
  for (size_t i = 0; i < s.size();) {
    // A run of bytes at or above 0x80 is read as UTF-8 and turned back into CP932 as a whole; a
    // run that fails makes the whole text unreadable.
    if (static_cast<uint8_t>(s[i]) >= 0x80) {
      size_t j = i;
      while (j < s.size() && static_cast<uint8_t>(s[j]) >= 0x80) ++j;
      std::string bytes;
      if (!plat::Cp932FromUtf8(s.substr(i, j - i), &bytes)) return false;
      *out += bytes;
      i = j;
    } else if (s[i] != '\\') {
      *out += s[i++];
    } else if (i + 1 < s.size() && s[i + 1] == '\\') {
      *out += '\\';
      i += 2;
    } else if (i + 3 < s.size() && s[i + 1] == 'x' && HexDigit(s[i + 2]) >= 0 && HexDigit(s[i + 3]) >= 0) {
      *out += static_cast<char>(HexDigit(s[i + 2]) * 16 + HexDigit(s[i + 3]));
      i += 4;
    } else {
      // Any other backslash, one at the end included, makes the text unreadable.
      return false;
    }
  }
  return true;
}

void ParseLine(std::string_view line, SettingsDoc* doc, SettingsKey** key) {
  if (line.empty() || line[0] == ';') return;
  if (line[0] == '[') {
    std::string path;
    // "[]" selects the unnamed key; a header whose path cannot be read sets key to null, so its
    // lines are skipped until the next readable header.
    if (line.back() == ']' && Unescape(line.substr(1, line.size() - 2), &path)) *key = doc->FindOrAdd(path);
    else *key = nullptr;  // values of an unreadable section are left out
    return;
  }
  size_t eq = line.find('=');
  std::string name, value;
  // A line without '=', or with a name or value that cannot be read, is dropped; the first '='
  // splits it, so the value may contain more.
  if (!*key || eq == std::string_view::npos || !Unescape(line.substr(0, eq), &name) ||
      !Unescape(line.substr(eq + 1), &value))
    return;
  SettingsDoc::SetValue(*key, name, value);
}

}  // namespace

// Paths match without case, so the key added first keeps its spelling.
SettingsKey* SettingsDoc::Find(std::string_view path) {
  for (SettingsKey& k : keys)
    if (vfs::SameNameNoCase(k.path, path)) return &k;
  return nullptr;
}

SettingsKey* SettingsDoc::FindOrAdd(std::string_view path) {
  if (SettingsKey* k = Find(path)) return k;
  keys.push_back({std::string(path), {}});
  // The pointer is into the vector and stays valid only until keys grows again.
  return &keys.back();
}

const SettingsValue* SettingsDoc::FindValue(const SettingsKey& key, std::string_view name) {
  for (const SettingsValue& v : key.values)
    if (vfs::SameNameNoCase(v.name, name)) return &v;
  return nullptr;
}

void SettingsDoc::SetValue(SettingsKey* key, std::string_view name, std::string_view value) {
  for (SettingsValue& v : key->values) {
    if (vfs::SameNameNoCase(v.name, name)) {
      v.value = value;  // the name keeps the case it was first written with
      return;
    }
  }
  key->values.push_back({std::string(name), std::string(value)});
}

bool ParseSettings(std::string_view text, SettingsDoc* out) {
  out->keys.clear();
  // Text that is too large or has no marker leaves the doc with no keys and returns false.
  if (text.size() > kMaxSettingsFile || text.substr(0, kMagic.size()) != kMagic) return false;
  // The unnamed key is created first, so values before any header belong to it.
  SettingsKey* key = out->FindOrAdd("");
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(pos, nl - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // pos > 0 skips the first line, which holds the marker.
    if (pos > 0) ParseLine(line, out, &key);
    pos = nl + 1;
  }
  return true;
}

std::string SerializeSettings(const SettingsDoc& doc) {
  std::string out(kMagic);
  out += '\n';
  auto write_values = [&](const SettingsKey& k) {
    for (const SettingsValue& v : k.values) out += Escape(v.name, Part::kName) + "=" + Escape(v.value, Part::kValue) + "\n";
  };
  // The file's own key first: values after a section header belong to it.
  for (const SettingsKey& k : doc.keys)
    if (k.path.empty()) write_values(k);
  for (const SettingsKey& k : doc.keys) {
    if (k.path.empty()) continue;  // an empty key still exists
    // Keys are written in vector order; a key without values is still written as a bare header, so
    // it exists after the file is read back.
    out += "[" + Escape(k.path, Part::kSection) + "]\n";
    write_values(k);
  }
  return out;
}

}  // namespace cfg
