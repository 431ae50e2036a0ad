// Archives written by the engine's own archive writer, and start objects
// assembled from listings by the assembler library.
#include "tests/fs/fixture.h"

#include "fs/archive.h"

namespace fixture {

std::string ArchiveBytes(int format, const std::vector<std::pair<std::string, std::string>>& members) {
  vtest::TempDir dir;
  std::vector<vfs::ArcInput> inputs;
  for (const auto& [name, data] : members) inputs.push_back({name, data, ""});
  std::string why;
  if (!vfs::WriteArchive(dir / "a.arc", format, inputs, &why)) return std::string();
  return vtest::ReadFile(dir / "a.arc");
}

namespace {
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}
}  // namespace

std::string LoggingStart(const std::vector<std::string>& lines) {
  std::string listing =
      ".entry main\n"
      ".function \"$init@GLOBAL\" init\n"
      "init:\n"
      "  push_i 0\n"
      "  ret\n"
      "main:\n";
  for (const std::string& l : lines) listing += "  push_s " + Quoted(l) + "\n  bcall debugout 1\n  pop\n";
  listing += "  bcall system_end 0\n  ret\n";
  return vtest::AssembleObject(listing);
}

}  // namespace fixture
