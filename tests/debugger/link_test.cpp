// The debugger link on the wire, with this test as the debugger: the
// greeting, the answers, the stop record, the checked requests, garbage,
// a debugger that leaves in the middle of a stop, and one that never answers.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include "base/bytes.h"
#include "base/hash.h"
#include "game_fixture.h"
#include "platform/clock.h"
#include "platform/packet_socket.h"

namespace {

struct Packet {
  uint32_t msg = 0, wparam = 0;
  int32_t lparam = 0;
  std::string data;  // copy data: {kind, size} and the bytes
};

// The fake debugger: a private folder with the listening socket.
struct Debugger {
  std::string dir, path;
  int listen_fd = -1, fd = -1;
  Debugger() {
    char tmpl[] = "/tmp/vdbg-XXXXXX";
    dir = ::mkdtemp(tmpl);
    path = dir + "/link";
    listen_fd = plat::PacketListen(path);
  }
  ~Debugger() {
    plat::PacketClose(fd);
    plat::PacketClose(listen_fd);
    ::unlink(path.c_str());
    ::rmdir(dir.c_str());
  }
  bool Accept() { return (fd = plat::PacketAccept(listen_fd, 20000)) >= 0; }
  void Send(uint32_t msg, uint32_t w = 0, int32_t l = 0) {
    uint8_t p[12];
    base::PutU32(p, msg);
    base::PutU32(p + 4, w);
    base::PutU32(p + 8, static_cast<uint32_t>(l));
    ASSERT_TRUE(plat::PacketSend(fd, p, sizeof p));
  }
  // The next packet; msg 0 when none came within 20 s, ~0u when the link closed.
  Packet Read() {
    Packet p;
    uint8_t buf[4096];
    for (;;) {
      long n = plat::PacketReceive(fd, buf, sizeof buf);
      if (n == plat::kPacketClosed) return p.msg = ~0u, p;
      if (n == plat::kPacketNone) {
        if (!plat::PacketWait(fd, 20000)) return p;
        continue;
      }
      EXPECT_GE(n, 12);
      p.msg = base::GetU32(buf);
      p.wparam = base::GetU32(buf + 4);
      p.lparam = base::GetI32(buf + 8);
      if (n > 12) p.data.assign(reinterpret_cast<char*>(buf) + 12, static_cast<size_t>(n) - 12);
      return p;
    }
  }
  // Sends a message and returns its answer; copy data before it lands in *copies.
  int32_t Ask(uint32_t msg, uint32_t w = 0, int32_t l = 0, std::vector<Packet>* copies = nullptr) {
    Send(msg, w, l);
    for (;;) {
      Packet p = Read();
      if (p.msg == 0 || p.msg == ~0u) {
        ADD_FAILURE() << "no answer to " << std::hex << msg;
        return INT32_MIN;
      }
      if (p.msg == (0x80000000u | msg)) {
        EXPECT_EQ(p.wparam, 0u);
        return p.lparam;
      }
      if (copies) copies->push_back(p);
    }
  }
};

uint32_t Word(const std::string& data, size_t at) { return base::GetU32(reinterpret_cast<const uint8_t*>(data.data()) + at); }

// A stop record's object name and line.
std::string StopPlace(const Packet& p) {
  if (p.msg != 0x4A || p.data.size() != 8 + 72 || Word(p.data, 0) != 0 || Word(p.data, 4) != 72) return "not a stop";
  return std::string(p.data.c_str() + 8) + ":" + std::to_string(static_cast<int32_t>(Word(p.data, 8 + 64)));
}

const char kGame[] =
    "func $init() {}\n"             // 1
    "string @name = \"abc\";\n"     // 2
    "int _i = 9;\n"                 // 3
    "debugout(\"after\");\n"        // 4
    "system_end();\n";              // 5

// Starts the game on the debugger and takes its greeting: hello (with the
// process id standing for the window) and ready. The game's process id.
int StartGame(const vtest::Game& g, Debugger& d) {
  int pid = vtest::StartVelnor(g, {"--headless", "--quit-after-ms=30000", "/DEBUG:" + d.path});
  EXPECT_TRUE(d.Accept());
  Packet hello = d.Read();
  EXPECT_EQ(hello.msg, 0xA000u);
  EXPECT_EQ(hello.wparam, static_cast<uint32_t>(pid));
  EXPECT_EQ(d.Read().msg, 0xA002u);
  return pid;
}

TEST(DebuggerLink, GreetsStopsAndAnswersOnlyWhatItCanCheck) {
  vtest::Game g = vtest::MakeGame("link-wire");
  ASSERT_TRUE(vtest::Compile(g, "start", kGame));
  Debugger d;
  int pid = StartGame(g, d);

  // Garbage: a packet of 5 bytes.
  ASSERT_TRUE(plat::PacketSend(d.fd, "junk!", 5));
  uint32_t start = base::NameCrc32("START.MJO");
  EXPECT_EQ(d.Ask(0xA004, start, 4), 0);
  EXPECT_EQ(d.Ask(0xA004, start, 4), 1);  // present already
  EXPECT_EQ(d.Ask(0xA003), 0);            // go: the first line stops
  EXPECT_EQ(StopPlace(d.Read()), "START.MJO:2");
  EXPECT_EQ(d.Ask(0xA00A), 0);  // continue: the breakpoint stops
  EXPECT_EQ(StopPlace(d.Read()), "START.MJO:4");

  // A game variable: the cell with a token for the string, then its text.
  uint32_t name = base::NameCrc32("@name@GLOBAL");
  std::vector<Packet> copies;
  EXPECT_EQ(d.Ask(0xA00E, name, 0, &copies), 0);
  ASSERT_EQ(copies.size(), 1u);
  ASSERT_EQ(copies[0].data.size(), 8u + 16u);
  EXPECT_EQ(Word(copies[0].data, 0), 1u);
  EXPECT_EQ(Word(copies[0].data, 8), name);
  EXPECT_EQ(Word(copies[0].data, 12), 2u);  // string
  EXPECT_EQ(Word(copies[0].data, 16), 1u);  // game
  uint32_t token = Word(copies[0].data, 20);
  copies.clear();
  EXPECT_EQ(d.Ask(0xA00F, token, 0, &copies), 0);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].data, std::string("\x02\0\0\0\x04\0\0\0abc\0", 12));
  EXPECT_EQ(d.Ask(0xA013, name), static_cast<int32_t>(token + 1));  // the payload: a fresh token
  // Made-up tokens, slots and names are refused, never followed.
  copies.clear();
  for (uint32_t bad : {0u, token + 1000, 0xDEADBEEFu}) EXPECT_EQ(d.Ask(0xA00F, bad, 0, &copies), -1);
  for (uint32_t bad : {100000u, static_cast<uint32_t>(-100000), 0x80000000u}) EXPECT_EQ(d.Ask(0xA011, bad, 0, &copies), -1);
  EXPECT_EQ(d.Ask(0xA00E, base::NameCrc32("@none@GLOBAL"), 0, &copies), -1);
  EXPECT_TRUE(copies.empty());
  EXPECT_EQ(d.Ask(0xA012, 100000), 0);
  // The local _i in slot 0.
  EXPECT_EQ(d.Ask(0xA011, 0, 0, &copies), 0);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(Word(copies[0].data, 12), 0u);
  EXPECT_EQ(Word(copies[0].data, 20), 9u);
  EXPECT_EQ(d.Ask(0xA012, 0), 9);
  EXPECT_EQ(d.Ask(0xA00C, start, 4), 0);
  EXPECT_EQ(d.Ask(0xA00C, start, 4), 1);  // gone already

  // The debugger leaves in the middle of the stop: the game runs on to its end.
  plat::PacketClose(d.fd);
  d.fd = -1;
  EXPECT_EQ(vtest::WaitFor(pid, 30000), 0);
  EXPECT_EQ(vtest::LogLines(g.dir), (std::vector<std::string>{"after"}));
  std::string err = vtest::ReadFile(g.dir + "/started.err");
  EXPECT_NE(err.find("debugger message of 5 bytes dropped"), std::string::npos) << err;
  EXPECT_NE(err.find("debugger detached"), std::string::npos) << err;
}

TEST(DebuggerLink, TheGamesEndSaysGoodbye) {
  vtest::Game g = vtest::MakeGame("link-bye");
  ASSERT_TRUE(vtest::Compile(g, "start", kGame));
  Debugger d;
  int pid = StartGame(g, d);
  EXPECT_EQ(d.Ask(0xA003), 0);
  EXPECT_EQ(StopPlace(d.Read()), "START.MJO:2");
  EXPECT_EQ(d.Ask(0xA00A), 0);
  Packet bye = d.Read();
  EXPECT_EQ(bye.msg, 0xA001u);
  EXPECT_EQ(d.Read().msg, ~0u);  // and the link closes
  EXPECT_EQ(vtest::WaitFor(pid, 30000), 0);
}

TEST(DebuggerLink, KillingTheDebuggerLetsTheGameRunOn) {
  vtest::Game g = vtest::MakeGame("link-killed");
  ASSERT_TRUE(vtest::Compile(g, "start", kGame));
  vtest::WriteFile(g.dir + "/commands.txt", "sleep 60000\n");
  std::string out = g.dir + "/dbg.out";
  int dbg = vtest::StartProgram({vtest::ToolBinary("velnor-dbg"), "--batch", g.dir + "/commands.txt", "--",
                                 "--headless", "--quit-after-ms=30000", g.dir},
                                vtest::GameEnvironment(g), out, g.dir + "/dbg.err");
  ASSERT_GT(dbg, 0);
  uint32_t until = plat::Millis() + 20000;
  while (vtest::ReadFile(out).find("stopped at start.mjs:2") == std::string::npos && plat::Millis() < until) plat::SleepMs(20);
  ASSERT_NE(vtest::ReadFile(out).find("stopped at start.mjs:2"), std::string::npos);
  EXPECT_TRUE(vtest::ReadLog(g).empty());  // held at the stop
  ::kill(dbg, SIGKILL);
  vtest::WaitFor(dbg, 10000);
  EXPECT_TRUE(vtest::WaitForLog(g, "after", 20000));
}

TEST(DebuggerLink, ASilentDebuggerIsAskedAboutAndNoEndsTheGame) {
  vtest::Game g = vtest::MakeGame("link-silent");
  ASSERT_TRUE(vtest::Compile(g, "start", kGame));
  // Nobody listens at the path: after about ten seconds the question comes.
  vtest::Run r = vtest::RunVelnor(g, {"--boxes=no", "/DEBUG:" + g.dir + "/nobody"}, -1);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("デバッガが応答していません。もう１０秒待ちますか？"), std::string::npos) << r.err;
  EXPECT_TRUE(r.log.empty());
}

}  // namespace
