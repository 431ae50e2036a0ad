// The engine's events. The engine raises each under a fixed hash, and scripts
// register handlers by passing a name text that the hook builtins hash with
// CRC-32. For each event we need some text with exactly that CRC-32; the text
// is a readable stem, a dot and a tag of letters found by solving for it.
//
// CRC-32 is affine over GF(2) for messages of one length: flipping a set of
// message bits changes the CRC by the XOR of what each bit alone changes. The
// tag letters are "p" to "w" (0x70 to 0x77), so each carries three free low
// bits. The bit changes of consecutive letters are not always independent, so
// the tag starts at 11 letters (33 unknowns for 32 equations) and grows a
// letter at a time until elimination finds a solution. The result is
// deterministic and a test checks every CRC.
#include <cstring>

#include "base/hash.h"
#include "tools/compiler/compiler.h"

namespace vc {
namespace {

constexpr int kMaxTagLetters = 21;

struct EventDef {
  const char* constant;
  const char* stem;
  uint32_t hash;
};

const EventDef kEvents[] = {
    {"EV_START", "start", 0x38579896u},                    // each (re)start: text state, text, loaded flag
    {"EV_WINDOW_OPEN", "window_open", 0xF7A4C8D8u},        // b, a
    {"EV_WINDOW_CLOSE", "window_close", 0x0D9B7F0Eu},      // b, a
    {"EV_SPEAKER", "speaker_name", 0x44A4FF72u},           // the name text
    {"EV_LINE_DRAWN", "line_drawn", 0x47BB540Cu},          // no_wait, h, w, y, x, page
    {"EV_PAGE_CLEAR", "page_clear", 0x93B38A0Bu},
    {"EV_PAGE_WAIT", "page_wait", 0x20CE505Du},
    {"EV_NEWLINE", "newline", 0x04AE36BDu},
    {"EV_TEXT_SKIPPED", "text_skipped", 0x1A95282Eu},
    {"EV_VALUE", "value", 0xD3CA70E5u},                    // the values of {event ...}
    {"EV_CALL", "call", 0xEC771B85u},                      // the text of {call ...}
    {"EV_LOAD_MENU", "load_menu", 0xAAF02220u},            // F3: the load screen
    {"EV_SAVE_MENU", "save_menu", 0x7CE76169u},            // F2: the save screen
    {"EV_F11", "f11_key", 0x5399D3AFu},                    // F11 in release mode
    {"EV_FULLSCREEN", "fullscreen_request", 0x57B19BF8u},  // while IGNORESCREENMODE
    {"EV_WINDOWED", "window_request", 0xAD050BFFu},        // while IGNORESCREENMODE
    {"EV_WIDE_MODE", "wide_mode", 0xEDF9F4F1u},            // the new WideMode value
    {"EV_CLOSE", "close_request", 0x4A6BF175u},            // while GUIEXITDLG
    {"EV_NEXT_CHOICE", "next_choice", 0x5CF65741u},
    {"EV_PREV_CHOICE", "prev_choice", 0x2BF167D7u},
    {"EV_HELP", "help", 0xCA908215u},
    {"EV_CONFIG", "config_request", 0x24B05F59u},          // while NOCONFIG
    {"EV_INTERRUPT", "interrupt", 0x42629F01u},            // a request while the system menu is busy
};

uint32_t Crc(const std::string& s) { return base::NameCrc32Bytes(s.data(), s.size()); }

// Solves for a tag of `letters` letters; empty when the system has no solution.
std::string ForgeWithTag(const std::string& stem, uint32_t hash, int letters) {
  std::string base = stem + "." + std::string(letters, 'p');
  size_t tag = stem.size() + 1;
  uint32_t c0 = Crc(base);
  // Basis rows by pivot bit: the CRC change and which unknowns make it up.
  struct Row {
    uint32_t v = 0;
    uint64_t combo = 0;
    bool used = false;
  } basis[32];
  for (int j = 0; j < 3 * letters; ++j) {
    std::string m = base;
    m[tag + j / 3] = static_cast<char>(m[tag + j / 3] ^ (1 << (j % 3)));
    Row r{Crc(m) ^ c0, 1ull << j, true};
    for (int bit = 31; bit >= 0 && r.v; --bit) {
      if (!(r.v >> bit & 1)) continue;
      if (!basis[bit].used) {
        basis[bit] = r;
        break;
      }
      r.v ^= basis[bit].v;
      r.combo ^= basis[bit].combo;
    }
  }
  uint32_t want = hash ^ c0;
  uint64_t combo = 0;
  for (int bit = 31; bit >= 0; --bit) {
    if (!(want >> bit & 1)) continue;
    if (!basis[bit].used) return "";
    want ^= basis[bit].v;
    combo ^= basis[bit].combo;
  }
  for (int j = 0; j < 3 * letters; ++j)
    if (combo >> j & 1) base[tag + j / 3] = static_cast<char>(base[tag + j / 3] ^ (1 << (j % 3)));
  return base;
}

}  // namespace

std::string ForgeName(const std::string& stem, uint32_t hash) {
  for (int letters = 11; letters <= kMaxTagLetters; ++letters) {
    std::string s = ForgeWithTag(stem, hash, letters);
    if (!s.empty()) return s;
  }
  return "";
}

const std::vector<EventName>& EventNames() {
  static const std::vector<EventName> names = [] {
    std::vector<EventName> out;
    for (const EventDef& d : kEvents) out.push_back({d.constant, d.stem, d.hash, ForgeName(d.stem, d.hash)});
    return out;
  }();
  return names;
}

}  // namespace vc
