// The registry builtins: scripts read and write integer and text values of
// the program's settings key by name.
#include "config/config.h"
#include "runtime/builtin.h"

namespace cfg {
namespace {

rt::BuiltinStatus reg_write_int(rt::Args& a) {
  RegWriteInt(RegGlobalName(), RegLocalName(), a.Text(1), a.Int(2));
  return rt::Done(0);
}

rt::BuiltinStatus reg_write_string(rt::Args& a) {
  RegWriteString(RegGlobalName(), RegLocalName(), a.Text(1), a.Text(2));
  return rt::Done(0);
}

rt::BuiltinStatus reg_read_int(rt::Args& a) {
  return rt::Done(RegReadInt(RegGlobalName(), RegLocalName(), a.Text(1), a.Int(2, 0)));
}

rt::BuiltinStatus reg_read_string(rt::Args& a) {
  char buf[512];
  RegReadString(RegGlobalName(), RegLocalName(), a.Text(1), a.Text(2, ""), buf, sizeof buf);
  return rt::DoneText(buf);
}

}  // namespace

void RegisterBuiltins() {
  rt::RegisterBuiltin("reg_write_int", reg_write_int);
  rt::RegisterBuiltin("reg_write_string", reg_write_string);
  rt::RegisterBuiltin("reg_read_int", reg_read_int);
  rt::RegisterBuiltin("reg_read_string", reg_read_string);
}

}  // namespace cfg
