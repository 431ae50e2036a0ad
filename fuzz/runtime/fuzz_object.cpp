// Fuzzes the script-object loader's parser: the magic, the header fields,
// the function table and the (scrambled) code, checked before anything is
// kept. What it accepts must write back to an object that parses the same.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rt::ObjectImage image;
  std::string why;
  if (!rt::ParseObject(data, size, &image, &why)) {
    if (why.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  std::vector<uint8_t> bytes = rt::WriteObject(image);
  rt::ObjectImage again;
  if (!rt::ParseObject(bytes.data(), bytes.size(), &again, &why) || again.code != image.code ||
      again.entry != image.entry || again.functions.size() != image.functions.size())
    __builtin_trap();
  return 0;
}
