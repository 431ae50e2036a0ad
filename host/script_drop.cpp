// Compiling and running a script source dropped on the window (development
// mode). The compiler is started the way the recompile check starts it (its
// runtime form, in the source's folder, found beside the source or beside
// the runtime), so the object lands in the "scenario" folder beside the
// source, where the loader looks. Its completion message comes back on a
// datagram socket in a private folder of our own, so only this user's
// programs can reach it, and only the two compiler messages are taken from it.
#include "host/script_drop.h"

#include <strings.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "host/startup.h"
#include "host/window_chain.h"
#include "movie/movie.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "runtime/devsupport.h"
#include "runtime/object.h"
#include "runtime/vm.h"


namespace host {
namespace {

struct DropState {
  bool pending = false;
  std::string name;         // CP932 file-name part of the dropped source
  int socket = -1;
  std::string folder, path;  // the socket's private folder and its name
  std::vector<pid_t> compilers;
  int exited = 0;            // compilers that ended
  int reported = 0;          // completion messages received
} g_drop;

bool OpenSocket() {
  if (g_drop.socket >= 0) return true;
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/velnor-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) return false;
  g_drop.folder = buf.data();
  g_drop.path = g_drop.folder + "/compiler.sock";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (g_drop.path.size() >= sizeof addr.sun_path || fd < 0) {
    if (fd >= 0) ::close(fd);
    CloseCompilerLink();
    return false;
  }
  std::memcpy(addr.sun_path, g_drop.path.c_str(), g_drop.path.size() + 1);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    CloseCompilerLink();
    return false;
  }
  g_drop.socket = fd;
  return true;
}

// The compiler beside the source when there is one, else the one installed
// with the runtime.
pid_t StartCompiler(const std::string& source) {
  pid_t pid = rt::SpawnCompiler(source, {"VELNOR_MSG_SOCKET=" + g_drop.path});
  if (pid < 0) std::fprintf(stderr, "velnor: cannot start the script compiler for %s\n", source.c_str());
  return pid;
}

void ReapCompilers() {
  for (size_t i = 0; i < g_drop.compilers.size();) {
    if (::waitpid(g_drop.compilers[i], nullptr, WNOHANG) == g_drop.compilers[i]) {
      g_drop.compilers.erase(g_drop.compilers.begin() + static_cast<long>(i));
      ++g_drop.exited;
    } else {
      ++i;
    }
  }
}

// The compiler's messages still waiting on the socket, into the chain.
void ReceiveMessages() {
  if (g_drop.socket < 0) return;
  uint8_t msg[16];
  ssize_t n;
  while ((n = ::recv(g_drop.socket, msg, sizeof msg, 0)) >= 0) {
    if (n != 12) continue;
    uint32_t id = base::GetU32(msg);
    if (id != kMsgCompiled && id != kMsgCompileEnded) continue;
    ++g_drop.reported;
    SendWindowMessage(id, base::GetU32(msg + 4), base::GetI32(msg + 8));
  }
}

}  // namespace

bool IsScriptSource(const std::string& path) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  const char* ext = path.c_str() + dot;
  return strcasecmp(ext, ".mjs") == 0 || strcasecmp(ext, ".txt") == 0;
}

bool CompileDroppedScript(const std::string& utf8_path) {
  std::string cp932;
  if (!plat::Cp932FromUtf8(utf8_path, &cp932) || !OpenSocket()) return false;
  pid_t pid = StartCompiler(utf8_path);
  if (pid < 0) return false;
  g_drop.compilers.push_back(pid);
  g_drop.pending = true;
  g_drop.name = rt::FileNamePart(cp932.c_str());
  return true;
}

void PumpCompilerMessages() {
  if (g_drop.socket < 0) return;
  ReapCompilers();
  ReceiveMessages();  // a compiler sends before it ends: its message is here by now
  // A compiler that ended without a word (it crashed) ended without a run.
  while (g_drop.reported < g_drop.exited) {
    ++g_drop.reported;
    SendWindowMessage(kMsgCompileEnded);
  }
}

void CompilationFinished() {
  if (!g_drop.pending || !rt::g_vm.head || QuitPosted()) return;
  g_drop.pending = false;
  rt::RegisterScenarioFolders();  // the new object is found without a second compile
  SetNextScript(g_drop.name.c_str());
  // Every thread is told to stop, and the run ends before any of them runs
  // again: a thread stopped outside its slice would otherwise go on from a
  // wait, which ends early for a stopping thread.
  for (rt::Thread* t = rt::g_vm.head; t; t = t->next)
    if (t->state == 0) t->state = 1;
  rt::g_vm.return_to_start = true;
  movie::CloseMovie();
}

void CompilationEndedWithoutRun() { g_drop.pending = false; }

void CloseCompilerLink() {
  for (pid_t pid : g_drop.compilers) ::waitpid(pid, nullptr, WNOHANG);  // one still busy is left to finish alone
  g_drop.compilers.clear();
  if (g_drop.socket >= 0) ::close(g_drop.socket);
  g_drop.socket = -1;
  if (!g_drop.path.empty()) ::unlink(g_drop.path.c_str());
  if (!g_drop.folder.empty()) ::rmdir(g_drop.folder.c_str());
  g_drop.path.clear();
  g_drop.folder.clear();
}

}  // namespace host
