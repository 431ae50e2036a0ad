// The in-process script harness of the text tests (see script_harness.h).
#include "script_harness.h"

#include "base/save_root.h"
#include "fs/fs.h"
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "config/config.h"
#include "host/startup.h"
#include "platform/cp932.h"
#include "runtime/builtin.h"
#include "runtime/object.h"
#include "text/console.h"
#include "text/text.h"

namespace txt_test {
namespace {

std::vector<Event>* g_events = nullptr;
std::vector<std::string> g_names;

const struct {
  uint32_t hash;
  const char* name;
} kEvents[] = {
    {txt::kEventWindowOpen, "open"},   {txt::kEventWindowClose, "close"},   {txt::kEventSpeakerName, "name"},
    {txt::kEventLineDrawn, "line"},    {txt::kEventPageClear, "clear"},     {txt::kEventPageWait, "wait"},
    {txt::kEventNewline, "newline"},   {txt::kEventTextSkipped, "skipped"}, {txt::kEventValue, "value"},
    {txt::kEventCall, "call"},
};

std::string CellText(const rt::Cell& c) {
  if (c.kind == rt::kInt) return std::to_string(c.i);
  if (c.kind == rt::kString && c.s) return plat::Utf8FromCp932(c.s->text);
  return "?";
}

// The recording handler: argument 1 is the event's index; the event's own
// values lie below the handler frame's base, their count just under it.
rt::BuiltinStatus Recorder(rt::Args& a) {
  rt::Thread* t = rt::CurThread();
  rt::Frame* f = rt::CurFrame();
  Event e;
  e.name = kEvents[a.Int(1)].name;
  int n = t->stack[f->base - 1].i;
  for (int j = 0; j < n; ++j) e.args.push_back(CellText(t->stack[f->base - 2 - j]));
  if (g_events) g_events->push_back(e);
  return rt::Done(0);
}

// Shuts the text subsystem down after the last test (fonts, fontconfig).
struct TextEnvironment : ::testing::Environment {
  void TearDown() override {
    rt::FreeAllThreads();
    txt::Shutdown();
  }
};
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new TextEnvironment);

}  // namespace

void Code::op(uint16_t code) { u16(code); }
void Code::u16(uint16_t v) {
  bytes.push_back(static_cast<uint8_t>(v));
  bytes.push_back(static_cast<uint8_t>(v >> 8));
}
void Code::i32(int32_t v) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
static std::string Sj(const char* utf8) {
  std::string s;
  if (!plat::Cp932FromUtf8(utf8, &s)) s = utf8;
  return s;
}
void Code::push_i(int32_t v) { op(0x800), i32(v); }
void Code::push_s(const char* utf8) {
  std::string s = Sj(utf8);
  op(0x801), u16(static_cast<uint16_t>(s.size() + 1));
  bytes.insert(bytes.end(), s.begin(), s.end());
  bytes.push_back(0);
}
// Builtins are named by the hash the builtin list gives for the name.
static uint32_t BuiltinHash(const char* name) {
  int n;
  const rt::BuiltinListEntry* list = rt::BuiltinList(&n);
  for (int i = 0; i < n; ++i)
    if (std::strcmp(list[i].name, name) == 0) return list[i].hash;
  return 0;
}
void Code::bcall(const char* name, int argc, bool discard) {
  op(discard ? 0x835 : 0x834);
  i32(static_cast<int32_t>(BuiltinHash(name)));
  u16(static_cast<uint16_t>(argc));
}
void Code::text(const char* utf8) {
  std::string s = Sj(utf8);
  op(0x840), u16(static_cast<uint16_t>(s.size() + 1));
  bytes.insert(bytes.end(), s.begin(), s.end());
  bytes.push_back(0);
}
void Code::show() { op(0x841); }
void Code::ctrl(const char* utf8) {
  std::string s = Sj(utf8);
  op(0x842), u16(static_cast<uint16_t>(s.size() + 1));
  bytes.insert(bytes.end(), s.begin(), s.end());
  bytes.push_back(0);
}
void Code::ret() { op(0x82b); }

std::vector<Event> Run(Code& code) {
  code.ret();
  std::vector<size_t> handlers;
  for (size_t i = 0; i < std::size(kEvents); ++i) {
    handlers.push_back(code.here());
    code.push_i(static_cast<int32_t>(i));
    code.bcall("debugout", 1);
    code.ret();
  }
  // Code stays alive for the process: a later run may still point into it.
  static std::vector<std::unique_ptr<std::vector<uint8_t>>> keep_bytes;
  static std::vector<std::unique_ptr<rt::CodeBlock>> keep_blocks;
  keep_bytes.push_back(std::make_unique<std::vector<uint8_t>>(code.bytes));
  std::vector<uint8_t>* bytes = keep_bytes.back().get();
  bytes->resize(bytes->size() + 16, 0);
  keep_blocks.push_back(std::make_unique<rt::CodeBlock>(rt::CodeBlock{bytes->data(), static_cast<uint32_t>(code.bytes.size()), nullptr}));
  rt::CodeBlock* block = keep_blocks.back().get();
  rt::ResetMachine();
  rt::g_vm.hooks.clear();
  rt::Thread* main = rt::g_vm.head;
  rt::SetFrameCode(&main->frames[0], rt::CodeAddr{block, 0});
  for (size_t i = 0; i < std::size(kEvents); ++i)
    rt::g_vm.hooks.push_back(rt::EventHook{main->id, kEvents[i].hash, rt::CodeAddr{block, static_cast<uint32_t>(handlers[i])}, true});
  std::vector<Event> events;
  g_events = &events;
  rt::RunScripts();
  g_events = nullptr;
  return events;
}

std::string MakeGame(const std::vector<std::string>& env_lines) {
  static int counter = 0;
  auto dir = std::filesystem::temp_directory_path() /
             ("velnor_text_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string env;
  for (const std::string& l : env_lines) env += Sj(l.c_str()) + "\r\n";
  FILE* fp = std::fopen((dir / "velnor.env").c_str(), "wb");
  std::fwrite(env.data(), 1, env.size(), fp);
  std::fclose(fp);
  if (::chdir(dir.c_str()) != 0) return "";
  vfs::ResetFileSystem();
  vfs::RegisterStartupFolders();
  cfg::EnvReset();
  cfg::EnvLoad("velnor.env");
  base::SetSaveRoot("");
  return dir.string();
}

void FreshText() {
  static bool registered = false;
  if (!registered) {
    rt::RegisterRuntimeBuiltins();
    txt::RegisterBuiltins();
    rt::RegisterBuiltin("debugout", Recorder);
    host::WireSubsystems();  // the console's seams, as the program connects them
    txt::Init();
    registered = true;
  }
  txt::ResetTextForTest();
  rt::g_vm.hooks.clear();
  rt::ResetMachine();
}

}  // namespace txt_test
