// Text entry: the dialog "ENTER_STRING" of input_string. The input method is
// on while it is open (SDL text input), so Japanese input methods work; the
// text comes back as CP932, at most 510 bytes, cut at a whole character.
#include <string>

#include "host/dialog.h"
#include "platform/cp932.h"
#include "platform/imgui_backend.h"
#include "runtime/builtin.h"

namespace host {
namespace {

constexpr int kEditId = 1001;
constexpr size_t kMaxBytes = 510;

// The longest CP932 prefix of at most max bytes that ends on a whole character.
std::string CutCp932(const std::string& s, size_t max) {
  size_t i = 0;
  while (i < s.size()) {
    size_t n = static_cast<size_t>(plat::CharLen(s.c_str() + i));
    if (n == 0 || i + n > max || i + n > s.size()) break;
    i += n;
  }
  return s.substr(0, i);
}

rt::BuiltinStatus input_string(rt::Args& a) {
  std::string initial = a.has(2) ? a.Text(2) : "";
  Dialog d = MakeDialog("ENTER_STRING", "文字列の入力", 400, 130);
  AddControl(d, CtlKind::Label, 0, plat::Utf8FromCp932(a.Text(1)));
  Control& edit = AddControl(d, CtlKind::Edit, kEditId, "");
  edit.text = plat::Utf8FromCp932(initial);
  edit.max_bytes = static_cast<int>(kMaxBytes) * 2;  // UTF-8 takes up to 3 bytes where CP932 takes 2
  AddOkCancel(d);
  plat::ImguiTextInput(true);
  // Cancel leaves the text the script offered.
  if (!RunDialog(d)) return rt::DoneText(initial.c_str());
  std::string cp932;
  if (!plat::Cp932FromUtf8(FindControl(d, kEditId)->text, &cp932)) cp932.clear();
  return rt::DoneText(CutCp932(cp932, kMaxBytes).c_str());
}

}  // namespace

void RegisterTextEntryBuiltins() { rt::RegisterBuiltin("input_string", input_string); }

}  // namespace host
