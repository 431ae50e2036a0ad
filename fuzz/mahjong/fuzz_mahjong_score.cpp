// Fuzzes what velnor-mahjong runs on each input line: the JSON reader, the
// hand checks and the scorer. Every line must give an output line that is a
// JSON object, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/mahjong/hand_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    bool ok = false;
    std::string out = mjtool::ScoreLine(line, &ok);
    if (out.empty() || out.front() != '{' || out.back() != '}') std::abort();
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return 0;
}
