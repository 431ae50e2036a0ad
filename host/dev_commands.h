// The author's commands of development mode that the window offers: open the
// diagnostic log (menu), copy the script position log (key C), open the
// current script line in the editor (key F11).
#pragma once
#include <cstdint>

namespace host {

// Opens "debugout.log" with the desktop's handler, after the pre-box hook
// (headless: one line on standard error instead).
void OpenLogFile();
// Development mode: the text log followed by "\r\n\r\n" onto the clipboard,
// and the next error box appends its text to it.
void CopyScriptPosition();
// Development mode: the editor at the current thread's current line.
void OpenEditorAtCurrentLine();

// The window handler for the keys C and F11 (never reports them handled).
int DevKeyHandler(uint32_t msg, uintptr_t wparam, intptr_t lparam);

}  // namespace host
