// The diagnostic log. Any thread may log (the audio thread does), so the
// file is opened, appended and closed under one lock per line.
#include "base/log.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "base/run_mode.h"
#include "base/save_root.h"
#include "platform/cp932.h"

namespace base {
namespace {
std::mutex g_log_lock;
}  // namespace

void LogLine(const char* text) {
  if (!IsDevMode()) return;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::lock_guard<std::mutex> guard(g_log_lock);
  std::string path = SaveRootOsPath("debugout.log");
  FILE* f = std::fopen(path.c_str(), "a");
  if (!f) return;
  std::string utf8 = plat::Utf8FromCp932(text);
  std::fprintf(f, "%02d%02d%02d_%02d%02d %s\n", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
               tm.tm_min, utf8.c_str());
  std::fclose(f);
}

}  // namespace base
