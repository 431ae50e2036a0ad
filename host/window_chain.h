// The main window's procedure: a chain of up to 256 handlers, each called in
// registration order with every message. A handler returns nonzero when it
// handled the message and may set the value the procedure returns; when no
// handler handled it, the default procedure runs. Messages from SDL, from the
// scripted input and from the joystick poller all enter here.
#pragma once
#include <cstdint>

#include "platform/winmsg.h"

namespace host {

using WindowHandler = int (*)(uint32_t msg, uintptr_t wparam, intptr_t lparam);

constexpr int kMaxWindowHandlers = 256;

// Registers a handler at the end of the chain; nothing when it is already
// there. False when the chain is full.
bool AddWindowHandler(WindowHandler handler);
void RemoveWindowHandler(WindowHandler handler);
// Sets the value the procedure returns for the message being dispatched.
void SetWindowResult(intptr_t value);

// Runs a message through the chain (and the default procedure) now.
intptr_t SendWindowMessage(uint32_t msg, uintptr_t wparam = 0, intptr_t lparam = 0);
inline intptr_t SendWindowMessage(const plat::Msg& m) { return SendWindowMessage(m.id, m.wparam, m.lparam); }

// The quit message: posted by WM_DESTROY (and by the shutdown paths); the
// message pump reports it and the interpreter then ends its run.
void PostQuitMessage();
bool QuitPosted();

// While a modal dialog is open its filter sees every message first; a
// nonzero result keeps the message from the chain (null: no filter).
void SetModalFilter(WindowHandler filter);

// Forgets every handler and the quit message (tests).
void ResetWindowChain();

}  // namespace host
