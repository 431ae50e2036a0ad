// The save root: the folder that receives "savedata" and "debugout.log".
// Names such as "savedata\velnor_system.mss" become save root + "\" + name.
#pragma once
#include <string>

namespace base {

void SetSaveRoot(const char* cp932_folder);  // empty: names are used as they are
const char* SaveRoot();
// save root + "\" + name, CP932 (the name itself when the save root is empty).
std::string SaveRootPath(const char* name);
// The same turned into an OS path (UTF-8, "/").
std::string SaveRootOsPath(const char* name);

// Moves a file the runtime refused to trust out of the way of a write that
// would replace it: renamed (never copied) to "<name>.damaged-<YYYYMMDD-
// HHMMSS>" in the same folder, a new name never replacing an older one, with
// a line in the diagnostic log. False when the rename failed; the caller must
// then not write the file.
bool SetAsideDamaged(const char* name);

}  // namespace base
