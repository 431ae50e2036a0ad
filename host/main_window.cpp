/*
 * Works out where the main window opens, creates it and keeps its caption. ChooseWindowPlacement
 * runs first and turns the saved position into a Placement. CreateMainWindowAt then sizes the
 * window for the menu strip, the game screen and, in developer mode, a status strip. The caption
 * stored by SetCaption is the one the window is created with.
 */
#include "host/main_window.h"

#include "base/run_mode.h"
#include "host/menu.h"
#include "host/presentation.h"
#include "platform/box.h"
#include "platform/cp932.h"

namespace host {
namespace {
std::string g_caption;
}

// Returns the default Placement when positions are not saved. A saved x is rejected when more than
// four fifths of the window would lie left of the virtual screen or less than a fifth would remain
// on the right. For example, with v.x 0 and W 800, any x below -640 is rejected, and the screen
// mode is then not restored either. The y is kept at or below the top edge and, with H 600 and
// bottom 1080, is capped at 880.
Placement ChooseWindowPlacement(int saved_x, int saved_y, int W, int H, const plat::Rect& v,
                                const plat::Rect& primary, bool save_screenpos) {
  Placement p;
  if (!save_screenpos) return p;
  int right = v.x + std::max(primary.w, v.w);
  int bottom = v.y + std::max(primary.h, v.h);
  if (saved_x < v.x - 4 * W / 5 || saved_x > right - W / 5) {
    p.restore_screen_mode = false;
    return p;
  }
  int top = std::max(saved_y, v.y);
  if (top >= bottom - H / 3) top = bottom - H / 3;
  p.x = saved_x;
  p.y = top;
  return p;
}

bool CreateMainWindowAt(const Placement& p, int W, int H) {
  // In developer mode the status strip is a caption height plus 5 pixels tall; otherwise it is 0
  // and no status text is set.
  int strip = base::IsDevMode() ? plat::CaptionHeight() + 5 : 0;
  SetStatusStripHeight(strip);
  SetMenuStripTop(kMenuStripHeight);
  // The window's height is the menu strip, the game height and the status strip added together;
  // the width is the game width.
  if (!plat::CreateMainWindow(g_caption.c_str(), p.x, p.y, W, kMenuStripHeight + H + strip)) return false;
  plat::SetBoxOwner(plat::MainSdlWindow());
  if (strip > 0)
    SetStatusText(SJ("ヘルプ -> バージョン情報で変数のウオッチが可能です　↑この部分にゴミが出るのはデバッグモードでの仕様です。製品では大丈夫です"));
  return true;
}

void SetCaption(const char* cp932) {
  g_caption = cp932 ? cp932 : "";
  plat::SetWindowCaption(g_caption.c_str());
}

const char* Caption() { return g_caption.c_str(); }

}  // namespace host
