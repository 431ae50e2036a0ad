// Fuzzes the compiler: the input up to its first zero byte is the main
// source, the rest is what any include directive reads. Whatever the input,
// the compiler must end with diagnostics or an object the loader accepts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/object.h"
#include "tools/compiler/compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t zero = input.find('\0');
  std::string main = input.substr(0, zero);
  std::string included = zero == std::string::npos ? "" : input.substr(zero + 1);
  vc::CompileOptions options;
  options.read_file = [&](const std::string&, std::string* out) {
    *out = included;
    return true;
  };
  vc::CompileResult r = vc::CompileText("fuzz.mjs", main, options);
  if (r.ok) {
    std::vector<uint8_t> bytes = rt::WriteObject(r.image);
    rt::ObjectImage back;
    std::string why;
    if (!rt::ParseObject(bytes.data(), bytes.size(), &back, &why)) std::abort();
  } else if (r.diagnostics.empty()) {
    std::abort();  // a failed compilation always says why
  }
  return 0;
}
