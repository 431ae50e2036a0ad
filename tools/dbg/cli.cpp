// Commands (one a line; "#" starts a comment):
//   break FILE:LINE   delete [N]   continue   resume   pause   sleep MS
//   step   next   deeper   finish   print NAME   locals   where   quit
// The game stops at its first line; every answer is one line on standard
// output, so that scripts and tests can read it.
#include "tools/dbg/cli.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "platform/clock.h"
#include "tools/dbg/session.h"

namespace dbg {
namespace {

// Set by the SIGINT handler and passed to WaitForStop and StepOut so that Ctrl-C pauses the game;
// Wait clears it before each wait.
volatile bool g_interrupt = false;  // Ctrl-C while the game runs: pause it

struct Breakpoint {
  int number;
  std::string file;
  std::string object;
  int line;
};

// next_number only grows, so numbers are never reused: after deleting breakpoint 2, the next one
// is still 3.
struct Cli {
  Session s;
  std::vector<Breakpoint> breaks;
  int next_number = 1;
  std::map<std::string, std::string> source_of;  // object -> the file name the user gave
  bool done = false;
};

// Each answer is flushed at once, so a script reading the output through a pipe sees it without
// delay.
void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// The file name the user gave in break is preferred; other objects fall back to SourceFileOf.
std::string SourceName(Cli& c, const std::string& object) {
  auto it = c.source_of.find(object);
  return it != c.source_of.end() ? it->second : SourceFileOf(object);
}

std::string Place(Cli& c, const Position& p) { return SourceName(c, p.object) + ":" + std::to_string(p.line); }

// Sets done, after which Execute answers every command except quit with an error.
void SayEnd(Cli& c) {
  Reap(c.s, 10000);
  if (c.s.said_bye) Say("exited " + std::to_string(c.s.exit_code));
  else Say("lost the game (link closed), exit code " + std::to_string(c.s.exit_code));
  c.done = true;
}

void Report(Cli& c, Outcome o) {
  if (o == Outcome::Stopped) Say("stopped at " + Place(c, c.s.at));
  else SayEnd(c);
}

// The flag is cleared first so that a Ctrl-C pressed while no wait was running does not pause the
// game at once.
void Wait(Cli& c) {
  g_interrupt = false;
  Report(c, WaitForStop(c.s, &g_interrupt));
}

bool NeedStopped(Cli& c) {
  if (c.s.stopped) return true;
  Say("error: the game is running (pause it first)");
  return false;
}

// A resume that cannot be sent is taken as the game's end.
void ResumeAndWait(Cli& c, Resume how) {
  if (!NeedStopped(c)) return;
  if (!ResumeGame(c.s, how)) return SayEnd(c);
  Wait(c);
}

void Finish(Cli& c) {
  if (NeedStopped(c)) Report(c, StepOut(c.s, &g_interrupt));
}

void Break(Cli& c, const std::string& arg) {
  size_t colon = arg.rfind(':');
  int line = colon == std::string::npos ? 0 : std::atoi(arg.c_str() + colon + 1);
  std::string file = colon == std::string::npos ? "" : arg.substr(0, colon);
  std::string object = ObjectOf(file);
  if (object.empty() || line <= 0) return Say("error: break FILE:LINE (a source file and a line from 1)");
  int32_t r = -1;
  if (!AddBreakpoint(c.s, object, line, &r)) return SayEnd(c);
  // A nonzero reply means the game refused the breakpoint; nothing is recorded and no number is
  // used.
  if (r != 0) return Say("breakpoint at " + file + ":" + std::to_string(line) + " refused");
  // Remembered so that later stop places print the name the user typed.
  c.source_of[object] = FileName(file);
  c.breaks.push_back({c.next_number, file, object, line});
  Say("breakpoint " + std::to_string(c.next_number++) + " at " + Place(c, {object, line}));
}

void Delete(Cli& c, const std::string& arg) {
  if (arg.empty()) {
    if (!ClearBreakpoints(c.s)) return SayEnd(c);
    c.breaks.clear();
    return Say("deleted all breakpoints");
  }
  // atoi gives 0 for text that is not a number, and 0 matches no breakpoint because numbers start
  // at 1.
  int n = std::atoi(arg.c_str());
  for (size_t i = 0; i < c.breaks.size(); ++i) {
    if (c.breaks[i].number != n) continue;
    int32_t r = -1;
    if (!RemoveBreakpoint(c.s, c.breaks[i].object, c.breaks[i].line, &r)) return SayEnd(c);
    c.breaks.erase(c.breaks.begin() + static_cast<long>(i));
    return Say("deleted breakpoint " + arg);
  }
  Say("error: no breakpoint " + arg);
}

void Print(Cli& c, const std::string& name) {
  Value v;
  if (name.empty()) return Say("error: print NAME");
  // Works whether the game is stopped or running; a failed read names the cause, the game's end or
  // an unknown name.
  if (!ReadVariable(c.s, name, &v)) return Say(c.s.ended ? "error: the game has ended" : name + ": no such variable");
  Say(name + " = " + FormatValue(v));
}

void Locals(Cli& c) {
  if (!NeedStopped(c)) return;
  std::string line = "locals:";
  std::vector<Local> values = ReadLocals(c.s);
  for (const Local& l : values) line += " " + l.name + "=" + FormatValue(l.value);
  Say(values.empty() ? "locals: none" : line);
}

void Where(Cli& c) {
  if (!NeedStopped(c)) return;
  std::string line = "where:";
  for (const Position& p : Trace(c.s)) line += " " + Place(c, p);
  Say(line);
}

void Pause(Cli& c) {
  if (c.s.stopped) return Say("stopped at " + Place(c, c.s.at));
  if (!PauseGame(c.s)) return SayEnd(c);
  Wait(c);
}

// The first word is the command and the rest of the line is its argument, with trailing spaces and
// carriage returns removed. Example: "break a.vs:3 \r" gives cmd "break" and arg "a.vs:3".
void Execute(Cli& c, const std::string& text) {
  std::istringstream in(text);
  std::string cmd, arg;
  in >> cmd;
  std::getline(in >> std::ws, arg);
  while (!arg.empty() && (arg.back() == ' ' || arg.back() == '\r')) arg.pop_back();
  if (cmd.empty() || cmd[0] == '#') return;
  // Once the game has ended, only quit is accepted; blank and comment lines are skipped before
  // this check.
  if (c.done && cmd != "quit") return Say("error: the game has ended");
  if (cmd == "break" || cmd == "b") Break(c, arg);
  else if (cmd == "delete") Delete(c, arg);
  else if (cmd == "continue" || cmd == "c") ResumeAndWait(c, Resume::Continue);
  else if (cmd == "step" || cmd == "s") ResumeAndWait(c, Resume::StepLine);
  else if (cmd == "next" || cmd == "n") ResumeAndWait(c, Resume::StepOver);
  else if (cmd == "deeper") ResumeAndWait(c, Resume::StepDeeper);
  else if (cmd == "finish") Finish(c);
  else if (cmd == "resume") {
    // Unlike continue, resume does not wait: it answers "running" at once, and a later pause waits
    // for the stop.
    if (!NeedStopped(c)) return;
    if (!ResumeGame(c.s, Resume::Continue)) return SayEnd(c);
    Say("running");
  } else if (cmd == "pause") Pause(c);
  else if (cmd == "sleep") plat::SleepMs(std::atoi(arg.c_str()));
  else if (cmd == "print" || cmd == "p") Print(c, arg);
  else if (cmd == "locals") Locals(c);
  else if (cmd == "where" || cmd == "bt") Where(c);
  else if (cmd == "quit" || cmd == "q") c.done = true;
  else Say("error: unknown command " + cmd);
}

}  // namespace

// Returns 2 when the batch file cannot be read, 1 when the game cannot be launched, and 0
// otherwise.
int RunCommands(const std::vector<std::string>& velnor_args, const std::string& batch_file) {
  std::ifstream file;
  if (!batch_file.empty()) {
    file.open(batch_file);
    if (!file) {
      std::fprintf(stderr, "velnor-dbg: cannot read %s\n", batch_file.c_str());
      return 2;
    }
  }
  std::istream& in = batch_file.empty() ? std::cin : file;
  // The prompt is shown only when commands come interactively from a terminal.
  bool prompt = batch_file.empty() && ::isatty(0);
  // Ctrl-C no longer ends velnor-dbg; the handler only sets g_interrupt.
  struct sigaction sa{};
  sa.sa_handler = [](int) { g_interrupt = true; };
  ::sigaction(SIGINT, &sa, nullptr);

  Cli c;
  std::string why;
  if (!Launch(c.s, velnor_args, &why)) {
    std::fprintf(stderr, "velnor-dbg: %s\n", why.c_str());
    Close(c.s);
    return 1;
  }
  // If the game cannot be let go, that counts as its end.
  if (!Go(c.s)) {
    SayEnd(c);
  } else {
    Wait(c);  // the game stops at its first line
  }
  std::string line;
  while (!c.done) {
    if (prompt) std::fputs("(velnor-dbg) ", stdout), std::fflush(stdout);
    // End of input ends the loop just as quit does.
    if (!std::getline(in, line)) break;
    Execute(c, line);
  }
  // Read before Close, so the quit line appears only when the game had not already ended on its
  // own.
  bool ended = c.s.ended;
  Close(c.s);
  if (!ended) Say("quit: the game was asked to end (exit code " + std::to_string(c.s.exit_code) + ")");
  return 0;
}

}  // namespace dbg
