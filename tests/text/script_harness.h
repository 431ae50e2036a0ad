// A small harness for running script code in-process through the real
// interpreter and the text seams: a byte emitter for the few instructions the
// text tests need, event handlers that record what the console raises, and a
// scratch game folder with its environment file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/vm.h"

namespace txt_test {

// Emits instructions into a code block (strings given as UTF-8, stored CP932).
struct Code {
  std::vector<uint8_t> bytes;
  size_t here() const { return bytes.size(); }
  void op(uint16_t code);
  void u16(uint16_t v);
  void i32(int32_t v);
  void push_i(int32_t v);
  void push_s(const char* utf8);
  void bcall(const char* name, int argc, bool discard = true);
  void text(const char* utf8);
  void show();
  void ctrl(const char* utf8);
  void ret();
  // text + show, the usual message line.
  void say(const char* utf8) { text(utf8), show(); }
};

// One raised event as a handler saw it: its name and its arguments (argument
// 1 first; ints as decimal text, strings as UTF-8).
struct Event {
  std::string name;
  std::vector<std::string> args;
};

// Runs main (the code's entry at offset 0) on a fresh main thread until every
// thread ends, with a recording handler for each console event. Returns the
// events in order.
std::vector<Event> Run(Code& code);

// A fresh scratch folder that becomes the working folder and save root, with
// the environment file holding the given lines ("KEY VALUE"), loaded.
std::string MakeGame(const std::vector<std::string>& env_lines);

// Text state reset and builtins registered once.
void FreshText();

}  // namespace txt_test
