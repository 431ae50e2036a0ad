// velnor-dbg --dap: a Debug Adapter Protocol server on standard input and
// output, so that an editor's debugger front end drives a running game.
#pragma once

namespace dbg {

int RunDap();

}  // namespace dbg
