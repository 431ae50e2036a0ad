// The builtins that register and drop search folders: they pass the
// file-name part of their argument (no folder, no extension).
#include <string>

#include "fs/fs.h"
#include "fs/names.h"
#include "runtime/builtin.h"

namespace vfs {
namespace {

std::string FolderName(const rt::Args& a) { return std::string(BaseNameNoExtension(a.Text(1))); }

rt::BuiltinStatus search_folder_add(rt::Args& a) {
  AddSearchFolder(FolderName(a).c_str(), 0);
  return rt::Done(0);
}

rt::BuiltinStatus search_folder_drop(rt::Args& a) {
  DropSearchFolder(FolderName(a).c_str());
  return rt::Done(0);
}

}  // namespace

void RegisterFsBuiltins() {
  rt::RegisterBuiltin("search_folder_add", search_folder_add);
  rt::RegisterBuiltin("search_folder_drop", search_folder_drop);
}

}  // namespace vfs
