// The --dialogs answer list and the open/close lines on standard error (the
// grammar is in host/dialog.h).
#pragma once
#include <string>
#include <vector>

#include "host/dialog.h"

namespace host {

struct DialogAction {
  enum Kind { Set, Text, Tab, Press } kind = Set;
  int id = 0;
  int value = 0;
  std::string text;
};

bool DialogAnswersGiven();
// The next entry's actions (empty once the list is used up); malformed
// actions are reported and dropped.
std::vector<DialogAction> NextDialogAnswer(const std::string& dialog_name);

void ReportDialogOpen(const Dialog& d);
void ReportDialogClose(const Dialog& d);

}  // namespace host
