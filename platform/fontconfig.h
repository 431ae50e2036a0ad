// Fontconfig is process-wide: the text renderer and the shell's status strip
// share its default configuration, and the last one to let go finalises it.
#pragma once

namespace plat {

bool AcquireFontconfig();  // initialises on the first call; false when it cannot
void ReleaseFontconfig();  // finalises after the last acquire is released

}  // namespace plat
