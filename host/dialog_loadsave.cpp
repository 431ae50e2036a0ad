// The load/save dialog "LOADSAVE" (ten pages of slots, and in load mode the
// automatic and quick saves), and the file dialogs for saving under a chosen
// name and loading by name (ChooseSaveFile) and for the text file a script
// writes. The file dialogs are our own small ImGui dialogs: a folder, its
// files of the one extension, and the name edit.
#include "host/dialog_loadsave.h"

#include <dirent.h>
#include <imgui.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "base/boxes.h"
#include "config/config.h"
#include "host/dialog.h"
#include "host/input.h"
#include "persist/persist.h"
#include "platform/cp932.h"
#include "platform/imgui_backend.h"
#include "runtime/builtin.h"

namespace host {
namespace {

// Tab, list and label ids of "LOADSAVE"; button 1 is load or save and 2 is cancel.
constexpr int kTabs = 1048, kList = 1010;
constexpr int kPrompt = 1052, kChapter = 1057, kTime = 1049, kComment = 1050;
constexpr size_t kMaxPath = 192;  // CP932 bytes, as the original's buffers

// --- the slot list ---

struct LoadSaveState {
  // Load mode allows only slots that have a save and adds the "Auto / Quick" tab.
  bool load = false;
  // The slot marked NEW on the numbered pages.
  int latest = 0;
  // The slot of row 0 on the shown page: 101, 201 and so on to 1001, or 1101 for "Auto / Quick".
  int base = 101;
  int shown_row = -2;   // the selection the labels show (-2: none yet)
  // The slot OK will return, or -1 while no usable row is selected.
  int result = -1;
  // The picture handle drawn by DrawPreview, or null when there is none.
  void* preview = nullptr;
  int preview_w = 0, preview_h = 0;
  std::vector<persist::SlotInfo> rows;
} g_ls;

// "∵" splits a comment into chapter and comment.
void SplitComment(const std::string& cp932, std::string* chapter, std::string* comment) {
  // Steps one character at a time with CharLen so the mark is never matched across the bytes of
  // another character; max(1, ...) keeps the loop moving. Without a mark the chapter is empty and
  // all of it is the comment.
  static const std::string mark = SJ("∵");
  for (size_t i = 0; i < cp932.size(); i += static_cast<size_t>(std::max(1, plat::CharLen(cp932.c_str() + i)))) {
    if (cp932.compare(i, mark.size(), mark) == 0) {
      *chapter = plat::Utf8FromCp932(cp932.substr(0, i));
      *comment = plat::Utf8FromCp932(cp932.substr(i + mark.size()));
      return;
    }
  }
  chapter->clear();
  *comment = plat::Utf8FromCp932(cp932);
}

// True only for base 1101, as RunLoadSave and the tab handler allow no other value above 1100.
bool AutoQuickPage() { return g_ls.base > 1100; }

// The slot of a row: the base plus the row, but the "Auto / Quick" page maps
// 1101 to the automatic save 10001 and 1103 ... 1110 to the quick saves.
int RowSlot(int row) {
  // On the numbered pages base 301 and row 4 give 305. On "Auto / Quick", row 0 gives 10001, row 1
  // gives -1 (the blank row) and rows 2 to 9 give 10003 to 10010.
  int s = g_ls.base + row;
  if (!AutoQuickPage()) return s;
  if (s == 1101) return 10001;
  if (s >= 1103 && s <= 1110) return s - 1103 + 10003;
  return -1;
}

// Builds ten tab-separated rows matching the five columns. The number column is base/10+i-9, so
// base 101 shows 1 to 10 and base 201 shows 11 to 20; quick rows 2 to 9 read slots 10003 to 10010
// and show "Q 01" to "Q 08".
void FillList(Dialog& d) {
  Control* list = FindControl(d, kList);
  list->items.clear();
  list->value = -1;
  g_ls.rows.assign(10, persist::SlotInfo{});
  for (int i = 0; i < 10; ++i) {
    char no[16];
    bool is_new = false;
    if (!AutoQuickPage()) {
      std::snprintf(no, sizeof no, "%3d", g_ls.base / 10 + i - 9);
      g_ls.rows[i] = persist::ReadSlotInfo(g_ls.base + i, false);
      is_new = g_ls.base + i == g_ls.latest;
    } else if (i == 0) {
      std::snprintf(no, sizeof no, "Auto");
      g_ls.rows[i] = persist::ReadSlotInfo(-1, false);
    } else if (i == 1) {
      no[0] = '\0';
    } else {
      std::snprintf(no, sizeof no, "Q %02d", i - 1);
      g_ls.rows[i] = persist::ReadSlotInfo(10001 + i, false);
      is_new = i == 2 && !g_ls.rows[i].time.empty();
    }
    std::string chapter, comment;
    SplitComment(g_ls.rows[i].comment, &chapter, &comment);
    list->items.push_back(std::string(no) + "\t" + chapter + "\t" + comment + "\t" + g_ls.rows[i].time + "\t" +
                          (is_new ? "NEW" : ""));
  }
  // Forgets the shown row so the next Tick refreshes the labels and preview for the new page.
  g_ls.shown_row = -2;
}

void SetLabel(Dialog& d, int id, const std::string& text) {
  if (Control* c = FindControl(d, id)) c->label = text;
}

// The 20 ms timer of the original: follows the list's selection.
void Tick(Dialog& d) {
  int row = FindControl(d, kList)->value;
  if (row == g_ls.shown_row) return;
  g_ls.shown_row = row;
  g_ls.preview = plat::ImguiSetPicture(nullptr, 0, 0);
  g_ls.result = -1;
  FindControl(d, 1)->disabled = true;
  if (row < 0 || row >= static_cast<int>(g_ls.rows.size())) {
    SetLabel(d, kTime, "");
    SetLabel(d, kComment, "");
    return;
  }
  const persist::SlotInfo& info = g_ls.rows[row];
  std::string chapter, comment;
  SplitComment(info.comment, &chapter, &comment);
  SetLabel(d, kChapter, chapter);
  SetLabel(d, kComment, comment);
  SetLabel(d, kTime, info.time);
  int slot = RowSlot(row);
  if (slot < 0 || (g_ls.load && info.time.empty())) return;
  FindControl(d, 1)->disabled = false;
  g_ls.result = slot;
  // The second read asks for the thumbnail; a missing save or a zero width leaves the preview
  // cleared.
  persist::SlotInfo full = persist::ReadSlotInfo(slot, true);
  if (full.present && full.thumb_w > 0 && !full.thumb.empty()) {
    g_ls.preview = plat::ImguiSetPicture(full.thumb.data(), full.thumb_w, full.thumb_h);
    g_ls.preview_w = full.thumb_w;
    g_ls.preview_h = full.thumb_h;
  }
}

void DrawPreview(Dialog&) {
  if (!g_ls.preview) return;
  ImGui::Image(g_ls.preview, ImVec2(static_cast<float>(g_ls.preview_w), static_cast<float>(g_ls.preview_h)));
}

// A stored base outside 101 to 1101 resets to 101, and so does 1101 in save mode, which has no
// "Auto / Quick" tab. The tab index is (base-101)/100, so 1101 selects tab 10.
int RunLoadSave(bool load, int latest) {
  g_ls = LoadSaveState{};
  g_ls.load = load;
  g_ls.latest = latest;
  g_ls.base = cfg::SettingInt("LOADSAVEDLG_NumBase", 101);
  if ((!load && g_ls.base > 1100) || g_ls.base < 101 || g_ls.base > 1101) g_ls.base = 101;
  Dialog d = MakeDialog("LOADSAVE", load ? "データのロード" : "データのセーブ", 630, 470);
  d.tab_control = kTabs;
  Control& tabs = AddControl(d, CtlKind::Tab, kTabs, "", (g_ls.base - 101) / 100);
  for (int i = 1; i <= 10; ++i) tabs.items.push_back("Page " + std::to_string(i));
  if (load) tabs.items.push_back("Auto / Quick");
  d.columns = {"No", "章題", "コメント", "日時", "NEW"};
  d.column_widths = {40, 160, 240, 120, 40};
  AddControl(d, CtlKind::List, kList, "", -1);
  AddControl(d, CtlKind::Label, kPrompt, load ? "ロードするデータを選択してください" : "セーブする場所を選択してください");
  AddControl(d, CtlKind::Label, kChapter, "");
  AddControl(d, CtlKind::Label, kTime, "");
  AddControl(d, CtlKind::Label, kComment, "");
  AddControl(d, CtlKind::Button, 1, load ? "ロード" : "セーブ").disabled = true;
  AddControl(d, CtlKind::Button, 2, "キャンセル");
  FillList(d);
  d.on_change = [](Dialog& dd, int id) {
    if (id != kTabs) return;
    // Tab 3 gives base 401 and tab 10 gives 1101.
    g_ls.base = ControlValue(dd, kTabs) * 100 + 101;
    FillList(dd);
  };
  d.on_tick = Tick;
  // Tick runs first so result matches the activated row before the dialog ends with OK.
  d.on_activate = [](Dialog& dd, int) {
    Tick(dd);
    if (g_ls.result >= 0) EndDialog(dd, true);
  };
  d.on_press = [](Dialog& dd, int id, bool* handled) {
    if (id != 1) return;
    Tick(dd);
    // Setting handled keeps the dialog open when OK is pressed without a usable row.
    if (g_ls.result < 0) *handled = true;  // OK is greyed out without a choice
  };
  d.draw_extra = DrawPreview;
  bool ok = RunDialog(d);
  plat::ImguiSetPicture(nullptr, 0, 0);
  // The page is remembered after Cancel as well; the return value is the slot, or -1.
  cfg::SetSettingInt("LOADSAVEDLG_NumBase", g_ls.base);
  return ok ? g_ls.result : -1;
}

// Argument 1 nonzero selects load mode, and argument 2 is the slot to mark NEW.
rt::BuiltinStatus loadsave_dialog(rt::Args& a) { return rt::Done(RunLoadSave(a.Int(1) != 0, a.Int(2))); }

// --- the file dialogs ---

struct FileDialogState {
  std::string folder;  // remembered folder (OS path)
} g_files;

// Uses the folder of the last file chosen with ChooseSaveFile, otherwise "savedata" under the
// working directory, or the relative "savedata" if that directory cannot be read.
std::string RememberedFolder() {
  if (!g_files.folder.empty()) return g_files.folder;
  char cwd[1024];
  if (!::getcwd(cwd, sizeof cwd)) return "savedata";
  return std::string(cwd) + "/savedata";
}

// Names in the folder that end in the extension (case-insensitive), sorted.
std::vector<std::string> FilesIn(const std::string& folder, const std::string& ext) {
  std::vector<std::string> out;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return out;
  while (dirent* e = ::readdir(dir)) {
    std::string n = e->d_name;
    // Names starting with '.' and names no longer than ".ext" are skipped; with ext "sav", "a.SAV"
    // is kept. A folder that cannot be opened gives an empty list.
    if (n.size() <= ext.size() + 1 || n[0] == '.') continue;
    std::string tail = n.substr(n.size() - ext.size() - 1);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (tail == "." + ext) out.push_back(n);
  }
  ::closedir(dir);
  std::sort(out.begin(), out.end());
  return out;
}

bool FileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The path as the original measured it: CP932 bytes (UTF-8 when it has none).
std::string Cp932Form(const std::string& utf8) {
  std::string out;
  return plat::Cp932FromUtf8(utf8, &out) ? out : utf8;
}

constexpr int kNameEdit = 1152, kFileList = 1120;

struct FileRequest {
  const char* name = "SAVEFILE";
  std::string caption;   // UTF-8
  std::string filter;    // UTF-8, as shown
  std::string ext;       // default extension, lower case
  std::string folder;    // OS path
  std::string proposed;  // UTF-8 file name
  bool save = true;      // save: overwrite prompt
};

// The chosen full OS path, or "" when nothing was chosen.
std::string RunFileDialog(const FileRequest& r) {
  Dialog d = MakeDialog(r.name, r.caption, 480, 340);
  AddControl(d, CtlKind::Label, 0, plat::Utf8FromCp932(SJ("場所: ")) + r.folder);
  Control& list = AddControl(d, CtlKind::Combo, kFileList, "", -1);
  list.items = FilesIn(r.folder, r.ext);
  Control& edit = AddControl(d, CtlKind::Edit, kNameEdit, "ファイル名");
  edit.text = r.proposed;
  edit.max_bytes = 259;
  AddControl(d, CtlKind::Label, 0, "ファイルの種類: " + r.filter);
  AddOkCancel(d, r.save ? "保存" : "開く");
  d.on_change = [](Dialog& dd, int id) {
    Control* l = FindControl(dd, kFileList);
    if (id == kFileList && l->value >= 0 && l->value < static_cast<int>(l->items.size()))
      FindControl(dd, kNameEdit)->text = l->items[l->value];
  };
  // r is captured by reference; this is valid because the callback runs only inside RunDialog
  // below.
  d.on_press = [&r](Dialog& dd, int id, bool* handled) {
    if (id != 1) return;
    std::string name = FindControl(dd, kNameEdit)->text;
    if (name.empty()) {
      *handled = true;
      return;
    }
    if (name.find('.') == std::string::npos) name += "." + r.ext;
    std::string path = name[0] == '/' ? name : r.folder + "/" + name;
    if (r.save && FileExists(path) &&
        !base::AskYesNo(SJ("%s は既に存在します。\n上書きしますか?"), Cp932Form(path).c_str())) {
      *handled = true;
      return;
    }
    if (!r.save && !FileExists(path)) {
      *handled = true;
      return;
    }
    // The edit now holds the full path, which is what the function returns after OK.
    FindControl(dd, kNameEdit)->text = path;
  };
  // Text input is switched on for the name edit, and the input state is reset once the dialog
  // closes.
  plat::ImguiTextInput(true);
  bool ok = RunDialog(d);
  InputReset();
  return ok ? FindControl(d, kNameEdit)->text : "";
}

// The proposed name: the comment up to its first "㊥", then the date; the
// characters a file name cannot hold become their full-width forms.
std::string ProposedName(const char* comment) {
  // Each date and time field is written as two digits, so 9 becomes "09" and the year keeps only
  // its last two digits. The characters a file name cannot hold are replaced afterwards by
  // FileNameSafe.
  static const std::string cut = SJ("㊥");
  std::string c = comment ? comment : "";
  for (size_t i = 0; i < c.size(); i += static_cast<size_t>(std::max(1, plat::CharLen(c.c_str() + i))))
    if (c.compare(i, cut.size(), cut) == 0) {
      c.resize(i);
      break;
    }
  time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::string f = SJ("%s（%s年%s月%s日 %s時%s分）.sav");
  char part[5][8];
  int v[5] = {tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
  for (int i = 0; i < 5; ++i) std::snprintf(part[i], sizeof part[i], "%02d", v[i]);
  char name[512];
  std::snprintf(name, sizeof name, f.c_str(), c.c_str(), part[0], part[1], part[2], part[3], part[4]);
  return FileNameSafe(name);
}

}  // namespace

// Walks the text one character at a time and looks up only single-byte characters, so the second
// byte of a double-byte character is never replaced.
std::string FileNameSafe(const std::string& cp932) {
  struct Swap {
    char from;
    const char* to;
  };
  static const Swap kTable[] = {{'\\', "\x81\x8F"}, {'/', "\x81\x5E"}, {':', "\x81\x46"}, {',', "\x81\x43"},
                                {';', "\x81\x47"},  {'*', "\x81\x96"}, {'?', "\x81\x48"}, {'\'', "\x81\x68"},
                                {'<', "\x81\x83"},  {'>', "\x81\x84"}, {'|', "\x81\x62"}};
  std::string out;
  for (size_t i = 0; i < cp932.size();) {
    int n = std::max(1, plat::CharLen(cp932.c_str() + i));
    const char* to = nullptr;
    if (n == 1)
      for (const Swap& s : kTable)
        if (cp932[i] == s.from) to = s.to;
    if (to) out += to;
    else out += cp932.substr(i, static_cast<size_t>(n));
    i += static_cast<size_t>(n);
  }
  return out;
}

// mode nonzero saves (with a proposed name), zero loads. It returns 0 with the path in out, or 1
// after Cancel or for a path of 192 CP932 bytes or more. Only an accepted path updates the
// remembered folder: "/a/b/x.sav" keeps "/a/b".
int ChooseSaveFile(std::string* out, int mode, const char* comment) {
  FileRequest r;
  r.name = mode ? "SAVEFILE" : "OPENFILE";
  r.caption = mode ? "データに名前を指定してセーブ" : "データの名前を指定してロード";
  r.filter = "ゲームデータ (*.sav)";
  r.ext = "sav";
  r.folder = RememberedFolder();
  r.save = mode != 0;
  if (mode) r.proposed = plat::Utf8FromCp932(ProposedName(comment));
  std::string path = RunFileDialog(r);
  if (path.empty()) return 1;
  if (Cp932Form(path).size() >= kMaxPath) {
    base::WarningBox(SJ("ファイル名が長すぎます"));
    return 1;
  }
  size_t slash = path.find_last_of('/');
  g_files.folder = slash == std::string::npos ? "." : path.substr(0, slash);
  *out = path;
  return 0;
}

// The folder comes from the caller and is not remembered; a path that is too long reports through
// FatalBox and returns 1.
int ChooseTextFile(const char* folder, const char* suggested, std::string* out) {
  FileRequest r;
  r.name = "SAVETEXT";
  r.caption = "テキストの保存";
  r.filter = "TXT Files (*.TXT)";
  r.ext = "txt";
  r.folder = folder;
  r.proposed = suggested;
  std::string path = RunFileDialog(r);
  if (path.empty()) return 1;
  if (Cp932Form(path).size() >= kMaxPath) {
    base::FatalBox(SJ("ファイル名が長すぎます"));
    return 1;
  }
  *out = path;
  return 0;
}

void RegisterLoadSaveBuiltins() { rt::RegisterBuiltin("loadsave_dialog", loadsave_dialog); }

}  // namespace host
