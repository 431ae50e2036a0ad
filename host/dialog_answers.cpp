// The --dialogs answers: parsing the list, applying one entry's actions to a
// dialog's controls by their ids, and the lines every dialog writes to
// standard error when it opens and closes (the contract tests read).
#include "host/dialog_answers.h"

#include <cstdio>
#include <cstdlib>

namespace host {
namespace {

// Shared by the three public calls: given is set by SetDialogAnswers even for an empty list,
// entries holds the comma-separated entries in order, and next is the index NextDialogAnswer hands
// out next, so each opened dialog uses up one entry.
struct AnswerState {
  bool given = false;
  std::vector<std::string> entries;
  size_t next = 0;
} g_answers;

// Empty pieces are kept: "a,,b" gives "a", "", "b", a trailing separator adds a final "", and ""
// gives one empty piece.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) return out;
    start = p + 1;
  }
}

// Only %2C, %3B and %25 are decoded (to ',', ';' and '%'); any other '%' is copied as it stands,
// so "a%2Cb" becomes "a,b" and "a%41" stays unchanged.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      std::string code = s.substr(i + 1, 2);
      if (code == "2C") { out += ','; i += 2; continue; }
      if (code == "3B") { out += ';'; i += 2; continue; }
      if (code == "25") { out += '%'; i += 2; continue; }
    }
    out += s[i];
  }
  return out;
}

// Encodes an edit's text for the open/close lines so that commas, semicolons and '%' read the same
// as in the answer list, and a newline becomes the two characters backslash and n, keeping each
// report on one line.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ',') out += "%2C";
    else if (c == ';') out += "%3B";
    else if (c == '%') out += "%25";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// The whole string must be a base-10 number: "" and "12x" fail, while "-3" passes.
bool ParseInt(const std::string& s, int* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0') return false;
  *out = static_cast<int>(v);
  return true;
}

// Accepts "tab:N", "press:ID", "set:ID=N" and "text:ID=TEXT", with TEXT unescaped; a missing ':'
// or '=', a non-numeric id or value, or an unknown verb returns false, possibly after some fields
// of a are already filled.
bool ParseAction(const std::string& text, DialogAction* a) {
  size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  std::string verb = text.substr(0, colon), rest = text.substr(colon + 1);
  if (verb == "tab") {
    a->kind = DialogAction::Tab;
    return ParseInt(rest, &a->value);
  }
  if (verb == "press") {
    a->kind = DialogAction::Press;
    return ParseInt(rest, &a->id);
  }
  size_t eq = rest.find('=');
  if (eq == std::string::npos || !ParseInt(rest.substr(0, eq), &a->id)) return false;
  if (verb == "set") {
    a->kind = DialogAction::Set;
    return ParseInt(rest.substr(eq + 1), &a->value);
  }
  if (verb == "text") {
    a->kind = DialogAction::Text;
    a->text = Unescape(rest.substr(eq + 1));
    return true;
  }
  return false;
}

}  // namespace

// Starts from a fresh state each time, so entries already used are forgotten; an empty list marks
// answers as given but leaves no entries.
void SetDialogAnswers(const std::string& list) {
  g_answers = AnswerState{};
  g_answers.given = true;
  if (!list.empty()) g_answers.entries = Split(list, ',');
}

bool DialogAnswersGiven() { return g_answers.given; }

// An empty entry still uses up its place: with "set:1001=5,,press:1" the second dialog gets no
// actions and the third presses 1.
std::vector<DialogAction> NextDialogAnswer(const std::string& dialog_name) {
  std::vector<DialogAction> actions;
  if (g_answers.next >= g_answers.entries.size()) return actions;
  const std::string& entry = g_answers.entries[g_answers.next++];
  if (entry.empty()) return actions;
  for (const std::string& t : Split(entry, ';')) {
    DialogAction a;
    if (ParseAction(t, &a)) actions.push_back(a);
    else std::fprintf(stderr, "dialog %s: bad action \"%s\"\n", dialog_name.c_str(), t.c_str());
  }
  return actions;
}

// Only controls with a positive id that are not removed and sit on the current page are listed;
// labels, buttons and groups are skipped, edits print their escaped text and every other kind
// prints its value, e.g. " 1001=500 1004=1".
std::string ControlValues(const Dialog& d) {
  std::string out;
  char buf[32];
  for (const Control& c : d.controls) {
    if (c.removed || c.id <= 0 || !OnCurrentPage(d, c)) continue;
    switch (c.kind) {
      case CtlKind::Label: case CtlKind::Button: case CtlKind::Group: continue;
      case CtlKind::Edit: out += " " + std::to_string(c.id) + "=" + Escape(c.text); continue;
      default: break;
    }
    std::snprintf(buf, sizeof buf, " %d=%d", c.id, c.value);
    out += buf;
  }
  return out;
}

void ReportDialogOpen(const Dialog& d) {
  // Flushed at once so a reader of standard error sees the line before the dialog waits for input.
  std::fprintf(stderr, "dialog open %s%s\n", d.name.c_str(), ControlValues(d).c_str());
  std::fflush(stderr);
}

void ReportDialogClose(const Dialog& d) {
  std::fprintf(stderr, "dialog close %s %s%s\n", d.name.c_str(), d.ok ? "ok" : "cancel", ControlValues(d).c_str());
  std::fflush(stderr);
}

}  // namespace host
