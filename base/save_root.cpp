// The save root, kept here because the diagnostic log, read marks, glyph
// caches and saves all write below it and none of them may reach the host.
#include "base/save_root.h"

#include <mutex>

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

}  // namespace base
