// A small harness for running script code in-process through the real
// interpreter and the text seams: listings assembled by the assembler
// library, event handlers that record what the console raises, and a
// scratch game folder with its environment file.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/vm.h"

namespace txt_test {

// The listing with each "{}" replaced by the next value, in order.
std::string Fill(const std::string& listing, std::initializer_list<int64_t> values);

// Listing lines for a message line (text, then show) and for a control code.
// Their operands end with the NUL the compiler writes after text.
std::string Say(const std::string& utf8);
std::string Ctrl(const std::string& utf8);

// One raised event as a handler saw it: its name and its arguments (argument
// 1 first; ints as decimal text, strings as UTF-8).
struct Event {
  std::string name;
  std::vector<std::string> args;
};

// Assembles the listing as main (it starts at offset 0; a return is added
// after it) and runs it on a fresh main thread until every thread ends, with
// a recording handler for each console event. Returns the events in order.
std::vector<Event> Run(const std::string& listing);

// A fresh scratch folder that becomes the working folder and save root, with
// the environment file holding the given lines ("KEY VALUE"), loaded.
std::string MakeGame(const std::vector<std::string>& env_lines);

// Text state reset and builtins registered once.
void FreshText();

}  // namespace txt_test
