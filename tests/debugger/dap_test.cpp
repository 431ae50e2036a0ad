// velnor-dbg --dap driven by a scripted session, as an editor would: JSON
// requests in, responses and events out.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include "game_fixture.h"

// Passed to posix_spawn, so the child inherits the variables that the constructor set in this
// process.
extern char** environ;

namespace {

// The adapter as a child process with pipes on both ends.
struct Adapter {
  pid_t pid = -1;
  // to writes to the adapter's standard input; from reads its standard output.
  int to = -1, from = -1;
  // Bytes already read that do not yet make up a whole message.
  std::string pending;
  // Increases with each request, so every request carries its own sequence number.
  int seq = 1;

  // Applies the game's environment to this process itself, since the child inherits it. An entry
  // without '=' removes that variable.
  explicit Adapter(const vtest::Game& g) {
    for (const std::string& e : vtest::GameEnvironment(g)) {
      size_t eq = e.find('=');
      if (eq == std::string::npos) ::unsetenv(e.c_str());
      else ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    int in[2], out[2];
    // If a pipe cannot be made, pid, to and from stay -1, and the test's check on pid fails.
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // In the child, standard input comes from in[0] and standard output goes to out[1]; the
    // parent's ends are closed there.
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::string program = vtest::ToolBinary("velnor-dbg");
    char* argv[] = {program.data(), const_cast<char*>("--dap"), nullptr};
    if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    // The parent keeps only the write end of the input pipe and the read end of the output pipe.
    to = in[1];
    from = out[0];
  }
  // The pipes are closed before waiting, so the adapter sees end of input rather than hanging the
  // wait.
  ~Adapter() {
    if (to >= 0) ::close(to);
    if (from >= 0) ::close(from);
    if (pid > 0) vtest::WaitFor(pid, 20000);
  }

  // Each message is a Content-Length header, a blank line, then the JSON body. arguments is
  // inserted unchanged, so it must already be valid JSON.
  void Request(const std::string& command, const std::string& arguments = "{}") {
    std::string body = "{\"seq\":" + std::to_string(seq++) + ",\"type\":\"request\",\"command\":\"" + command +
                       "\",\"arguments\":" + arguments + "}";
    std::string msg = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    // A failed ASSERT here returns only from Request, not from the test.
    ASSERT_EQ(::write(to, msg.data(), msg.size()), static_cast<ssize_t>(msg.size()));
  }

  // The next message's JSON text; "" after 20 s without one.
  std::string Next() {
    for (;;) {
      size_t head = pending.find("\r\n\r\n");
      if (head != std::string::npos) {
        // 15 is the length of "Content-Length:"; strtoul skips the space after it.
        size_t length = std::strtoul(pending.c_str() + pending.find("Content-Length:") + 15, nullptr, 10);
        // The body is complete only when the bytes after the header reach its length: for a header
        // ending at byte 20 and a length of 50, 74 bytes are needed.
        if (pending.size() >= head + 4 + length) {
          std::string body = pending.substr(head + 4, length);
          // Removing the message leaves any extra bytes at the front, where they start the next
          // message.
          pending.erase(0, head + 4 + length);
          return body;
        }
      }
      pollfd p{from, POLLIN, 0};
      // A timeout or a poll error both give "", just like a closed pipe.
      if (::poll(&p, 1, 20000) <= 0) return "";
      char buf[4096];
      ssize_t n = ::read(from, buf, sizeof buf);
      if (n <= 0) return "";
      pending.append(buf, static_cast<size_t>(n));
    }
  }

  // Reads messages until one contains the text; that message, or "" (with
  // everything read, for the failure message) when none does.
  std::string Until(const std::string& text, std::string* seen = nullptr) {
    // Messages that do not match are skipped, but each one is added to seen.
    for (;;) {
      std::string m = Next();
      if (m.empty()) return "";
      if (seen) *seen += m + "\n";
      if (m.find(text) != std::string::npos) return m;
    }
  }
};

bool Has(const std::string& message, const std::string& part) { return message.find(part) != std::string::npos; }

TEST(DapServer, ASessionFromLaunchToTheEnd) {
  vtest::Game g = vtest::MakeGame("dap-session");
  ASSERT_TRUE(vtest::Compile(g, "start",
                             "func $init() {}\n"                // 1
                             "int _v = $f(4);\n"                // 2
                             "debugout(\"v\", _v);\n"           // 3
                             "system_end();\n"                  // 4
                             "func int $f(int _n) {\n"          // 5
                             "  string _s = \"hi\";\n"          // 6
                             "  return _n * 2;\n"               // 7
                             "}\n"));
  Adapter a(g);
  ASSERT_GT(a.pid, 0);
  std::string seen;
  a.Request("initialize", R"({"adapterID":"velnor","linesStartAt1":true})");
  EXPECT_TRUE(Has(a.Until("\"command\":\"initialize\"", &seen), "\"supportsConfigurationDoneRequest\":true")) << seen;
  a.Request("launch", "{\"gameDir\":\"" + g.dir + "\",\"args\":[\"--headless\",\"--quit-after-ms=30000\"]}");
  EXPECT_TRUE(Has(a.Until("\"command\":\"launch\"", &seen), "\"success\":true")) << seen;
  // The initialized event comes after the launch response, and breakpoints are sent only once it
  // has arrived.
  EXPECT_FALSE(a.Until("\"event\":\"initialized\"", &seen).empty()) << seen;
  a.Request("setBreakpoints", "{\"source\":{\"path\":\"" + g.dir + "/start.mjs\"},\"breakpoints\":[{\"line\":7}]}");
  EXPECT_TRUE(Has(a.Until("\"command\":\"setBreakpoints\"", &seen), "{\"verified\":true,\"line\":7}")) << seen;
  a.Request("configurationDone");
  // configurationDone starts the game, which runs until the breakpoint in $f.
  std::string stopped = a.Until("\"event\":\"stopped\"", &seen);
  EXPECT_TRUE(Has(stopped, "\"reason\":\"breakpoint\"")) << seen;

  a.Request("stackTrace", R"({"threadId":1})");
  std::string trace = a.Until("\"command\":\"stackTrace\"", &seen);
  EXPECT_TRUE(Has(trace, "\"path\":\"" + g.dir + "/start.mjs\"},\"line\":7")) << trace;
  EXPECT_TRUE(Has(trace, "\"line\":2")) << trace;
  EXPECT_TRUE(Has(trace, "\"totalFrames\":2")) << trace;
  a.Request("scopes", R"({"frameId":0})");
  // Frame 0 is the top frame; its Locals scope is reference 1.
  EXPECT_TRUE(Has(a.Until("\"command\":\"scopes\"", &seen), "\"name\":\"Locals\",\"variablesReference\":1")) << seen;
  a.Request("variables", R"({"variablesReference":1})");
  std::string vars = a.Until("\"command\":\"variables\"", &seen);
  // The parameter shows as arg1 = 4, and the local _s shows as slot 0.
  EXPECT_TRUE(Has(vars, R"({"name":"arg1","value":"4","type":"int","variablesReference":0})")) << vars;
  EXPECT_TRUE(Has(vars, R"({"name":"0","value":"\"hi\"","type":"string","variablesReference":0})")) << vars;

  a.Request("next", R"({"threadId":1})");
  EXPECT_TRUE(Has(a.Until("\"command\":\"next\"", &seen), "\"success\":true")) << seen;
  EXPECT_TRUE(Has(a.Until("\"event\":\"stopped\"", &seen), "\"reason\":\"step\"")) << seen;
  a.Request("stackTrace", R"({"threadId":1})");
  trace = a.Until("\"command\":\"stackTrace\"", &seen);
  EXPECT_TRUE(Has(trace, "\"line\":3")) << trace;
  EXPECT_TRUE(Has(trace, "\"totalFrames\":1")) << trace;

  a.Request("continue", R"({"threadId":1})");
  EXPECT_TRUE(Has(a.Until("\"event\":\"exited\"", &seen), "\"exitCode\":0")) << seen;
  EXPECT_FALSE(a.Until("\"event\":\"terminated\"", &seen).empty()) << seen;
  a.Request("disconnect");
  EXPECT_FALSE(a.Until("\"command\":\"disconnect\"", &seen).empty()) << seen;
  // pid is then set to -1 so that the destructor does not wait on the process a second time.
  EXPECT_EQ(vtest::WaitFor(a.pid, 20000), 0);
  a.pid = -1;
  // The logged value is 4*2=8.
  EXPECT_EQ(vtest::LogLines(g.dir), (std::vector<std::string>{"v 8"}));
}

}  // namespace
