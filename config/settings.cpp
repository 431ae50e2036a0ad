// The settings store: the registry operations of the original platform on
// top of settings files. The settings key "Software\<global>\<local>" of the
// current user is the file <global>/<local>.ini under SettingsFolder(); any
// other "Software\..." key of the current user maps to the same shape of
// path. The machine-wide keys are sections of <global>/<local>.machine.ini,
// so one game's run never touches another's. Every failure is silent:
// readers give their default, writers return -1.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "config/config.h"
#include "config/settings_file.h"
#include "fs/names.h"
#include "fs/os_path.h"
#include "platform/cp932.h"
#include "platform/file.h"

namespace cfg {
namespace {

// Each of the two names fits in 128 bytes with its zero, so EnvString cuts a longer REG_GLOBAL or
// REG_LOCAL to 127 bytes.
constexpr size_t kNameSize = 128;    // each of the two key names, with its zero
constexpr size_t kReadBuffer = 512;  // longer stored texts cannot be read

// One lock guards both the cached key names and every load, change and store of a settings file,
// so two writers in this process cannot interleave their read and rewrite of one file.
struct SettingsState {
  std::mutex lock;
  bool have_names = false;
  char global[kNameSize] = {};
  char local[kNameSize] = {};
} g_set;

// A key-path component as a file name: "/", "%", "." and control bytes as
// %HH; other characters as UTF-8 when they convert back exactly.
std::string FileComponent(std::string_view cp932) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < cp932.size();) {
    // A lead byte takes its trail byte with it; a lead byte at the very end stands alone and goes
    // to the hex branch.
    size_t n = plat::IsLeadByte(static_cast<uint8_t>(cp932[i])) && i + 1 < cp932.size() ? 2 : 1;
    std::string_view ch = cp932.substr(i, n);
    uint8_t b = static_cast<uint8_t>(ch[0]);
    std::string utf8, back;
    // A character becomes UTF-8 only when converting back gives the same bytes, so each file name
    // maps back to one CP932 text; a lone 0x81 fails this and is written %81.
    if (b >= 0x80 && plat::Utf8FromCp932Strict(ch, &utf8) && plat::Cp932FromUtf8(utf8, &back) && back == ch) {
      out += utf8;
    } else if (b >= 0x80 || b < 0x20 || b == 0x7F || b == '/' || b == '%' || b == '.') {
      for (char c : ch) {
        std::snprintf(buf, sizeof buf, "%%%02X", static_cast<uint8_t>(c));
        out += buf;
      }
    } else {
      out += ch;
    }
    i += n;
  }
  return out;
}

// Splits a key path at "\" (by character); false when a component is empty.
bool SplitKeyPath(std::string_view path, std::vector<std::string>* parts) {
  // "Software\A\B" splits into three parts; an empty path, or a leading, trailing or doubled
  // backslash, gives an empty part and the path is refused.
  parts->clear();
  std::string cur;
  for (size_t i = 0; i < path.size();) {
    size_t n = plat::IsLeadByte(static_cast<uint8_t>(path[i])) && i + 1 < path.size() ? 2 : 1;
    // Only a single-byte backslash splits, so a trail byte of 0x5C inside a double-byte character
    // stays in its component.
    if (n == 1 && path[i] == '\\') {
      parts->push_back(cur);
      cur.clear();
    } else {
      cur.append(path.substr(i, n));
    }
    i += n;
  }
  parts->push_back(cur);
  for (const std::string& p : *parts)
    if (p.empty()) return false;
  return true;
}

// The folder path of "Software\A\B..." components after "Software".
bool UserKeyBase(std::string_view key_path, std::string* base) {
  std::vector<std::string> parts;
  // Needs at least one component after a first part equal to Software in any case; "Software\G\L"
  // becomes <folder>/G/L.
  if (!SplitKeyPath(key_path, &parts) || parts.size() < 2 || !vfs::SameNameNoCase(parts[0], "Software")) return false;
  *base = SettingsFolder();
  for (size_t i = 1; i < parts.size(); ++i) *base += "/" + FileComponent(parts[i]);
  return true;
}

// All machine-wide keys share one file picked by this program's own key names, with each key as a
// section named by its full path.
std::string MachineFile() {
  return SettingsFolder() + "/" + FileComponent(RegGlobalName()) + "/" + FileComponent(RegLocalName()) +
         ".machine.ini";
}

// Where a key lives: the file and the section inside it.
bool Locate(Root root, std::string_view key_path, std::string* file, std::string* section) {
  // A machine key only needs a well-formed path; its section is the path as given, which
  // SettingsDoc::Find later matches without case.
  if (root == kLocalMachine) {
    std::vector<std::string> parts;
    if (!SplitKeyPath(key_path, &parts)) return false;
    *file = MachineFile();
    *section = std::string(key_path);
    return true;
  }
  // A user key lives in the unnamed section of its own file.
  section->clear();
  if (!UserKeyBase(key_path, file)) return false;
  *file += ".ini";
  return true;
}

// The file's contents; an absent, oversized or foreign file is an empty doc.
SettingsDoc Load(const std::string& file) {
  SettingsDoc doc;
  struct stat st;
  std::string text;
  // A file that is missing, not regular, larger than kMaxSettingsFile or unreadable gives an empty
  // doc; a file without the marker line also parses to no keys, so the next write replaces its
  // contents.
  if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= kMaxSettingsFile &&
      plat::ReadWholeFile(file, &text))
    ParseSettings(text, &doc);
  return doc;
}

bool Store(const std::string& file, const SettingsDoc& doc, bool flush) {
  size_t slash = file.rfind('/');
  // The folders on the key's path are made first; flush is handed on to the atomic write.
  if (slash != std::string::npos && !plat::MakeFolders(file.substr(0, slash))) return false;
  std::string text = SerializeSettings(doc);
  return plat::WriteFileAtomic(file, text.data(), text.size(), flush);
}

// The stored text of a value when it is there and readable.
bool ReadValue(Root root, std::string_view key_path, const char* name, std::string* out) {
  std::string file, section;
  if (!name || !Locate(root, key_path, &file, &section)) return false;
  // Locate must run before this lock is taken: MachineFile calls RegGlobalName, which locks the
  // same non-recursive mutex.
  std::lock_guard<std::mutex> guard(g_set.lock);
  SettingsDoc doc = Load(file);
  SettingsKey* key = doc.Find(section);
  const SettingsValue* v = key ? SettingsDoc::FindValue(*key, name) : nullptr;
  // A value of 512 bytes or more counts as absent, so readers fall back to their default.
  if (!v || v->value.size() >= kReadBuffer) return false;
  *out = v->value;
  return true;
}

int WriteValue(Root root, std::string_view key_path, const char* name, const char* text, bool flush) {
  std::string file, section;
  if (!name || !text || !Locate(root, key_path, &file, &section)) return -1;
  std::lock_guard<std::mutex> guard(g_set.lock);
  SettingsDoc doc = Load(file);
  // Each write reloads the whole file, sets one value (adding the section when it is missing) and
  // rewrites the whole file.
  SettingsDoc::SetValue(doc.FindOrAdd(section), name, text);
  return Store(file, doc, flush) ? 0 : -1;
}

std::string SettingsKeyPath(const char* global, const char* local) {
  // A null name becomes an empty component, which SplitKeyPath then refuses.
  return std::string("Software\\") + (global ? global : "") + "\\" + (local ? local : "");
}

// Cuts the text to n - 1 bytes; null text copies as empty.
void CopyText(char* buf, size_t n, const char* text) {
  if (!buf || n == 0) return;
  size_t len = strnlen(text ? text : "", n - 1);
  std::memcpy(buf, text ? text : "", len);
  buf[len] = '\0';
}

// True for the key itself or any key below it, compared without case: "Software\G" covers
// "software\g\L" but not "Software\GX".
bool UnderKey(const std::string& path, const std::string& key) {
  return vfs::SameNameNoCase(path, key) ||
         (path.size() > key.size() && vfs::SameNameNoCase(std::string_view(path).substr(0, key.size()), key) &&
          path[key.size()] == '\\');
}

// Removes the local key's file and folder, then the global key when nothing is left in it; returns
// -1 when neither the global folder nor its file exists, and 0 otherwise, even when nothing was
// removed.
int DeleteUserSettings(const char* global, const char* local) {
  std::string global_base, local_base;
  std::string gkey = std::string("Software\\") + global;
  if (!UserKeyBase(gkey, &global_base) || !UserKeyBase(SettingsKeyPath(global, local), &local_base)) return -1;
  std::error_code ec;
  struct stat st;
  bool exists = ::stat(global_base.c_str(), &st) == 0 || ::stat((global_base + ".ini").c_str(), &st) == 0;
  if (!exists) return -1;
  std::filesystem::remove(local_base + ".ini", ec);
  std::filesystem::remove_all(local_base, ec);
  // The global key goes too once it holds neither keys nor values.
  bool no_values = true;
  // A global file that is missing or unreadable loads as an empty doc and so counts as holding no
  // values.
  for (const SettingsKey& k : Load(global_base + ".ini").keys) no_values = no_values && k.values.empty();
  // When the global folder is missing, is_empty sets ec and nothing more is removed.
  if (no_values && std::filesystem::is_empty(global_base, ec) && !ec) {
    std::filesystem::remove(global_base, ec);
    std::filesystem::remove(global_base + ".ini", ec);
  }
  return 0;
}

// Works on the sections of the machine file: drops the local key and every key under it, then
// drops the global key when it has no values and no other subkeys; returns -1 when no section lies
// under the global key.
int DeleteMachineSettings(const std::string& file, const char* global, const char* local) {
  std::string gkey = std::string("Software\\") + global, lkey = SettingsKeyPath(global, local);
  SettingsDoc doc = Load(file);
  bool exists = false;
  for (const SettingsKey& k : doc.keys) exists = exists || UnderKey(k.path, gkey);
  if (!exists) return -1;
  std::erase_if(doc.keys, [&](const SettingsKey& k) { return UnderKey(k.path, lkey); });
  bool rest = false;
  for (const SettingsKey& k : doc.keys) rest = rest || (UnderKey(k.path, gkey) && !vfs::SameNameNoCase(k.path, gkey));
  SettingsKey* g = doc.Find(gkey);
  // Erasing by address works because g points into doc.keys and nothing since Find has changed the
  // vector.
  if (!rest && g && g->values.empty()) std::erase_if(doc.keys, [&](const SettingsKey& k) { return &k == g; });
  bool empty = true;
  // The file is deleted when no key is left, or only an unnamed key without values; otherwise it
  // is rewritten with flush.
  for (const SettingsKey& k : doc.keys) empty = empty && k.path.empty() && k.values.empty();
  if (empty) ::unlink(file.c_str());
  else Store(file, doc, true);
  return 0;
}

}  // namespace

std::string SettingsFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string home;
  // Only an absolute XDG_CONFIG_HOME is used; an unset or empty HOME falls back to the current
  // folder, giving ./.config/velnor.
  if (xdg && xdg[0] == '/') {
    home = xdg;
  } else {
    const char* h = std::getenv("HOME");
    home = std::string(h && *h ? h : ".") + "/.config";
  }
  return home + "/velnor";
}

const char* RegGlobalName() {
  std::lock_guard<std::mutex> guard(g_set.lock);
  // The names are fetched once and kept until ForgetSettingsKeyNames, which EnvLoad and EnvReset
  // call, so a newly loaded environment takes effect on the next use.
  if (!g_set.have_names) {
    EnvString("REG_GLOBAL", g_set.global, kNameSize, "VELNOR_SYSTEM");
    EnvString("REG_LOCAL", g_set.local, kNameSize, "VELNOR_RUNTIME");
    g_set.have_names = true;
  }
  return g_set.global;
}

const char* RegLocalName() {
  // Called only so that both names are fetched.
  RegGlobalName();
  return g_set.local;
}

void ForgetSettingsKeyNames() {
  std::lock_guard<std::mutex> guard(g_set.lock);
  g_set.have_names = false;
}

int RegReadInt(const char* global, const char* local, const char* value, int def) {
  std::string text;
  // A missing or unreadable value gives def; stored text goes through Atoi, so "abc" reads as 0
  // and an out-of-range number is clamped.
  if (!ReadValue(kCurrentUser, SettingsKeyPath(global, local), value, &text)) return def;
  return Atoi(text.c_str());
}

int RegWriteInt(const char* global, const char* local, const char* value, int v) {
  char text[16];
  // 16 bytes hold any int: -2147483648 is 11 characters plus the zero.
  std::snprintf(text, sizeof text, "%d", v);
  return WriteValue(kCurrentUser, SettingsKeyPath(global, local), value, text, false);
}

int RegReadString(const char* global, const char* local, const char* value, const char* def, char* buf, size_t n) {
  // Same rule as SystemRegReadString: on failure buf holds def, on success the stored text.
  return SystemRegReadString(kCurrentUser, SettingsKeyPath(global, local).c_str(), value, def, buf, n);
}

int RegWriteString(const char* global, const char* local, const char* value, const char* text) {
  return WriteValue(kCurrentUser, SettingsKeyPath(global, local), value, text, false);
}

int RegWriteStringFlushed(const char* global, const char* local, const char* value, const char* text) {
  return WriteValue(kCurrentUser, SettingsKeyPath(global, local), value, text, true);
}

int RegDeleteSettings(Root root, const char* global, const char* local) {
  // Both names are required here, while the other calls treat a null name as empty.
  if (!global || !local) return -1;
  if (root == kLocalMachine) {
    std::string file = MachineFile();
    std::lock_guard<std::mutex> guard(g_set.lock);
    return DeleteMachineSettings(file, global, local);
  }
  std::lock_guard<std::mutex> guard(g_set.lock);
  return DeleteUserSettings(global, local);
}

int SystemRegReadString(Root root, const char* key, const char* value, const char* def, char* buf, size_t n) {
  // def is copied first, so buf holds it on every failure, a null key included.
  CopyText(buf, n, def);
  std::string text;
  if (!key || !ReadValue(root, key, value, &text)) return -1;
  CopyText(buf, n, text.c_str());
  return 0;
}

int SystemRegWriteString(Root root, const char* key, const char* value, const char* text, bool flush) {
  // A null key is refused before it would be turned into a string_view.
  if (!key) return -1;
  return WriteValue(root, key, value, text, flush);
}

int SettingInt(const char* value, int def) { return RegReadInt(RegGlobalName(), RegLocalName(), value, def); }
void SetSettingInt(const char* value, int v) { RegWriteInt(RegGlobalName(), RegLocalName(), value, v); }

}  // namespace cfg
