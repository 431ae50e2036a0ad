// The system-request state and its two algorithms (posting and the
// once-per-pass processing), the script events the codes raise, and the
// builtins that let a script serve a request (sysmenu_begin / sysmenu_end)
// and mark the choices the menu's choice items jump to.
#include "host/system_requests.h"

#include <cstdint>

#include "config/config.h"
#include "host/hot_areas.h"
#include "host/input.h"
#include "host/menu.h"
#include "movie/movie.h"
#include "persist/persist.h"
#include "runtime/builtin.h"
#include "runtime/vm.h"

namespace host {
namespace {

struct RequestState {
  int pending = 0;
  int last = 0;  // last processed
  int busy = 0;
  bool interrupt = false;
  bool next_choice = false;
  bool previous_choice = false;
} g_req;

constexpr uint32_t kInterruptEvent = 0x42629F01u;

// The script event of each code that only asks the scripts to act.
uint32_t EventOf(int code) {
  switch (code) {
    case kRequestLoadScreen: return 0xAAF02220u;
    case kRequestSaveScreen: return 0x7CE76169u;
    case kRequestReleaseF11: return 0x5399D3AFu;
    case kRequestFullScreen: return 0x57B19BF8u;
    case kRequestWindowMode: return 0xAD050BFFu;
    case kRequestWideMode: return 0xEDF9F4F1u;
    case kRequestClose: return 0x4A6BF175u;
    case kRequestNextChoice: return 0x5CF65741u;
    case kRequestPreviousChoice: return 0x2BF167D7u;
    case kRequestHelp: return 0xCA908215u;
    case kRequestConfig: return 0x24B05F59u;
    default: return 0;
  }
}

// Events are raised on behalf of a live thread: its stack carries the
// arguments to the handlers.
bool PickRaisingThread() {
  if (!rt::g_vm.cur || !rt::IsLiveThread(rt::g_vm.cur)) rt::g_vm.cur = rt::g_vm.head;
  return rt::g_vm.cur != nullptr;
}

void Raise(uint32_t event) {
  if (PickRaisingThread()) rt::RaiseEvent(event, 0, false);
}

void Act(int code) {
  switch (code) {
    case kRequestLoadByName: persist::LoadByName(); break;
    case kRequestSaveAs: persist::SaveAs(); break;
    case kRequestQuickLoad: persist::QuickLoad(); break;
    case kRequestQuickSave: persist::QuickSave(); break;
    case kRequestWideMode:
      if (!PickRaisingThread()) break;
      rt::PushInt(cfg::SettingInt("WideMode", 0));
      rt::RaiseEvent(EventOf(code), 1, false);
      break;
    default:
      if (uint32_t event = EventOf(code)) Raise(event);
      break;
  }
}

using rt::Args;
using rt::BuiltinStatus;
using rt::Done;

BuiltinStatus sysmenu_begin(Args&) {
  g_req.busy = g_req.last != 0 ? g_req.last : 9999;
  g_req.last = 0;
  SetAsideHotAreas(rt::CurThread());
  movie::HideMovie();
  return Done(0);
}

BuiltinStatus sysmenu_end(Args&) {
  g_req.busy = 0;
  g_req.last = 0;
  RestoreHotAreas(rt::CurThread());
  movie::ShowMovie();
  return Done(0);
}

BuiltinStatus nextsel_mark(Args&) {
  g_req.next_choice = true;
  RefreshMenu();
  return Done(0);
}

BuiltinStatus prevsel_mark(Args&) {
  g_req.previous_choice = true;
  RefreshMenu();
  return Done(0);
}

BuiltinStatus nextsel_take(Args&) {
  bool was = g_req.next_choice;
  g_req.next_choice = false;
  RefreshMenu();
  return Done(was ? 1 : 0);
}

BuiltinStatus prevsel_take(Args&) {
  bool was = g_req.previous_choice;
  g_req.previous_choice = false;
  RefreshMenu();
  return Done(was ? 1 : 0);
}

}  // namespace

int PostSystemRequest(int code) {
  if (code == g_req.busy) return 0;
  g_req.interrupt = true;
  bool lock_in_force = InputLockSet() && g_req.last == 0;
  if ((code >= kRequestFullScreen && code <= kRequestClose) || !lock_in_force) g_req.pending = code;
  return 1;
}

int ProcessSystemRequest() {
  if (g_req.interrupt) {
    if (g_req.busy != 0) Raise(kInterruptEvent);
    g_req.interrupt = false;
  }
  if (g_req.busy == 0 && g_req.pending != 0) {
    int code = g_req.pending;
    Act(code);
    g_req.last = code;
    g_req.pending = 0;
  }
  // A load a script scheduled is reported here as well.
  return persist::LoadPending() ? -1 : 0;
}

int LastSystemRequest() { return g_req.last; }
int BusySystemRequest() { return g_req.busy; }
bool SystemRequestInProgress() { return g_req.last != 0; }
bool NextChoiceMarked() { return g_req.next_choice; }
bool PreviousChoiceMarked() { return g_req.previous_choice; }

void BeginRunSystemRequests() {
  g_req.pending = g_req.last = g_req.busy = 0;
  g_req.interrupt = false;
  RefreshMenu();
}

void RegisterSystemRequestBuiltins() {
  rt::RegisterBuiltin("sysmenu_begin", sysmenu_begin);
  rt::RegisterBuiltin("sysmenu_end", sysmenu_end);
  rt::RegisterBuiltin("nextsel_mark", nextsel_mark);
  rt::RegisterBuiltin("prevsel_mark", prevsel_mark);
  rt::RegisterBuiltin("nextsel_take", nextsel_take);
  rt::RegisterBuiltin("prevsel_take", prevsel_take);
}

}  // namespace host
