// The save root, kept here because the diagnostic log, read marks, glyph
// caches and saves all write below it and none of them may reach the host.
#include "base/save_root.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <mutex>

#include "base/log.h"
#include "platform/cp932.h"

namespace base {
namespace {
std::mutex g_lock;  // the log may be written from the audio thread
std::string g_root;
}  // namespace

void SetSaveRoot(const char* folder) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_root = folder ? folder : "";
}

const char* SaveRoot() { return g_root.c_str(); }

std::string SaveRootPath(const char* name) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_root.empty()) return name;
  return g_root + "\\" + name;
}

std::string SaveRootOsPath(const char* name) {
  std::string os;
  plat::OsPathFromCp932(SaveRootPath(name), &os);
  return os;
}

bool SetAsideDamaged(const char* name) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, ".damaged-%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string aside;
  for (int n = 1; n < 100 && aside.empty(); ++n) {
    std::string candidate = std::string(name) + stamp + (n > 1 ? "-" + std::to_string(n) : "");
    struct stat st;
    if (::stat(SaveRootOsPath(candidate.c_str()).c_str(), &st) != 0) aside = candidate;
  }
  if (aside.empty() || std::rename(SaveRootOsPath(name).c_str(), SaveRootOsPath(aside.c_str()).c_str()) != 0) {
    LogLine((std::string(name) + ": could not be set aside, so it is not written").c_str());
    return false;
  }
  LogLine((std::string(name) + ": set aside as " + aside).c_str());
  return true;
}

}  // namespace base
