// Read marks (see readmarks.h): the record list, its file, attaching records
// to objects as they are read, marking lines for the main thread, the
// always-read list and the three builtins.
#include "runtime/readmarks.h"

#include <cstdio>
#include <cstring>

#include "base/bytes.h"
#include "base/log.h"
#include "base/save_root.h"
#include "config/config.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "runtime/builtin.h"
#include "runtime/object.h"
#include "runtime/seams.h"
#include "runtime/vm.h"

namespace rt {
namespace {

constexpr char kReadMarkFile[] = "savedata\\velnor_readmark.mss";
constexpr size_t kAlwaysReadMax = 511;
// Lines are 16-bit operands of the line instruction: a larger line count in
// an object cannot be reached, and its bitmap is sized for 65536 lines.
constexpr uint32_t kMaxLines = 65536;

struct ReadMarkState {
  ReadMarks* head = nullptr;  // newest first
  bool loaded = false;        // LoadReadMarks ran in this process
  bool refused = false;       // the file on disk was refused: set aside before a write
  std::string always;         // upper-cased always-read list
} g_marks;

// True when the file may be written: it was not refused, or it has just
// been moved aside.
bool SetAsideRefused() {
  if (g_marks.refused && base::SetAsideDamaged(kReadMarkFile)) g_marks.refused = false;
  return !g_marks.refused;
}

void PushHead(ReadMarks* r) {
  r->prev = nullptr;
  r->next = g_marks.head;
  if (g_marks.head) g_marks.head->prev = r;
  g_marks.head = r;
}

ReadMarks* NewRecord(const char* name, int32_t line_count, uint32_t data_size) {
  ReadMarks* r = new ReadMarks();
  std::snprintf(r->name, sizeof r->name, "%s", name);
  r->line_count = line_count;
  r->data_size = data_size;
  r->bits.assign(data_size, 0);
  return r;
}

// Frames and objects keep pointers to records: drop every one that names r
// (a frame then looks its object's record up again at its next line).
void ForgetReferences(const ReadMarks* r) {
  for (Thread* t = g_vm.head; t; t = t->next) {
    for (Frame& f : t->frames) {
      if (f.marks == r || (r == nullptr && f.marks)) {
        f.marks = nullptr;
        f.marks_state = kMarksUnknown;
      }
    }
  }
  for (Object* o = ObjectList(); o; o = o->next)
    if (o->marks == r || r == nullptr) o->marks = nullptr;
}

void FreeRecord(ReadMarks* r) {
  ForgetReferences(r);
  if (r->prev) r->prev->next = r->next;
  else g_marks.head = r->next;
  if (r->next) r->next->prev = r->prev;
  delete r;
}

void FreeAllRecords() {
  ForgetReferences(nullptr);
  while (ReadMarks* r = g_marks.head) {
    g_marks.head = r->next;
    delete r;
  }
}

std::string UpperCase(const char* text, size_t max) {
  std::string out;
  for (const char* p = text; *p;) {
    int len = plat::CharLen(p);
    if (out.size() + static_cast<size_t>(len) > max) break;
    for (int k = 0; k < len; ++k) {
      char c = p[k];
      if (len == 1 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      out.push_back(c);
    }
    p += len;
  }
  return out;
}

// --- builtins ---

BuiltinStatus line_is_read(Args&) { return Done(g_vm.skip.line_read ? 1 : 0); }

BuiltinStatus readmark_exists(Args& a) {
  std::string name;
  if (!NormaliseObjectName(a.Text(1), &name)) return Done(0);
  return Done(FindReadMarks(name.c_str()) ? 1 : 0);
}

BuiltinStatus readmark_always_read(Args& a) {
  SetAlwaysRead(a.Text(1));
  return Done(0);
}

}  // namespace

std::vector<ReadMarkRecord> ParseReadMarks(const uint8_t* data, size_t size, bool* whole) {
  std::vector<ReadMarkRecord> out;
  base::ByteCursor c(data, size);
  while (c.left() >= kReadMarkHeader) {
    uint32_t data_size = c.u32_at(c.pos + 128);
    const uint8_t* h = c.take(kReadMarkHeader + uint64_t{data_size});
    if (!h) break;  // a partial record is dropped
    ReadMarkRecord r;
    const void* zero = std::memchr(h, 0, 128);
    r.name.assign(reinterpret_cast<const char*>(h), zero ? static_cast<const uint8_t*>(zero) - h : 127);
    r.line_count = base::GetI32(h + 132);
    r.bits.assign(h + kReadMarkHeader, h + kReadMarkHeader + data_size);
    out.push_back(std::move(r));
  }
  if (whole) *whole = c.left() == 0;
  return out;
}

void LoadReadMarks() {
  if (g_marks.loaded) return;
  g_marks.loaded = true;
  std::string bytes;
  if (!plat::ReadWholeFile(base::SaveRootOsPath(kReadMarkFile), &bytes)) return;
  bool whole = true;
  std::vector<ReadMarkRecord> records = ParseReadMarks(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &whole);
  for (ReadMarkRecord& m : records) {
    ReadMarks* r = NewRecord(m.name.c_str(), m.line_count, static_cast<uint32_t>(m.bits.size()));
    r->bits = std::move(m.bits);
    PushHead(r);  // the list runs opposite to the file
  }
  // The bytes that make no record may still be the player's marks: the file
  // stays where it is until the next write, which first moves it aside.
  if (!whole) {
    base::LogLine((std::string(kReadMarkFile) + ": damaged, read-mark records kept: " +
                   std::to_string(records.size())).c_str());
    g_marks.refused = true;
  }
}

void SaveReadMarks() {
  if (g_marks.head && cfg::EnvInt("LOADSAVEDISABLE", 0) == 0 && SetAsideRefused()) {
    std::vector<uint8_t> out;
    for (ReadMarks* r = g_marks.head; r; r = r->next) {
      base::AppendTextField(&out, r->name, sizeof r->name);
      base::AppendU32(&out, r->data_size);
      base::AppendI32(&out, r->line_count);
      out.resize(out.size() + 12, 0);
      base::AppendBytes(&out, r->bits.data(), r->bits.size());
    }
    plat::MakeFolders(base::SaveRootOsPath("savedata"));
    plat::WriteFileAtomic(base::SaveRootOsPath(kReadMarkFile), out.data(), out.size());  // failures are silent
  }
  FreeAllRecords();
}

ReadMarks* FindReadMarks(const char* name) {
  for (ReadMarks* r = g_marks.head; r; r = r->next)
    if (CompareText(r->name, name) == 0) return r;
  return nullptr;
}

void AttachReadMarks(Object* obj) {
  uint32_t lines = obj->line_count;
  ReadMarks* r = FindReadMarks(obj->name);
  if (r && lines != 0 && r->line_count == static_cast<int32_t>(lines)) {
    obj->marks = r;
    return;
  }
  if (r) FreeRecord(r);  // no marks any more, or recompiled with another line count
  obj->marks = nullptr;
  if (lines == 0) return;
  uint32_t sized = lines < kMaxLines ? lines : kMaxLines;
  r = NewRecord(obj->name, static_cast<int32_t>(lines), (sized + 7) / 8 + 16);
  PushHead(r);
  obj->marks = r;
}

void MarkLine(Thread* t, Frame* f) {
  Object* obj = f->code ? f->code->owner : (f->ip ? FindObjectAt(f->ip) : nullptr);
  bool& line_read = g_vm.skip.line_read;
  if (t->id == 0) {
    if (f->marks_state == kMarksUnknown) {
      f->marks = obj ? obj->marks : nullptr;
      f->marks_state = f->marks ? kMarksKnown : kMarksAbsent;
    }
    if (f->marks_state == kMarksAbsent) {
      if (t->depth == 0) line_read = false;
    } else {
      std::vector<uint8_t>& bits = f->marks->bits;
      size_t byte = f->line / 8u;
      uint8_t bit = static_cast<uint8_t>(1u << (f->line % 8u));
      if (byte < bits.size()) {
        line_read = (bits[byte] & bit) != 0;
        bits[byte] |= bit;
      } else {
        line_read = false;  // a line beyond the bitmap is never marked
      }
    }
  }
  if (!g_marks.always.empty() && obj && std::strstr(g_marks.always.c_str(), obj->name)) line_read = true;
}

void SetAlwaysRead(const char* text) { g_marks.always = UpperCase(text, kAlwaysReadMax); }

void RegisterReadMarkBuiltins() {
  RegisterBuiltin("line_is_read", line_is_read);
  RegisterBuiltin("readmark_exists", readmark_exists);
  RegisterBuiltin("readmark_always_read", readmark_always_read);
}

void ResetReadMarksForTest() {
  FreeAllRecords();
  g_marks = ReadMarkState{};
}

}  // namespace rt
