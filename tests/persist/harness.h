// An in-process harness for the persistence tests: a scratch game folder that
// becomes the working folder, the save root and the settings store, script
// objects assembled into it, and the program's own BeginRun, initialiser and
// run loop (host/startup.h) over the real interpreter. Scripts report
// through debugout, which records its text here.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game_fixture.h"

namespace ptest {

// A fresh game folder entered as the working folder and save root, with its
// environment file loaded and the settings store inside it. A new process
// starts (NewProcess) and the screen page is 64 × 48.
vtest::Game EnterGame(const std::string& name, const std::string& env = "");

// Forgets what a process keeps (objects, threads, variables, read marks,
// eternal variables, the persistence state), as a restart of the program.
void NewProcess();

// The program's BeginRun.
void BeginRun();

// Runs "$init@GLOBAL" of start (when the test's start has one) and then the
// program's run loop until the main thread ends, performing loads (at most
// 10). Returns the number of loads.
int RunGame();

// ExecOut's persistence step (read marks, system file).
void ExecOut();

// What scripts wrote with debugout (UTF-8, the value formatter's text).
extern std::vector<std::string> g_log;
// Called after each debugout line is recorded, with its text.
extern std::function<void(const std::string&)> g_probe;
// Called after every load the run loop performed (before the scripts run).
extern std::function<void()> g_after_load;

// The save root's path of a "savedata\..." name.
std::string SavePath(const std::string& name);
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

// Runs fn with standard error captured; returns what was written (the echo
// of every box).
std::string CaptureBoxes(const std::function<void()>& fn);

}  // namespace ptest
