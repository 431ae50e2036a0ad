// The menu model: the item lists of the six variants, the environment's
// set-up and the refresh. Items greyed by the set-up stay greyed whatever
// the refresh finds, so a game that disables saving or capture never gets
// the item back.
#include "host/menu.h"

#include <strings.h>

#include "base/run_mode.h"
#include "config/config.h"
#include "host/display_modes.h"
#include "host/input.h"
#include "host/shell_state.h"
#include "host/system_requests.h"
#include "movie/movie.h"
#include "persist/persist.h"

namespace host {
namespace {

// The one menu model that set-up, refresh and lookups share. set_up stays false until SetUpMenu
// runs, so RefreshMenu does nothing before then.
struct MenuState {
  MenuVariant variant = MenuVariant::kMain;
  std::vector<MenuItem> items;
  bool set_up = false;
} g_menu;

// Builds the item list while keeping track of the open sub-menu.
struct Builder {
  std::vector<MenuItem>* items;
  int parent = -1;
  // Opens a sub-menu on the bar and makes it the default parent for the Item and Separator calls
  // that follow. The returned index is the item's place in the list, which its children store as
  // parent.
  int Popup(const char* text) {
    MenuItem m;
    m.text = text;
    m.parent = -1;
    items->push_back(m);
    parent = static_cast<int>(items->size()) - 1;
    return parent;
  }
  // A sub-menu inside the current popup that leaves the default parent unchanged. Its children
  // must use the three-argument Item with the returned index, as the movie sub-menu does.
  int SubPopup(const char* text) {
    MenuItem m;
    m.text = text;
    m.parent = parent;
    items->push_back(m);
    return static_cast<int>(items->size()) - 1;
  }
  void Item(int id, const char* text, int in) {
    MenuItem m;
    m.id = id;
    m.text = text;
    m.parent = in;
    items->push_back(m);
  }
  void Item(int id, const char* text) { Item(id, text, parent); }
  // A separator is an item with id 0 and empty text. Find ignores id 0, so a separator can never
  // be found, greyed or removed by id.
  void Separator() { Item(0, "", parent); }
  // A command placed straight on the bar (parent -1), whichever popup is open.
  void Top(int id, const char* text) { Item(id, text, -1); }
};

// kBri shows other key hints for 40009 and 40010. Only kExtra adds 40050 and 40040 here, and
// BuildScreenMenu then leaves 40040 out of its movie sub-menu, so every variant has 40040 exactly
// once.
void BuildFileMenu(Builder& b, MenuVariant v) {
  const bool bri = v == MenuVariant::kBri;
  b.Popup("ファイル(&F)");
  b.Item(40009, bri ? "セーブ(&S)\tF4" : "セーブ(&S)\tF2");
  b.Item(40011, "名前を付けてセーブ(&A)\tAlt+F2");
  b.Item(40010, bri ? "ロード(&O)\tF5" : "ロード(&O)\tF3");
  b.Item(40012, "名前で指定してロード(&L)\tAlt+F3");
  b.Separator();
  b.Item(40007, "画面の保存(&T)...\tF5");
  b.Item(40039, "ジョイスティック使用(&J)");
  b.Separator();
  b.Item(40005, "スピード設定(&P)...");
  b.Item(40006, "サウンド設定(&V)...");
  b.Item(40035, "フォント設定(&F)...");
  b.Item(40038, "音声個別設定(&C)...");
  if (v == MenuVariant::kExtra) {
    b.Item(40050, "拡張設定(&E)");
    b.Item(40040, "ムービー禁止(&D)");
  }
  b.Separator();
  b.Item(40017, "タイトルへ戻る(&B)");
  b.Separator();
  b.Item(40001, "終了(&X)\tAlt+F4");
}

void BuildScreenMenu(Builder& b, MenuVariant v) {
  b.Popup("画面(&V)");
  b.Item(40002, v == MenuVariant::kBri ? "フルスクリーン(&F)\tF2" : "フルスクリーン(&F)\tF4");
  b.Item(40003, "ウインドウ(&W)\tAlt+Enter");
  b.Item(40049, "ワイドモード(&M)");
  int movies = b.SubPopup("ムービー(&M)");
  b.Item(40053, "DirectShowで再生(&S)", movies);
  b.Item(40052, "MCIで再生(&M)", movies);
  if (v != MenuVariant::kExtra) b.Item(40040, "ムービー禁止(&D)", movies);
  b.Separator();
  b.Item(40034, "スクリーン詳細設定(&O)...");
}

void BuildMahjongMenu(Builder& b) {
  b.Popup("麻雀設定(&O)");
  int speed = b.SubPopup("スピード(&S)");
  static const char* const kSpeed[4] = {"遅い(&1)", "普通(&2)", "速い(&3)", "最速(&4)"};
  // Ids 40023 to 40026 are the four speeds and 40018 to 40022 the five levels. RefreshMenu checks
  // the one whose offset equals Shell().game_speed or Shell().nanido.
  for (int i = 0; i < 4; ++i) b.Item(40023 + i, kSpeed[i], speed);
  int level = b.SubPopup("難易度(&D)");
  static const char* const kLevel[5] = {"レベル&1", "レベル&2", "レベル&3", "レベル&4", "レベル&5"};
  for (int i = 0; i < 5; ++i) b.Item(40018 + i, kLevel[i], level);
}

void BuildTopItems(Builder& b, MenuVariant v) {
  if (v == MenuVariant::kQen) {
    b.Top(40045, "Qセーブ(&S)");
    b.Top(40046, "Qロード(&L)");
  }
  b.Top(40014, "オートプレイ(F6)");
  b.Top(40013, "既読スキップ(F7)");
  b.Top(40008, "強制スキップ(F8)");
  b.Top(40030, v == MenuVariant::kBri ? "設定(F3)" : "設定(F9)");
  b.Top(40047, "前の選択に戻る(&P)");
  if (v == MenuVariant::kQen) b.Top(40048, "次の選択に飛ぶ(&N)");
}

void BuildHelpMenu(Builder& b, MenuVariant v) {
  b.Popup("ヘルプ(&H)");
  if (v == MenuVariant::kBri) {
    b.Item(40042, "ヘルプ(&H)\tF1");
    b.Item(40041, "ユーザーサポート(&U)...");
  } else {
    b.Item(40028, "ヘルプ(&H)");
  }
  b.Item(40004, "バージョン情報(&A)...");
  b.Item(40037, "エラーログを開く(&E)");
}

// The order of the builders is the order on the bar. Top passes parent -1 itself, so the help
// popup opened afterwards is unaffected by the top commands.
std::vector<MenuItem> BuildVariant(MenuVariant v) {
  std::vector<MenuItem> items;
  Builder b{&items};
  BuildFileMenu(b, v);
  BuildScreenMenu(b, v);
  if (v == MenuVariant::kTova) BuildMahjongMenu(b);
  BuildTopItems(b, v);
  BuildHelpMenu(b, v);
  return items;
}

// The first nonzero variable wins: with TOVAMENU=1 and BRIMENU=1 both set, the variant is kTova.
MenuVariant VariantFromEnvironment() {
  if (cfg::EnvInt("TOVAMENU", 0) != 0) return MenuVariant::kTova;
  if (cfg::EnvInt("BRIMENU", 0) != 0) return MenuVariant::kBri;
  if (cfg::EnvInt("QENMENU", 0) != 0) return MenuVariant::kQen;
  if (cfg::EnvInt("NOCONFIG", 0) != 0) return MenuVariant::kNoConfig;
  if (cfg::EnvInt("USEEXTRASETUP", 0) != 0) return MenuVariant::kExtra;
  return MenuVariant::kMain;
}

// Removed items are skipped, so after RemoveMenuItem the id acts as absent and later greys, checks
// and removals do nothing. When ids repeat, the first item not removed is returned.
MenuItem* Find(int id) {
  if (id == 0) return nullptr;
  for (MenuItem& m : g_menu.items)
    if (m.id == id && !m.removed) return &m;
  return nullptr;
}

// Sets both flags. SetMenuItemGreyed ORs greyed_by_setup in, so a later refresh that passes false
// still leaves the item greyed.
void GreyForGood(int id) {
  if (MenuItem* m = Find(id)) m->greyed = m->greyed_by_setup = true;
}

void Check(int id, bool on) { SetMenuItemChecked(id, on); }
void Grey(int id, bool on) { SetMenuItemGreyed(id, on); }

}  // namespace

// Rebuilds the list on every call, which drops earlier removals and greys. The steps run in order,
// and once an item is removed the later steps that name it find nothing.
void SetUpMenu() {
  g_menu.variant = VariantFromEnvironment();
  g_menu.items = BuildVariant(g_menu.variant);
  g_menu.set_up = true;
  char help[260];
  cfg::EnvString("HELP_FILE", help, sizeof help, "");
  // strcasecmp makes "NONE" or "None" also remove both help items. An unset HELP_FILE reads as
  // empty and keeps them.
  if (strcasecmp(help, "none") == 0) {
    RemoveMenuItem(40028);
    RemoveMenuItem(40042);
  }
  // Only the value 1 counts here, as it does for NOSAVEAS, CAPTUREDISABLE and FNDISABLE; a 2 does
  // nothing. The items are greyed for good, not removed, so they stay visible.
  if (cfg::EnvInt("LOADSAVEDISABLE", 0) == 1)
    for (int id : {40009, 40011, 40010, 40012}) GreyForGood(id);
  // Runs after the greying, so with both variables set, 40011 and 40012 end up removed.
  if (cfg::EnvInt("NOSAVEAS", 0) == 1) {
    RemoveMenuItem(40011);
    RemoveMenuItem(40012);
  }
  // kQen always keeps 40047; other variants keep it only when RETLASTSEL_ENABLE is nonzero.
  if (g_menu.variant != MenuVariant::kQen && cfg::EnvInt("RETLASTSEL_ENABLE", 0) == 0) RemoveMenuItem(40047);
  if (cfg::EnvInt("FONTSEL", 0) == 0) RemoveMenuItem(40035);
  if (cfg::EnvInt("VOICESEL", 0) == 0) RemoveMenuItem(40038);
  // A nonzero JOYUSE keeps 40039 and sets joystick use to that value when the JoyUse setting is
  // on, otherwise to 0. For example, JOYUSE=2 with JoyUse=1 gives 2.
  const int joyuse = cfg::EnvInt("JOYUSE", 0);
  if (joyuse == 0) RemoveMenuItem(40039);
  else SetJoystickUse(cfg::SettingInt("JoyUse", 0) != 0 ? joyuse : 0);
  // Decided once, from the screen mode at set-up time. Starting in full screen leaves 40007 not
  // greyed for good, even with CAPTUREDISABLE=1.
  if (!IsFullScreen() && cfg::EnvInt("CAPTUREDISABLE", 0) == 1) GreyForGood(40007);
  if (cfg::EnvInt("FNDISABLE", 0) == 1)
    for (int id : {40014, 40013, 40008, 40030}) RemoveMenuItem(id);
  if (cfg::EnvInt("WIDEMODEMENU", 0) == 0) RemoveMenuItem(40049);
  Check(40049, cfg::SettingInt("WideMode", 0) != 0);
  if (!base::IsDevMode()) RemoveMenuItem(40037);
}

MenuVariant CurrentMenuVariant() { return g_menu.variant; }

// kMain falls through to the default resource name.
const char* MenuResourceName(MenuVariant v) {
  switch (v) {
    case MenuVariant::kTova: return "VELNOR_MAIN_TOVA";
    case MenuVariant::kBri: return "VELNOR_MAIN_BRI";
    case MenuVariant::kQen: return "VELNOR_MAIN_QEN";
    case MenuVariant::kNoConfig: return "VELNOR_MAIN_NOCONFIG";
    case MenuVariant::kExtra: return "VELNOR_MAIN_EXTRAMENU";
    case MenuVariant::kMain: break;
  }
  return "VELNOR_MAIN";
}

const std::vector<MenuItem>& MenuItems() { return g_menu.items; }

// Grey goes through SetMenuItemGreyed, so items greyed by the set-up stay greyed. Ids that the
// variant lacks or that were removed are ignored.
void RefreshMenu() {
  if (!g_menu.set_up) return;
  const bool full = IsFullScreen();
  Check(40002, full);
  Check(40003, !full);
  Grey(40007, full);
  const bool no_saving = !persist::SavingEnabled() || InputLocked();
  for (int id : {40009, 40011, 40045}) Grey(id, no_saving);
  Check(40029, Shell().topmost != 0);
  Grey(40048, !NextChoiceMarked());
  Grey(40047, !PreviousChoiceMarked());
  const int method = movie::StoredMovieMethod();
  // Stored movie methods 0, 1 and 2 check 40040, 40052 and 40053 in turn. Any other value leaves
  // all three unchecked.
  Check(40040, method == 0);
  Check(40052, method == 1);
  Check(40053, method == 2);
  for (int i = 0; i < 5; ++i) Check(40018 + i, Shell().nanido == i);
  for (int i = 0; i < 4; ++i) Check(40023 + i, Shell().game_speed == i);
  Check(40039, JoystickUse() != 0);
}

const MenuItem* FindMenuItem(int id) { return Find(id); }

// Refreshes first so the answer follows the current state rather than the last drawn strip.
// Returns false for an unknown, removed or greyed id.
bool MenuCommandEnabled(int id) {
  RefreshMenu();
  const MenuItem* m = Find(id);
  return m && !m->greyed;
}

void RemoveMenuItem(int id) {
  if (MenuItem* m = Find(id)) m->removed = true;
}

void SetMenuItemGreyed(int id, bool greyed) {
  if (MenuItem* m = Find(id)) m->greyed = greyed || m->greyed_by_setup;
}

void SetMenuItemChecked(int id, bool checked) {
  if (MenuItem* m = Find(id)) m->checked = checked;
}

int MenuBarHeight() { return kMenuStripHeight; }

// Returns the variant to kMain, empties the items and clears set_up, so RefreshMenu does nothing
// until the next SetUpMenu.
void ResetMenu() { g_menu = MenuState{}; }

}  // namespace host
