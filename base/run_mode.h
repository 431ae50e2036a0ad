// The run mode. Development mode shows and logs script errors and keeps the
// diagnostic log; release mode is silent. Set once at start-up, read from any
// thread.
#pragma once

namespace base {

bool IsDevMode();
void SetDevMode(bool dev);

}  // namespace base
