// The in-process script harness of the text tests (see script_harness.h).
#include "script_harness.h"

#include "base/save_root.h"
#include "fs/fs.h"
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "base/hash.h"
#include "config/config.h"
#include "game_fixture.h"
#include "host/startup.h"
#include "platform/cp932.h"
#include "runtime/builtin.h"
#include "runtime/object.h"
#include "text/console.h"
#include "text/text.h"

namespace txt_test {
namespace {

// Points at Run's local vector only while RunScripts runs. Events raised outside Run are dropped.
std::vector<Event>* g_events = nullptr;
std::vector<std::string> g_names;

// A handler's position in this table is the index it passes to the recorder. Reordering the table
// changes which name each handler reports.
const struct {
  uint32_t hash;
  const char* name;
} kEvents[] = {
    {txt::kEventWindowOpen, "open"},   {txt::kEventWindowClose, "close"},   {txt::kEventSpeakerName, "name"},
    {txt::kEventLineDrawn, "line"},    {txt::kEventPageClear, "clear"},     {txt::kEventPageWait, "wait"},
    {txt::kEventNewline, "newline"},   {txt::kEventTextSkipped, "skipped"}, {txt::kEventValue, "value"},
    {txt::kEventCall, "call"},
};

// Integers print in decimal and strings are turned from CP932 into UTF-8. Anything else, including
// a null string, prints as "?".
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
  // The count sits just under the frame base. The values lie below it one by one, so the first is
  // at base − 2.
  int n = t->stack[f->base - 1].i;
  for (int j = 0; j < n; ++j) e.args.push_back(CellText(t->stack[f->base - 2 - j]));
  if (g_events) g_events->push_back(e);
  return rt::Done(0);
}

// Shuts the text subsystem down after the last test (fonts, fontconfig).
struct TextEnvironment : ::testing::Environment {
  // Threads are freed before the text subsystem shuts down.
  void TearDown() override {
    rt::FreeAllThreads();
    txt::Shutdown();
  }
};
// Registered during static initialisation, so gtest runs the teardown once after all tests.
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new TextEnvironment);

// A line that cannot be converted to CP932 is written unchanged.
std::string Sj(const char* utf8) {
  std::string s;
  if (!plat::Cp932FromUtf8(utf8, &s)) s = utf8;
  return s;
}

}  // namespace

// Each value fills the next "{}" in order. Fill("a{}b{}", {1}) gives "a1b{}": placeholders left
// over stay as they are, and values left over are ignored.
std::string Fill(const std::string& listing, std::initializer_list<int64_t> values) {
  std::string out;
  size_t from = 0;
  for (int64_t v : values) {
    size_t at = listing.find("{}", from);
    if (at == std::string::npos) break;
    out += listing.substr(from, at - from) + std::to_string(v);
    from = at + 2;
  }
  return out + listing.substr(from);
}

// A listing string operand: the text quoted, with the compiler's NUL after it.
static std::string Quoted(const std::string& utf8) {
  // Quotes and backslashes are escaped. The literal ends with "\0" so the listing holds the NUL
  // that compiled strings carry.
  std::string q = "\"";
  for (char ch : utf8) {
    if (ch == '"' || ch == '\\') q += '\\';
    q += ch;
  }
  return q + "\\0\"";
}
std::string Say(const std::string& utf8) { return "  text " + Quoted(utf8) + "\n  show\n"; }
std::string Ctrl(const std::string& utf8) { return "  ctrl " + Quoted(utf8) + "\n"; }

// The listing after main: one handler per console event, each passing the
// event's index to the recorder.
static std::string Handlers() {
  // Each handler is exported under its own label name, so Run can find it by the hash of that
  // name.
  std::string out;
  for (size_t i = 0; i < std::size(kEvents); ++i) {
    std::string label = std::string("on_") + kEvents[i].name;
    out += ".function \"" + label + "\" " + label + "\n" + label + ":\n";
    out += Fill("  push_i {}\n  bcallp debugout 1\n  ret\n", {static_cast<int64_t>(i)});
  }
  return out;
}

std::vector<Event> Run(const std::string& listing) {
  // The "ret" ends main before the handler code that follows, so control never falls into a
  // handler.
  std::string object = vtest::AssembleObject(listing + "\n  ret\n" + Handlers());
  rt::ObjectImage image;
  std::string why;
  if (!rt::ParseObject(reinterpret_cast<const uint8_t*>(object.data()), object.size(), &image, &why)) {
    ADD_FAILURE() << "no script object: " << why;
    return {};
  }
  // Code stays alive for the process: a later run may still point into it.
  static std::vector<std::unique_ptr<std::vector<uint8_t>>> keep_bytes;
  static std::vector<std::unique_ptr<rt::CodeBlock>> keep_blocks;
  uint32_t size = static_cast<uint32_t>(image.code.size());
  keep_bytes.push_back(std::make_unique<std::vector<uint8_t>>(std::move(image.code)));
  std::vector<uint8_t>* bytes = keep_bytes.back().get();
  // The padding is added after size is taken, so the block reports only the real code length.
  bytes->resize(bytes->size() + rt::kCodePadding, 0);
  keep_blocks.push_back(std::make_unique<rt::CodeBlock>(rt::CodeBlock{bytes->data(), size, nullptr}));
  rt::CodeBlock* block = keep_blocks.back().get();
  // The machine is reset and the hooks cleared before binding, so hooks from an earlier run can't
  // point at an old block.
  rt::ResetMachine();
  rt::g_vm.hooks.clear();
  rt::Thread* main = rt::g_vm.head;
  rt::SetFrameCode(&main->frames[0], rt::CodeAddr{block, 0});
  // Each event is bound to the handler whose name hashes to "on_" plus the event name, on the main
  // thread.
  for (const auto& event : kEvents) {
    uint32_t hash = base::NameCrc32((std::string("on_") + event.name).c_str());
    for (const rt::FunctionEntry& f : image.functions)
      if (f.hash == hash) rt::g_vm.hooks.push_back(rt::EventHook{main->id, event.hash, rt::CodeAddr{block, f.offset}, true});
  }
  std::vector<Event> events;
  g_events = &events;
  rt::RunScripts();
  g_events = nullptr;
  return events;
}

// Each call makes a new folder from the process id and a counter, so runs and tests never share
// files. The settings file is written in CP932 with CRLF line ends. An empty return means chdir
// failed.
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
  // The working directory becomes the game folder, so the relative paths read below and the files
  // the engine writes later resolve inside it.
  if (::chdir(dir.c_str()) != 0) return "";
  vfs::ResetFileSystem();
  vfs::RegisterStartupFolders();
  cfg::EnvReset();
  cfg::EnvLoad("velnor.env");
  base::SetSaveRoot("");
  return dir.string();
}

// Builtins, the wiring and txt::Init run once per process. Every call still resets the text state,
// the hooks and the machine.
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
