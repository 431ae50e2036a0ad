// Saving and loading: the flags, slot file names, writing the snapshot,
// scheduling and performing a load, quick save and quick load, and the hooks
// of the program's life cycle.
//
// A player must never lose a save. Every file goes through WriteFileAtomic,
// so a failed or interrupted save leaves the previous file as it was, and a
// failed save is reported, never shown as done. A file is loaded only after
// all of it has been checked: the format (save_file.h), then every frame's
// object and code position against the scripts as they would run.
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "base/boxes.h"
#include "base/memory.h"
#include "base/save_root.h"
#include "config/config.h"
#include "fs/fs.h"
#include "persist/persist.h"
#include "persist/records.h"
#include "persist/state.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "runtime/object.h"
#include "runtime/readmarks.h"
#include "runtime/vm.h"
#include "text/text.h"

namespace persist {

PersistState g_persist;

namespace {

int32_t Mod8(int64_t v) { return static_cast<int32_t>(((v % 8) + 8) % 8); }
int32_t QuickNum() { return cfg::SettingInt("QuickNum", 0); }
std::string QuickFileName(int32_t index) { return "savedata\\velnor_quick" + std::to_string(index) + ".sav"; }

bool SaveDisabled() { return cfg::EnvInt("LOADSAVEDISABLE", 0) == 1; }

// --- writing ---

void ImageFromSnapshot(const Snapshot& s, SaveImage* img) {
  std::memcpy(img->comment, s.comment, sizeof img->comment);
  img->thumb_w = s.thumb_w;
  img->thumb_h = s.thumb_h;
  img->thumb = s.thumb;
  img->frames = s.frames;
  std::memcpy(img->sound, s.sound, sizeof img->sound);
  img->text_state = s.text_state;
  img->history = s.history;
  PoolWriter pool;
  for (int t = 0; t < 3; ++t) WriteRecords(s.tables[t].data(), s.tables[t].size(), &pool, &img->records[t]);
  img->pool = std::move(pool.bytes);
}

// --- checking a file against the scripts ---

// The code size of the named object as a load would find it, or -1 when the
// object cannot be loaded (missing, unreadable, not an object).
int64_t LoadableCodeSize(const std::string& name) {
  rt::Object* o = rt::FindObjectByName(name.c_str());
  if (o && vfs::Fftime(name.c_str()) == o->file_time) return o->code->size;
  vfs::FfFile* f = vfs::FfopenTry(name.c_str(), "rb");
  if (!f) return -1;
  std::vector<uint8_t> bytes(static_cast<size_t>(f->size));
  size_t got = vfs::FfRead(f, bytes.data(), bytes.size());
  vfs::FfClose(f);
  rt::ObjectImage image;
  std::string why;
  if (got != bytes.size() || !rt::ParseObject(bytes.data(), bytes.size(), &image, &why)) return -1;
  return static_cast<int64_t>(image.code.size());
}

// Every frame names an object that can be loaded, and every code position
// lies inside that object's code.
bool FramesRunnable(const SaveImage& img) {
  std::unordered_map<std::string, int64_t> sizes;
  for (const FrameImage& f : img.frames) {
    if (f.object[0] == '\0') continue;
    std::string name;
    if (!rt::NormaliseObjectName(f.object, &name)) return false;
    auto it = sizes.find(name);
    if (it == sizes.end()) it = sizes.emplace(name, LoadableCodeSize(name)).first;
    if (it->second < 0) return false;
    for (uint32_t pos : f.pos)
      if (pos != 0 && pos >= it->second) return false;
  }
  return true;
}

enum class FileCheck { kOk, kMissing, kForeign, kDamaged };

FileCheck ReadLoadable(const std::string& os_path, SaveImage* img) {
  std::string bytes;
  if (!plat::ReadWholeFile(os_path, &bytes)) return FileCheck::kMissing;
  switch (ParseSaveFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), img)) {
    case ParseResult::kForeignMagic: return FileCheck::kForeign;
    case ParseResult::kDamaged: return FileCheck::kDamaged;
    case ParseResult::kOk: break;
  }
  return FramesRunnable(*img) ? FileCheck::kOk : FileCheck::kDamaged;
}

// --- rebuilding the machine ---

void RebuildFrame(const FrameImage& im, rt::Frame* f) {
  std::memset(static_cast<void*>(f), 0, sizeof *f);
  f->base = im.base;
  f->top = im.top;
  f->discard = im.discard != 0;
  f->line = static_cast<uint16_t>(im.line);
  if (im.object[0] == '\0') return;
  rt::Object* obj = rt::ReadScriptObject(im.object);  // checked: it loads without a box
  rt::CodeBlock* code = obj->code;
  auto at = [code](uint32_t pos) { return pos ? code->bytes + pos : nullptr; };
  f->code = code;
  f->ip = at(im.pos[kPosIp]);
  f->decide_target = at(im.pos[kPosDecide]);
  f->cancel_target = at(im.pos[kPosCancel]);
  f->skip_target = at(im.pos[kPosSkip]);
  f->deferred_target = at(im.pos[kPosDeferred]);
  f->return_redirect = at(im.pos[kPosRedirect]);
  f->marks_state = rt::kMarksUnknown;
}

void Install(const SaveImage& img) {
  PoolIndex index(img.pool.data(), static_cast<uint32_t>(img.pool.size()));
  PoolBuilder builder(&index);
  std::vector<rt::Cell> tables[3];
  const int scopes[3] = {rt::kGame, rt::kThreadScope, rt::kLocal};
  for (int t = 0; t < 3; ++t) BuildRecords(img.records[t].data(), img.count(t), scopes[t], &builder, &tables[t]);

  rt::Thread* main = rt::FindThread(0);
  if (!main) main = rt::NewScriptThread(true);
  // The main thread BeginRun made is fresh; release whatever it holds anyway.
  rt::Frame& cur = main->frames[main->depth];
  for (int32_t i = 0; i < cur.top && i < main->stack_cap; ++i) rt::ReleaseCell(main->stack[i]);
  int32_t cells = static_cast<int32_t>(tables[kStack].size());
  if (main->stack_cap < cells + 256) {
    main->stack_cap = cells + 256;
    main->stack =
        static_cast<rt::Cell*>(base::Realloc(main->stack, sizeof(rt::Cell) * static_cast<size_t>(main->stack_cap)));
  }
  for (int32_t i = 0; i < cells; ++i) main->stack[i] = tables[kStack][static_cast<size_t>(i)];
  for (rt::Frame& f : main->frames) std::memset(static_cast<void*>(&f), 0, sizeof f);
  main->depth = static_cast<int32_t>(img.frames.size()) - 1;
  for (size_t d = 0; d < img.frames.size(); ++d) RebuildFrame(img.frames[d], &main->frames[d]);

  rt::ClearVarTable(&main->vars);
  for (const rt::Cell& c : tables[kThreadVars]) rt::AppendVariable(&main->vars, c);
  rt::ClearVarTable(&rt::g_vm.game);
  for (const rt::Cell& c : tables[kGlobals]) rt::AppendVariable(&rt::g_vm.game, c);
  rt::g_vm.cur = main;

  txt::RestoreHistory(img.history.data());
  Snapshot& s = g_persist.snapshot;
  std::memcpy(s.comment, img.comment, sizeof s.comment);
  s.thumb_w = img.thumb_w;
  s.thumb_h = img.thumb_h;
  s.thumb = img.thumb;
  std::memcpy(g_persist.loaded_sound, img.sound, sizeof img.sound);
  g_persist.loaded_text_state = img.text_state;
}

}  // namespace

// --- flags ---

bool SavingEnabled() { return g_persist.saving_enabled; }
bool JustLoaded() { return g_persist.just_loaded; }

void SetAllFlags() {
  g_persist.saving_enabled = true;
  g_persist.snapshot_armed = true;
  g_persist.just_loaded = true;
}

// --- slots ---

std::string SlotFileName(int32_t slot) {
  if (slot < 0 || slot == 10001) return "savedata\\velnor_last.sav";
  if (slot >= 10002) return QuickFileName(Mod8(int64_t{QuickNum()} + 10011 - slot));
  char name[40];
  std::snprintf(name, sizeof name, "savedata\\velnor_%04d.sav", slot);
  return name;
}

std::string SlotOsPath(int32_t slot) { return base::SaveRootOsPath(SlotFileName(slot).c_str()); }

// --- saving ---

WriteResult WriteSave(const std::string& os_path) {
  if (SaveDisabled()) return WriteResult::kSkipped;
  bool ok = false;
  if (g_persist.snapshot.taken) {
    SaveImage img;
    ImageFromSnapshot(g_persist.snapshot, &img);
    std::vector<uint8_t> bytes;
    EncodeSave(img, &bytes);
    plat::MakeFolders(base::SaveRootOsPath("savedata"));
    ok = plat::WriteFileAtomic(os_path, bytes.data(), bytes.size());
  }
  // Without a snapshot there is nothing that could be resumed: the old file stays.
  if (!ok) base::FatalBox(SJ("ファイルの書き込みでエラーが発生しました"));
  WriteSystemFile();
  return ok ? WriteResult::kWritten : WriteResult::kFailed;
}

// --- loading ---

void ScheduleLoad(const std::string& os_path) {
  g_persist.load_path = os_path;
  g_persist.load_pending = true;
  SetAllFlags();
}

bool LoadPending() { return g_persist.load_pending; }

bool IsLoadableSave(const std::string& os_path) {
  SaveImage img;
  return ReadLoadable(os_path, &img) == FileCheck::kOk;
}

bool LoadSave() {
  g_persist.load_pending = false;
  g_persist.loaded = false;
  SaveImage img;
  FileCheck check = ReadLoadable(g_persist.load_path, &img);
  if (check == FileCheck::kOk) {
    Install(img);
    g_persist.loaded = true;
  } else if (check != FileCheck::kForeign) {
    base::InfoBox(SJ("ロードに失敗しました"));
  }
  SetAllFlags();
  if (rt::Thread* main = rt::FindThread(0)) rt::g_vm.cur = main;
  return g_persist.loaded;
}

int32_t ResumeAfterLoad() {
  if (!g_persist.loaded) return 0;
  snd::RestoreSoundState(g_persist.loaded_sound);
  return g_persist.loaded_text_state;
}

// --- the shell's commands ---

void QuickSave() {
  int ask = cfg::SettingInt("QuicksaveFailsafe", cfg::EnvInt("QUICKSAVE_FAILSAFE", 0));
  if (ask != 0 && !base::AskYesNo(SJ("クイックセーブします。よろしいですか？"))) return;
  int32_t index = Mod8(int64_t{QuickNum()} + 1);
  if (WriteSave(base::SaveRootOsPath(QuickFileName(index).c_str())) != WriteResult::kWritten) return;
  g_persist.just_loaded = false;
  cfg::SetSettingInt("QuickNum", index);
  base::InfoBox(SJ("クイックセーブしました"));
}

void QuickLoad() {
  std::string path = base::SaveRootOsPath(QuickFileName(Mod8(QuickNum())).c_str());
  int ask = cfg::SettingInt("QuickloadFailsafe", cfg::EnvInt("QUICKLOAD_FAILSAFE", 2));
  if (ask != 0 && !base::AskYesNo(SJ("クイックロードします。よろしいですか？"))) return;
  SaveImage img;
  switch (ReadLoadable(path, &img)) {
    case FileCheck::kMissing: base::InfoBox(SJ("クイックセーブされていません")); return;
    case FileCheck::kForeign:
    case FileCheck::kDamaged: base::InfoBox(SJ("ロードに失敗しました")); return;
    case FileCheck::kOk: ScheduleLoad(path); return;
  }
}

PersistSeams g_persist_seams;

int SaveAs() {
  std::string path;
  if (g_persist_seams.choose_save_file(&path, 1, g_persist.snapshot.comment) != 0) return -1;
  return WriteSave(path) == WriteResult::kWritten ? 0 : -1;
}

int LoadByName() {
  std::string path;
  if (g_persist_seams.choose_save_file(&path, 0, "") != 0) return -1;
  ScheduleLoad(path);
  return 0;
}

// --- life cycle ---

void BeginRun() {
  // A write killed half-way leaves its temporary file beside the real one;
  // the first start after it clears them (the real files are never touched).
  static bool swept = false;
  if (!swept) plat::RemoveStaleAtomicTemps(base::SaveRootOsPath("savedata"));
  swept = true;
  g_persist.saving_enabled = false;
  g_persist.snapshot_armed = false;
  g_persist.just_loaded = false;
  rt::LoadReadMarks();
  LoadSystemFile();
  ClearSnapshot();
}

void ExecOut() {
  rt::SaveReadMarks();
  WriteSystemFile();
  ClearSnapshot();
}

void ResetPersistForTest() {
  ClearSnapshot();
  g_persist.saving_enabled = g_persist.snapshot_armed = g_persist.just_loaded = false;
  g_persist.load_pending = false;
  g_persist.load_path.clear();
  g_persist.loaded = false;
  g_persist.loaded_text_state = 0;
  std::memset(g_persist.seen, 0, sizeof g_persist.seen);
  g_persist.system_file_refused = false;
  rt::ResetReadMarksForTest();
  rt::ClearVarTable(&rt::g_vm.eternal);
  rt::g_vm.eternal_ready = false;
}

}  // namespace persist
