// velnor-dbg's side of the debugger link: it makes the socket, starts velnor
// with "/DEBUG:PATH", and turns the link's messages into plain operations
// (breakpoints by source file and line, the step kinds, variables by name,
// locals by slot, the call trace). The terminal interface and the DAP server
// are both written on these.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace dbg {

// A place in a script: the object's normalised name ("LIB.MJO") and a line.
struct Position {
  std::string object;
  int line = 0;
};

// A value cell as the runtime sent it, with the text of a string fetched.
struct Value {
  uint32_t hash = 0;
  int kind = 0;   // 0 int, 1 float, 2 string, 3-5 int/float/string array
  int scope = 0;  // 0 eternal, 1 game, 2 thread, 3 local
  int32_t payload = 0;
  std::string text;  // UTF-8, for strings
};

struct CopyData {
  uint32_t kind = 0;
  std::string bytes;
};

enum class Outcome { Stopped, Ended, Running };

struct Session {
  int listen_fd = -1;
  int fd = -1;
  pid_t pid = -1;
  std::string dir;  // the private folder that holds the socket
  bool stopped = false;
  bool ended = false;   // the link is closed
  bool said_bye = false;  // the runtime's "program ends" message came
  int exit_code = -1;
  Position at;  // where the game stopped last
  std::deque<Position> stops;  // stops that arrived while a request was answered
};

// Makes the socket, starts velnor (found beside this program) with the
// arguments and the link switch, and waits until the runtime is ready for
// breakpoints. False with the reason.
bool Launch(Session& s, const std::vector<std::string>& velnor_args, std::string* why);
// Sends a message and waits for its answer; copy data sent before the answer
// goes to data. False when the link is gone.
bool Request(Session& s, uint32_t msg, uint32_t wparam, int32_t lparam, int32_t* result,
             std::vector<CopyData>* data = nullptr);
// Waits until the game stops or ends. interrupt (polled): when it turns
// true, the game is paused once.
Outcome WaitForStop(Session& s, const volatile bool* interrupt = nullptr);
// Looks for a stop or the end for up to timeout_ms; Running when neither came.
Outcome PollForStop(Session& s, int timeout_ms);
// Ends the game in an orderly way (the outside shutdown request) unless it
// has ended, waits for it and removes the socket.
void Close(Session& s);
// Waits for velnor to exit (killing it after timeout_ms) and records its code.
void Reap(Session& s, int timeout_ms);

// --- the operations ---
// Resume kinds: the link's step messages, and go.
enum class Resume : uint32_t { Continue = 0xA00A, StepOver = 0xA007, StepLine = 0xA008, StepDeeper = 0xA009 };
bool ResumeGame(Session& s, Resume how);
bool Go(Session& s);  // the first go after the breakpoints were sent
// Asks the running game to stop at its next line; false when the link is gone.
bool PauseGame(Session& s);
// Steps over ("next") until the game stops shallower than where it was
// stopped, or ends. interrupt (cleared before each wait): when it turns true,
// the next stop ends the loop there.
Outcome StepOut(Session& s, volatile bool* interrupt = nullptr);

// "lib.mjs" and "scenario/lib.mjo" name the object "LIB.MJO"; "" when the
// name cannot be one.
std::string ObjectOf(const std::string& file);
uint32_t ObjectHash(const std::string& object);
// The source file an object is compiled from by default: "LIB.MJO" -> "lib.mjs".
std::string SourceFileOf(const std::string& object);
// The last part of a path ("scenario/lib.mjs" -> "lib.mjs").
std::string FileName(const std::string& path);
// Result of adding: 0 added, 1 refused (present already, or the table is full).
bool AddBreakpoint(Session& s, const std::string& object, int line, int32_t* result);
bool RemoveBreakpoint(Session& s, const std::string& object, int line, int32_t* result);
bool ClearBreakpoints(Session& s);

// A variable by its script name ("@score", "#cleared@SAVE", "%count");
// false when there is none (or the link is gone).
bool ReadVariable(Session& s, const std::string& name, Value* out);
// The arguments and locals of the stopped frame: "arg1", "arg2", ... (the
// cells below the frame, argument 1 nearest, under the argument count), then
// the locals by slot, "0", "1", ...
struct Local {
  std::string name;
  Value value;
};
std::vector<Local> ReadLocals(Session& s);
// The stopped thread's frames, innermost first.
std::vector<Position> Trace(Session& s);

// The value as the terminal shows it: 5, 2.5, "text", int[].
std::string FormatValue(const Value& v);
const char* KindName(int kind);

}  // namespace dbg
