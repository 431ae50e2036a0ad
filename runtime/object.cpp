// Reading, caching and searching script objects.
#include "runtime/object.h"

#include <cstdlib>
#include <cstring>

#include "base/boxes.h"
#include "base/bytes.h"
#include "base/hash.h"
#include "base/memory.h"
#include "fs/fs.h"
#include "platform/cp932.h"
#include "runtime/error.h"
#include "runtime/seams.h"

namespace rt {

// Incremented by each reload in ReadScriptObject; it starts at 1 and is never reset in this file.
uint32_t g_code_epoch = 1;

namespace {

// Singly linked through Object::next; new objects are pushed at the head, so every scan below
// visits the most recently read object first.
Object* g_objects = nullptr;      // newest first
// No lookup in this file searches these blocks; only FreeAllObjects releases them.
std::vector<CodeBlock*> g_retired;  // blocks replaced by reloads, kept alive

// Copies the code into a fresh allocation followed by kCodePadding zero bytes; size records only
// the code length, so range checks such as FindObjectAt exclude the padding. Empty code skips the
// copy and yields a block of padding alone.
CodeBlock* NewCodeBlock(const std::vector<uint8_t>& code, Object* owner) {
  CodeBlock* b = static_cast<CodeBlock*>(base::Alloc(sizeof(CodeBlock)));
  b->size = static_cast<uint32_t>(code.size());
  b->bytes = static_cast<uint8_t*>(base::Alloc(code.size() + kCodePadding));
  if (!code.empty()) std::memcpy(b->bytes, code.data(), code.size());
  std::memset(b->bytes + code.size(), 0, kCodePadding);
  b->owner = owner;
  return b;
}

void FreeCodeBlock(CodeBlock* b) {
  std::free(b->bytes);
  std::free(b);
}

// Case-insensitive comparison of normalised names (single-byte letters only).
bool SameName(const char* a, const char* b) { return CompareText(a, b) == 0; }

// Reads the whole resource; false on open failure or short read.
bool ReadResource(const char* name, std::vector<uint8_t>* out) {
  vfs::FfFile* f = vfs::Ffopen(name, "rb");
  if (!f) return false;
  // The buffer takes the size reported at open; an empty resource skips the read and counts as a
  // complete one.
  out->resize(static_cast<size_t>(f->size));
  size_t got = out->empty() ? 0 : vfs::FfRead(f, out->data(), out->size());
  vfs::FfClose(f);
  return got == out->size();
}

// Steps 4 to 8 of reading: find, open and parse. False on any failure.
bool LoadImage(const char* norm, ObjectImage* image, uint64_t* time) {
  // A miss registers the scenario folders and checks once more; a second miss fails the load.
  if (!vfs::Ffexists(norm)) {
    RegisterScenarioFolders();
    if (!vfs::Ffexists(norm)) return false;
  }
  *time = vfs::Fftime(norm);
  std::vector<uint8_t> bytes;
  if (!ReadResource(norm, &bytes)) return false;
  std::string why;
  return ParseObject(bytes.data(), bytes.size(), image, &why);
}

}  // namespace


void RegisterScenarioFolders() {
  vfs::AddSearchFolder("scenario", 0);
  char name[32];
  for (int i = 9; i >= 1; --i) {
    std::snprintf(name, sizeof name, "scenario%d", i);
    vfs::AddSearchFolder(name, 0);
  }
}

std::string FileNamePart(const char* name) {
  const char* start = name;
  const char* dot = nullptr;
  // Steps by CP932 character through CharLen, so the second byte of a double-byte character is
  // never tested as a separator or dot. Each separator restarts the part and forgets any dot:
  // "a.b/c" gives "c", "dir\\start.txt" gives "start", and with no dot the rest is kept whole.
  for (const char* p = name; *p; p += plat::CharLen(p)) {
    if (*p == '\\' || *p == '/' || *p == ':') start = p + 1, dot = nullptr;
    else if (*p == '.') dot = p;
  }
  return std::string(start, dot ? static_cast<size_t>(dot - start) : std::strlen(start));
}

bool ParseObject(const uint8_t* data, size_t size, ObjectImage* out, std::string* why) {
  // 28 bytes cover the magic and the three u32 fields; the 16-byte compares include the magic's
  // terminating zero.
  if (size < 28) { *why = "file shorter than its header"; return false; }
  if (std::memcmp(data, kPlainMagic, 16) == 0) out->scrambled = false;
  else if (std::memcmp(data, kScrambledMagic, 16) == 0) out->scrambled = true;
  else { *why = "unknown magic"; return false; }
  out->entry = base::GetU32(data + 16);
  out->line_count = base::GetU32(data + 20);
  int32_t n = static_cast<int32_t>(base::GetU32(data + 24));
  // The n 8-byte entries, the 28 header bytes and the 4-byte code size must all fit: n = 3 needs
  // at least 28 + 24 + 4 = 56 bytes.
  if (n < 0 || static_cast<uint64_t>(n) * 8 + 32 > size) { *why = "function table past the end"; return false; }
  out->functions.resize(static_cast<size_t>(n));
  const uint8_t* p = data + 28;
  for (int32_t i = 0; i < n; ++i, p += 8)
    out->functions[static_cast<size_t>(i)] = {base::GetU32(p), base::GetU32(p + 4)};
  uint32_t s = base::GetU32(p);
  p += 4;
  // s is checked against the bytes left after the size field, so bytes after the code are accepted
  // and ignored.
  if (s > static_cast<size_t>(data + size - p)) { *why = "code past the end"; return false; }
  out->code.assign(p, p + s);
  if (out->scrambled) base::UnscrambleCode(out->code.data(), out->code.size());
  return true;
}

std::vector<uint8_t> WriteObject(const ObjectImage& image) {
  std::vector<uint8_t> out;
  const char* magic = image.scrambled ? kScrambledMagic : kPlainMagic;
  base::AppendBytes(&out, magic, 16);
  base::AppendU32(&out, image.entry);
  base::AppendU32(&out, image.line_count);
  base::AppendU32(&out, static_cast<uint32_t>(image.functions.size()));
  for (const FunctionEntry& f : image.functions) {
    base::AppendU32(&out, f.hash);
    base::AppendU32(&out, f.offset);
  }
  base::AppendU32(&out, static_cast<uint32_t>(image.code.size()));
  // at marks where the code starts, so only the code bytes are transformed and the header stays as
  // written.
  size_t at = out.size();
  base::AppendBytes(&out, image.code.data(), image.code.size());
  if (image.scrambled) base::UnscrambleCode(out.data() + at, image.code.size());
  return out;
}

bool NormaliseObjectName(const char* name, std::string* out) {
  std::string n = FileNamePart(name) + ".mjo";
  for (size_t i = 0; i < n.size();) {
    // Double-byte characters are stepped over whole so their bytes are never case-mapped; only
    // ASCII a-z change, e.g. "title.txt" gives "TITLE.MJO".
    if (plat::CharLen(n.c_str() + i) == 2) { i += 2; continue; }
    if (n[i] >= 'a' && n[i] <= 'z') n[i] = static_cast<char>(n[i] - 32);
    ++i;
  }
  *out = n;
  // 127 bytes plus the terminator fill Object::name[128]; out is filled even when the name is too
  // long.
  return n.size() <= 127;
}

Object* FindObjectByName(const char* name) {
  std::string norm;
  NormaliseObjectName(name, &norm);
  for (Object* o = g_objects; o; o = o->next)
    if (SameName(o->name, norm.c_str())) return o;
  return nullptr;
}

Object* ReadScriptObject(const char* name) {
  std::string norm;
  if (!NormaliseObjectName(name, &norm)) {
    ScriptError(SJ("ファイル名[%s]が長すぎます%d文字以内にしてください。"), name, 127);
    // The record holds at most 127 bytes: the load goes on with the name cut.
    norm.resize(127);
  }
  Object* obj = nullptr;
  for (Object* o = g_objects; o; o = o->next)
    if (SameName(o->name, norm.c_str())) { obj = o; break; }
  // A cached object is reused only while the file time is unchanged; any difference leads to a
  // full reload.
  if (obj && vfs::Fftime(norm.c_str()) == obj->file_time) return obj;

  ObjectImage image;
  uint64_t time = 0;
  // The loop leaves only when the load succeeds; until then a cached object is left as it was.
  while (!LoadImage(norm.c_str(), &image, &time))
    base::RetryCancelBox(SJ("VelnorObj : ファイル [%s] の読み込みで失敗しました"), name);

  // A reload refills the same Object, so pointers to it stay valid; only its tables and code block
  // are replaced.
  bool fresh = obj == nullptr;
  if (fresh) {
    obj = new Object();
    obj->next = nullptr;
    obj->marks = nullptr;
    obj->code = nullptr;
  } else {
    // Frames may still run in the old code: retire it instead of freeing.
    g_retired.push_back(obj->code);
    ++g_code_epoch;
  }
  std::snprintf(obj->name, sizeof obj->name, "%s", norm.c_str());
  obj->file_time = time;
  obj->name_hash = base::NameCrc32(obj->name);
  obj->entry = image.entry;
  obj->line_count = image.line_count;
  obj->functions = std::move(image.functions);
  // A fresh object's code stays null until here; on a reload the old block was retired just above.
  obj->code = NewCodeBlock(image.code, obj);
  // Linked only after its fields are set, so list scans never meet a half-filled fresh object.
  if (fresh) {
    obj->next = g_objects;
    g_objects = obj;
  }
  g_seams.attach_read_marks(obj);
  return obj;
}

// Only current blocks are scanned, so an address inside retired code matches no object.
Object* FindObjectAt(const uint8_t* addr) {
  for (Object* o = g_objects; o; o = o->next) {
    const uint8_t* b = o->code->bytes;
    if (addr >= b && addr < b + o->code->size) return o;
  }
  return nullptr;
}

Object* ObjectList() { return g_objects; }

// The first matching entry in table order wins.
static bool SearchIn(Object* o, uint32_t hash, CodeAddr* out) {
  for (const FunctionEntry& f : o->functions) {
    if (f.hash == hash) {
      out->code = o->code;
      out->offset = f.offset;
      return true;
    }
  }
  return false;
}

// Duplicate hashes resolve to `first` when it defines one, otherwise to the newest-read object;
// `first` is skipped in the scan so it is not searched twice.
bool LookupFunction(uint32_t hash, Object* first, CodeAddr* out) {
  if (first && SearchIn(first, hash, out)) return true;
  for (Object* o = g_objects; o; o = o->next)
    if (o != first && SearchIn(o, hash, out)) return true;
  return false;
}

CodeAddr FindFunction(uint32_t hash) {
  Object* current = nullptr;
  // With no current thread or a null ip the search has no starting object and covers the whole
  // list; depth indexes the innermost frame.
  if (Thread* t = CurThread()) {
    Frame* f = &t->frames[t->depth];
    if (f->ip) current = FindObjectAt(f->ip);
  }
  CodeAddr out;
  while (!LookupFunction(hash, current, &out)) {
    ScriptErrorAlways(SJ("関数 [%08X] がメモリ上に発見できませんでした。\n関数が存在する場合には、$load_libraryを忘れていませんか？\nグループ指定(@～～)は正しく行われていますか？"),
                      hash);
  }
  return out;
}

// The default CodeAddr is returned unchanged when entry is kNoEntry.
CodeAddr ObjectEntry(Object* obj) {
  CodeAddr a;
  if (obj->entry != kNoEntry) {
    a.code = obj->code;
    a.offset = obj->entry;
  }
  return a;
}

// Frees the live objects with their blocks, then the retired blocks; every Object and CodeAddr
// from this file dangles afterwards.
void FreeAllObjects() {
  while (g_objects) {
    Object* o = g_objects;
    g_objects = o->next;
    FreeCodeBlock(o->code);
    delete o;
  }
  for (CodeBlock* b : g_retired) FreeCodeBlock(b);
  g_retired.clear();
}

}  // namespace rt
