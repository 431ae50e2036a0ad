// The command line: the ordinary form and its options, the form the runtime
// starts in development mode with its completion message, deterministic
// output, and the event names.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "compile_fixture.h"
#include "base/hash.h"
#include "tools/compiler/compiler.h"

namespace {

// A datagram socket bound to a path in the game folder, standing in for the
// runtime's message socket.
struct MessageSocket {
  int fd = -1;
  std::string path;
  explicit MessageSocket(const std::string& p) : path(p) {
    fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", p.c_str());
    ::unlink(p.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << p;
  }
  ~MessageSocket() {
    ::close(fd);
    ::unlink(path.c_str());
  }
  // The datagrams already queued (the compiler has exited before this is called).
  std::vector<std::string> Received() {
    std::vector<std::string> out;
    char buf[64];
    for (;;) {
      ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n < 0) break;
      out.emplace_back(buf, static_cast<size_t>(n));
    }
    return out;
  }
};

const std::string kCompletion("\x02\x90\0\0\0\0\0\0\0\0\0\0", 12);
const std::string kEndedWithoutRun("\x03\x90\0\0\0\0\0\0\0\0\0\0", 12);

// The runtime's form writes scenario/<name>.mjo beside the source and reports
// completion; a source with errors is reported as ended without a run (the
// runtime is waiting either way).
TEST(CompilerTool, RuntimeFormWritesScenarioObjectAndReports) {
  vtest::Game g = vtest::MakeGame("devform");
  vtest::WriteFile(g, "op01.txt", "func $init() {}\ndebugout(\"op\");\n");
  vtest::WriteFile(g, "broken.mjs", "int _x = ;\n");
  std::string socket_path = "/tmp/velnor-compiler-test-" + std::to_string(::getpid()) + ".sock";
  MessageSocket sock(socket_path);
  ::setenv("VELNOR_MSG_SOCKET", socket_path.c_str(), 1);
  vtest::Run ok = ctest::RunCompiler({"/f", "/t", "/d", "/txt", "/s" + g.dir + "/op01.txt"}, g.dir);
  std::vector<std::string> after_ok = sock.Received();
  vtest::Run bad = ctest::RunCompiler({"/f", "/t", "/d", "/txt", "/s" + g.dir + "/broken.mjs"}, g.dir);
  std::vector<std::string> after_bad = sock.Received();
  ::unsetenv("VELNOR_MSG_SOCKET");

  EXPECT_EQ(ok.exit_code, 0) << ok.err;
  EXPECT_TRUE(vtest::FileExists(g.dir + "/scenario/op01.mjo"));
  ctest::CheckRoundTrip(g.dir + "/scenario/op01.mjo");
  EXPECT_EQ(after_ok, std::vector<std::string>{kCompletion});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_NE(bad.err.find("broken.mjs:1:10: error:"), std::string::npos) << bad.err;
  EXPECT_EQ(after_bad, std::vector<std::string>{kEndedWithoutRun});
}

TEST(CompilerTool, OutputOptionsAndDeterministicBytes) {
  vtest::Game g = vtest::MakeGame("outputs");
  std::string source = ctest::Program("> 今日は{wait 10}晴れ\nint _i;\nswitch (_i) { case 0: case 1: case 2: break; }\n",
                                      "func int $f(int _a) { finally { debugout(1); } return _a; }");
  vtest::WriteFile(g, "a.mjs", source);
  vtest::WriteFile(g, "b.mjs", source);
  EXPECT_EQ(ctest::RunCompiler({"-o", g.dir + "/one.mjo", g.dir + "/a.mjs"}).exit_code, 0);
  EXPECT_EQ(ctest::RunCompiler({"--out-dir=" + g.dir + "/objs", g.dir + "/a.mjs", g.dir + "/b.mjs"}).exit_code, 0);
  std::string one = vtest::ReadFile(g.dir + "/one.mjo");
  EXPECT_FALSE(one.empty());
  EXPECT_EQ(vtest::ReadFile(g.dir + "/objs/a.mjo"), one);
  EXPECT_EQ(vtest::ReadFile(g.dir + "/objs/b.mjo"), one);

  vtest::Run usage = ctest::RunCompiler({});
  EXPECT_EQ(usage.exit_code, 2);
  EXPECT_NE(usage.err.find("usage: velnor-compile"), std::string::npos);
  EXPECT_EQ(ctest::RunCompiler({"-o", "x.mjo", g.dir + "/a.mjs", g.dir + "/b.mjs"}).exit_code, 2);
  EXPECT_EQ(ctest::RunCompiler({g.dir + "/missing.mjs"}).exit_code, 1);
}

// Every event constant is a text whose CRC-32 is the engine's hash for it.
TEST(CompilerTool, EventNamesHashToTheEngineEvents) {
  EXPECT_EQ(vc::EventNames().size(), 23u);
  for (const vc::EventName& ev : vc::EventNames()) {
    EXPECT_EQ(ev.text.rfind(std::string(ev.stem) + ".", 0), 0u) << ev.text;
    EXPECT_EQ(base::NameCrc32(ev.text.c_str()), ev.hash) << ev.constant;
  }
  for (uint32_t h : {0u, 1u, 0xFFFFFFFFu, 0x12345678u, 0x80000000u}) {
    std::string s = vc::ForgeName("any_stem", h);
    EXPECT_EQ(base::NameCrc32(s.c_str()), h);
  }
  vtest::Run r = ctest::RunCompiler({"--events"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("EV_LINE_DRAWN    0x47BB540C  \"line_drawn."), std::string::npos) << r.out;
}

}  // namespace
