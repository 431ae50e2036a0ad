// Helpers for the compiler's tests: compile a source with the real
// velnor-compile into a test game, check that the disassembler reads the
// object back completely, and run the game.
#pragma once
#include <string>
#include <vector>

#include "game_fixture.h"

namespace ctest {

// Runs velnor-compile with the arguments.
vtest::Run RunCompiler(const std::vector<std::string>& args, const std::string& cwd = "");

// vtest::Compile, and then the object written goes through CheckRoundTrip.
void CompileInto(const vtest::Game& g, const std::string& name, const std::string& source,
                 const std::vector<std::string>& extra = {});

// The disassembler (velnor-asm --disassemble) must decode the whole object
// (no raw bytes) into a listing that assembles back to the same object.
// Returns the listing.
std::string CheckRoundTrip(const std::string& object_path);

// The instructions of an object, one string each: the mnemonic and its
// operands ("push_i 5", "text 太郎", "ctrl n", "load game int idx=2",
// "bcall debugout 2", "line 4"); jumps without their offsets.
std::vector<std::string> Instructions(const std::string& object_path);

// A start object: "$init" and the body, ending the program after it.
std::string Program(const std::string& body, const std::string& functions = "");

// Compiles Program(body, functions) as start and runs it; the diagnostic log.
std::string RunScript(const std::string& body, const std::string& functions = "");

// The log lines a list of debugout calls of single values would write.
std::string Lines(const std::vector<std::string>& lines);

}  // namespace ctest
