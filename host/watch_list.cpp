// The watch list of the development-mode status strip: the variables named
// in the "WatchList" setting, formatted once per pass at most every 10 ms.
#include "host/watch_list.h"

#include <cstdio>
#include <string>

#include "host/presentation.h"
#include "host/shell_state.h"
#include "platform/clock.h"
#include "runtime/hash.h"
#include "runtime/vm.h"

namespace host {
namespace {

uint32_t g_last_refresh = 0;

// One watched variable as the strip shows it.
std::string FormatWatched(const std::string& name) {
  char full[300];
  rt::CompleteVariableName(name.c_str(), full, sizeof full);
  uint32_t hash = rt::NameCrc32(full);
  const rt::Cell* c = rt::FindVariable(hash, name[0] == '#' ? rt::kEternal : rt::kGame, nullptr);
  char buf[64];
  if (!c) return "??? ";
  switch (c->kind) {
    case rt::kInt: std::snprintf(buf, sizeof buf, "%d ", c->i); return buf;
    case rt::kFloat: std::snprintf(buf, sizeof buf, "%e ", static_cast<double>(c->f)); return buf;
    case rt::kString: return "\"" + std::string(c->s ? c->s->text : "") + "\" ";
    default: return "??? ";
  }
}

}  // namespace

std::string WatchListText(const std::string& list) {
  std::string out;
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find(' ', at);
    std::string name = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? list.size() : end + 1;
    if (name.empty() || (name[0] != '@' && name[0] != '#')) continue;
    out += FormatWatched(name);
  }
  return out;
}

void RefreshWatchList() {
  if (StatusStripHeight() <= 0 || Shell().watch_list.empty()) return;
  uint32_t now = plat::Millis();
  if (now - g_last_refresh < 10) return;
  g_last_refresh = now;
  SetStatusText(WatchListText(Shell().watch_list).c_str());
}

}  // namespace host
