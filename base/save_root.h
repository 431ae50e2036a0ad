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

}  // namespace base
