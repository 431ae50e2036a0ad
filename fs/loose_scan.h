// Scanning a loose folder into its name table: one row per file, keyed by the
// CRC-64 of the lower-cased CP932 file name, pointing at the folder that holds
// it. The archive tool packs folders with the same rules, so a folder packed
// holds exactly what the runtime would have found in it loose.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vfs {

struct NameRow {
  uint64_t hash;
  uint32_t dir;   // index into NameTable::dirs
  uint32_t file;  // index into NameTable::files
};

struct NameDir {
  std::string text;  // CP932, absolute where it can be, no trailing "\"
  std::string os;    // the folder on disk
};

struct NameFile {
  std::string name;  // CP932
  std::string os;    // UTF-8 as on disk
};

struct NameTable {
  std::vector<NameRow> rows;  // scan order
  std::vector<NameDir> dirs;
  std::vector<NameFile> files;
  std::vector<uint32_t> by_hash;  // row numbers sorted by (hash, row): scan order among equals

  void Clear() { *this = NameTable(); }
  // Rows with this hash, in scan order.
  template <typename Fn>
  bool ForEachRow(uint64_t hash, Fn&& fn) const;
};

// Bounds on what one folder may make the runtime hold.
constexpr size_t kMaxFolderRows = 1u << 20;
constexpr int kMaxFolderDepth = 64;

struct ScanHooks {
  // A file whose hash equals an earlier row's: name as found, the earlier
  // row's folder, the current folder (CP932).
  void (*duplicate)(const std::string& name, const std::string& earlier, const std::string& current) = nullptr;
  // After every indexed file (lets the window process its messages).
  void (*pump)() = nullptr;
  // A file or folder left out because its name has no CP932 form, or a
  // limit was reached (UTF-8 text).
  void (*skipped)(const std::string& what) = nullptr;
};

// Scans folder_os (its CP932 text given) depth first in name order.
void ScanFolder(const std::string& folder_os, const std::string& folder_text, const ScanHooks& hooks,
                NameTable* out);

// The filters, for the tool and the tests.
bool IsExcludedExtension(const std::string& cp932_file);
bool IsExcludedSubfolder(const std::string& cp932_name);

template <typename Fn>
bool NameTable::ForEachRow(uint64_t hash, Fn&& fn) const {
  size_t lo = 0, hi = by_hash.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (rows[by_hash[mid]].hash < hash) lo = mid + 1;
    else hi = mid;
  }
  for (size_t i = lo; i < by_hash.size() && rows[by_hash[i]].hash == hash; ++i)
    if (fn(rows[by_hash[i]])) return true;
  return false;
}

}  // namespace vfs
