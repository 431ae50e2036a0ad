// The settings file: the registry keys of the original platform as UTF-8
// text files that a person can read and edit.
//
//   ; velnor settings
//   MusicVolume=650
//   WatchList=@score,#cleared
//   [SOFTWARE\Microsoft\Windows NT\CurrentVersion\MCI Extensions]
//   mpg=MPEGVideo
//
// The first line is the magic "; velnor settings"; a file without it is
// foreign and reads as holding no values. Values before any "[section]"
// belong to the key of the file itself; a section names another key by its
// full path (the machine-wide file holds several). Names, values and section
// paths are CP932 bytes, written character by character:
//   - a double-byte or half-width character as its UTF-8 form when that form
//     converts back to the same bytes, else as \xHH per byte;
//   - "\" (a single-byte character, never a trail byte) as \\;
//   - bytes below 0x20 and 0x7F as \xHH;
//   - in names: "=" and a leading ";" or "[" as \xHH; in section paths: "]"
//     as \xHH.
// So every byte string comes back exactly. Lines that cannot be read (no
// "=", a bad escape, text without a CP932 form) are left out; a file larger
// than kMaxSettingsFile reads as empty. Value names and section paths compare
// without case (single-byte letters), as the registry's do.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cfg {

constexpr size_t kMaxSettingsFile = 4u << 20;

struct SettingsValue {
  std::string name;   // CP932
  std::string value;  // CP932
};

struct SettingsKey {
  std::string path;  // CP932 key path; empty: the key of the file itself
  std::vector<SettingsValue> values;
};

struct SettingsDoc {
  std::vector<SettingsKey> keys;

  SettingsKey* Find(std::string_view path);
  SettingsKey* FindOrAdd(std::string_view path);
  static const SettingsValue* FindValue(const SettingsKey& key, std::string_view name);
  static void SetValue(SettingsKey* key, std::string_view name, std::string_view value);
};

// False for a foreign file (the doc is then empty).
bool ParseSettings(std::string_view text, SettingsDoc* out);
std::string SerializeSettings(const SettingsDoc& doc);

}  // namespace cfg
