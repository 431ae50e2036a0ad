// Developer support. The compiler and the editor are separate programs,
// started with an argument vector (never through a shell). The compiler
// reports completion as the original's window message 0x9002, sent here as a
// datagram of three little-endian words {0x9002, 0, 0} to the socket named in
// its environment (VELNOR_MSG_SOCKET); the object it is to write is named in
// VELNOR_COMPILE_OUTPUT.
#include "runtime/devsupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "base/hash.h"
#include "base/run_mode.h"
#include "config/config.h"
#include "fs/fs.h"
#include "fs/os_path.h"
#include "platform/box.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "runtime/error.h"
#include "runtime/object.h"
#include "runtime/seams.h"
#include "runtime/vm.h"

extern char** environ;

namespace rt {
namespace {

struct DevState {
  void (*status_sink)(const char*) = nullptr;
  std::string fallback_editor;
  uint32_t last_watch = 0;
  bool watch_read = false;
  std::string watch_list;
} g_dev;

// --- paths ---


// The folder part of a CP932 path (up to its last "\" or "/"), "" when none.
std::string FolderOf(const std::string& path) {
  size_t cut = std::string::npos;
  for (size_t i = 0; i < path.size(); i += static_cast<size_t>(plat::CharLen(path.c_str() + i)))
    if (path[i] == '\\' || path[i] == '/') cut = i;
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "\\" + name;
}

// Matched without case, as every resource open is: object records hold
// upper-case names ("START.MJO") whatever the files are called.
bool OsStat(const std::string& cp932, struct stat* st, std::string* found_os = nullptr) {
  std::string os, found;
  if (!vfs::OsPath(cp932.c_str(), &os) || !vfs::ResolveCaseless(os, &found, st)) return false;
  if (found_os) *found_os = found;
  return true;
}

// 100-ns units since 1601, as the file times of the runtime count.
uint64_t WriteTime(const struct stat& st) {
  return (static_cast<uint64_t>(st.st_mtim.tv_sec) + 11644473600ull) * 10000000ull +
         static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100u;
}

// The source beside the object's folder: n.txt, else n.mjs; "" when neither.
std::string SourceFor(const std::string& object_path, const std::string& n) {
  std::string parent = FolderOf(FolderOf(object_path));
  struct stat st;
  for (const char* ext : {".txt", ".mjs"}) {
    std::string candidate = Join(parent, n + ext);
    if (OsStat(candidate, &st)) return candidate;
  }
  return {};
}

// --- running the compiler ---

std::string CompilerProgram(const std::string& source_folder_os) {
  std::string beside = source_folder_os + "/velnor-compile";
  if (::access(beside.c_str(), X_OK) == 0) return beside;
  return plat::ExecutableFolder() + "/velnor-compile";
}

}  // namespace

pid_t SpawnCompiler(const std::string& source_os, const std::vector<std::string>& extra_env) {
  size_t slash = source_os.rfind('/');
  std::string folder = slash == std::string::npos ? "." : source_os.substr(0, slash);
  if (folder.empty()) folder = "/";
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "VELNOR_MSG_SOCKET=", 18) && std::strncmp(*e, "VELNOR_COMPILE_OUTPUT=", 22)) env.push_back(*e);
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  std::string program = CompilerProgram(folder);
  std::vector<std::string> args = {program, "/f", "/t", "/d", "/txt", "/s" + source_os};
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

namespace {

struct Child {
  pid_t pid = -1;
  int socket = -1;
  std::string socket_path;
};

// Starts the compiler on a source; output is the object it is to write
// (CP932, may be empty). With wait, a socket receives its completion message.
Child StartCompiler(const std::string& source_cp932, const std::string& output_cp932, bool wait) {
  Child c;
  std::string source_os, output_os;
  if (!vfs::OsPath(source_cp932.c_str(), &source_os)) return c;
  if (!output_cp932.empty()) vfs::OsPath(output_cp932.c_str(), &output_os);
  std::vector<std::string> extra;
  if (wait) {
    c.socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    c.socket_path = "/tmp/velnor-compile-" + std::to_string(::getpid()) + ".sock";
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", c.socket_path.c_str());
    ::unlink(c.socket_path.c_str());
    if (c.socket >= 0 && ::bind(c.socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
      extra.push_back("VELNOR_MSG_SOCKET=" + c.socket_path);
  }
  if (!output_os.empty()) extra.push_back("VELNOR_COMPILE_OUTPUT=" + output_os);
  c.pid = SpawnCompiler(source_os, extra);
  return c;
}

// Waits for the completion message, pumping messages every 10 ms. A compiler
// that ends without sending it ends the wait too, so a crash cannot hang the
// runtime.
void WaitForCompiler(Child& c) {
  bool exited = c.pid < 0;
  for (;;) {
    uint8_t msg[12];
    if (c.socket >= 0 && ::recv(c.socket, msg, sizeof msg, 0) == 12) {
      uint32_t id = base::GetU32(msg);
      if (id == 0x9002 || id == 0x9003) break;
    }
    if (exited) break;
    int status;
    if (c.pid > 0 && ::waitpid(c.pid, &status, WNOHANG) == c.pid) exited = true;  // one more look at the socket
    if (!g_seams.pump_messages()) g_vm.quit = true;
    plat::SleepMs(10);
  }
  if (c.pid > 0 && !exited) ::waitpid(c.pid, nullptr, 0);
  if (c.socket >= 0) ::close(c.socket);
  if (!c.socket_path.empty()) ::unlink(c.socket_path.c_str());
}


void Recompile(const std::string& source, const std::string& object, bool reregister) {
  std::string object_os;
  if (!object.empty() && vfs::OsPath(object.c_str(), &object_os)) ::unlink(object_os.c_str());
  std::string output = object.empty() ? Join(Join(FolderOf(source), "scenario"), FileNamePart(source.c_str()) + ".mjo") : object;
  Child c = StartCompiler(source, output, true);
  WaitForCompiler(c);
  if (reregister) RegisterScenarioFolders();
}

// --- the editor ---

// Splits a command line into words; double quotes group words with blanks.
std::vector<std::string> SplitCommand(const std::string& line) {
  std::vector<std::string> words;
  std::string cur;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) words.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  if (any) words.push_back(cur);
  return words;
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

std::string EditorCommand() {
  char buf[512];
  cfg::RegReadString(cfg::RegGlobalName(), cfg::RegLocalName(), "Editor", "", buf, sizeof buf);
  std::string cmd = buf;
  if (cmd.empty() || cmd == "none") cmd = g_dev.fallback_editor;
  return cmd == "none" ? std::string() : cmd;
}

}  // namespace

void LoadObject(const char* name) {
  if (!base::IsDevMode()) return;
  std::string n = FileNamePart(name);
  for (;;) {
    std::string object;
    if (vfs::Ffpath((n + ".mjo").c_str(), &object)) {
      std::string source = SourceFor(object, n);
      struct stat src_st, obj_st;
      if (source.empty() || !OsStat(source, &src_st)) return;  // no source: the object as it is
      if (OsStat(object, &obj_st) && WriteTime(obj_st) + 40 >= WriteTime(src_st)) return;
      Recompile(source, object, false);
      return;
    }
    std::string source;
    for (const char* ext : {".txt", ".mjs"})
      if (source.empty() && vfs::Ffpath((n + ext).c_str(), &source)) break;
    if (!source.empty()) {
      Recompile(source, "", true);
      return;
    }
    ScriptError(SJ("LoadObject : ファイル[%s.mjo]が存在しません。"), n.c_str());
    RegisterScenarioFolders();
  }
}

void CompileScript(const char* cp932_source_path) {
  Child c = StartCompiler(cp932_source_path, "", false);
  if (c.pid > 0) ::waitpid(c.pid, nullptr, WNOHANG);
}

void OpenEditorAt(Object* obj, int line) {
  if (!base::IsDevMode() || !obj) return;
  std::string cmd = EditorCommand();
  if (cmd.empty()) return;
  std::string object;
  std::string n = FileNamePart(obj->name);
  if (!vfs::Ffpath((n + ".mjo").c_str(), &object)) return;
  std::string source = SourceFor(object, n), source_os;
  struct stat st;
  if (source.empty() || !OsStat(source, &st, &source_os)) return;
  std::vector<std::string> words = SplitCommand(plat::Utf8FromCp932(cmd));
  if (words.empty()) return;
  for (std::string& w : words) w = ReplaceAll(ReplaceAll(w, "%fn%", source_os), "%line%", std::to_string(line));
  if (plat::IsHeadless()) {  // headless runs start no other program: say what would run
    std::string shown;
    for (const std::string& w : words) shown += (shown.empty() ? "" : " ") + w;
    std::fprintf(stderr, "velnor: editor %s\n", shown.c_str());
    return;
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0) ::waitpid(pid, nullptr, WNOHANG);
}

std::string FormatWatchList(const std::string& names) {
  std::string out;
  size_t i = 0;
  while (i < names.size()) {
    while (i < names.size() && names[i] == ' ') ++i;
    size_t end = names.find(' ', i);
    std::string name = names.substr(i, end == std::string::npos ? std::string::npos : end - i);
    i = end == std::string::npos ? names.size() : end;
    if (name.empty() || (name[0] != '@' && name[0] != '#')) continue;
    char full[512];
    CompleteVariableName(name.c_str(), full, sizeof full);
    uint32_t hash = base::NameCrc32(full);
    Cell* v = FindVariable(hash, name[0] == '#' ? kEternal : kGame, nullptr);
    char buf[600];
    if (!v) std::snprintf(buf, sizeof buf, "??? ");
    else if (v->kind == kInt) std::snprintf(buf, sizeof buf, "%d ", v->i);
    else if (v->kind == kFloat) std::snprintf(buf, sizeof buf, "%e ", static_cast<double>(v->f));
    else if (v->kind == kString) std::snprintf(buf, sizeof buf, "\"%.500s\" ", v->s->text);
    else std::snprintf(buf, sizeof buf, "??? ");
    out += buf;
  }
  return out;
}

void RefreshWatchList() {
  if (!base::IsDevMode() || !g_dev.status_sink) return;
  uint32_t now = plat::Millis();
  if (now - g_dev.last_watch < 10) return;
  g_dev.last_watch = now;
  if (!g_dev.watch_read) {
    char buf[512];
    cfg::RegReadString(cfg::RegGlobalName(), cfg::RegLocalName(), "WatchList", "", buf, sizeof buf);
    g_dev.watch_list = buf;
    g_dev.watch_read = true;
  }
  if (g_dev.watch_list.empty()) return;
  g_dev.status_sink(FormatWatchList(g_dev.watch_list).c_str());
}

void SetStatusTextSink(void (*sink)(const char*)) { g_dev.status_sink = sink; }
void SetFallbackEditorCommand(const std::string& command) { g_dev.fallback_editor = command; }


}  // namespace rt
