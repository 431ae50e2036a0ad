/*
 * Reference-counts fontconfig under one lock: FcInit runs only when the count leaves zero and
 * FcFini only when it returns to zero.
 */
#include "platform/fontconfig.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace plat {
namespace {
std::mutex g_lock;
int g_users = 0;
}  // namespace

bool AcquireFontconfig() {
  std::lock_guard<std::mutex> guard(g_lock);
  // A failed init leaves the count at zero, so the next acquire tries again.
  if (g_users == 0 && FcInit() != FcTrue) return false;
  ++g_users;
  return true;
}

void ReleaseFontconfig() {
  std::lock_guard<std::mutex> guard(g_lock);
  // A release without a matching acquire is ignored.
  if (g_users == 0) return;
  if (--g_users == 0) FcFini();
}

}  // namespace plat
