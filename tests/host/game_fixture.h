// End-to-end test support: a game folder made at test time (environment
// file, script objects assembled from listings with the project's assembler)
// and runs of the real velnor binary with a safety limit on their length.
#pragma once
#include <string>
#include <vector>

namespace velnor_test {

struct RunResult {
  int code = -1;         // exit code; -1 when killed at the safety limit
  std::string err;       // standard error
};

class GameFolder {
 public:
  // A fresh folder under the test temporary folder; development mode makes
  // a loose "update" folder so that debugout.log is written.
  explicit GameFolder(const std::string& name, bool development = true);
  const std::string& path() const { return dir_; }
  void WriteFile(const std::string& name, const std::string& bytes) const;
  void Env(const std::string& text) const { WriteFile("velnor.env", text); }
  // Assembles the listing into START.MJO (or the given object name); false
  // with a message when the assembler fails.
  bool Script(const std::string& listing, const std::string& object = "START.MJO") const;
  std::string Log() const;  // debugout.log (empty when absent)
  // Runs velnor on the folder with the options; the settings store and the
  // instance lock live in the folder too, so tests never meet each other.
  RunResult Run(const std::vector<std::string>& options, int limit_seconds = 30) const;
  // Starts velnor without waiting; returns the process id.
  int Start(const std::vector<std::string>& options) const;
  std::vector<std::string> Environment() const;

 private:
  std::string dir_;
};

// Waits for the child (up to limit_seconds, then kills it).
RunResult WaitFor(int pid, int err_fd, int limit_seconds);
// Polls until the folder's log contains text (false after limit_seconds).
bool WaitForLog(const GameFolder& g, const std::string& text, int limit_seconds = 20);

// The CRC-32 name hash of a function, as a "push_i" operand.
std::string FunctionValue(const char* name);

}  // namespace velnor_test
