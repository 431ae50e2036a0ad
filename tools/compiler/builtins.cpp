// Builtins as the compiler sees them: the names and hashes of the shared
// builtin list (the same list the runtime's dispatch table is built from), and
// the kind of value each returns. The list has no result kinds; the builtins
// that return something other than an int are named here. A script can name
// others with a declaration: builtin string name;
#include <cstring>

#include "runtime/builtin.h"
#include "tools/compiler/codegen.h"

namespace vc {
namespace {

struct ResultKind {
  const char* name;
  int kind;
};

const ResultKind kResultKinds[] = {
    // strings
    {"string_mid", kKString}, {"string_left", kKString}, {"string_right", kKString},
    {"string_from_int", kKString}, {"string_lower", kKString}, {"string_upper", kKString},
    {"field_get", kKString}, {"date_string", kKString}, {"time_string", kKString},
    {"date_time", kKString}, {"text_read_string", kKString}, {"text_read_line", kKString},
    {"reg_read_string", kKString}, {"drop_files_name", kKString}, {"input_string", kKString},
    {"message_first_line", kKString}, {"speech_voice", kKString}, {"speech_voice_more", kKString},
    {"voice_get_fn", kKString}, {"voice_ch_get_fn", kKString}, {"sound_ch_get_fn", kKString},
    {"sound_get_fn", kKString}, {"sound2_get_fn", kKString}, {"sound3_get_fn", kKString},
    {"sound4_get_fn", kKString}, {"slot_comment", kKString}, {"slot_time", kKString},
    {"save_comment", kKString}, {"font_dialog", kKString}, {"font_get", kKString},
    // floats
    {"rand_float", kKFloat}, {"sin", kKFloat}, {"cos", kKFloat}, {"tan", kKFloat},
    // arrays
    {"int_array", kKIntArr}, {"int_array_default", kKIntArr}, {"int_array_copy", kKIntArr},
    {"float_array", kKFloatArr}, {"float_array_default", kKFloatArr}, {"float_array_copy", kKFloatArr},
    {"string_array", kKStrArr}, {"string_array_default", kKStrArr}, {"string_array_copy", kKStrArr},
};

}  // namespace

int BuiltinResultKind(const std::string& name) {
  for (const ResultKind& r : kResultKinds)
    if (name == r.name) return r.kind;
  return kKInt;
}

void LoadBuiltinList(Gen* gen) {
  int n;
  const rt::BuiltinListEntry* list = rt::BuiltinList(&n);
  for (int i = 0; i < n; ++i) {
    const rt::BuiltinListEntry& b = list[i];
    if (std::strcmp(b.name, "-") == 0) continue;
    if (gen->builtins.count(b.name)) continue;  // a second hash for the same name: the first is used
    gen->builtins[b.name] = BuiltinInfo{b.hash, BuiltinResultKind(b.name)};
  }
}

}  // namespace vc
