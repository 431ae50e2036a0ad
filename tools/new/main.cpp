// velnor-new NAME: makes a game folder that builds and plays at once: the
// environment file, a start script on the standard interface, placeholder
// pictures and music drawn and synthesised here, and a build script.
#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/codec.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "tools/new/template.h"

namespace {

namespace fs = std::filesystem;

const char kUsage[] =
    "usage: velnor-new [--title TITLE] NAME\n"
    "Makes the folder NAME with a small game that builds and plays at once:\n"
    "  velnor-new mygame && mygame/build.sh\n"
    "  --title TITLE   the window title and the name on the title screen\n"
    "                  (default: NAME); UTF-8, \" and \\ are not allowed\n";

bool Write(const std::string& path, const void* data, size_t size) {
  if (plat::WriteFileAtomic(path, data, size, true)) return true;
  std::fprintf(stderr, "velnor-new: cannot write %s\n", path.c_str());
  return false;
}

bool WriteText(const std::string& path, const std::string& text) { return Write(path, text.data(), text.size()); }

// A vertical gradient from top to bottom colour (0xRRGGBB), 800 x 600.
std::vector<uint8_t> Gradient(uint32_t top, uint32_t bottom) {
  const int w = 800, h = 600;
  std::vector<uint8_t> bgr(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int c = 0; c < 3; ++c) {
      int a = static_cast<int>(top >> (8 * c) & 0xFF), b = static_cast<int>(bottom >> (8 * c) & 0xFF);
      uint8_t v = static_cast<uint8_t>(a + (b - a) * y / (h - 1));
      for (int x = 0; x < w; ++x) bgr[(static_cast<size_t>(y) * w + x) * 3 + c] = v;
    }
  return gfx::EncodePng24(bgr.data(), w, h, w * 3);
}

// Four seconds of a soft chord, 22050 Hz mono 16-bit PCM.
std::vector<uint8_t> Music() {
  const int rate = 22050, n = rate * 4;
  const double notes[] = {261.63, 329.63, 392.0};
  std::vector<uint8_t> wav(44 + static_cast<size_t>(n) * 2);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) wav[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  std::memcpy(wav.data(), "RIFF", 4);
  put32(4, static_cast<uint32_t>(wav.size() - 8));
  std::memcpy(wav.data() + 8, "WAVEfmt ", 8);
  put32(16, 16);
  put32(20, 1 | 1u << 16);  // PCM, one channel
  put32(24, rate);
  put32(28, rate * 2);
  put32(32, 2 | 16u << 16);  // block align 2, 16 bits
  std::memcpy(wav.data() + 36, "data", 4);
  put32(40, static_cast<uint32_t>(n * 2));
  for (int i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / rate, v = 0;
    for (double f : notes) v += std::sin(2 * M_PI * f * t);
    auto s = static_cast<int16_t>(v / 3 * 6000);
    wav[44 + 2 * static_cast<size_t>(i)] = static_cast<uint8_t>(s & 0xFF);
    wav[45 + 2 * static_cast<size_t>(i)] = static_cast<uint8_t>((s >> 8) & 0xFF);
  }
  return wav;
}

// A settings name from the folder name: letters and digits, upper case.
std::string SettingsName(const std::string& name) {
  std::string out = "VELNOR_";
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out == "VELNOR_" ? "VELNOR_GAME" : out;
}

int Make(const std::string& dir, const std::string& title) {
  std::error_code ec;
  if (fs::exists(dir, ec) && !fs::is_empty(dir, ec)) {
    std::fprintf(stderr, "velnor-new: %s already exists and is not empty\n", dir.c_str());
    return 1;
  }
  if (!plat::MakeFolders(dir + "/assets")) {
    std::fprintf(stderr, "velnor-new: cannot make %s\n", dir.c_str());
    return 1;
  }
  std::string name = fs::path(dir).lexically_normal().filename().string();
  if (name.empty()) name = fs::absolute(dir, ec).lexically_normal().parent_path().filename().string();
  std::vector<uint8_t> title_png = Gradient(0x203060, 0xE08040), room_png = Gradient(0xF0D8B0, 0x806040),
                       bgm = Music();
  // The environment file is Shift-JIS text, and a blank in a value is "|".
  std::string env_title = title, env;
  for (char& c : env_title)
    if (c == ' ') c = '|';
  if (!plat::Cp932FromUtf8(vnew::EnvironmentFile(env_title, SettingsName(name)), &env)) {
    std::fprintf(stderr, "velnor-new: the title has characters without a Shift-JIS form\n");
    return 2;
  }
  bool ok = WriteText(dir + "/velnor.env", env) &&
            WriteText(dir + "/start.mjs", vnew::StartScript(title)) &&
            WriteText(dir + "/build.sh", vnew::BuildScript(plat::ExecutableFolder())) &&
            WriteText(dir + "/README.md", vnew::Readme(name)) &&
            Write(dir + "/assets/title.png", title_png.data(), title_png.size()) &&
            Write(dir + "/assets/room.png", room_png.data(), room_png.size()) &&
            Write(dir + "/assets/bgm.wav", bgm.data(), bgm.size());
  if (!ok) return 1;
  ::chmod((dir + "/build.sh").c_str(), 0755);
  std::printf("made %s: build and play it with %s/build.sh\n", dir.c_str(), dir.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir, title;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--title" && i + 1 < argc) {
      title = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "velnor-new: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    } else if (dir.empty()) {
      dir = a;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (dir.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (title.empty()) title = fs::path(dir).lexically_normal().filename().string();
  // The title goes into a script string and an environment value: no quote,
  // backslash or line break, and blanks become "|" in the environment file.
  if (title.find_first_of("\"\\\n\r") != std::string::npos) {
    std::fprintf(stderr, "velnor-new: the title may not hold \", \\ or a line break\n");
    return 2;
  }
  return Make(dir, title);
}
