// Feeds arbitrary bytes to the settings file parser; whatever it reads must
// survive writing and reading again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cfg::SettingsDoc doc;
  if (!cfg::ParseSettings(std::string_view(reinterpret_cast<const char*>(data), size), &doc)) return 0;
  std::string text = cfg::SerializeSettings(doc);
  cfg::SettingsDoc back;
  if (!cfg::ParseSettings(text, &back)) std::abort();
  if (cfg::SerializeSettings(back) != text) std::abort();
  return 0;
}
