// Builtins as the compiler sees them: the names and hashes of the shared
// builtin list (the same list the runtime's dispatch table is built from), and
// from the same table each builtin's arguments and result kind. The arguments
// give the counts a call must stay within and, where the table names them,
// the kinds a literal or variable must have; a builtin's handler reads raw
// payloads, so a string where it reads an int would be read as garbage.
// A script can name other builtins with a declaration: builtin string name;
#include <cstring>
#include <map>

#include "runtime/builtin.h"
#include "tools/compiler/codegen.h"

namespace vc {
namespace {

struct Signature {
  const char* name;
  const char* args;
  const char* result;
};

const Signature kSignatures[] = {
#define VELNOR_BUILTIN_SIG(name, args, result) {name, args, result},
#include "builtin_signatures.inc"
#undef VELNOR_BUILTIN_SIG
};

int KindFromText(const std::string& t) {
  if (t == "float") return kKFloat;
  if (t == "string") return kKString;
  if (t == "int[]") return kKIntArr;
  if (t == "float[]") return kKFloatArr;
  if (t == "string[]") return kKStrArr;
  return kKInt;
}

// Splits "a, [b, c]..., [d=1]" at the commas outside brackets.
std::vector<std::string> SplitTop(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  int depth = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '[') ++depth;
    if (c == ']') --depth;
    if (c == ',' && depth == 0) {
      out.push_back(cur);
      cur.clear();
      while (i + 1 < s.size() && s[i + 1] == ' ') ++i;
      continue;
    }
    cur += c;
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// "x:i=0" -> kind of x (kError when the table leaves it open) and "x=0".
int ParamKind(std::string* item) {
  int kind = kError;
  size_t colon = item->find(':');
  if (colon != std::string::npos && colon + 1 < item->size()) {
    char k = (*item)[colon + 1];
    kind = k == 'i' ? kKInt : k == 'f' ? kKFloat : k == 's' ? kKString : kError;
    item->erase(colon, 2);
  }
  return kind;
}

// Reads one arguments field into counts, kinds and the text a message shows.
void ParseArgs(const std::string& args, BuiltinInfo* info) {
  info->min_args = 0;
  info->max_args = 0;
  info->param_kinds.clear();
  info->signature.clear();
  if (args == "-") return;
  std::string required, optional;
  for (std::string item : SplitTop(args)) {
    bool repeats = item.size() > 3 && item.compare(item.size() - 3, 3, "...") == 0;
    if (repeats) item.resize(item.size() - 3);
    bool is_optional = !item.empty() && item.front() == '[';
    if (is_optional) item = item.substr(1, item.size() - 2);
    if (repeats) {
      info->max_args = -1;
      std::string shown;
      for (std::string part : SplitTop(item)) {
        ParamKind(&part);
        shown += (shown.empty() ? "" : ", ") + part;
      }
      optional += " [, " + shown + "]...";
      continue;
    }
    int kind = ParamKind(&item);
    if (info->max_args >= 0) {
      ++info->max_args;
      info->param_kinds.push_back(kind);
    }
    if (is_optional) {
      optional += " [, " + item + "]";
    } else {
      ++info->min_args;
      required += (required.empty() ? "" : ", ") + item;
    }
  }
  if (required.empty() && !optional.empty())
    info->signature = "[" + optional.substr(4);  // drop the leading " [, "
  else
    info->signature = required + optional;
}

}  // namespace

std::string ArgumentCountText(const BuiltinInfo& b) {
  auto plural = [](int n) { return std::string(n == 1 ? " argument" : " arguments"); };
  if (b.max_args < 0) return "at least " + std::to_string(b.min_args) + plural(b.min_args);
  if (b.min_args == b.max_args) return std::to_string(b.min_args) + plural(b.min_args);
  return std::to_string(b.min_args) + " to " + std::to_string(b.max_args) + plural(b.max_args);
}

void LoadBuiltinList(Gen* gen) {
  std::map<std::string, const Signature*> sigs;
  for (const Signature& s : kSignatures) sigs.emplace(s.name, &s);
  int n;
  const rt::BuiltinListEntry* list = rt::BuiltinList(&n);
  for (int i = 0; i < n; ++i) {
    const rt::BuiltinListEntry& b = list[i];
    if (std::strcmp(b.name, "-") == 0) continue;
    if (gen->builtins.count(b.name)) continue;  // a second hash for the same name: the first is used
    BuiltinInfo info;
    info.hash = b.hash;
    auto sig = sigs.find(b.name);
    if (sig != sigs.end()) {
      info.kind = KindFromText(sig->second->result);
      info.checked = true;
      ParseArgs(sig->second->args, &info);
    }
    gen->builtins[b.name] = info;
  }
}

}  // namespace vc
