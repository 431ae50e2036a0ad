// Reading the test notation for hands and situations.
#include "tests/mahjong/hand_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "platform/cp932.h"

namespace mjtest {
namespace {

// Kind = suit base + digit, so 5p is 15 and 7z is 37. An unknown letter records a test failure and
// counts as characters.
int SuitBase(char suit) {
  switch (suit) {
    case 'm': return 0;
    case 'p': return 10;
    case 's': return 20;
    case 'z': return 30;
    default: ADD_FAILURE() << "unknown suit " << suit; return 0;
  }
}

// Kinds of a run like "123m" or "11z22z", with '0' (red five) kept as 0 digit.
std::vector<std::pair<int, bool>> ParseKinds(const std::string& text) {
  // Digits gather until a suit letter, and each gathered digit then becomes one kind of that suit.
  // So "11z22z" gives 31, 31, 32, 32, and "0p" gives 15 marked red. Digits left without a suit at
  // the end are reported as a failure.
  std::vector<std::pair<int, bool>> out;  // (kind, red)
  std::string digits;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') {
      digits.push_back(ch);
      continue;
    }
    int base = SuitBase(ch);
    for (char d : digits) {
      bool red = d == '0';
      EXPECT_TRUE(!red || ch == 'p') << "only the 5 of circles has red copies";
      out.push_back({base + (red ? 5 : d - '0'), red});
    }
    digits.clear();
  }
  EXPECT_TRUE(digits.empty()) << "tiles without a suit in " << text;
  return out;
}

// Plain tiles take the highest free copy, red fives the lowest (150, 151):
// with three plain 5p in a hand the third is necessarily a red one.
struct CopyPool {
  // Indexed [kind][copy], with copy 0..3.
  bool used[mj::kKinds][4] = {};
  // Red requests scan copies 0..3 and plain ones 3..0, and the code is kind * 10 + copy. The first
  // plain 5p takes 153 and the first red one 150. A fifth tile of a kind fails the test and
  // returns the copy-0 code.
  int32_t Take(int kind, bool red) {
    for (int i = 0; i < 4; ++i) {
      int copy = red ? i : 3 - i;
      if (used[kind][copy]) continue;
      used[kind][copy] = true;
      return kind * 10 + copy;
    }
    ADD_FAILURE() << "more than four tiles of kind " << kind;
    return kind * 10;
  }
};

}  // namespace

// Setting -1 in the first dora and wait entries marks those lists empty. A leading c, p, k or a
// makes the rest of the token one called meld. Any other token is concealed tiles with meld kind
// 0, taken in order, so the last tile written lands at the final position.
mj::HandRecord HandFromText(const std::string& text) {
  mj::HandRecord h{};
  h.dora[0] = -1;
  h.waits[0] = -1;
  CopyPool pool;
  int pos = 0;
  std::istringstream in(text);
  std::string token;
  auto put = [&](int32_t code, int32_t meld_kind) {
    // A fifteenth tile is reported and dropped instead of being written past the array.
    if (pos >= mj::kHandTiles) {
      ADD_FAILURE() << "more than 14 tiles in " << text;
      return;
    }
    h.tiles[pos] = code;
    h.meld_kinds[pos++] = meld_kind;
  };
  while (in >> token) {
    int32_t meld = 0;
    switch (token[0]) {
      case 'c': meld = mj::kChi; break;
      case 'p': meld = mj::kPon; break;
      case 'k': meld = mj::kOpenKan; break;
      case 'a': meld = mj::kConcealedKan; break;
      default: break;
    }
    auto kinds = ParseKinds(meld ? token.substr(1) : token);
    if (meld == 0) {
      for (auto [kind, red] : kinds) put(pool.Take(kind, red), 0);
      continue;
    }
    // A kan still draws four copies from the pool, so the copy count stays correct, but only its
    // first three positions are written. A chi's positions get meld kinds 1, 2, 3, and a pon or
    // kan repeats its own kind.
    size_t shown = meld == mj::kOpenKan || meld == mj::kConcealedKan ? 4 : 3;
    EXPECT_EQ(kinds.size(), shown) << token;
    for (size_t i = 0; i < kinds.size(); ++i) {
      int32_t code = pool.Take(kinds[i].first, kinds[i].second);
      // A kan shows three codes; its fourth tile is implied.
      if (i < 3) put(code, meld == mj::kChi ? static_cast<int32_t>(i + 1) : meld);
    }
  }
  // The text must fill exactly kHandTiles positions; fewer leaves zeros behind.
  EXPECT_EQ(pos, mj::kHandTiles) << text;
  return h;
}

// Seat 1 and round 0 are set before the words are read, so "seat=" and "round=" override them.
// Unknown words fail the test.
void ApplySituation(const std::string& words, mj::HandRecord* h, mj::Rules* r) {
  h->seat_wind = 1;
  h->round_wind = 0;
  std::istringstream in(words);
  std::string w;
  while (in >> w) {
    if (w == "tsumo") h->self_draw = 1;
    else if (w == "riichi") h->riichi = 1;
    else if (w == "double") h->riichi = 2;
    else if (w == "ippatsu") h->one_shot = 1;
    else if (w == "kan") h->after_kan = 1;
    else if (w == "first") h->first_go_around = 1;
    else if (w == "last") h->last_tile = 1;
    else if (w.rfind("seat=", 0) == 0) h->seat_wind = std::stoi(w.substr(5));
    else if (w.rfind("round=", 0) == 0) h->round_wind = std::stoi(w.substr(6));
    else if (w == "rules") r->in_force = 1;
    else if (w == "kuitan") r->open_tanyao = 1;
    else if (w == "tumopin") r->pinfu_tsumo = 1;
    else if (w == "akau") r->red_fives = 1;
    else if (w.rfind("players=", 0) == 0) r->players = std::stoi(w.substr(8));
    else if (w.rfind("dora=", 0) == 0) {
      // Each comma-separated item may hold several tiles ("7p,1p" or "78p"). Each indicator is
      // stored as its kind's copy-0 code, and the list ends with -1.
      int n = 0;
      std::string list = w.substr(5);
      for (size_t at = 0; at < list.size();) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        auto kinds = ParseKinds(list.substr(at, comma - at));
        for (auto [kind, red] : kinds) h->dora[n++] = kind * 10;
        at = comma + 1;
      }
      h->dora[n] = -1;
    } else {
      ADD_FAILURE() << "unknown situation word " << w;
    }
  }
}

// A line with an empty name is unused. The loop goes on past it only to catch a used line after a
// gap. Names are stored in CP932 and converted so they can be compared with the UTF-8 text in the
// tests.
std::vector<std::pair<std::string, int>> YakuLines(const mj::HandRecord& hand) {
  std::vector<std::pair<std::string, int>> out;
  bool ended = false;
  for (const mj::YakuLine& line : hand.yaku) {
    if (line.name[0] == '\0') {
      ended = true;
      continue;
    }
    EXPECT_FALSE(ended) << "a used yaku line after an unused one";
    out.push_back({plat::Utf8FromCp932(line.name), line.han});
  }
  return out;
}

}  // namespace mjtest
