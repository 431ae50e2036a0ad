// Mahjong table scripts for the end-to-end tests: the declarations of every
// variable the bridge reads and writes, a $mj_setup(players) that gives each
// a fresh value, and helpers that write a script line setting or logging an
// array. RunTable compiles a start object around a body and runs the real
// velnor headless on it.
#pragma once
#include <string>
#include <vector>

#include "game_fixture.h"

namespace mjtest {

// Every mahjong variable declared, and the function $mj_setup(int _players)
// that makes its arrays and sets the table to an empty 'players' table:
// hands of empty slots, discard and indicator lists ended at once, rules off.
std::string TableDeclarations(const std::string& missing = "");  // missing: left out

// "@var[row][0] = v0; ..." (row < 0: a one-row array).
std::string SetArray(const std::string& var, const std::vector<int>& values, int row = -1);
// debugout("tag", @var[row][0], ...) for n elements.
std::string Show(const std::string& tag, const std::string& var, int n, int row = -1);

struct TableRun {
  int exit_code = -1;
  std::vector<std::string> lines;  // the diagnostic log, line by line
  std::string err;                 // standard error (boxes are echoed there)
};
// Compiles the declarations, the functions and a start body (which
// usually begins with $mj_setup(4);) and runs it.
TableRun RunTable(const std::string& body, const std::string& functions = "", const std::string& missing = "");

}  // namespace mjtest
