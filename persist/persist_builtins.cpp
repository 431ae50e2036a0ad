// The builtins of saving and loading: save points and the flags, slot files,
// thumbnails, the date text and the seen-name table.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "graphics/compose.h"
#include "graphics/page.h"
#include "persist/persist.h"
#include "persist/state.h"
#include "persist/system_file.h"
#include "persist/thumbnail.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "runtime/builtin.h"
#include "runtime/error.h"
#include "runtime/readmarks.h"
#include "runtime/vm.h"

namespace persist {
namespace {

using rt::Args;
using rt::BuiltinStatus;
using rt::Done;
using rt::DoneText;

// Negative slot numbers and 10001 both count as the last slot; save_write uses this to skip that
// slot right after a load.
bool IsLastSlot(int32_t slot) { return slot < 0 || slot == 10001; }

// Up to max bytes from the start of a file; false when it cannot be opened.
bool ReadPrefix(const std::string& path, size_t max, std::string* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // The buffer is first sized to max, then shrunk to what fread returned, so a short or unreadable
  // file yields fewer bytes (possibly none) but still true; the parsers reject what is too short.
  out->resize(max);
  out->resize(std::fread(out->data(), 1, max, f));
  std::fclose(f);
  return true;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// A live 24-bit page, or null.
gfx::Page* Page24(int32_t handle) {
  gfx::Page* p = gfx::FindPage(handle);
  // 8-bit pages count as absent, so every caller that takes a page this way gets null for them.
  return p && !p->eight_bit ? p : nullptr;
}

// The comment, cut to 127 bytes at a character boundary.
void SetComment(const char* text) {
  char* out = g_persist.snapshot.comment;
  size_t n = 0;
  // Whole characters are copied as plat::CharLen measures them, so a multibyte character is never
  // split: with 126 bytes copied and a 2-byte character next, 128 > 127 stops the loop at 126.
  for (const char* p = text; *p;) {
    size_t len = static_cast<size_t>(plat::CharLen(p));
    if (n + len > kCommentSize - 1) break;
    std::memcpy(out + n, p, len);
    n += len;
    p += len;
  }
  // The rest of the field is zeroed, so the comment always ends with its terminator.
  std::memset(out + n, 0, kCommentSize - n);
}

// --- save points and flags ---

BuiltinStatus save_point(Args& a) {
  // A text argument replaces the comment even when no snapshot is taken; a snapshot needs saving
  // enabled and the armed flag, which this does not clear.
  if (a.StrRef(1)) SetComment(a.Text(1));
  if (g_persist.saving_enabled && g_persist.snapshot_armed) TakeSnapshot();
  return Done(0);
}

BuiltinStatus save_enable(Args&) {
  g_persist.saving_enabled = true;
  return Done(0);
}

BuiltinStatus save_disable(Args&) {
  // Returns the previous state (1 enabled), so a script can restore it later.
  bool was = g_persist.saving_enabled;
  g_persist.saving_enabled = false;
  return Done(was ? 1 : 0);
}

BuiltinStatus save_disabled(Args&) { return Done(g_persist.saving_enabled ? 0 : 1); }

BuiltinStatus snapshot_arm(Args&) {
  g_persist.snapshot_armed = true;
  return Done(0);
}

BuiltinStatus snapshot_take_flag(Args&) {
  // Reads and clears the armed flag in one step: 1 when it was set.
  bool was = g_persist.snapshot_armed;
  g_persist.snapshot_armed = false;
  return Done(was ? 1 : 0);
}

BuiltinStatus save_comment(Args&) { return DoneText(g_persist.snapshot.comment); }

// --- slots ---

BuiltinStatus save_write(Args& a) {
  // While saving is disabled nothing is written and just_loaded stays as it is.
  if (!g_persist.saving_enabled) return Done(0);
  int32_t slot = a.Int(1);
  // Right after a load the last slot would only repeat what was just loaded.
  if (!(IsLastSlot(slot) && g_persist.just_loaded)) WriteSave(SlotOsPath(slot));
  // Cleared after every write attempt, so only the first write to the last slot after a load is
  // skipped. The WriteSave result is not reported; the builtin answers 0.
  g_persist.just_loaded = false;
  return Done(0);
}

// A load ends the interpreter's run; the run loop performs it.
void EndRunForLoad() { rt::g_vm.slice = rt::kSliceLoad; }

BuiltinStatus load_slot(Args& a) {
  std::string path = SlotOsPath(a.Int(1));
  // The file is checked before scheduling, so a missing or foreign file answers -1 and the script
  // keeps running.
  if (!IsLoadableSave(path)) return Done(-1);
  ScheduleLoad(path);
  EndRunForLoad();
  return Done(0);
}

BuiltinStatus save_delete(Args& a) {
  int32_t slot = a.Int(1);
  // Only slots 0 to 9999 are removed; a negative slot or 10001 deletes nothing.
  if (slot >= 0 && slot <= 9999) std::remove(SlotOsPath(slot).c_str());
  return Done(-1);
}

BuiltinStatus slot_comment(Args& a) {
  std::string bytes;
  SaveSummary s;
  // Only the header is read, without the thumbnail; a missing file or a non-save gives an empty
  // text.
  if (!ReadPrefix(SlotOsPath(a.Int(1)), kSaveHeaderSize, &bytes) ||
      !ParseSaveSummary(Bytes(bytes), bytes.size(), false, &s))
    return DoneText("");
  return DoneText(s.comment);
}

// The time of a file already known to be a save, as the slot list shows it;
// empty when it cannot be read.
std::string SaveTimeText(const std::string& path) {
  struct stat st;
  // The time is the file's modification time from stat, not anything stored in the save.
  if (::stat(path.c_str(), &st) != 0) return "";
  std::tm tm{};
  time_t t = st.st_mtime;
  localtime_r(&t, &tm);
  char text[64];
  // Year first with two digits (tm_year % 100), then month and day; date_time orders them
  // differently.
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

// Empty for a missing or foreign file.
BuiltinStatus slot_time(Args& a) {
  std::string path = SlotOsPath(a.Int(1));
  std::string bytes;
  // The first 16 bytes are enough for the magic check that separates saves from foreign files.
  if (!ReadPrefix(path, 16, &bytes) || !HasSaveMagic(Bytes(bytes), bytes.size())) return DoneText("");
  return DoneText(SaveTimeText(path).c_str());
}

BuiltinStatus save_as(Args&) { return Done(SaveAs()); }

BuiltinStatus load_by_name(Args&) {
  int r = LoadByName();
  if (r == 0) EndRunForLoad();
  return Done(r);
}

// --- thumbnails ---

BuiltinStatus thumbnail_capture(Args& a) {
  int32_t w = a.Int(1), h = a.Int(2);
  // The third argument names a 24-bit page; without it the screen page is used. An 8-bit page or a
  // size PageSizeAllowed refuses answers 0 and keeps the previous thumbnail.
  gfx::Page* page = a.has(3) ? Page24(a.Int(3)) : gfx::ScreenPage();
  if (!page || page->eight_bit || !gfx::PageSizeAllowed(w, h)) return Done(0);
  Snapshot& s = g_persist.snapshot;
  // The whole page is reduced to w by h.
  s.thumb = MakeThumbnail(page, PageRect{0, 0, page->width, page->height}, w, h);
  s.thumb_w = w;
  s.thumb_h = h;
  return Done(0);
}

BuiltinStatus thumbnail_draw(Args& a) {
  const Snapshot& s = g_persist.snapshot;
  gfx::Page* page = Page24(a.Int(1));
  // Answers -1 when nothing has been captured or the page is not a live 24-bit page.
  if (s.thumb_w <= 0 || s.thumb.empty() || !page) return Done(-1);
  DrawThumbnail(page, a.Int(2), a.Int(3), s.thumb.data(), s.thumb_w, s.thumb_h);
  return Done(0);
}

BuiltinStatus thumbnail_load(Args& a) {
  std::string bytes;
  SaveSummary s;
  gfx::Page* page = Page24(a.Int(2));
  // The thumbnail needs the whole file and a summary parsed with the thumbnail; a save without one
  // answers -1.
  if (!plat::ReadWholeFile(SlotOsPath(a.Int(1)), &bytes) || !ParseSaveSummary(Bytes(bytes), bytes.size(), true, &s) ||
      s.thumb.empty() || !page)
    return Done(-1);
  DrawThumbnail(page, a.Int(3), a.Int(4), s.thumb.data(), s.thumb_w, s.thumb_h);
  return Done(0);
}

BuiltinStatus make_thumbnail(Args& a) {
  gfx::Page* src = gfx::FindPage(a.Int(1));
  gfx::Page* dst = gfx::FindPage(a.Int(6));
  if (!src || !dst) {
    rt::ScriptError(SJ("make_thumbnail: 作成元ページが存在しません"));
    return Done(0);
  }
  if (src->eight_bit || dst->eight_bit) {
    rt::ScriptError(SJ("make_thumbnail: 24Bitのみのサポートです"));
    return Done(0);
  }
  // Arguments 2 to 5 are the source rectangle, 6 the destination page and 7 to 10 the destination
  // rectangle.
  ReduceInto(src, PageRect{a.Int(2), a.Int(3), a.Int(4), a.Int(5)}, dst, PageRect{a.Int(7), a.Int(8), a.Int(9), a.Int(10)});
  return Done(0);
}

// --- date and seen names ---

// The C library's date text (month/day/year) and time text, as one text.
BuiltinStatus date_time(Args&) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[64];
  // Month, day, two-digit year, then the time of day.
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return DoneText(text);
}

// SeenMark's result is passed on as is, while seen_check maps to 1 or 0.
BuiltinStatus seen_mark(Args& a) { return Done(SeenMark(g_persist.seen, SeenKey(a.Text(1)))); }
BuiltinStatus seen_check(Args& a) { return Done(SeenCheck(g_persist.seen, SeenKey(a.Text(1))) ? 1 : 0); }

}  // namespace

SlotInfo ReadSlotInfo(int32_t slot, bool want_thumb) {
  SlotInfo info;
  std::string path = SlotOsPath(slot);
  std::string bytes;
  SaveSummary s;
  // Only the header is read unless the thumbnail is wanted, as in slot_comment and thumbnail_load.
  bool read = want_thumb ? plat::ReadWholeFile(path, &bytes) : ReadPrefix(path, kSaveHeaderSize, &bytes);
  if (!read || !ParseSaveSummary(Bytes(bytes), bytes.size(), want_thumb, &s)) return info;
  info.present = true;
  info.comment = s.comment;
  info.time = SaveTimeText(path);  // ParseSaveSummary has checked the magic
  info.thumb_w = s.thumb_w;
  info.thumb_h = s.thumb_h;
  // The thumbnail bytes are moved, not copied, out of the parsed summary.
  info.thumb = std::move(s.thumb);
  return info;
}

void RegisterBuiltins() {
  rt::RegisterBuiltin("save_point", save_point);
  rt::RegisterBuiltin("save_write", save_write);
  rt::RegisterBuiltin("load_slot", load_slot);
  rt::RegisterBuiltin("save_delete", save_delete);
  rt::RegisterBuiltin("slot_comment", slot_comment);
  rt::RegisterBuiltin("slot_time", slot_time);
  rt::RegisterBuiltin("thumbnail_capture", thumbnail_capture);
  rt::RegisterBuiltin("thumbnail_draw", thumbnail_draw);
  rt::RegisterBuiltin("thumbnail_load", thumbnail_load);
  rt::RegisterBuiltin("make_thumbnail", make_thumbnail);
  rt::RegisterBuiltin("date_time", date_time);
  rt::RegisterBuiltin("save_comment", save_comment);
  rt::RegisterBuiltin("save_as", save_as);
  rt::RegisterBuiltin("load_by_name", load_by_name);
  rt::RegisterBuiltin("save_enable", save_enable);
  rt::RegisterBuiltin("save_disable", save_disable);
  rt::RegisterBuiltin("save_disabled", save_disabled);
  rt::RegisterBuiltin("snapshot_arm", snapshot_arm);
  rt::RegisterBuiltin("snapshot_take_flag", snapshot_take_flag);
  rt::RegisterBuiltin("seen_mark", seen_mark);
  rt::RegisterBuiltin("seen_check", seen_check);
  // The read-mark builtins are registered by the runtime alongside these names.
  rt::RegisterReadMarkBuiltins();
}

}  // namespace persist
