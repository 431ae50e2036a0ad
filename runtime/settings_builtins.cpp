// The registry builtins: scripts read and write integer and text values of
// the program's settings key by name. They live here, not in config, because
// config lies below the runtime and must not know the builtin table.
#include "config/config.h"
#include "runtime/builtin.h"

namespace rt {
namespace {

BuiltinStatus reg_write_int(Args& a) {
  cfg::RegWriteInt(cfg::RegGlobalName(), cfg::RegLocalName(), a.Text(1), a.Int(2));
  return Done(0);
}

BuiltinStatus reg_write_string(Args& a) {
  cfg::RegWriteString(cfg::RegGlobalName(), cfg::RegLocalName(), a.Text(1), a.Text(2));
  return Done(0);
}

BuiltinStatus reg_read_int(Args& a) {
  return Done(cfg::RegReadInt(cfg::RegGlobalName(), cfg::RegLocalName(), a.Text(1), a.Int(2, 0)));
}

BuiltinStatus reg_read_string(Args& a) {
  char buf[512];
  cfg::RegReadString(cfg::RegGlobalName(), cfg::RegLocalName(), a.Text(1), a.Text(2, ""), buf, sizeof buf);
  return DoneText(buf);
}

}  // namespace

void RegisterSettingsBuiltins() {
  RegisterBuiltin("reg_write_int", reg_write_int);
  RegisterBuiltin("reg_write_string", reg_write_string);
  RegisterBuiltin("reg_read_int", reg_read_int);
  RegisterBuiltin("reg_read_string", reg_read_string);
}

}  // namespace rt
