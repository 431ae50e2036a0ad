// The host's side of the debugger link: the debugger's handler in the main
// window's chain, and the packets from the debugger pumped through that
// chain with every message pump (also while a script thread waits at a stop).
#pragma once
#include <string>

namespace host {

// Attaches the debugger listening at path (the /DEBUG: switch; "" or "0":
// none) and waits for its go.
void ConnectDebugger(const std::string& path);
// Runs every waiting packet from the debugger through the handler chain and
// answers it with the chain's result.
void PumpDebuggerLink();

}  // namespace host
