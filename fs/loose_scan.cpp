// The loose-folder scan: hidden entries (names starting with ".") skipped,
// excluded extensions and subfolders left out, duplicates reported per
// folder, folders visited in a stable order (this platform lists them in no
// particular order; name order makes "the first row wins" the same on every
// run).
#include "fs/loose_scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>

#include "fs/names.h"
#include "fs/os_path.h"
#include "platform/cp932.h"

namespace vfs {
namespace {

struct Entry {
  std::string os;    // UTF-8 name
  std::string text;  // CP932 name
  std::string key;   // CP932 name lower-cased: the listing order
  bool folder;
};

struct ScanState {
  const ScanHooks* hooks;
  NameTable* table;
  std::unordered_map<uint64_t, std::vector<uint32_t>> seen;  // hash -> rows
  std::set<std::pair<dev_t, ino_t>> visited;                  // folders entered (link loops)
  bool full = false;
};

void Skipped(ScanState& s, const std::string& what) {
  if (s.hooks->skipped) s.hooks->skipped(what);
}

// Entries in the order a case-insensitive listing gives them.
std::vector<Entry> ListEntries(ScanState& s, const std::string& folder_os) {
  std::vector<Entry> out;
  DIR* d = ::opendir(folder_os.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;  // hidden, and "." / ".."
    struct stat st;
    std::string path = folder_os + "/" + name;
    if (::stat(path.c_str(), &st) != 0) continue;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
    std::string text;
    if (!plat::Cp932FromUtf8(name, &text) || HasBackslash(text)) {
      Skipped(s, path + ": the name has no Shift-JIS form or holds a backslash; left out");
      continue;
    }
    std::string key = LowerName(text);
    out.push_back({name, text, key, S_ISDIR(st.st_mode)});
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(),
            [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.text < b.text; });
  return out;
}

void AddFile(ScanState& s, const Entry& e, uint32_t dir) {
  NameTable& t = *s.table;
  if (t.rows.size() >= kMaxFolderRows) {
    if (!s.full) Skipped(s, t.dirs[dir].os + ": more files than one folder may hold; the rest are left out");
    s.full = true;
    return;
  }
  uint64_t hash = NameKey64(e.text);
  auto& earlier = s.seen[hash];
  if (s.hooks->duplicate && !SameNameNoCase(Extension(e.text), ".txt"))
    for (uint32_t row : earlier) s.hooks->duplicate(e.text, t.dirs[t.rows[row].dir].text, t.dirs[dir].text);
  earlier.push_back(static_cast<uint32_t>(t.rows.size()));
  t.files.push_back({e.text, e.os});
  t.rows.push_back({hash, dir, static_cast<uint32_t>(t.files.size() - 1)});
  if (s.hooks->pump) s.hooks->pump();
}

void ScanOne(ScanState& s, const std::string& folder_os, const std::string& folder_text, int depth) {
  struct stat st;
  if (::stat(folder_os.c_str(), &st) != 0 || !s.visited.insert({st.st_dev, st.st_ino}).second) return;
  if (depth > kMaxFolderDepth) {
    Skipped(s, folder_os + ": folders nested too deeply; left out");
    return;
  }
  NameTable& t = *s.table;
  t.dirs.push_back({folder_text, folder_os});
  uint32_t dir = static_cast<uint32_t>(t.dirs.size() - 1);
  for (const Entry& e : ListEntries(s, folder_os)) {
    if (!e.folder) {
      if (!IsExcludedExtension(e.text)) AddFile(s, e, dir);
    } else if (!IsExcludedSubfolder(e.text)) {
      ScanOne(s, folder_os + "/" + e.os, folder_text + "\\" + e.text, depth + 1);
    }
  }
}

}  // namespace

bool IsExcludedExtension(const std::string& file) {
  static const char* const kExcluded[] = {".lnk", ".exe", ".com", ".dll", ".log", ".sue",
                                          ".vix", ".mdb", ".mjh", ".db",  ".bat"};
  std::string_view ext = Extension(file);
  for (const char* x : kExcluded)
    if (SameNameNoCase(ext, x)) return true;
  return false;
}

bool IsExcludedSubfolder(const std::string& name) {
  // A trail byte is never "." (0x2E), so the last byte tells.
  if (!name.empty() && name.back() == '.') return true;
  if (SameNameNoCase(name, "debuginfo") || SameNameNoCase(name, "mdb")) return true;
  // "backup" in that case, starting at a character (never at a trail byte).
  for (size_t i = 0; i < name.size(); i += plat::CharLen(name.c_str() + i))
    if (name.compare(i, 6, "backup") == 0) return true;
  return false;
}

void ScanFolder(const std::string& folder_os, const std::string& folder_text, const ScanHooks& hooks,
                NameTable* out) {
  out->Clear();
  ScanState s{&hooks, out, {}, {}, false};
  ScanOne(s, folder_os, folder_text, 0);
  out->by_hash.resize(out->rows.size());
  for (uint32_t i = 0; i < out->by_hash.size(); ++i) out->by_hash[i] = i;
  std::stable_sort(out->by_hash.begin(), out->by_hash.end(),
                   [&](uint32_t a, uint32_t b) { return out->rows[a].hash < out->rows[b].hash; });
}

}  // namespace vfs
