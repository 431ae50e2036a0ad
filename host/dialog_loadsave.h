// The load/save dialog (loadsave_dialog) and the file dialogs: ChooseSaveFile
// for saving under a chosen name and loading by name (system requests 2 and
// 4, save_as, load_by_name), and the text-file dialog of text_create.
#pragma once
#include <string>

namespace host {

// mode 1 save (proposes a name from the comment), 0 load. 0 with the chosen
// OS path in *out, or 1 when nothing was chosen or the path is too long.
int ChooseSaveFile(std::string* out, int mode, const char* comment);
// The dialog "テキストの保存" in folder with the suggested name (UTF-8); 0 with
// the chosen path, 1 when cancelled.
int ChooseTextFile(const char* folder, const char* suggested, std::string* out);
// The name-safe form of a CP932 file name: \ / : , ; * ? ' < > | become
// their full-width forms.
std::string FileNameSafe(const std::string& cp932);

void RegisterLoadSaveBuiltins();

}  // namespace host
