// The adapter speaks for one game and shows its scripts as one thread. The
// game starts at "launch" (arguments: "gameDir", "args" for velnor,
// "sourceDir" where the sources lie, "stopOnEntry"); breakpoints reach the
// game as they are set; "configurationDone" lets it run. Only the stopped
// frame has locals (the link reads locals of that frame alone); "evaluate"
// reads eternal, game and thread variables by name.
#include "tools/dbg/dap.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "tools/dbg/json.h"
#include "tools/dbg/session.h"

namespace dbg {
namespace {

// The single thread id under which every script is shown.
constexpr int kThreadId = 1;
// The variablesReference of the Locals scope; Variables answers only this reference.
constexpr int kLocalsRef = 1;

struct Adapter {
  Session s;
  bool launched = false;
  bool configured = false;
  bool stop_on_entry = false;
  // Set by configurationDone; Watch clears it at the first stop it sees.
  bool entry_pending = false;   // the first stop is the entry stop
  // Set by each request that lets the game run, then read by Stopped when the stop is reported.
  std::string reason = "entry";  // what the next stopped event says
  std::string source_dir;
  std::map<std::string, std::string> source_of;  // object -> path
  // The lines the game accepted for each object, kept so that the next setBreakpoints for that
  // source can remove them.
  std::map<std::string, std::set<int>> breaks;   // object -> lines
  int seq = 1;
  bool quit = false;
  bool terminated_sent = false;
};

// Numbers each outgoing message from a.seq, which starts at 1 and grows by one per message, events
// and responses alike.
void Send(Adapter& a, Json msg) {
  msg.Set("seq", Json::Of(a.seq++));
  std::string body = DumpJson(msg);
  // The header counts body bytes, the same framing that NextMessage reads on input.
  std::string head = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  std::fwrite(head.data(), 1, head.size(), stdout);
  std::fwrite(body.data(), 1, body.size(), stdout);
  std::fflush(stdout);
}

void Event(Adapter& a, const char* name, Json body = Json::MakeObject()) {
  Json e = Json::MakeObject();
  e.Set("type", Json::Of("event"));
  e.Set("event", Json::Of(name));
  e.Set("body", std::move(body));
  Send(a, std::move(e));
}

// Echoes the request's seq and command; the message field is added only when it is non-empty.
void Respond(Adapter& a, const Json& req, bool ok, Json body = Json::MakeObject(), const std::string& message = "") {
  Json r = Json::MakeObject();
  r.Set("type", Json::Of("response"));
  r.Set("request_seq", Json::Of(req["seq"].Int()));
  r.Set("success", Json::Of(ok));
  r.Set("command", Json::Of(req["command"].Str()));
  if (!message.empty()) r.Set("message", Json::Of(message));
  r.Set("body", std::move(body));
  Send(a, std::move(r));
}

// A successful response whose body holds one list.
void RespondList(Adapter& a, const Json& req, const char* key, Json list) {
  Json body = Json::MakeObject();
  body.Set(key, std::move(list));
  Respond(a, req, true, std::move(body));
}

// The path the editor sent for this object wins; otherwise SourceFileOf(object) is used, placed
// under source_dir when one is set.
std::string PathOf(Adapter& a, const std::string& object) {
  auto it = a.source_of.find(object);
  if (it != a.source_of.end()) return it->second;
  std::string n = SourceFileOf(object);
  return a.source_dir.empty() ? n : a.source_dir + "/" + n;
}

// Several paths reach here (failed resume, disconnect, Watch, StepOut), so the guard sends exited
// and terminated at most once.
void Ended(Adapter& a) {
  if (a.terminated_sent) return;
  a.terminated_sent = true;
  // Reap runs before exit_code is read, so the exited event carries the code it leaves in the
  // session.
  Reap(a.s, 10000);
  Json body = Json::MakeObject();
  body.Set("exitCode", Json::Of(a.s.exit_code));
  Event(a, "exited", std::move(body));
  Event(a, "terminated");
}

void Stopped(Adapter& a) {
  Json body = Json::MakeObject();
  body.Set("reason", Json::Of(a.reason));
  body.Set("threadId", Json::Of(kThreadId));
  body.Set("allThreadsStopped", Json::Of(true));
  Event(a, "stopped", std::move(body));
}

// What the game did since it was let go: a stop (the entry stop is passed
// over unless asked for) or the end.
void Watch(Adapter& a, int timeout_ms) {
  // Does nothing before launch or after the end has been sent.
  if (!a.launched || a.terminated_sent) return;
  Outcome o = PollForStop(a.s, timeout_ms);
  if (o == Outcome::Ended) return Ended(a);
  // Any outcome other than Ended or Stopped means nothing happened yet, and it is ignored.
  if (o != Outcome::Stopped) return;
  // The first stop after configurationDone is the entry stop. Without stopOnEntry it is hidden:
  // the game is resumed, and the next stop is reported as a breakpoint.
  if (a.entry_pending) {
    a.entry_pending = false;
    if (!a.stop_on_entry) {
      a.reason = "breakpoint";
      if (!ResumeGame(a.s, Resume::Continue)) Ended(a);
      return;
    }
  }
  Stopped(a);
}

// Builds velnor's argument list from "args" followed by gameDir.
void Launch(Adapter& a, const Json& req) {
  const Json& args = req["arguments"];
  std::vector<std::string> velnor;
  for (const Json& v : args["args"].items) velnor.push_back(v.Str());
  std::string game = args["gameDir"].Str();
  if (!game.empty()) velnor.push_back(game);
  // sourceDir defaults to gameDir.
  a.source_dir = args["sourceDir"].Str().empty() ? game : args["sourceDir"].Str();
  // Only a JSON boolean true turns stopOnEntry on; a string "true" does not.
  a.stop_on_entry = args["stopOnEntry"].type == Json::Bool && args["stopOnEntry"].b;
  std::string why;
  // On failure the reason goes in the response message and launched stays false, so later requests
  // are refused.
  if (!dbg::Launch(a.s, velnor, &why)) return Respond(a, req, false, Json::MakeObject(), why);
  a.launched = true;
  Respond(a, req, true);
  // Sent after the response; the editor then sends breakpoints and finally configurationDone.
  Event(a, "initialized");
}

// Each setBreakpoints replaces the whole set for one source.
void SetBreakpoints(Adapter& a, const Json& req) {
  const Json& args = req["arguments"];
  std::string path = args["source"]["path"].Str();
  std::string object = ObjectOf(path);
  Json list = Json::MakeArray();
  if (!a.launched || object.empty()) return Respond(a, req, false, Json::MakeObject(), "no game or no source");
  a.source_of[object] = path;
  // Lines set earlier for this object are removed from the game first; replies to the removals are
  // ignored.
  for (int line : a.breaks[object]) {
    int32_t r;
    RemoveBreakpoint(a.s, object, line, &r);
  }
  a.breaks[object].clear();
  for (const Json& b : args["breakpoints"].items) {
    int line = static_cast<int>(b["line"].Int());
    // r starts nonzero so that a reply left unset never counts as accepted.
    int32_t r = 1;
    bool sent = AddBreakpoint(a.s, object, line, &r);
    if (sent && r == 0) a.breaks[object].insert(line);
    Json out = Json::MakeObject();
    out.Set("verified", Json::Of(sent && r == 0));
    out.Set("line", Json::Of(line));
    list.Push(std::move(out));
  }
  RespondList(a, req, "breakpoints", std::move(list));
}

void StackTrace(Adapter& a, const Json& req) {
  Json frames = Json::MakeArray();
  // Frames are numbered from 0 in Trace order; Scopes gives locals to frame 0 alone.
  int id = 0;
  for (const Position& p : Trace(a.s)) {
    Json f = Json::MakeObject();
    f.Set("id", Json::Of(id++));
    f.Set("name", Json::Of(p.object + " line " + std::to_string(p.line)));
    Json src = Json::MakeObject();
    std::string path = PathOf(a, p.object);
    src.Set("name", Json::Of(FileName(path)));
    src.Set("path", Json::Of(path));
    f.Set("source", std::move(src));
    f.Set("line", Json::Of(p.line));
    f.Set("column", Json::Of(1));
    frames.Push(std::move(f));
  }
  Json body = Json::MakeObject();
  body.Set("totalFrames", Json::Of(static_cast<int>(frames.items.size())));
  body.Set("stackFrames", std::move(frames));
  Respond(a, req, true, std::move(body));
}

void Scopes(Adapter& a, const Json& req) {
  Json scopes = Json::MakeArray();
  // Only frame 0, the stopped frame, gets a Locals scope; any other frame gets an empty list.
  if (req["arguments"]["frameId"].Int() == 0) {
    Json s = Json::MakeObject();
    s.Set("name", Json::Of("Locals"));
    s.Set("variablesReference", Json::Of(kLocalsRef));
    s.Set("expensive", Json::Of(false));
    scopes.Push(std::move(s));
  }
  RespondList(a, req, "scopes", std::move(scopes));
}

void Variables(Adapter& a, const Json& req) {
  Json vars = Json::MakeArray();
  // Entries come only for the Locals reference and only while stopped. Each has reference 0, so
  // nothing expands further.
  if (req["arguments"]["variablesReference"].Int() == kLocalsRef && a.s.stopped) {
    for (const Local& l : ReadLocals(a.s)) {
      Json v = Json::MakeObject();
      v.Set("name", Json::Of(l.name));
      v.Set("value", Json::Of(FormatValue(l.value)));
      v.Set("type", Json::Of(KindName(l.value.kind)));
      v.Set("variablesReference", Json::Of(0));
      vars.Push(std::move(v));
    }
  }
  RespondList(a, req, "variables", std::move(vars));
}

void Evaluate(Adapter& a, const Json& req) {
  // The expression is looked up as a variable name as it stands; nothing is evaluated.
  std::string name = req["arguments"]["expression"].Str();
  Value v;
  if (!ReadVariable(a.s, name, &v)) return Respond(a, req, false, Json::MakeObject(), name + ": no such variable");
  Json body = Json::MakeObject();
  body.Set("result", Json::Of(FormatValue(v)));
  body.Set("type", Json::Of(KindName(v.kind)));
  body.Set("variablesReference", Json::Of(0));
  Respond(a, req, true, std::move(body));
}

void Step(Adapter& a, const Json& req, Resume how, const char* reason) {
  if (!a.s.stopped) return Respond(a, req, false, Json::MakeObject(), "the game is running");
  a.reason = reason;
  bool ok = ResumeGame(a.s, how);
  // Success is answered even when the resume fails; the end is then reported through Ended.
  Respond(a, req, true);
  if (!ok) Ended(a);
}

void StepOut(Adapter& a, const Json& req) {
  if (!a.s.stopped) return Respond(a, req, false, Json::MakeObject(), "the game is running");
  // The response goes first, then the stop or the end that dbg::StepOut returns. Any outcome but
  // Ended is reported as a stop.
  Respond(a, req, true);
  a.reason = "step";
  if (dbg::StepOut(a.s) == Outcome::Ended) return Ended(a);
  Stopped(a);
}

void Handle(Adapter& a, const Json& req) {
  std::string cmd = req["command"].Str();
  if (cmd == "initialize") {
    Json caps = Json::MakeObject();
    caps.Set("supportsConfigurationDoneRequest", Json::Of(true));
    caps.Set("supportsEvaluateForHovers", Json::Of(true));
    caps.Set("supportsTerminateRequest", Json::Of(true));
    return Respond(a, req, true, std::move(caps));
  }
  if (cmd == "launch") return Launch(a, req);
  // disconnect and terminate both close a running game and send the end; only disconnect stops the
  // adapter loop.
  if (cmd == "disconnect" || cmd == "terminate") {
    if (a.launched && !a.terminated_sent) {
      Close(a.s);
      Respond(a, req, true);
      Ended(a);
    } else {
      Respond(a, req, true);
    }
    if (cmd == "disconnect") a.quit = true;
    return;
  }
  // Apart from initialize, launch, disconnect and terminate, requests before launch are refused.
  if (!a.launched) return Respond(a, req, false, Json::MakeObject(), "launch the game first");
  if (cmd == "setBreakpoints") return SetBreakpoints(a, req);
  if (cmd == "setExceptionBreakpoints") return Respond(a, req, true);
  if (cmd == "configurationDone") {
    Respond(a, req, true);
    if (!a.configured) {
      // Only the first configurationDone lets the game go, and it marks the coming stop as the
      // entry stop.
      a.configured = a.entry_pending = true;
      if (!Go(a.s)) Ended(a);
    }
    return;
  }
  if (cmd == "threads") {
    Json t = Json::MakeObject();
    t.Set("id", Json::Of(kThreadId));
    t.Set("name", Json::Of("scripts"));
    Json list = Json::MakeArray();
    list.Push(std::move(t));
    return RespondList(a, req, "threads", std::move(list));
  }
  if (cmd == "stackTrace") return StackTrace(a, req);
  if (cmd == "scopes") return Scopes(a, req);
  if (cmd == "variables") return Variables(a, req);
  if (cmd == "evaluate") return Evaluate(a, req);
  if (cmd == "continue") return Step(a, req, Resume::Continue, "breakpoint");
  if (cmd == "next") return Step(a, req, Resume::StepOver, "step");
  if (cmd == "stepIn") return Step(a, req, Resume::StepLine, "step");
  if (cmd == "stepOut") return StepOut(a, req);
  if (cmd == "pause") {
    a.reason = "pause";
    // PauseGame is sent only while running. The stopped event is sent here only if the session
    // reads as stopped afterwards; otherwise Watch reports it later with reason "pause".
    if (!a.s.stopped) PauseGame(a.s);
    Respond(a, req, true);
    if (a.s.stopped) Stopped(a);
    return;
  }
  Respond(a, req, false, Json::MakeObject(), "unsupported request " + cmd);
}

// Takes one whole message off the front of the input; false when none is complete.
bool NextMessage(std::string* in, std::string* body) {
  // The header ends at the first blank line; without one there is no complete message yet.
  size_t end = in->find("\r\n\r\n");
  if (end == std::string::npos) return false;
  size_t length = std::string::npos;
  size_t at = 0;
  while (at < end) {
    size_t eol = in->find("\r\n", at);
    std::string line = in->substr(at, eol - at);
    // Header lines are matched by prefix; 15 is the length of "Content-Length:".
    if (line.rfind("Content-Length:", 0) == 0) length = std::strtoul(line.c_str() + 15, nullptr, 10);
    at = eol + 2;
  }
  // An oversized length (above 64 MiB) is dropped the same way. Only the header is removed, and
  // the empty body makes the caller skip it.
  if (length == std::string::npos || length > (64u << 20)) {
    in->erase(0, end + 4);  // a header without a length: dropped
    body->clear();
    return true;
  }
  // Waits for the whole body. Example: a 20-byte header plus 4 separator bytes and length 100
  // needs 124 bytes buffered.
  if (in->size() < end + 4 + length) return false;
  *body = in->substr(end + 4, length);
  in->erase(0, end + 4 + length);
  return true;
}

}  // namespace

int RunDap() {
  Adapter a;
  std::string in;
  bool input_open = true;
  // After input closes, the loop runs one more pass while a launched game has not ended, so
  // buffered requests are handled before the game is closed.
  while (!a.quit && (input_open || (a.launched && !a.terminated_sent))) {
    std::string body;
    while (NextMessage(&in, &body)) {
      Json req;
      if (!body.empty() && ParseJson(body, &req) && req["type"].Str() == "request") Handle(a, req);
      else std::fprintf(stderr, "velnor-dbg: a message that is not a request was dropped\n");
      if (a.quit) break;
    }
    if (a.quit) break;
    // Running means launched, configured, not stopped and not ended; only then does Watch poll the
    // game.
    bool running = a.launched && a.configured && !a.s.stopped && !a.terminated_sent;
    if (!input_open) {
      // The editor is gone: end the game rather than leave it waiting.
      Close(a.s);
      break;
    }
    pollfd p{0, POLLIN, 0};
    // A 20 ms wait while running keeps Watch polling often; otherwise input is checked every 200
    // ms.
    if (::poll(&p, 1, running ? 20 : 200) > 0) {
      char buf[4096];
      ssize_t n = ::read(0, buf, sizeof buf);
      if (n <= 0) input_open = false;
      else in.append(buf, static_cast<size_t>(n));
    }
    // A timeout of 0 checks for a stop or an end without blocking.
    if (running) Watch(a, 0);
  }
  if (a.launched && !a.s.dir.empty()) Close(a.s);
  return 0;
}

}  // namespace dbg
