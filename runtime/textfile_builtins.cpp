// Text file builtins: files a script writes (through the save dialog, or on
// the desktop when the dialog is not available) and resource text files it
// reads field by field.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "fs/fs.h"
#include "platform/cp932.h"
#include "runtime/builtin.h"
#include "runtime/seams.h"

namespace rt {
namespace {

struct TextFile {
  FILE* out = nullptr;          // a file being written
  vfs::FfFile* in = nullptr;    // a resource being read
  char pending[512] = {0};      // the unread rest of the current line
  bool has_pending = false;
};

struct TextFiles {
  std::map<int32_t, TextFile> open;
  int32_t next = 1;
} g_files;

TextFile* Lookup(int32_t handle) {
  auto it = g_files.open.find(handle);
  return it == g_files.open.end() ? nullptr : &it->second;
}

int32_t Add(TextFile f) {
  int32_t h = g_files.next++;
  if (g_files.next <= 0) g_files.next = 1;
  g_files.open[h] = f;
  return h;
}

std::string DesktopFolder() {
  const char* home = std::getenv("HOME");
  std::string h = home && *home ? home : ".";
  std::string desktop = h + "/Desktop";
  FILE* probe = std::fopen(desktop.c_str(), "r");
  if (probe) {
    std::fclose(probe);
    return desktop;
  }
  return h;
}

// Only the file-name part of the suggestion is used: a script cannot make
// the file land outside the folder it is offered in.
std::string SafeFileName(const char* suggested) {
  std::string utf8 = plat::Utf8FromCp932(suggested);
  size_t slash = utf8.find_last_of("/\\");
  if (slash != std::string::npos) utf8 = utf8.substr(slash + 1);
  if (utf8.empty() || utf8 == "." || utf8 == "..") utf8 = "velnor.txt";
  return utf8;
}

// The player chooses the file in the dialog "テキストの保存"; cancelled, the
// suggested name on the desktop is used.
BuiltinStatus text_create(Args& a) {
  TextFile f;
  std::string folder = DesktopFolder(), name = SafeFileName(a.Text(1));
  std::string path = folder + "/" + name;
  char chosen[1024];
  if (g_seams.choose_text_file(folder.c_str(), name.c_str(), chosen, sizeof chosen) == 0) path = chosen;
  f.out = std::fopen(path.c_str(), "w");  // a handle without a stream when this fails
  return Done(Add(f));
}

BuiltinStatus text_write_line(Args& a) {
  int32_t h = a.Int(1);
  TextFile* f = Lookup(h);
  if (f && f->out) {
    std::fputs(a.Text(2), f->out);
    std::fputc('\n', f->out);
  }
  return Done(h);
}

BuiltinStatus text_open(Args& a) {
  TextFile f;
  f.in = vfs::Ffopen(a.Text(1), "rt");
  return Done(Add(f));
}

BuiltinStatus text_close(Args& a) {
  auto it = g_files.open.find(a.Int(1));
  if (it != g_files.open.end()) {
    if (it->second.out) std::fclose(it->second.out);
    if (it->second.in) vfs::FfClose(it->second.in);
    g_files.open.erase(it);
  }
  return Done(0);
}

// Cuts a line at ";" and "//" (character by character), trims bytes below "!".
void CleanLine(char* line) {
  for (char* p = line; *p; p += plat::CharLen(p)) {
    if (*p == ';' || (p[0] == '/' && p[1] == '/')) {
      *p = '\0';
      break;
    }
  }
  size_t n = std::strlen(line);
  while (n > 0 && static_cast<unsigned char>(line[n - 1]) < '!') line[--n] = '\0';
  size_t b = 0;
  while (line[b] && static_cast<unsigned char>(line[b]) < '!') ++b;
  std::memmove(line, line + b, n - b + 1);
}

// Makes sure the handle holds unread text: the rest of the current line or
// the next non-empty line. False at the end of the file.
bool Fill(TextFile* f) {
  if (f->has_pending) return true;
  if (!f->in) return false;
  char line[512];
  while (vfs::FfGets(f->in, line, sizeof line)) {
    CleanLine(line);
    if (!line[0]) continue;
    std::memcpy(f->pending, line, sizeof line);
    f->has_pending = true;
    return true;
  }
  return false;
}

// Takes the next field: the text up to the next ",", the rest staying.
std::string TakeField(TextFile* f) {
  char* p = f->pending;
  for (; *p; p += plat::CharLen(p))
    if (*p == ',') break;
  std::string field(f->pending, static_cast<size_t>(p - f->pending));
  if (*p == ',') std::memmove(f->pending, p + 1, std::strlen(p + 1) + 1);
  else f->has_pending = false;
  size_t b = 0, e = field.size();
  while (b < e && static_cast<unsigned char>(field[b]) < '!') ++b;
  while (e > b && static_cast<unsigned char>(field[e - 1]) < '!') --e;
  return field.substr(b, e - b);
}

int32_t ParseInt(const std::string& s) { return static_cast<int32_t>(std::strtol(s.c_str(), nullptr, 10)); }

BuiltinStatus text_read_int(Args& a) {
  TextFile* f = Lookup(a.Int(1));
  if (!f || !Fill(f)) return Done(0);
  return Done(ParseInt(TakeField(f)));
}

BuiltinStatus text_read_string(Args& a) {
  TextFile* f = Lookup(a.Int(1));
  if (!f || !Fill(f)) return DoneText("");
  std::string s = TakeField(f);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return DoneText(s.c_str());
}

BuiltinStatus text_read_line(Args& a) {
  TextFile* f = Lookup(a.Int(1));
  if (!f || !Fill(f)) return DoneText("");
  f->has_pending = false;
  return DoneText(f->pending);
}

}  // namespace

void CloseAllTextFiles() {
  for (auto& [handle, f] : g_files.open) {
    if (f.out) std::fclose(f.out);
    if (f.in) vfs::FfClose(f.in);
  }
  g_files.open.clear();
}

void RegisterTextFileBuiltins() {
  RegisterBuiltin("text_create", text_create);
  RegisterBuiltin("text_write_line", text_write_line);
  RegisterBuiltin("text_open", text_open);
  RegisterBuiltin("text_close", text_close);
  RegisterBuiltin("text_read_int", text_read_int);
  RegisterBuiltin("text_read_string", text_read_string);
  RegisterBuiltin("text_read_line", text_read_line);
}

}  // namespace rt
