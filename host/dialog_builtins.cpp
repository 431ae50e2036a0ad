// Registration of every builtin that opens one of the runtime's dialogs or
// reads and writes the user settings they edit.
#include "host/dialog.h"

namespace host {

void RegisterTextEntryBuiltins();
void RegisterSettingsDialogBuiltins();
void RegisterLoadSaveBuiltins();

void RegisterDialogBuiltins() {
  RegisterTextEntryBuiltins();
  RegisterSettingsDialogBuiltins();
  RegisterLoadSaveBuiltins();
}

}  // namespace host
