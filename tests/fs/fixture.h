// Test fixtures made at test time: temporary game folders, script objects
// that log lines through debugout, archives, and runs of the real programs.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fixture {

// A fresh temporary folder, removed with everything in it at the end.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path;
  std::string operator/(const std::string& rel) const { return path + "/" + rel; }
};

void WriteFile(const std::string& path, std::string_view data);  // makes parent folders
std::string ReadFile(const std::string& path);                   // empty when absent
bool Exists(const std::string& path);

// CP932 bytes of UTF-8 text.
std::string Sjis(const std::string& utf8);

// Bytecode for a script object, one instruction at a time.
struct Code {
  std::vector<uint8_t> bytes;
  Code& Op(uint16_t op);
  Code& PushInt(int32_t v);
  Code& PushText(const std::string& cp932);
  Code& Builtin(const char* name, uint16_t argc);  // keeps the result
  Code& Pop();
  Code& Ret();
  // debugout of the text (UTF-8, stored as CP932).
  Code& Log(const std::string& utf8);
};

// An object whose "$init@GLOBAL" returns 0 and whose entry runs main (which
// should end with Builtin("system_end", 0).Ret()).
std::string ObjectBytes(const Code& main);
// The usual start object: logs each line, then ends the program.
std::string LoggingStart(const std::vector<std::string>& lines);

// An archive of the given format with members {CP932 name, bytes}.
std::string ArchiveBytes(int format, const std::vector<std::pair<std::string, std::string>>& members);

struct RunResult {
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error (boxes are echoed here)
};

// Runs a program with arguments and extra environment variables; waits for it.
RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const std::map<std::string, std::string>& env = {});
// velnor --headless --quit-after-ms=5000 [--boxes=...] GAME
RunResult RunVelnor(const std::string& game, const std::string& boxes = "",
                    const std::map<std::string, std::string>& env = {});
RunResult RunArc(const std::vector<std::string>& args);

// The lines of debugout.log without their time stamps and trailing blanks.
std::vector<std::string> LogLines(const std::string& game);

}  // namespace fixture
