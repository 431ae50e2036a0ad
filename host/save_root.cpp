#include "host/save_root.h"

#include <mutex>

#include "fs/fs.h"

namespace host {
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
  vfs::OsPath(SaveRootPath(name).c_str(), &os);
  return os;
}

}  // namespace host
