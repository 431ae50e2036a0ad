// The run mode flag; atomic because the audio thread logs too.
#include "base/run_mode.h"

#include <atomic>

namespace base {
namespace {
std::atomic<bool> g_dev{false};
}  // namespace

bool IsDevMode() { return g_dev.load(); }
void SetDevMode(bool dev) { g_dev.store(dev); }

}  // namespace base
