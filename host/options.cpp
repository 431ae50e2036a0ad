// Command-line parsing and the usage text. The usage lists exactly what the
// parser accepts, so the two live side by side here.
#include "host/options.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace host {

// VELNOR_VERSION must expand to a string literal, because it is joined to "velnor " at compile
// time.
const char* VersionLine() { return "velnor " VELNOR_VERSION; }

// Written as one block. Keep it in step with the branches of ParseOptions whenever an option is
// added or changed.
void PrintUsage(std::FILE* out) {
  std::fputs(
      "usage: velnor [OPTIONS] [GAME_DIR]\n"
      "Plays the game in GAME_DIR (default: the current folder).\n"
      "\n"
      "options:\n"
      "  --headless           no window or sound device; every frame is still composed;\n"
      "                       boxes never block\n"
      "  --boxes=LIST         answers for message boxes in order (ok, cancel, retry,\n"
      "                       yes, no, comma separated); afterwards the affirmative\n"
      "                       answer; every box is echoed to standard error\n"
      "  --quit-after-ms=N    end in an orderly way after N ms\n"
      "  --dialogs=LIST       answers for the runtime's dialogs, one entry per dialog:\n"
      "                       actions set:ID=V, text:ID=T, tab:N, press:ID joined by ;\n"
      "  --screenshot=FILE    when the program ends, write the screen as a 24-bit PNG\n"
      "  --screenshot-window=FILE\n"
      "                       when the program ends, write the window as presented\n"
      "                       (the screen with a playing movie over it) as a 24-bit PNG\n"
      "  --input=FILE         scripted input events, one per line: MS EVENT ARGS\n"
      "                       (below); # starts a comment\n"
      "  --seed=N             start the random generator at N (0-4294967295) instead of\n"
      "                       the calendar time, so that a run can be repeated\n"
      "  /DEBUG:PATH          attach the debugger listening on the socket PATH\n"
      "                       (velnor-dbg starts the game this way)\n"
      "  --help               print this text and exit\n"
      "  --version            print the version and exit\n"
      "Relative FILE paths are taken from the folder velnor is started in.\n"
      "\n"
      "scripted input (MS: milliseconds after the run loop starts):\n"
      "  MS key_down VK       virtual-key code 1-255, decimal or 0x..\n"
      "  MS key_up VK\n"
      "  MS mouse_move X Y    game coordinates (they may lie outside the game area)\n"
      "  MS button_down B     B: left, right or middle\n"
      "  MS button_up B\n"
      "  MS double_click B    at the last mouse position\n"
      "  MS wheel N           notches, non-zero, -273 to 273; positive: away from you\n"
      "  MS menu ID           a menu command, when the menu shows it enabled\n"
      "  MS close             the window's close box\n"
      "  MS drop PATH         a file dropped on the window (the rest of the line)\n",
      out);
}

namespace {

// An empty path stays empty, so an option that was not given never turns into the current folder.
// If absolute fails, the path is kept as given. lexically_normal removes "." and ".." without
// touching the disk but can leave a trailing "/". For example, "." in /games/x becomes
// "/games/x/." and then "/games/x/", and finally "/games/x"; a bare "/" is kept.
void MakeAbsolute(std::string* path) {
  if (path->empty()) return;
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(*path, ec);
  if (ec) return;
  *path = abs.lexically_normal().string();
  if (path->size() > 1 && path->back() == '/') path->pop_back();  // "/games/x/." -> "/games/x"
}

}  // namespace

// An empty where becomes the current folder at the time of the call, or the words "the game
// folder" when that cannot be read.
void ReportMissingFile(const char* name, const char* what, const std::string& where) {
  std::string shown = where;
  if (shown.empty()) {
    std::error_code ec;
    shown = std::filesystem::current_path(ec).string();
    if (ec) shown = "the game folder";
  }
  std::fprintf(stderr, "velnor: cannot find %s (%s) in %s\n", name, what, shown.c_str());
}

// Arguments are read in order, and a later option of the same kind overwrites an earlier one;
// likewise the last bare argument is the game folder. Parsing stops at the first bad option, and
// fields set before it stay set.
bool ParseOptions(int argc, char** argv, Options* out) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // The part after the prefix, which may be empty: "--boxes=" gives an empty list.
    auto value = [&](const char* prefix) { return a.substr(std::strlen(prefix)); };
    if (a == "--headless") {
      out->headless = true;
    } else if (a == "--help") {
      out->help = true;
    } else if (a == "--version") {
      out->version = true;
    } else if (a.rfind("--boxes=", 0) == 0) {
      out->boxes = value("--boxes=");
    } else if (a.rfind("--quit-after-ms=", 0) == 0) {
      std::string v = value("--quit-after-ms=");
      char* end = nullptr;
      long ms = std::strtol(v.c_str(), &end, 10);
      // Rejects empty text, trailing characters such as "10ms", negatives and anything above
      // 0x7FFFFFFF, so the cast below is exact.
      if (v.empty() || *end != '\0' || ms < 0 || ms > 0x7FFFFFFF) {
        std::fprintf(stderr, "velnor: bad --quit-after-ms value '%s'\n", v.c_str());
        return false;
      }
      out->quit_after_ms = static_cast<int>(ms);
    } else if (a.rfind("--screenshot=", 0) == 0) {
      out->screenshot = value("--screenshot=");
    } else if (a.rfind("--screenshot-window=", 0) == 0) {
      out->screenshot_window = value("--screenshot-window=");
    } else if (a.rfind("--dialogs=", 0) == 0) {
      out->dialogs_given = true;
      out->dialogs = value("--dialogs=");
    } else if (a.rfind("--input=", 0) == 0) {
      out->input = value("--input=");
    } else if (a.rfind("--seed=", 0) == 0) {
      std::string v = value("--seed=");
      char* end = nullptr;
      // strtoull accepts a leading minus and wraps it, so a "-" as the first character is rejected
      // here. For example, 4294967296 fails the upper bound while 4294967295 passes.
      unsigned long long seed = std::strtoull(v.c_str(), &end, 10);
      if (v.empty() || v[0] == '-' || *end != '\0' || seed > 0xFFFFFFFFull) {
        std::fprintf(stderr, "velnor: bad --seed value '%s'\n", v.c_str());
        return false;
      }
      out->seed_given = true;
      out->seed = static_cast<uint32_t>(seed);
    } else if (a.rfind("/DEBUG:", 0) == 0) {
      out->debugger = value("/DEBUG:");
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "velnor: unknown option %s\n", a.c_str());
      return false;
    } else {
      out->game_dir = a;
    }
  }
  // Made absolute here, before any change of folder, so "." means the folder velnor was started
  // from. The boxes, dialogs and debugger values are not touched.
  if (out->game_dir.empty()) out->game_dir = ".";
  MakeAbsolute(&out->game_dir);
  MakeAbsolute(&out->screenshot);
  MakeAbsolute(&out->input);
  MakeAbsolute(&out->screenshot_window);
  return true;
}

}  // namespace host
