// Game folders, files and script objects made at test time.
#include "game_fixture.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "asm.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "base/hash.h"

namespace vtest {
namespace fsys = std::filesystem;

// The folder is velnor-test-PID-NAME-SUITE-TEST under the temp folder, with every character other
// than letters, digits and '-' turned into '_'. Outside a running test, only NAME is used.
Game MakeGame(const std::string& name, const std::string& env, bool dev) {
  // Named for the test too, so that a kept folder tells whose it was.
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string unique = name;
  if (info) unique += std::string("-") + info->test_suite_name() + "-" + info->name();
  for (char& c : unique)
    if (!isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
  fsys::path dir = fsys::temp_directory_path() / ("velnor-test-" + std::to_string(::getpid()) + "-" + unique);
  // Clearing the folder first keeps files left by an earlier run of the same name out of this
  // test.
  fsys::remove_all(dir);
  fsys::create_directories(dir);
  if (dev) {
    // A loose folder counts only when it indexes at least one file.
    fsys::create_directories(dir / "update");
    std::ofstream(dir / "update" / "readme.txt") << "development mode\n";
  }
  Game g{dir.string()};
  // An empty env gives a velnor.env holding only a title bar line.
  WriteFile(g, "velnor.env", env.empty() ? "TITLEBAR Test\n" : env);
  return g;
}

TempDir::TempDir() {
  std::string templ = (fsys::temp_directory_path() / "velnor-test-XXXXXX").string();
  // mkdtemp fills the X's in templ's own buffer. When it fails, path keeps the unfilled template.
  char* made = ::mkdtemp(templ.data());
  path = made ? made : templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  fsys::remove_all(path, ec);
}

void WriteFile(const Game& g, const std::string& relpath, const std::string& content) {
  WriteFile(g.dir + "/" + relpath, content);
}

void WriteFile(const std::string& path, std::string_view data) {
  fsys::create_directories(fsys::path(path).parent_path());
  // Binary mode and truncation write object and CP932 bytes unchanged and replace any earlier
  // content.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string ReadFile(const std::string& path) {
  std::string s;
  plat::ReadWholeFile(path, &s);
  return s;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fsys::exists(path, ec);
}

std::string Sjis(const std::string& utf8) {
  std::string out;
  plat::Cp932FromUtf8(utf8, &out);
  return out;
}

std::string FunctionValue(const std::string& name) {
  char buf[16];
  // %08X pads to eight upper-case hex digits, so "$init@GLOBAL" becomes "0xB1BB8ADC", ten
  // characters within the 16-byte buffer.
  std::snprintf(buf, sizeof buf, "0x%08X", base::NameCrc32(name.c_str()));
  return buf;
}

std::string AssembleObject(const std::string& listing) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!velasm::AssembleListing(listing, &bytes, &error)) {
    ADD_FAILURE() << "the listing does not assemble:\n" << error << listing;
    return "";
  }
  return std::string(bytes.begin(), bytes.end());
}

void Assemble(const Game& g, const std::string& object, const std::string& listing) {
  std::string bytes = AssembleObject(listing);
  // Nothing is written after a failed assembly, so the run meets a missing object rather than an
  // empty one.
  if (!bytes.empty()) WriteFile(g, object + ".mjo", bytes);
}

bool Compile(const Game& g, const std::string& name, const std::string& source,
             const std::vector<std::string>& extra) {
  WriteFile(g, name + ".mjs", source);
  std::vector<std::string> args = extra;
  args.push_back(g.dir + "/" + name + ".mjs");
  Run r = RunTool("velnor-compile", args);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Any output on standard error fails the test, warnings included, even when the exit code is 0.
  EXPECT_EQ(r.err, "");
  return r.exit_code == 0;
}

}  // namespace vtest
