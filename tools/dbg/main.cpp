// velnor-dbg: debugs a game's scripts. It starts velnor with the debugger
// link and offers a terminal interface, a batch mode for scripts and tests,
// and a Debug Adapter Protocol server for editors.
//   velnor-dbg [--batch FILE] [--] VELNOR-ARGS...
//   velnor-dbg --dap
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/dbg/cli.h"
#include "tools/dbg/dap.h"

namespace {

// Writes the command summary to out: stdout for --help, stderr when no game arguments were given.
void Usage(std::FILE* out) {
  std::fputs(
      "usage: velnor-dbg [--batch FILE] [--] VELNOR-ARGS...\n"
      "       velnor-dbg --dap\n"
      "Starts velnor with VELNOR-ARGS (options and the game folder) under the debugger.\n"
      "The game stops at its first line. Commands, one a line:\n"
      "  break FILE:LINE   stop at a source line (FILE: the source, e.g. lib.mjs)\n"
      "  delete [N]        remove breakpoint N, or all\n"
      "  continue          run until a breakpoint or the end\n"
      "  step              the next line, into calls\n"
      "  next              the next line at this depth or shallower\n"
      "  deeper            run until a line deeper than this one\n"
      "  finish            run until the current function has returned\n"
      "  resume            run on without waiting; pause stops it again\n"
      "  pause             stop the running game at its next line\n"
      "  sleep MS          wait (batch files)\n"
      "  print NAME        an eternal (#), game (@) or thread (%) variable\n"
      "  locals            the locals of the stopped frame, by slot\n"
      "  where             the call trace of the stopped thread\n"
      "  quit              end the game and the debugger\n"
      "--batch FILE reads the commands from FILE; --dap serves the Debug Adapter\n"
      "Protocol on standard input and output.\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  std::string batch;
  std::vector<std::string> velnor;
  // Options are read only until the first argument that goes to velnor; from then on every
  // argument is passed through, so in velnor-dbg --batch cmds game --dap both game and --dap go to
  // velnor.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (!velnor.empty()) {
      velnor.push_back(a);
    } else if (a == "--") {
      // -- sends all the rest to velnor, even arguments that look like this program's options.
      for (++i; i < argc; ++i) velnor.push_back(argv[i]);
    } else if (a == "--dap") {
      // --dap starts the server at once; arguments after it are not read.
      return dbg::RunDap();
    } else if (a == "--help") {
      Usage(stdout);
      return 0;
    } else if (a == "--batch" && i + 1 < argc) {
      batch = argv[++i];
    } else {
      velnor.push_back(a);
    }
  }
  // With nothing to start, exit status 2 follows the usage text.
  if (velnor.empty()) {
    Usage(stderr);
    return 2;
  }
  return dbg::RunCommands(velnor, batch);
}
