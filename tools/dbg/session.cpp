/*
 * Drives one velnor process over a packet socket. Launch makes a private folder, listens on a
 * socket in it, spawns the game with the link path and waits for its hello and ready messages.
 * Each operation then goes through Request, which sends a words packet and reads until the
 * matching reply, while Note queues stop records in Session::stops and hands other copy data to
 * the caller. PollForStop and WaitForStop take queued stops first, so a stop that arrived during a
 * request is still reported. Close asks the game to shut down, drains the link, reaps the process
 * and removes the socket and folder.
 */
#include "tools/dbg/session.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/bytes.h"
#include "base/hash.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "platform/packet_socket.h"
#include "runtime/debugger.h"
#include "runtime/object.h"
#include "runtime/vm.h"

extern char** environ;

namespace dbg {
namespace {

// One message from the link: three words, plus the copy payload only for the copy-data message.
struct Packet {
  uint32_t msg = 0;
  uint32_t wparam = 0;
  int32_t lparam = 0;
  CopyData copy;
};

constexpr int kAnswerTimeoutMs = 20000;  // a runtime busy in a long builtin answers later

bool SendWords(Session& s, uint32_t msg, uint32_t wparam, int32_t lparam) {
  uint8_t p[rt::kDbgWordsSize];
  rt::PutDebuggerWords(p, msg, wparam, lparam);
  return plat::PacketSend(s.fd, p, sizeof p);
}

// stopped is cleared too, so no operation treats the game as waiting at a line.
void LinkLost(Session& s) {
  s.ended = true;
  s.stopped = false;
  plat::PacketClose(s.fd);
  s.fd = -1;
}

// The next packet within timeout_ms; false on timeout or when the link closed
// (then s.ended).
bool ReadPacket(Session& s, Packet* out, int timeout_ms) {
  if (s.ended) return false;
  // One 1 MiB buffer serves every call, so a packet is decoded out of it before the next read.
  static std::vector<uint8_t> buf(1 << 20);
  for (;;) {
    long n = plat::PacketReceive(s.fd, buf.data(), buf.size());
    if (n == plat::kPacketClosed) {
      LinkLost(s);
      return false;
    }
    if (n == plat::kPacketNone) {
      if (!plat::PacketWait(s.fd, timeout_ms)) return false;
      continue;
    }
    if (n < rt::kDbgWordsSize || n > static_cast<long>(buf.size())) continue;
    rt::DebuggerPacket w = rt::GetDebuggerWords(buf.data());
    out->msg = w.msg;
    out->wparam = w.wparam;
    out->lparam = w.lparam;
    out->copy = {};
    if (out->msg == rt::kDbgCopyData) {
      // Copy data carries its kind at byte 12, its length at 16 and the bytes from 20; a length
      // past the end of the packet drops the packet.
      if (n < 20) continue;
      uint32_t size = base::GetU32(buf.data() + 16);
      if (size > static_cast<uint32_t>(n - 20)) continue;
      out->copy.kind = base::GetU32(buf.data() + 12);
      out->copy.bytes.assign(reinterpret_cast<const char*>(buf.data() + 20), size);
    }
    return true;
  }
}

Position PositionAt(const std::string& bytes, size_t at) {
  Position p;
  const char* rec = bytes.data() + at;
  // A record is a name field of up to 64 bytes, not necessarily NUL-terminated, then the line as a
  // 32-bit integer at offset 64.
  p.object.assign(rec, strnlen(rec, 64));
  p.line = base::GetI32(reinterpret_cast<const uint8_t*>(rec) + 64);
  return p;
}

// What arrives besides answers: stops, the goodbye, copy data for a request.
void Note(Session& s, const Packet& p, std::vector<CopyData>* data) {
  if (p.msg == rt::kDbgBye) s.said_bye = true;
  if (p.msg != rt::kDbgCopyData) return;
  // Stop records go to the session queue, never to data; when data is null other copy data is
  // dropped.
  if (p.copy.kind == rt::kCopyStop && p.copy.bytes.size() >= rt::kStopRecordSize) s.stops.push_back(PositionAt(p.copy.bytes, 0));
  else if (data) data->push_back(p.copy);
}

bool WaitFor(Session& s, uint32_t msg) {
  Packet p;
  while (ReadPacket(s, &p, kAnswerTimeoutMs)) {
    if (p.msg == msg) return true;
    Note(s, p, nullptr);
  }
  return false;
}

std::string VelnorProgram() {
  // Search order: the VELNOR variable, an executable velnor in this program's folder, then a bare
  // name that posix_spawnp looks up on PATH.
  if (const char* v = std::getenv("VELNOR")) return v;
  std::string beside = plat::ExecutableFolder() + "/velnor";
  return ::access(beside.c_str(), X_OK) == 0 ? beside : "velnor";
}

bool Spawn(Session& s, const std::vector<std::string>& args, std::string* why) {
  std::string program = VelnorProgram();
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  words.push_back("/DEBUG:" + s.dir + "/link");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // The game's standard output joins its standard error, so that ours holds
  // only the debugger's answers.
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // In the child only, descriptor 1 becomes a copy of 2.
  posix_spawn_file_actions_adddup2(&fa, 2, 1);
  int rc = posix_spawnp(&s.pid, program.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) {
    *why = "cannot start " + program + ": " + std::strerror(rc);
    s.pid = -1;
    return false;
  }
  return true;
}

}  // namespace

bool Launch(Session& s, const std::vector<std::string>& velnor_args, std::string* why) {
  char tmpl[] = "/tmp/velnor-dbg-XXXXXX";
  if (!::mkdtemp(tmpl)) {
    *why = "cannot make a folder for the link";
    return false;
  }
  // dir is set before anything else can fail, so Close can remove the folder after a failed
  // launch.
  s.dir = tmpl;
  s.listen_fd = plat::PacketListen(s.dir + "/link");
  if (s.listen_fd < 0) {
    *why = "cannot listen on " + s.dir + "/link";
    return false;
  }
  if (!Spawn(s, velnor_args, why)) return false;
  // Accept while the game lives; a game that ends first never connects.
  for (;;) {
    // Polls in 100 ms slices so a game that exits before connecting is noticed; exit_code is then
    // negative when a signal ended it.
    s.fd = plat::PacketAccept(s.listen_fd, 100);
    if (s.fd >= 0) break;
    int status;
    if (::waitpid(s.pid, &status, WNOHANG) == s.pid) {
      s.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      s.pid = -1;
      s.ended = true;
      *why = "the game ended (exit code " + std::to_string(s.exit_code) + ") before it connected";
      return false;
    }
  }
  if (!WaitFor(s, rt::kDbgHello) || !WaitFor(s, rt::kDbgReady)) {
    *why = "the game did not greet the debugger";
    return false;
  }
  return true;
}

bool Request(Session& s, uint32_t msg, uint32_t wparam, int32_t lparam, int32_t* result, std::vector<CopyData>* data) {
  if (s.ended || !SendWords(s, msg, wparam, lparam)) return false;
  Packet p;
  while (ReadPacket(s, &p, kAnswerTimeoutMs)) {
    // The answer is the request's message with the reply flag set; its lparam is the result.
    if (p.msg == (rt::kDbgReplyFlag | msg)) {
      if (result) *result = p.lparam;
      return true;
    }
    Note(s, p, data);
  }
  return false;
}

namespace {

// Queued stops win over the end, so a stop that came just before the link closed is still
// reported.
bool TakeStop(Session& s, Outcome* o) {
  if (!s.stops.empty()) {
    s.at = s.stops.front();
    s.stops.pop_front();
    s.stopped = true;
    *o = Outcome::Stopped;
    return true;
  }
  *o = Outcome::Ended;
  return s.ended;
}

}  // namespace

Outcome PollForStop(Session& s, int timeout_ms) {
  Outcome o;
  if (TakeStop(s, &o)) return o;
  Packet p;
  if (ReadPacket(s, &p, timeout_ms)) Note(s, p, nullptr);
  return TakeStop(s, &o) ? o : Outcome::Running;
}

Outcome WaitForStop(Session& s, const volatile bool* interrupt) {
  bool paused = false;
  for (;;) {
    Outcome o = PollForStop(s, 100);
    if (o != Outcome::Running) return o;
    // The pause is sent once per wait; its reply passes through Note unmatched.
    if (interrupt && *interrupt && !paused) {
      paused = true;
      SendWords(s, rt::kDbgPause, 0, 0);  // its answer is read and passed over with the rest
    }
  }
}

void Reap(Session& s, int timeout_ms) {
  if (s.pid <= 0) return;
  // Millisecond deadline; the signed difference keeps the comparison right when the counter wraps.
  uint32_t until = plat::Millis() + static_cast<uint32_t>(timeout_ms);
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(s.pid, &status, WNOHANG);
    if (r == s.pid) break;
    if (r < 0) {
      s.pid = -1;
      return;
    }
    if (static_cast<int32_t>(plat::Millis() - until) >= 0) {
      ::kill(s.pid, SIGKILL);
      ::waitpid(s.pid, &status, 0);
      break;
    }
    plat::SleepMs(5);
  }
  s.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  s.pid = -1;
}

void Close(Session& s) {
  if (!s.ended) SendWords(s, 0xA00B, 0, 0);  // the outside shutdown request
  // Drains until the runtime closes the link; a 20 s silence also ends the loop, and LinkLost then
  // closes the socket.
  Packet p;
  while (!s.ended && ReadPacket(s, &p, kAnswerTimeoutMs)) Note(s, p, nullptr);
  LinkLost(s);
  Reap(s, 10000);
  plat::PacketClose(s.listen_fd);
  s.listen_fd = -1;
  if (!s.dir.empty()) {
    ::unlink((s.dir + "/link").c_str());
    ::rmdir(s.dir.c_str());
    s.dir.clear();
  }
}

bool ResumeGame(Session& s, Resume how) {
  int32_t r;
  // stopped is cleared before sending, so a failed send leaves the session not stopped either.
  if (!s.stopped) return false;
  s.stopped = false;
  return Request(s, static_cast<uint32_t>(how), 0, 0, &r);
}

bool Go(Session& s) {
  int32_t r;
  return Request(s, rt::kDbgGo, 0, 0, &r);
}

bool PauseGame(Session& s) {
  int32_t r;
  return Request(s, rt::kDbgPause, 0, 0, &r);
}

Outcome StepOut(Session& s, volatile bool* interrupt) {
  // Stopped three frames deep, a next that lands at three frames repeats; one that lands at two
  // returns.
  size_t depth = Trace(s).size();
  for (;;) {
    if (!ResumeGame(s, Resume::StepOver)) return Outcome::Ended;
    if (interrupt) *interrupt = false;
    Outcome o = WaitForStop(s, interrupt);
    if (o != Outcome::Stopped || Trace(s).size() < depth || (interrupt && *interrupt)) return o;
  }
}

std::string FileName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ObjectOf(const std::string& file) {
  std::string base = FileName(file);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  std::string cp932, out;
  if (base.empty() || !plat::Cp932FromUtf8(base, &cp932) || !rt::NormaliseObjectName(cp932.c_str(), &out)) return {};
  return out;
}

uint32_t ObjectHash(const std::string& object) { return base::NameCrc32(object.c_str()); }

std::string SourceFileOf(const std::string& object) {
  std::string n = object;
  // Only ASCII capitals are lowered: LIB.MJO becomes lib.mjo, then the extension is replaced to
  // give lib.mjs.
  for (char& c : n)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  size_t dot = n.rfind('.');
  return (dot == std::string::npos ? n : n.substr(0, dot)) + ".mjs";
}

bool AddBreakpoint(Session& s, const std::string& object, int line, int32_t* result) {
  // The runtime names objects by hash: wparam carries it and lparam the line.
  return Request(s, rt::kDbgAddBreak, ObjectHash(object), line, result);
}

bool RemoveBreakpoint(Session& s, const std::string& object, int line, int32_t* result) {
  return Request(s, rt::kDbgRemoveBreak, ObjectHash(object), line, result);
}

bool ClearBreakpoints(Session& s) { return Request(s, rt::kDbgClearBreaks, 0, 0, nullptr); }

namespace {

bool CellFrom(const std::vector<CopyData>& data, Value* out) {
  for (const CopyData& c : data) {
    // The first cell copy of the exact wire size is decoded: hash at 0, kind at 4, scope at 8,
    // payload at 12.
    if (c.kind != rt::kCopyCell || c.bytes.size() != rt::kWireCellSize) continue;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(c.bytes.data());
    out->hash = base::GetU32(b);
    out->kind = base::GetI32(b + 4);
    out->scope = base::GetI32(b + 8);
    out->payload = base::GetI32(b + 12);
    return true;
  }
  return false;
}

// A string's text through its token.
void FetchText(Session& s, Value* v) {
  // Only strings (kind 2) have text; their payload is the token sent back to the runtime.
  if (v->kind != 2) return;
  std::vector<CopyData> data;
  int32_t r = -1;
  if (!Request(s, rt::kDbgSendText, static_cast<uint32_t>(v->payload), 0, &r, &data) || r != 0) return;
  for (const CopyData& c : data)
    if (c.kind == rt::kCopyText) v->text = plat::Utf8FromCp932(std::string(c.bytes.c_str()));
}

}  // namespace

bool ReadVariable(Session& s, const std::string& name, Value* out) {
  std::string cp932;
  if (name.empty() || !plat::Cp932FromUtf8(name, &cp932)) return false;
  char full[512];
  rt::CompleteVariableName(cp932.c_str(), full, sizeof full);
  std::vector<CopyData> data;
  int32_t r = -1;
  if (!Request(s, rt::kDbgSendVariable, base::NameCrc32(full), 0, &r, &data) || r != 0 || !CellFrom(data, out))
    return false;
  FetchText(s, out);
  return true;
}

namespace {

bool ReadSlot(Session& s, int32_t slot, Value* v) {
  std::vector<CopyData> data;
  int32_t r = -1;
  if (!Request(s, rt::kDbgSendLocal, static_cast<uint32_t>(slot), 0, &r, &data) || r != 0 || !CellFrom(data, v)) return false;
  FetchText(s, v);
  return true;
}

}  // namespace

std::vector<Local> ReadLocals(Session& s) {
  std::vector<Local> out;
  Value count;
  // A called frame starts just above its argument count (slot -1).
  if (Trace(s).size() > 1 && ReadSlot(s, -1, &count) && count.kind == 0 && count.payload >= 0 && count.payload <= 64) {
    // Argument k sits at slot -(k+1): with a count of 2, arg1 is slot -2 and arg2 slot -3.
    for (int32_t k = 1; k <= count.payload; ++k) {
      Value v;
      if (!ReadSlot(s, -(k + 1), &v)) break;
      out.push_back({"arg" + std::to_string(k), v});
    }
  }
  for (int32_t slot = 0; slot < 1024; ++slot) {
    Value v;
    if (!ReadSlot(s, slot, &v)) break;
    out.push_back({std::to_string(slot), v});
  }
  return out;
}

std::vector<Position> Trace(Session& s) {
  std::vector<Position> frames;
  std::vector<CopyData> data;
  int32_t r = -1;
  if (!Request(s, rt::kDbgSendTrace, 0, 0, &r, &data) || r <= 0) return frames;
  for (const CopyData& c : data) {
    if (c.kind != rt::kCopyTrace) continue;
    for (size_t at = 0; at + rt::kStopRecordSize <= c.bytes.size(); at += rt::kStopRecordSize)
      frames.insert(frames.begin(), PositionAt(c.bytes, at));
  }
  return frames;
}

const char* KindName(int kind) {
  static const char* const names[] = {"int", "float", "string", "int[]", "float[]", "string[]"};
  return kind >= 0 && kind <= 5 ? names[kind] : "?";
}

std::string FormatValue(const Value& v) {
  char buf[64];
  switch (v.kind) {
    case 0: return std::to_string(v.payload);
    case 1: {
      float f;
      // A float travels as its bit pattern in the 32-bit payload, so it is copied bitwise, not
      // converted.
      std::memcpy(&f, &v.payload, sizeof f);
      std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
      return buf;
    }
    case 2: {
      std::string out = "\"";
      for (char c : v.text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
      }
      return out + "\"";
    }
    // Arrays show only their kind name, such as int[].
    default: return KindName(v.kind);
  }
}

}  // namespace dbg
