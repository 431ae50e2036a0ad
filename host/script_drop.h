// Development mode: a script source (.mjs or .txt) dropped on the window is
// handed to the script compiler, and the game is replaced by it once the
// compiler says it is done. The compiler reports on a datagram socket of our
// own (named to it in VELNOR_MSG_SOCKET) with the window messages 0x9002
// (compiled) and 0x9003 (ended without a run); the message pump feeds them
// into the window chain, where the shell's handler calls the two functions
// below.
#pragma once
#include <cstdint>
#include <string>

namespace host {

constexpr uint32_t kMsgCompiled = 0x9002;
constexpr uint32_t kMsgCompileEnded = 0x9003;

// Whether a dropped file (any path) is a script source that a drop compiles.
bool IsScriptSource(const std::string& path);
// Starts the compiler on the source (UTF-8 path) and remembers the drop as
// pending; false when the compiler could not be started.
bool CompileDroppedScript(const std::string& utf8_path);
// Part of the message pump: the compiler's messages into the window chain,
// and 0x9003 for a compiler that ended without saying anything.
void PumpCompilerMessages();

// 0x9002: with scripts running and a drop pending, every script thread is
// told to stop, the movie window closes and the next run starts the dropped
// script. 0x9003: the pending drop is forgotten.
void CompilationFinished();
void CompilationEndedWithoutRun();

// Program end: the socket and its folder removed, finished compilers reaped.
void CloseCompilerLink();

}  // namespace host
