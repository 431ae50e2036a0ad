// Hot areas and mouse callbacks. Both run once per frame from a polling
// builtin of the script's own wait loop; their callbacks are script
// functions called with plain int arguments.
#include "host/hot_areas.h"

#include <cstdlib>
#include <map>
#include <vector>

#include "host/input.h"
#include "host/script_call.h"
#include "platform/winmsg.h"
#include "runtime/builtin.h"
#include "runtime/vm.h"

namespace host {
namespace {

// One clickable rectangle. enter, leave and click hold raw script function values from the
// arguments, and x, y, w, h bound the half-open rectangle that Contains tests.
struct HotArea {
  int32_t id = 0, x = 0, y = 0, w = 0, h = 0;
  uint32_t enter = 0, leave = 0, click = 0;
  int state = 0;  // 0 outside, 1 inside, 2 clicked
  int depth = 0;  // live while the thread's call depth is at least this
  int key = 0;    // 0: not reachable by keyboard
  // Set when the area's key is pressed and cleared once the mouse is outside the area. While it is
  // set, a mouse inside refocuses the area.
  bool highlight = false;
};

// A thread's areas in insertion order, which is also the order that hit tests and key searches
// use.
struct HotAreaSet {
  std::vector<HotArea> areas;
  // Index of the keyboard-focused area, -1 for none. remembered keeps the last focus for when
  // keyboard navigation starts again.
  int focused = -1;
  int remembered = -1;
  // Handlers for the whole set: a click on no area, right click, skip, and the page/up/down key
  // callback. 0 means none.
  uint32_t click_any = 0, right_click = 0, skip = 0, key_wheel = 0;
};

// Mouse callbacks are one global set, not per thread, and are used only while on is set.
struct MouseCallbacks {
  bool on = false;
  uint32_t move = 0, position_change = 0, button = 0;
  uint32_t side[2][7] = {};  // left, right: press, drag start, double click, drag,
                             // drag with the other button, release after drag,
                             // release during the other's drag
  bool have_last = false;
  // The position at the previous poll, for the position-change callback. have_last makes the first
  // poll count as a change.
  int last_x = 0, last_y = 0;
};

struct HotAreaState {
  MouseCallbacks mouse;
  // Sets parked by SetAsideHotAreas. They are owned here until they are restored, reset, or their
  // thread is reset.
  std::map<int32_t, HotAreaSet*> set_aside;  // by thread id
} g_ha;

HotAreaSet* SetOf(rt::Thread* t, bool create) {
  // The thread owns its set through an untyped pointer. The set is created on the first add or
  // handlers call.
  if (!t->hot_areas && create) t->hot_areas = new HotAreaSet();
  return static_cast<HotAreaSet*>(t->hot_areas);
}

void FreeSet(rt::Thread* t) {
  delete static_cast<HotAreaSet*>(t->hot_areas);
  t->hot_areas = nullptr;
}

// Frees both the live set and any parked set, so a reused thread id starts with none.
void OnThreadReset(rt::Thread* t) {
  FreeSet(t);
  auto it = g_ha.set_aside.find(t->id);
  if (it != g_ha.set_aside.end()) {
    delete it->second;
    g_ha.set_aside.erase(it);
  }
}

// Areas added in a deeper call go dead once the thread returns below that depth, without being
// removed.
bool Live(const rt::Thread* t, const HotArea& a) { return t->depth >= a.depth; }
// Right and bottom edges are exclusive: an area at x 10 with width 5 contains x 10 to 14.
bool Contains(const HotArea& a, int x, int y) { return x >= a.x && x < a.x + a.w && y >= a.y && y < a.y + a.h; }

// Area callbacks get the id and the rectangle as five ints.
ScriptCall AreaCall(uint32_t func, const HotArea& a) {
  ScriptCall c;
  c.func = func;
  c.argc = 5;
  c.args[0] = a.id;
  c.args[1] = a.x;
  c.args[2] = a.y;
  c.args[3] = a.w;
  c.args[4] = a.h;
  return c;
}

// --- keyboard navigation ---

enum Dir { kNoDir, kDirLeft, kDirRight, kDirUp, kDirDown };

// Numpad 4, 6, 8 and 2 act as the arrow keys.
Dir DirectionOf(int vk) {
  switch (vk) {
    case plat::VK_LEFT: case plat::VK_NUMPAD4: return kDirLeft;
    case plat::VK_RIGHT: case plat::VK_NUMPAD6: return kDirRight;
    case plat::VK_UP: case plat::VK_NUMPAD8: return kDirUp;
    case plat::VK_DOWN: case plat::VK_NUMPAD2: return kDirDown;
    default: return kNoDir;
  }
}

// Distance from a's facing edge to b's in the direction (negative: b is not
// beyond a), and the overlap on the other axis.
int FacingDistance(const HotArea& a, const HotArea& b, Dir d) {
  switch (d) {
    // With a at x 0 width 100 and b at x 150, the distance is 50. Touching edges give 0, and
    // overlapping ones give a negative value.
    case kDirRight: return b.x - (a.x + a.w);
    case kDirLeft: return a.x - (b.x + b.w);
    case kDirDown: return b.y - (a.y + a.h);
    case kDirUp: return a.y - (b.y + b.h);
    default: return -1;
  }
}

bool OverlapsByHalf(const HotArea& a, const HotArea& b, Dir d) {
  bool horizontal = d == kDirLeft || d == kDirRight;
  int a0 = horizontal ? a.y : a.x, a1 = a0 + (horizontal ? a.h : a.w);
  int b0 = horizontal ? b.y : b.x, b1 = b0 + (horizontal ? b.h : b.w);
  int overlap = std::min(a1, b1) - std::max(a0, b0);
  return overlap * 2 > std::min(a1 - a0, b1 - b0);
}

// How far b's centre lies beyond a's far edge in the direction.
int CentreBeyond(const HotArea& a, const HotArea& b, Dir d) {
  switch (d) {
    // With a at 0..100 and b at x 110 width 20, b's centre at 120 gives 20.
    case kDirRight: return (b.x + b.w / 2) - (a.x + a.w);
    case kDirLeft: return a.x - (b.x + b.w / 2);
    case kDirDown: return (b.y + b.h / 2) - (a.y + a.h);
    case kDirUp: return a.y - (b.y + b.h / 2);
    default: return -1;
  }
}

int64_t CentreDistance2(const HotArea& a, const HotArea& b) {
  // Computed in 64 bits so the squares of large coordinates do not overflow.
  int64_t dx = (a.x + a.w / 2) - (b.x + b.w / 2), dy = (a.y + a.h / 2) - (b.y + b.h / 2);
  return dx * dx + dy * dy;
}

// The nearest keyed area in the direction: first among those overlapping by
// more than half on the other axis (by facing-edge distance), else among
// those whose centre lies more than 16 pixels beyond the focused area.
int FindInDirection(const rt::Thread* t, const HotAreaSet& s, Dir d) {
  // Precondition: focused is a valid index, which Navigate checks before calling.
  const HotArea& a = s.areas[static_cast<size_t>(s.focused)];
  int best = -1;
  int best_d = 0;
  for (size_t i = 0; i < s.areas.size(); ++i) {
    const HotArea& b = s.areas[i];
    if (static_cast<int>(i) == s.focused || !b.key || !Live(t, b) || !OverlapsByHalf(a, b, d)) continue;
    int dist = FacingDistance(a, b, d);
    // Ties keep the earlier area.
    if (dist < 0 || (best >= 0 && dist >= best_d)) continue;
    best = static_cast<int>(i);
    best_d = dist;
  }
  if (best >= 0) return best;
  int64_t best_c = 0;
  for (size_t i = 0; i < s.areas.size(); ++i) {
    const HotArea& b = s.areas[i];
    // The fallback takes areas whose centre lies more than 16 pixels beyond, nearest by squared
    // centre distance.
    if (static_cast<int>(i) == s.focused || !b.key || !Live(t, b) || CentreBeyond(a, b, d) <= 16) continue;
    int64_t c = CentreDistance2(a, b);
    if (best >= 0 && c >= best_c) continue;
    best = static_cast<int>(i);
    best_c = c;
  }
  return best;
}

void Focus(HotAreaSet& s, int i) {
  s.focused = s.remembered = i;
  const HotArea& a = s.areas[static_cast<size_t>(i)];
  // The logical mouse moves to the area's centre, so the next hit test treats the area as entered.
  SetLogicalMouse(a.x + a.w / 2, a.y + a.h / 2);
}

// Step 1: keyboard navigation. Returns the area a key made clicked, or -1.
int Navigate(const rt::Thread* t, HotAreaSet& s, int key, int mx, int my) {
  // Arrow keys move focus only outside mouse mode; the shortcut keys below work in both modes.
  if (!MouseMode()) {
    Dir d = DirectionOf(key);
    if (d != kNoDir && s.focused >= 0 && s.focused < static_cast<int>(s.areas.size())) {
      int found = FindInDirection(t, s, d);
      if (found >= 0) Focus(s, found);
    } else if (d == kNoDir && s.focused < 0) {
      int pick = s.remembered >= 0 && s.remembered < static_cast<int>(s.areas.size()) ? s.remembered : -1;
      for (size_t i = 0; pick < 0 && i < s.areas.size(); ++i)
        if (s.areas[i].key && Live(t, s.areas[i])) pick = static_cast<int>(i);
      if (pick >= 0) Focus(s, pick);
    }
  }
  int clicked = -1;
  for (size_t i = 0; i < s.areas.size(); ++i) {
    HotArea& a = s.areas[i];
    if (!Live(t, a) || !a.key) continue;
    // A shortcut key focuses and highlights its area but clicks only an area already entered. The
    // first press moves the mouse in, so the area is entered; a second press clicks it.
    if (key != 0 && key == a.key) {
      Focus(s, static_cast<int>(i));
      a.highlight = true;
      if (a.state == 1 || a.state == 2) clicked = static_cast<int>(i);
    } else if (a.highlight && Contains(a, mx, my)) {
      Focus(s, static_cast<int>(i));
    }
  }
  return clicked;
}

void RunHotAreas(std::vector<ScriptCall>* calls) {
  rt::Thread* t = rt::CurThread();
  HotAreaSet* s = SetOf(t, false);
  if (!s) return;
  int mx = MouseX(), my = MouseY();
  // The decide, cancel and skip latches are read once and then cleared, so each press is handled
  // by one poll.
  bool click = t->latch[rt::kLatchDecide] != 0;
  bool right = t->latch[rt::kLatchCancel] != 0;
  bool skip = t->latch[rt::kLatchSkip] != 0;
  t->latch[0] = t->latch[1] = t->latch[2] = 0;
  int key = LastKey();
  ForgetLastKey();
  int key_clicked = Navigate(t, *s, key, mx, my);
  // A key click counts as a mouse click on its area.
  if (key_clicked >= 0) click = true;
  // Read again because Focus may have moved the logical mouse.
  mx = MouseX();
  my = MouseY();
  for (HotArea& a : s->areas)
    if (a.highlight && !Contains(a, mx, my)) a.highlight = false;
  if (s->key_wheel) {
    // Bits are 1 page up, 2 page down, 4 hide window, 8 up and 16 down, passed as the third
    // argument after the mouse position.
    int bits = 0;
    if (InputEdge(kPageUp)) bits |= 1;
    if (InputEdge(kPageDown)) bits |= 2;
    if (InputEdge(kHideWindow)) bits |= 4;
    if (InputEdge(kUp)) bits |= 8;
    if (InputEdge(kDown)) bits |= 16;
    if (bits) {
      ScriptCall c = Call2(s->key_wheel, mx, my);
      c.argc = 3;
      c.args[2] = bits;
      calls->push_back(c);
      // Each poll queues at most one hot-area call. The order of the tests sets the priority:
      // keys, click, right click, skip, leave, enter.
      return;
    }
  }
  if (click) {
    int target = key_clicked;
    // Without a key click, the target is the first live area in state 1. An area already clicked
    // (state 2) is not clicked again until it is left and entered again.
    for (size_t i = 0; target < 0 && i < s->areas.size(); ++i)
      if (s->areas[i].state == 1 && Live(t, s->areas[i])) target = static_cast<int>(i);
    if (target >= 0) {
      HotArea& a = s->areas[static_cast<size_t>(target)];
      a.state = 2;
      calls->push_back(AreaCall(a.click, a));
      return;
    }
    // A click that hits no entered area goes to the catch-all handler, if one is set.
    if (s->click_any) {
      calls->push_back(Call2(s->click_any, mx, my));
      return;
    }
  }
  if (right && s->right_click) {
    calls->push_back(Call2(s->right_click, mx, my));
    return;
  }
  if (skip && s->skip) {
    calls->push_back(Call2(s->skip, mx, my));
    return;
  }
  for (HotArea& a : s->areas) {
    // Leave fires for an entered or clicked area that no longer holds the mouse, one per poll,
    // whether or not the area is still live.
    if ((a.state == 1 || a.state == 2) && !Contains(a, mx, my)) {
      a.state = 0;
      calls->push_back(AreaCall(a.leave, a));
      return;
    }
  }
  // Only the first live area holding the mouse counts. If it is already entered the scan stops, so
  // a later overlapping area never enters.
  for (size_t i = 0; i < s->areas.size(); ++i) {
    HotArea& a = s->areas[i];
    if (!Live(t, a) || !Contains(a, mx, my)) continue;
    if (a.state == 0) {
      // Entering by mouse also moves keyboard focus.
      s->focused = static_cast<int>(i);
      a.state = 1;
      calls->push_back(AreaCall(a.enter, a));
    }
    return;
  }
}

// --- mouse callbacks ---

void RunMouseCallbacks(std::vector<ScriptCall>* calls) {
  MouseCallbacks& m = g_ha.mouse;
  if (!m.on) return;
  int x = MouseX(), y = MouseY();
  // Unlike hot areas, one poll may queue several calls, in this order: buttons, per-side events,
  // position change, move. Button bits are 1 decide, 2 cancel and 4 hide window.
  if (m.button) {
    int bits = 0;
    if (InputEdge(kDecide)) bits |= 1;
    if (InputEdge(kCancel)) bits |= 2;
    if (InputEdge(kHideWindow)) bits |= 4;
    if (bits) {
      ScriptCall c = Call2(m.button, x, y);
      c.argc = 3;
      c.args[2] = bits;
      calls->push_back(c);
    }
  }
  // VM time, used to detect a long press as the start of a drag.
  int32_t now = rt::VmNow();
  for (int side = 0; side < 2; ++side) {
    MouseButtonRecord& b = *MouseButton(side);
    MouseButtonRecord& other = *MouseButton(1 - side);
    const uint32_t* cb = m.side[side];
    // A double click sets drag to 1, which keeps the drag-start test below from firing until
    // release.
    if (b.double_click) {
      b.double_click = false;
      b.drag = 1;
      calls->push_back(Call2(cb[2], x, y));
    }
    if (b.pressed) {
      b.pressed = false;
      calls->push_back(Call2(cb[0], x, y));
    }
    // A drag starts when the pointer moves more than 8 pixels on either axis from the press, or
    // the button stays down more than 250 VM time units. The start callback gets the press
    // position.
    if (b.down && b.drag == 0 &&
        (std::abs(x - b.press_x) > 8 || std::abs(y - b.press_y) > 8 || now - b.press_time > 250)) {
      b.drag = 2;
      calls->push_back(Call2(cb[1], b.press_x, b.press_y));
    } else if (b.down && b.drag == 2) {
      // While dragging, every poll calls slot 4 if the other button is also held, else slot 3.
      calls->push_back(Call2(other.down ? cb[4] : cb[3], x, y));
    }
    if (b.released) {
      b.released = false;
      // A release ends a drag with slot 5. A release during the other button's drag calls slot 6.
      // Otherwise no release callback is made.
      if (b.drag == 2) calls->push_back(Call2(cb[5], x, y));
      else if (other.drag == 2) calls->push_back(Call2(cb[6], x, y));
      // Cleared after both drags and double clicks.
      b.drag = 0;
    }
  }
  if (m.position_change && (!m.have_last || x != m.last_x || y != m.last_y)) calls->push_back(Call2(m.position_change, x, y));
  m.have_last = true;
  m.last_x = x;
  m.last_y = y;
  // Move is called on every poll, whether the mouse moved or not.
  if (m.move) calls->push_back(Call2(m.move, x, y));
}

// --- builtins ---

uint32_t Func(const rt::Args& a, int k) { return a.has(k) ? static_cast<uint32_t>(a.Raw(k)) : 0; }

rt::BuiltinStatus hotarea_clear(rt::Args&) {
  FreeSet(rt::CurThread());
  // Skip mode is cleared unless suppression is active.
  if (rt::g_vm.skip.suppress == 0) rt::SetSkipMode(0);
  // Pending page edges and the last key are dropped so input aimed at the old set cannot trigger
  // the next one; mouse mode then starts again.
  ConsumeEdge(kPageUp);
  ConsumeEdge(kPageDown);
  ForgetLastKey();
  SetMouseMode(true);
  return rt::Done(0);
}

rt::BuiltinStatus hotarea_add(rt::Args& a) {
  HotArea h;
  h.id = a.Int(1);
  h.x = a.Int(2);
  h.y = a.Int(3);
  h.w = a.Int(4);
  h.h = a.Int(5);
  h.enter = Func(a, 6);
  h.leave = Func(a, 7);
  h.click = Func(a, 8);
  h.key = a.has(9) ? a.Int(9) : 0;
  // The area lives while the thread stays at this call depth or deeper.
  h.depth = rt::CurThread()->depth;
  // Duplicate ids are allowed; each add appends another area.
  SetOf(rt::CurThread(), true)->areas.push_back(h);
  return rt::Done(0);
}

rt::BuiltinStatus hotarea_handlers(rt::Args& a) {
  // Creates the set if needed, so handlers may be set before any area is added.
  HotAreaSet* s = SetOf(rt::CurThread(), true);
  s->click_any = Func(a, 1);
  s->right_click = Func(a, 2);
  s->skip = Func(a, 3);
  s->key_wheel = Func(a, 4);
  return rt::Done(0);
}

rt::BuiltinStatus hotarea_poll(rt::Args& a) { return PollOnce(a, "hotarea_poll", RunHotAreas); }
rt::BuiltinStatus mouse_events(rt::Args& a) { return PollOnce(a, "mouse_events", RunMouseCallbacks); }

rt::BuiltinStatus mouse_events_on(rt::Args& a) {
  MouseCallbacks& m = g_ha.mouse;
  // Turning callbacks on keeps any per-side callbacks already set and captures the mouse.
  m.on = true;
  m.move = Func(a, 1);
  m.position_change = Func(a, 2);
  m.button = Func(a, 3);
  SetMouseCapture(true);
  return rt::Done(0);
}

rt::BuiltinStatus SideEvents(rt::Args& a, int side) {
  // Arguments 1 to 7 fill the slots in the order given in the side field's comment; missing
  // arguments become 0.
  for (int k = 0; k < 7; ++k) g_ha.mouse.side[side][k] = Func(a, k + 1);
  return rt::Done(0);
}
rt::BuiltinStatus mouse_left_events(rt::Args& a) { return SideEvents(a, 0); }
rt::BuiltinStatus mouse_right_events(rt::Args& a) { return SideEvents(a, 1); }

rt::BuiltinStatus mouse_events_off(rt::Args&) {
  // Clears all callbacks, including the per-side ones and the last position.
  g_ha.mouse = MouseCallbacks{};
  SetMouseCapture(false);
  return rt::Done(0);
}

}  // namespace

void SetAsideHotAreas(rt::Thread* t) {
  auto it = g_ha.set_aside.find(t->id);
  // An earlier parked set for the same thread id is deleted and replaced. The current set is
  // parked even when null, and the thread starts with none.
  if (it != g_ha.set_aside.end()) delete it->second;
  g_ha.set_aside[t->id] = SetOf(t, false);
  t->hot_areas = nullptr;
}

void RestoreHotAreas(rt::Thread* t) {
  auto it = g_ha.set_aside.find(t->id);
  // With no parked set, the thread keeps its current areas. Otherwise those areas are freed and
  // the parked set comes back.
  if (it == g_ha.set_aside.end()) return;
  FreeSet(t);
  t->hot_areas = it->second;
  g_ha.set_aside.erase(it);
}

void ResetHotAreas() {
  // Parked sets are freed here; sets still held by threads are not.
  for (auto& e : g_ha.set_aside) delete e.second;
  g_ha = HotAreaState{};
  SetMouseCapture(false);
}

void RegisterHotAreaBuiltins() {
  static bool listening = false;
  // The reset listener is added only once, even if registration runs again.
  if (!listening) rt::AddThreadResetListener(OnThreadReset);
  listening = true;
  rt::RegisterBuiltin("hotarea_clear", hotarea_clear);
  rt::RegisterBuiltin("hotarea_add", hotarea_add);
  rt::RegisterBuiltin("hotarea_handlers", hotarea_handlers);
  rt::RegisterBuiltin("hotarea_poll", hotarea_poll);
  rt::RegisterBuiltin("mouse_events_on", mouse_events_on);
  rt::RegisterBuiltin("mouse_left_events", mouse_left_events);
  rt::RegisterBuiltin("mouse_right_events", mouse_right_events);
  rt::RegisterBuiltin("mouse_events", mouse_events);
  rt::RegisterBuiltin("mouse_events_off", mouse_events_off);
}

}  // namespace host
