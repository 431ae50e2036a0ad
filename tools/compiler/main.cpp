// velnor-compile: compiles story scripts into script objects.
//
//   velnor-compile [options] SOURCE...
//   velnor-compile /f /t /d /txt /s<source>     (the form the runtime starts)
//
// The runtime's form writes <source folder>/scenario/<name>.mjo and then, when
// VELNOR_MSG_SOCKET names a Unix-domain datagram socket, reports completion
// with the window message 0x9002 as three little-endian u32 {0x9002, 0, 0},
// or 0x9003 (ended without a run) when a source did not compile.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file.h"
#include "tools/compiler/compiler.h"

namespace {

namespace fs = std::filesystem;

const char kUsage[] =
    "usage: velnor-compile [options] SOURCE...\n"
    "  -o FILE          write the object to FILE (one source only)\n"
    "  --out-dir=DIR    write objects into DIR (default: beside each source)\n"
    "  -I DIR           look for included files in DIR too\n"
    "Included files are looked for beside the including file, in the -I folders,\n"
    "then in the standard includes shipped with the tools (include \"std/ui.mjh\";).\n"
    "  -x, --scramble   write scrambled objects\n"
    "  --events         list the event constants and their name texts\n"
    "  -h, --help       show this text\n"
    "The runtime's form: velnor-compile /f /t /d /txt /s<source>\n";

struct Args {
  std::vector<std::string> sources;
  std::string output;
  std::string out_dir;
  bool runtime_form = false;
  bool list_events = false;
  vc::CompileOptions options;
};

bool ParseArgs(int argc, char** argv, Args* a) {
  // The runtime's form is recognised by its switches, which no option of the
  // ordinary form looks like.
  for (int i = 1; i < argc; ++i) {
    std::string s = argv[i];
    if (s == "/f" || s == "/t" || s == "/d" || s == "/txt") a->runtime_form = true;
  }
  for (int i = 1; i < argc; ++i) {
    std::string s = argv[i];
    if (a->runtime_form) {
      if (s == "/f" || s == "/t" || s == "/d" || s == "/txt") continue;
      if (s == "/s" && i + 1 < argc) a->sources.push_back(argv[++i]);
      else if (s.rfind("/s", 0) == 0 && s.size() > 2) a->sources.push_back(s.substr(2));
      else {
        std::fprintf(stderr, "velnor-compile: unknown switch %s\n", s.c_str());
        return false;
      }
      continue;
    }
    if (s == "-h" || s == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (s == "-o" && i + 1 < argc) {
      a->output = argv[++i];
    } else if (s.rfind("--out-dir=", 0) == 0) {
      a->out_dir = s.substr(10);
    } else if (s == "-I" && i + 1 < argc) {
      a->options.include_dirs.push_back(argv[++i]);
    } else if (s.rfind("-I", 0) == 0 && s.size() > 2) {
      a->options.include_dirs.push_back(s.substr(2));
    } else if (s == "-x" || s == "--scramble") {
      a->options.scrambled = true;
    } else if (s == "--events") {
      a->list_events = true;
    } else if (s.size() > 1 && s[0] == '-') {
      std::fprintf(stderr, "velnor-compile: unknown option %s\n%s", s.c_str(), kUsage);
      return false;
    } else {
      a->sources.push_back(s);
    }
  }
  if (a->sources.empty() && !a->list_events) {
    std::fputs(kUsage, stderr);
    return false;
  }
  if (!a->output.empty() && a->sources.size() != 1) {
    std::fputs("velnor-compile: -o needs exactly one source\n", stderr);
    return false;
  }
  return true;
}

std::string OutputPath(const Args& a, const std::string& source) {
  fs::path src(source);
  std::string name = src.stem().string() + ".mjo";
  if (a.runtime_form) {
    // The runtime names the object it deleted and waits for; without that,
    // the scenario folder beside the source, which it registers again.
    const char* wanted = std::getenv("VELNOR_COMPILE_OUTPUT");
    if (wanted && *wanted) return wanted;
    return (src.parent_path() / "scenario" / name).string();
  }
  if (!a.output.empty()) return a.output;
  if (!a.out_dir.empty()) return (fs::path(a.out_dir) / name).string();
  return (src.parent_path() / name).string();
}

// Tells the runtime waiting in development mode that compilation finished
// (0x9002) or ended without an object to run (0x9003).
void ReportCompletion(uint8_t message_low) {
  const char* path = std::getenv("VELNOR_MSG_SOCKET");
  if (!path || !*path) return;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (std::strlen(path) >= sizeof addr.sun_path) {
    std::fprintf(stderr, "velnor-compile: VELNOR_MSG_SOCKET path is too long\n");
    return;
  }
  std::strcpy(addr.sun_path, path);
  int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  if (fd < 0) return;
  uint8_t msg[12] = {message_low, 0x90, 0, 0};  // 0x9002 or 0x9003, 0, 0 as little-endian u32s
  if (::sendto(fd, msg, sizeof msg, 0, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != sizeof msg)
    std::fprintf(stderr, "velnor-compile: could not report completion to %s\n", path);
  ::close(fd);
}

int CompileOne(const Args& a, const std::string& source) {
  vc::CompileResult r = vc::CompileFile(source, a.options);
  for (const vc::Diagnostic& d : r.diagnostics) std::fprintf(stderr, "%s\n", vc::FormatDiagnostic(d).c_str());
  if (!r.ok) return 1;
  std::string out = OutputPath(a, source);
  std::error_code ec;
  fs::path folder = fs::path(out).parent_path();
  if (!folder.empty()) fs::create_directories(folder, ec);
  std::vector<uint8_t> bytes = rt::WriteObject(r.image);
  if (!plat::WriteFileAtomic(out, bytes.data(), bytes.size(), false)) {
    std::fprintf(stderr, "%s: error: cannot write %s\n", source.c_str(), out.c_str());
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (!ParseArgs(argc, argv, &a)) return 2;
  // The standard includes (std/...) live in share/velnor beside the programs'
  // bin folder, in the build tree and in an installation alike.
  a.options.include_dirs.push_back(plat::ExecutableFolder() + "/../share/velnor");
  if (a.list_events) {
    for (const vc::EventName& ev : vc::EventNames())
      std::printf("%-16s 0x%08X  \"%s\"\n", ev.constant, ev.hash, ev.text.c_str());
  }
  int status = 0;
  for (const std::string& source : a.sources) status = std::max(status, CompileOne(a, source));
  if (a.runtime_form) ReportCompletion(status == 0 ? 0x02 : 0x03);
  return status;
}
