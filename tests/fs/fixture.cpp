// Fixtures for the file-system and configuration tests.
#include "tests/fs/fixture.h"

#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/hash.h"
#include "fs/archive.h"
#include "platform/cp932.h"
#include "runtime/builtin.h"
#include "runtime/object.h"

// The inherited environment, which Run copies into the child's environment.
extern char** environ;

namespace fixture {

// Creates a fresh folder under the system temp folder; mkdtemp replaces the six X characters in
// the template buffer in place, so that buffer becomes the path that was made.
TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "velnor-test-XXXXXX").string();
  char* made = ::mkdtemp(templ.data());
  // If mkdtemp fails, path is the template with its X characters still in it.
  path = made ? made : templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when the folder is already gone or
  // cannot be removed.
  std::filesystem::remove_all(path, ec);
}

void WriteFile(const std::string& path, std::string_view data) {
  // Parent folders are made first, so a test can write "update/a/x.png" into an empty game folder.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // Binary mode writes the bytes unchanged, and trunc replaces any earlier content in full.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  // A file that cannot be opened streams nothing, so a missing file reads as an empty string.
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) {
  struct stat st;
  // True for any path stat reaches, folders included.
  return ::stat(path.c_str(), &st) == 0;
}

std::string Sjis(const std::string& utf8) {
  std::string out;
  // Returns the CP932 bytes that Cp932FromUtf8 writes into out.
  plat::Cp932FromUtf8(utf8, &out);
  return out;
}

namespace {
// Little-endian: 0x1234 is written as 0x34, then 0x12.
void Put16(std::vector<uint8_t>* b, uint16_t v) {
  b->push_back(static_cast<uint8_t>(v));
  b->push_back(static_cast<uint8_t>(v >> 8));
}
// Low half first, so 0x11223344 becomes 44 33 22 11.
void Put32(std::vector<uint8_t>* b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v));
  Put16(b, static_cast<uint16_t>(v >> 16));
}
}  // namespace

// Every builder method returns *this so calls chain, as Log does.
Code& Code::Op(uint16_t op) {
  Put16(&bytes, op);
  return *this;
}
Code& Code::PushInt(int32_t v) {
  Op(0x800);
  Put32(&bytes, static_cast<uint32_t>(v));
  return *this;
}
// The 16-bit length counts the terminating zero byte: "ab" writes length 3, then 'a', 'b', 0.
Code& Code::PushText(const std::string& cp932) {
  Op(0x801);
  Put16(&bytes, static_cast<uint16_t>(cp932.size() + 1));
  bytes.insert(bytes.end(), cp932.begin(), cp932.end());
  bytes.push_back(0);
  return *this;
}
// Writes the entry's hash rather than its name, found by exact name in the runtime's builtin list.
// With no match the hash written is 0, and if two entries share a name the later one wins.
Code& Code::Builtin(const char* name, uint16_t argc) {
  uint32_t hash = 0;
  int count = 0;
  const rt::BuiltinListEntry* list = rt::BuiltinList(&count);
  for (int i = 0; i < count; ++i)
    if (std::strcmp(list[i].name, name) == 0) hash = list[i].hash;
  Op(0x834);
  Put32(&bytes, hash);
  Put16(&bytes, argc);
  return *this;
}
Code& Code::Pop() { return Op(0x82f); }
Code& Code::Ret() { return Op(0x82b); }
// Pushes the CP932 text, calls debugout with that one argument, then pops its result so the stack
// is back as it was.
Code& Code::Log(const std::string& utf8) { return PushText(Sjis(utf8)).Builtin("debugout", 1).Pop(); }

// Lays out an object whose code is a small init function at offset 0, followed by main.
std::string ObjectBytes(const Code& main) {
  rt::ObjectImage image;
  Code init;
  // PushInt(0) takes 2 + 4 bytes and Ret 2 more, so the init function is 8 bytes long.
  init.PushInt(0).Ret();
  image.code = init.bytes;
  image.functions.push_back({base::NameCrc32("$init@GLOBAL"), 0});
  // The entry point is the offset where main starts, which is 8 with the init code above.
  image.entry = static_cast<uint32_t>(image.code.size());
  image.code.insert(image.code.end(), main.bytes.begin(), main.bytes.end());
  std::vector<uint8_t> bytes = rt::WriteObject(image);
  return std::string(bytes.begin(), bytes.end());
}

std::string LoggingStart(const std::vector<std::string>& lines) {
  Code main;
  // One debugout call per line, in order; an empty list logs nothing and only ends the program.
  for (const std::string& l : lines) main.Log(l);
  main.Builtin("system_end", 0).Ret();
  return ObjectBytes(main);
}

// Builds the archive in a throwaway folder and returns its bytes; the folder and file are removed
// when dir goes out of scope.
std::string ArchiveBytes(int format, const std::vector<std::pair<std::string, std::string>>& members) {
  TempDir dir;
  std::vector<vfs::ArcInput> inputs;
  for (const auto& [name, data] : members) inputs.push_back({name, data, ""});
  std::string why;
  // If the write fails, an empty string is returned and the reason in why is dropped.
  if (!vfs::WriteArchive(dir / "a.arc", format, inputs, &why)) return std::string();
  return ReadFile(dir / "a.arc");
}

RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const std::map<std::string, std::string>& env) {
  TempDir io;
  std::vector<std::string> envs;
  // An inherited variable is kept only when env does not name the same key, so env overrides. With
  // env {"HOME": "/x"}, the inherited HOME entry is skipped and HOME=/x is appended.
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    if (!env.count(kv.substr(0, kv.find('=')))) envs.push_back(kv);
  }
  for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
  // argv[0] is the program path; the pointers borrow from program, args and envs, which all
  // outlive the spawn.
  std::vector<char*> argv{const_cast<char*>(program.c_str())}, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (std::string& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Standard input is /dev/null, and standard output and error go to files inside io.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, (io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, (io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  RunResult r;
  pid_t pid;
  if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A death by signal is reported as 128 plus the signal, so SIGKILL (9) gives 137. If the spawn
    // fails, exit_code keeps RunResult's default.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&fa);
  // Read after the child has exited and before io removes the folder.
  r.out = ReadFile(io / "out");
  r.err = ReadFile(io / "err");
  return r;
}

RunResult RunVelnor(const std::string& game, const std::string& boxes,
                    const std::map<std::string, std::string>& env) {
  // Headless with a 5000 ms limit, so a run that never ends by itself still returns.
  std::vector<std::string> args{"--headless", "--quit-after-ms=5000"};
  if (!boxes.empty()) args.push_back("--boxes=" + boxes);
  args.push_back(game);
  std::map<std::string, std::string> all = env;
  // The config and runtime folders default to folders inside the game folder; values passed in env
  // are kept as given.
  if (!all.count("XDG_CONFIG_HOME")) all["XDG_CONFIG_HOME"] = game + "/.config";
  if (!all.count("XDG_RUNTIME_DIR")) {
    // Its own single-instance lock folder: games run in parallel share the caption.
    std::filesystem::create_directories(game + "/.run");
    all["XDG_RUNTIME_DIR"] = game + "/.run";
  }
  return Run(VELNOR_BIN, args, all);
}

RunResult RunArc(const std::vector<std::string>& args) { return Run(VELNOR_ARC_BIN, args); }

// A game folder without debugout.log yields no lines.
std::vector<std::string> LogLines(const std::string& game) {
  std::vector<std::string> lines;
  std::stringstream in(ReadFile(game + "/debugout.log"));
  std::string line;
  while (std::getline(in, line)) {
    size_t space = line.find(' ');  // after the yymmdd_hhmm stamp
    // A line with no space is kept whole.
    line = space == std::string::npos ? line : line.substr(space + 1);
    while (!line.empty() && line.back() == ' ') line.pop_back();  // debugout ends each value with a blank
    lines.push_back(line);
  }
  return lines;
}

}  // namespace fixture
