// The system file and the eternal variables (see system_file.h): read once
// per process, written after every save and at shutdown.
#include "persist/system_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/bytes.h"
#include "base/hash.h"
#include "base/log.h"
#include "base/memory.h"
#include "base/save_root.h"
#include "config/config.h"
#include "persist/persist.h"
#include "persist/records.h"
#include "persist/state.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "runtime/vm.h"

namespace persist {

namespace {

constexpr char kSystemFile[] = "savedata\\velnor_system.mss";

// Debugger output: one line on standard error, never in the diagnostic log.
void DebuggerMessage(const char* cp932) { std::fprintf(stderr, "%s\n", plat::Utf8FromCp932(cp932).c_str()); }

// Replaces the eternal table by the cells (their references move in), with
// room for 1024 more.
void InstallEternal(std::vector<rt::Cell>* cells) {
  // The vector's references move into the table without a retain, so the vector is cleared at the
  // end to leave the caller nothing to release a second time.
  rt::VarTable& t = rt::g_vm.eternal;
  rt::ClearVarTable(&t);
  std::free(t.cells);
  // The new capacity is the incoming count plus 1024. For example, 50 loaded variables give room
  // for 1074.
  t.cap = static_cast<int32_t>(cells->size()) + 1024;
  t.cells = static_cast<rt::Cell*>(base::Alloc(sizeof(rt::Cell) * static_cast<size_t>(t.cap)));
  t.count = 0;
  for (const rt::Cell& c : *cells) rt::AppendVariable(&t, c);
  cells->clear();
}

}  // namespace

// --- format ---

SystemParse ParseSystemFile(const uint8_t* data, size_t size, uint32_t* seen, std::vector<rt::Cell>* eternal) {
  // Zeroing first makes any entries the file lacks read as empty. SeenMark and SeenCheck both
  // treat the first 0 as the end of the used part.
  std::memset(seen, 0, kSeenEntries * 4);
  if (size > kSeenTableOffset) {
    // Only the bytes of the seen table that the file really holds are read. A 1,000-byte file
    // gives 976 bytes (244 entries), and a full header gives 40,000 bytes (all 10,000 entries).
    size_t n = std::min(size, kSystemHeaderSize) - kSeenTableOffset;
    for (size_t i = 0; i < n / 4; ++i) seen[i] = base::GetU32(data + kSeenTableOffset + i * 4);
  }
  // A missing, empty or truncated header lands here: whatever seen entries were present are kept,
  // but no eternal variables are returned.
  if (size < kSystemHeaderSize) return SystemParse::kShort;
  if (std::strncmp(reinterpret_cast<const char*>(data), kSystemMagic, 16) != 0) return SystemParse::kForeign;
  base::ByteCursor c(data, size);
  c.take(16);
  uint32_t n = c.u32(), pool_size = c.u32();
  // This skips the seen table, which was already copied above, so the cursor stands at the first
  // record.
  c.take(kSystemHeaderSize - kSeenTableOffset);
  // The size is computed in 64 bits so that a huge N cannot wrap. take yields null when the file
  // holds fewer bytes than the records need.
  const uint8_t* records = c.take(static_cast<uint64_t>(n) * kRecordSize);
  if (!records) return SystemParse::kDamaged;  // where the pool starts is unknown
  // The pool is clamped to the bytes actually left, so a truncated pool still indexes what is
  // present.
  uint32_t pool_have = static_cast<uint32_t>(std::min<uint64_t>(pool_size, c.left()));
  const uint8_t* pool = c.take(pool_have);
  PoolIndex whole(pool, pool_have);
  // The whole-file path needs both a complete pool and a successful IndexRecords over all N
  // records. Otherwise only what SoundRecords keeps is built, against a second index of the same
  // pool.
  if (pool_have == pool_size && IndexRecords(records, n, &whole)) {
    PoolBuilder builder(&whole);
    BuildRecords(records, n, rt::kEternal, &builder, eternal);
    return SystemParse::kOk;
  }
  PoolIndex sound(pool, pool_have);
  std::vector<uint8_t> kept = SoundRecords(records, n, &sound);
  PoolBuilder builder(&sound);
  BuildRecords(kept.data(), static_cast<uint32_t>(kept.size() / kRecordSize), rt::kEternal, &builder, eternal);
  return SystemParse::kDamaged;
}

void EncodeSystemFile(const uint32_t* seen, const rt::Cell* eternal, size_t n, std::vector<uint8_t>* out) {
  std::vector<uint8_t> records;
  PoolWriter pool;
  // Records and pool are built into their own buffers first, because the header needs the pool's
  // size before any record bytes are appended.
  WriteRecords(eternal, n, &pool, &records);
  out->clear();
  base::AppendBytes(out, kSystemMagic, 16);
  base::AppendU32(out, static_cast<uint32_t>(n));
  base::AppendU32(out, static_cast<uint32_t>(pool.bytes.size()));
  // All 10,000 entries are always written, so the header is always 40,024 bytes long.
  for (int i = 0; i < kSeenEntries; ++i) base::AppendU32(out, seen[i]);
  base::AppendBytes(out, records.data(), records.size());
  base::AppendBytes(out, pool.bytes.data(), pool.bytes.size());
}

// --- seen names ---

uint32_t SeenKey(const char* text) {
  std::string key;
  for (const char* p = text; *p;) {
    // Stepping by CharLen keeps a trail byte of a two-byte character that equals '.' or a letter
    // from being taken as one. For example, "Bg01.Png" gives the key bytes "bg01".
    int len = plat::CharLen(p);
    if (len == 1 && *p == '.') break;
    for (int k = 0; k < len; ++k) {
      char ch = p[k];
      if (len == 1 && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
      key += ch;
    }
    p += len;
  }
  return base::NameCrc32Bytes(key.data(), key.size());
}

// The used entries form a prefix, so the first 0 is both the end of the search and the place for a
// new key. The scan costs up to 10,000 comparisons.
int32_t SeenMark(uint32_t* seen, uint32_t key) {
  for (int i = 0; i < kSeenEntries; ++i) {
    if (seen[i] == key) return 0;
    if (seen[i] == 0) {
      seen[i] = key;
      return 0;
    }
  }
  return -1;
}

bool SeenCheck(const uint32_t* seen, uint32_t key) {
  for (int i = 0; i < kSeenEntries; ++i) {
    if (seen[i] == key) return true;
    // Stopping at the first empty entry is valid only because SeenMark fills the table in order,
    // from the front.
    if (seen[i] == 0) return false;
  }
  return false;
}

// --- reading and writing the file ---

void LoadSystemFile() {
  // The file is read once per process, because eternal_ready is set at the end.
  if (rt::g_vm.eternal_ready) return;
  std::string bytes;
  plat::ReadWholeFile(base::SaveRootOsPath(kSystemFile), &bytes);  // a missing file reads as empty
  std::vector<rt::Cell> eternal;
  SystemParse r = ParseSystemFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), g_persist.seen, &eternal);
  if (r == SystemParse::kForeign || r == SystemParse::kDamaged)
    DebuggerMessage(SJ("エターナルフラグの読み込みに失敗しました"));
  // A refused file still holds what the player earned: it stays where it is
  // until a write would replace it, and is then moved aside.
  if (r != SystemParse::kOk && !bytes.empty()) {
    std::string why = r == SystemParse::kForeign ? "not a system file of this version"
                      : r == SystemParse::kShort ? "cut short"
                                                 : "damaged";
    base::LogLine((std::string(kSystemFile) + ": " + why + ", eternal variables kept: " +
                   std::to_string(eternal.size())).c_str());
    g_persist.system_file_refused = true;
  }
  // The table is installed even after a failure, so the eternal variables become exactly what
  // parsed, possibly none.
  InstallEternal(&eternal);
  rt::g_vm.eternal_ready = true;
}

void WriteSystemFile() {
  // Setting LOADSAVEDISABLE=1 turns off every system-file write.
  if (cfg::EnvInt("LOADSAVEDISABLE", 0) == 1) return;
  const rt::VarTable& t = rt::g_vm.eternal;
  if (t.count <= 0) return;  // an existing file is left as it is
  if (g_persist.system_file_refused) {
    // If the refused file cannot be moved aside, nothing is written over it. The flag stays set,
    // so the next write tries again.
    if (!base::SetAsideDamaged(kSystemFile)) return;
    g_persist.system_file_refused = false;
  }
  std::vector<uint8_t> bytes;
  EncodeSystemFile(g_persist.seen, t.cells, static_cast<size_t>(t.count), &bytes);
  // The save folder is created first, because the atomic write is given the full path.
  plat::MakeFolders(base::SaveRootOsPath("savedata"));
  plat::WriteFileAtomic(base::SaveRootOsPath(kSystemFile), bytes.data(), bytes.size());  // failures are silent
}

}  // namespace persist
