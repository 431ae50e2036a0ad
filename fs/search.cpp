// The search order: registering and dropping search folders, and every
// lookup (open, size, path, existence, time) walking it in order.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "base/boxes.h"
#include "base/exit.h"
#include "base/log.h"
#include "fs/names.h"
#include "fs/os_path.h"
#include "fs/search_state.h"
#include "platform/cp932.h"

namespace vfs {

// The functions here read and change this state only with FsLock held.
FsState g_fs;

// A function-local static is built on first use, whatever order other files set up their globals
// in.
std::mutex& FsLock() {
  static std::mutex lock;
  return lock;
}

namespace {

// Walks the order from the highest priority; the first name equal without case is returned.
SearchFolder* FindEntry(const char* name) {
  for (auto& e : g_fs.order)
    if (SameNameNoCase(e->name, name)) return e.get();
  return nullptr;
}

// --- loading an entry ---

void ReportDuplicate(const std::string& name, const std::string& earlier, const std::string& current) {
  // The scan calls this once for each earlier row with the same hash, so a name found in three
  // folders gives one box for the second folder and two for the third.
  base::RetryCancelBox(SJ("ファイル[ %s ]が[ %s ]と[ %s ]に存在します"), name.c_str(), earlier.c_str(), current.c_str());
}

void ReportSkipped(const std::string& what) {
  std::fprintf(stderr, "velnor: %s\n", what.c_str());
  std::string text;
  // The log takes CP932 text, so a message without a CP932 form is logged as a fixed line; stderr
  // still gets the UTF-8 original.
  if (!plat::Cp932FromUtf8(what, &text)) text = "a file name without a Shift-JIS form was left out";
  base::LogLine(text.c_str());
}


// Reports the reason on stderr, shows a fatal box naming the archive, and exits with -1; it never
// returns.
[[noreturn]] void Damaged(const char* name, const std::string& path, const std::string& why) {
  std::fprintf(stderr, "velnor: %s: %s\n", path.c_str(), why.c_str());
  base::FatalBox(SJ("ファイル[%s]が破損しています。再インストールしてください"), name);
  base::ExitProgram(-1);
}

// The archive name + ".arc", first in the base folder, then in the working
// folder.
FILE* OpenArchiveFile(const std::string& name_os, const std::string& name_text, const std::string& base,
                      const std::string& base_os, std::string* text, std::string* os) {
  // base_os always ends in "/", so with base_os "game/" and name_os "bgm" the first try is
  // "game/bgm.arc", then "bgm.arc" under the working folder.
  std::string file_os = name_os + ".arc";
  if (!base.empty()) {
    if (FILE* f = OpenRegularFile(base_os + file_os, os)) {
      *text = base + name_text + ".arc";
      return f;
    }
  }
  FILE* f = OpenRegularFile(file_os, os);
  if (f) *text = name_text + ".arc";
  return f;
}

// The folder's CP932 text for its rows: absolute where the working folder
// has a CP932 form, else as it was found.
std::string FolderText(const std::string& found_os, const std::string& fallback) {
  // A relative path is made absolute against the working folder; when that has no CP932 form, the
  // registration-based text is kept instead.
  std::string abs = found_os[0] == '/' ? found_os : WorkingFolder() + "/" + found_os;
  std::string text;
  if (Cp932PathOf(abs, &text)) return text;
  return fallback;
}

int LoadLoose(const std::string& name, const std::string& name_os, const std::string& base,
              const std::string& base_os, SearchFolder* e) {
  std::string found, fallback;
  if (!base.empty() && FindFolder(base_os + name_os, &found)) fallback = base + name;
  else if (FindFolder(name_os, &found)) fallback = name;
  else return -1;
  std::string text = FolderText(found, fallback);
  e->kind = 0;
  e->location = text + "\\";
  e->location_os = found + "/";
  ScanHooks hooks;
  hooks.duplicate = ReportDuplicate;
  hooks.pump = g_fs_seams.pump;
  hooks.skipped = ReportSkipped;
  ScanFolder(found, text, hooks, &e->names);
  e->loaded = true;
  // A folder with no indexed files reports -1, though the entry is marked loaded.
  return e->names.rows.empty() ? -1 : 0;
}

// Loads the entry for name from disk (no lock held: the scan may show boxes).
int LoadEntry(const char* name, const std::string& base, const std::string& base_os, SearchFolder* e) {
  // Cleared first so that a failed load leaves no index or rows from an earlier load.
  e->index = ArcIndex();
  e->names.Clear();
  e->loaded = false;
  std::string name_os;
  if (!plat::OsPathFromCp932(name, &name_os) || name_os.empty()) return -1;
  std::string text, os;
  if (FILE* f = OpenArchiveFile(name_os, name, base, base_os, &text, &os)) {
    std::string why;
    // The archive is closed whether or not its index reads; a damaged index ends the program.
    bool ok = ReadArcIndex(f, &e->index, &why);
    std::fclose(f);
    if (!ok) Damaged(name, os, why);
    e->kind = e->index.kind;
    e->location = text;
    e->location_os = os;
    e->loaded = true;
    return e->kind;
  }
  return LoadLoose(name, name_os, base, base_os, e);
}

}  // namespace

// Only a loaded archive with 32-bit keys is kept as it is; any other entry of that name is loaded
// again. Loading runs without the lock because the scan may show boxes, so the name is looked up
// again afterwards.
int AddSearchFolder(const char* name, int audio) {
  if (!name) return -1;
  std::string base, base_os;
  {
    std::lock_guard<std::mutex> guard(FsLock());
    SearchFolder* e = FindEntry(name);
    if (e && e->kind == 1 && e->loaded) return 1;
    base = g_fs.base;
    base_os = g_fs.base_os;
  }
  auto fresh = std::make_unique<SearchFolder>();
  fresh->name = name;
  fresh->audio = audio;
  int result = LoadEntry(name, base, base_os, fresh.get());
  std::lock_guard<std::mutex> guard(FsLock());
  if (SearchFolder* e = FindEntry(name)) {
    *e = std::move(*fresh);  // in place: the entry keeps its priority
    return result;
  }
  // A new name that failed to load is never registered.
  if (result != -1) g_fs.order.push_back(std::move(fresh));
  return result;
}

void DropSearchFolder(const char* name) {
  if (!name) return;
  std::lock_guard<std::mutex> guard(FsLock());
  if (SearchFolder* e = FindEntry(name)) {
    // The entry keeps its place in the order, so adding the name again reloads it at the same
    // priority.
    e->index.members.clear();
    e->index.members.shrink_to_fit();
    e->index.count = 0;
    e->names.Clear();
    e->loaded = false;
  }
}

// --- lookups ---

namespace {

enum class Want { kOpen, kSize, kPath, kTime };

struct Hit {
  FILE* fp = nullptr;  // kOpen only
  int64_t start = 0;
  int64_t size = 0;
  std::string path;   // CP932 (kPath)
  uint64_t time = 0;  // kTime
};

// Opens (kOpen) or looks at one file on disk; fills the hit.
bool TakeFile(const std::string& os, const std::string& text, Want want, Hit* hit) {
  // The size comes from the opened descriptor, so it describes the file actually opened; path and
  // time stay unset.
  if (want == Want::kOpen) {
    FILE* f = OpenRegularFile(os);
    if (!f) return false;
    struct stat st;
    if (::fstat(::fileno(f), &st) != 0) {
      std::fclose(f);
      return false;
    }
    hit->fp = f;
    hit->start = 0;
    hit->size = st.st_size;
    return true;
  }
  struct stat st;
  if (!StatRegularFile(os, &st)) return false;
  hit->size = st.st_size;
  hit->time = FileTime100ns(st);
  hit->path = text;
  return true;
}

bool TakeMember(const SearchFolder& e, const ArcMember& m, Want want, Hit* hit) {
  if (want == Want::kOpen) {
    // Each open opens the archive anew and seeks to the member; start and size then mark the
    // member's span inside it.
    FILE* f = OpenRegularFile(e.location_os);
    if (!f) return false;
    if (fseeko(f, static_cast<off_t>(m.offset), SEEK_SET) != 0) {
      std::fclose(f);
      return false;
    }
    hit->fp = f;
  } else {
    struct stat st;
    if (!StatRegularFile(e.location_os, &st)) return false;
  }
  hit->start = m.offset;
  hit->size = m.size;
  hit->path = e.location;
  return true;
}

bool TryBase(const char* name, Want want, Hit* hit) {
  if (g_fs.base.empty()) return false;
  std::string os;
  if (!plat::OsPathFromCp932(name, &os)) return false;
  // The whole name, subfolders included, is tried as a plain file under the base folder.
  return TakeFile(g_fs.base_os + os, g_fs.base + name, want, hit);
}

bool TryLoose(const SearchFolder& e, uint64_t key, Want want, Hit* hit) {
  // Equal hashes come in scan order, so the first folder in name order that holds a readable file
  // wins; a vanished file falls through to the next row.
  return e.names.ForEachRow(key, [&](const NameRow& row) {
    const NameDir& dir = e.names.dirs[row.dir];
    const NameFile& file = e.names.files[row.file];
    return TakeFile(dir.os + "/" + file.os, dir.text + "\\" + file.name, want, hit);
  });
}

// The walk of the search order, under the lock.
bool Resolve(const char* name, Want want, Hit* hit) {
  std::string_view file = FinalComponent(name);
  std::string_view ext = Extension(file);
  // Audio files prefer the search folders over the base folder; every other file prefers the base
  // folder.
  bool audio = SameNameNoCase(ext, ".ogg") || SameNameNoCase(ext, ".wav");
  if (!audio && TryBase(name, want, hit)) return true;
  // A name with folders in it, or one ending in a separator, is looked up under the base folder
  // only.
  if (HasBackslash(name) || file.empty()) return false;
  bool have32 = false, have64 = false;
  uint32_t key32 = 0;
  uint64_t key64 = 0;
  for (const auto& ep : g_fs.order) {
    const SearchFolder& e = *ep;
    if (!e.loaded) continue;
    if (e.kind == 0) {
      // Size queries for non-audio names skip loose folders registered as audio.
      if (want == Want::kSize && e.audio && !audio) continue;
      if (!have64) key64 = NameKey64(file), have64 = true;
      if (TryLoose(e, key64, want, hit)) return true;
    } else if (want != Want::kTime) {
      uint64_t key;
      // Kind 2 archives are keyed by 64-bit hashes and all others by 32-bit ones; each key is
      // computed at most once per lookup.
      if (e.kind == 2) {
        if (!have64) key64 = NameKey64(file), have64 = true;
        key = key64;
      } else {
        if (!have32) key32 = NameKey32(file), have32 = true;
        key = key32;
      }
      const ArcMember* m = FindMember(e.index, key);
      if (m && TakeMember(e, *m, want, hit)) return true;
    }
  }
  return audio && TryBase(name, want, hit);
}

bool Lookup(const char* name, Want want, Hit* hit) {
  if (!name || !*name) return false;
  std::lock_guard<std::mutex> guard(FsLock());
  return Resolve(name, want, hit);
}

}  // namespace

FfFile* FfopenTry(const char* name, const char* mode) {
  Hit hit;
  if (!Lookup(name, Want::kOpen, &hit)) return nullptr;
  FfFile* f = new FfFile;
  f->fp = hit.fp;
  f->start = hit.start;
  f->size = hit.size;
  f->pos = 0;
  return f;
}

FfFile* Ffopen(const char* name, const char* mode) {
  for (;;) {
    if (FfFile* f = FfopenTry(name, mode)) return f;
    base::RetryCancelBox(SJ("Ffopen : ファイル[%s]の読み込みで失敗しました"), name ? name : "");
  }
}

int64_t Ffsize(const char* name) {
  Hit hit;
  // Gives 0 both for a missing file and for an empty one.
  return Lookup(name, Want::kSize, &hit) ? hit.size : 0;
}

bool Ffpath(const char* name, std::string* path) {
  Hit hit;
  bool found = Lookup(name, Want::kPath, &hit);
  if (path) *path = found ? hit.path : std::string();
  return found;
}

int Ffexists(const char* name) {
  Hit hit;
  // Existence walks the order as a path query does.
  return Lookup(name, Want::kPath, &hit) ? 1 : 0;
}

uint64_t Fftime(const char* name) {
  Hit hit;
  return Lookup(name, Want::kTime, &hit) ? hit.time : 0;
}

bool OsPath(const char* cp932, std::string* out) { return cp932 && plat::OsPathFromCp932(cp932, out); }

FILE* OpenPath(const char* cp932_path) {
  std::string os;
  return OsPath(cp932_path, &os) ? OpenRegularFile(os) : nullptr;
}

void SetBaseFolderLocked(const std::string& text, const std::string& os) {
  g_fs.base = text;
  g_fs.base_os = os;
  if (text.empty()) {
    g_fs.base_os.clear();
    return;
  }
  // Compared by character: a trail byte 0x5C is not a "\".
  std::string_view last = text;
  // Finds where the last character starts, so a name ending in a double-byte character whose trail
  // byte is 0x5C still gets "\" appended.
  size_t i = 0, start = 0;
  while (i < last.size()) {
    start = i;
    i += plat::CharLen(text.c_str() + i);
  }
  if (i - start != 1 || text[start] != '\\') g_fs.base += '\\';
  if (g_fs.base_os.empty() || g_fs.base_os.back() != '/') g_fs.base_os += '/';
}

void SetBaseFolder(const char* folder) {
  std::string os;
  // A folder name with no OS form clears the base folder rather than keeping an earlier one.
  if (folder && *folder && !plat::OsPathFromCp932(folder, &os)) os.clear();
  std::lock_guard<std::mutex> guard(FsLock());
  if (!folder || !*folder || os.empty()) {
    SetBaseFolderLocked("", "");
    return;
  }
  SetBaseFolderLocked(folder, os);
}

std::string BaseFolder() {
  std::lock_guard<std::mutex> guard(FsLock());
  return g_fs.base;
}

void ResetFileSystem() {
  std::lock_guard<std::mutex> guard(FsLock());
  // The folder cache's own lock is taken while FsLock is held.
  g_fs = FsState();
  ClearFolderCache();
}

FsSeams g_fs_seams;

}  // namespace vfs
