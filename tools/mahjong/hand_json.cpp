// Reading a hand from JSON with every check a hand needs (counts, codes,
// meld groups, copies per kind), and writing its score as JSON.
#include "tools/mahjong/hand_json.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/cp932.h"

namespace mjtool {
namespace {

using mj::kHandTiles;

// Turns one JSON text line into one score line. ScoreLine limits the line's length, parses it, and
// calls ReadHand. ReadHand resets the HandInput, rejects repeated and unknown fields, hands each
// member to ReadField, then runs CheckTiles, CheckMeldGroups and CheckCopies in that order, each
// relying on the checks before it. FormatScore scores a copy of the checked hand and writes the
// result object, and every failure becomes an error object through ErrorLine.
bool Fail(std::string* error, std::string message) {
  *error = std::move(message);
  return false;
}

int FailMelds(std::string* error, std::string message) {
  *error = std::move(message);
  return -1;
}

// An integer field: a JSON number with no fraction, within [lo, hi]; true
// and false read as 1 and 0 when allow_bool.
bool ReadInt(const JsonValue& v, const std::string& name, int lo, int hi, bool allow_bool,
             int32_t* out, std::string* error) {
  // Booleans are accepted before the number test, so true reads as 1 only for fields that allow
  // it.
  if (allow_bool && v.kind == JsonValue::kBool) {
    *out = v.boolean ? 1 : 0;
    return true;
  }
  std::string range = std::to_string(lo) + ".." + std::to_string(hi);
  // Comparing with floor rejects fractions such as 2.5, and also NaN. The range test runs on the
  // double, so a value like 1e20 fails before the cast.
  if (v.kind != JsonValue::kNumber || v.number != std::floor(v.number) || v.number < lo ||
      v.number > hi) {
    return Fail(error, name + ": expected " + (allow_bool ? "true, false or " : "") +
                           "an integer in " + range);
  }
  *out = static_cast<int32_t>(v.number);
  return true;
}

// Writes out[0..n) and sets *n only once every entry has passed; out must hold max_n entries. When
// an entry fails, the entries before it are already written.
bool ReadIntArray(const JsonValue& v, const std::string& name, size_t min_n, size_t max_n,
                  int lo, int hi, int32_t* out, size_t* n, std::string* error) {
  if (v.kind != JsonValue::kArray) return Fail(error, name + ": expected an array");
  if (v.items.size() < min_n || v.items.size() > max_n) {
    std::string want = min_n == max_n ? std::to_string(min_n) : "at most " + std::to_string(max_n);
    return Fail(error, name + ": expected " + want + " entries, got " +
                           std::to_string(v.items.size()));
  }
  for (size_t i = 0; i < v.items.size(); ++i) {
    std::string at = name + "[" + std::to_string(i) + "]";
    if (!ReadInt(v.items[i], at, lo, hi, false, &out[i], error)) return false;
  }
  *n = v.items.size();
  return true;
}

bool CheckTiles(const int32_t* tiles, std::string* error) {
  for (int i = 0; i < kHandTiles; ++i) {
    int32_t code = tiles[i];
    // A code is kind * 10 + copy, with copy at most 3: 213 passes the copy test and 214 fails it.
    // The kind must also be marked valid in the table.
    if (code % 10 > 3 || !mj::kTables.valid[mj::KindOf(code)]) {
      return Fail(error, "tiles[" + std::to_string(i) + "]: " + std::to_string(code) +
                             " is not a tile code (kind * 10 + copy 0..3; kinds 1-9, "
                             "11-19, 21-29, 31-37)");
    }
    // Comparing each code with all earlier ones means each physical tile can appear only once.
    for (int j = 0; j < i; ++j) {
      if (tiles[j] == code) {
        return Fail(error, "tiles: code " + std::to_string(code) + " is given twice");
      }
    }
  }
  return true;
}

// Meld groups of three from position 0, then concealed tiles only. Returns
// the number of melds, or -1 with *error set.
int CheckMeldGroups(const mj::HandRecord& h, std::string* error) {
  int melds = 0;
  // Looks at positions 0, 3, 6 and 9 while a group starts with a meld kind, so there are at most
  // four melds. Each meld's kind is taken from its first entry.
  for (int g = 0; g < 12 && h.meld_kinds[g] != mj::kConcealed; g += 3, ++melds) {
    const int32_t* mk = h.meld_kinds + g;
    int k[3] = {mj::KindOf(h.tiles[g]), mj::KindOf(h.tiles[g + 1]), mj::KindOf(h.tiles[g + 2])};
    std::string at = "meld at positions " + std::to_string(g) + ".." + std::to_string(g + 2);
    if (mk[0] == mj::kChi) {
      // The other two entries of a chi may be 1, 2 or 3, which covers both the 1,1,1 and 1,2,3
      // markings.
      for (int i = 1; i < 3; ++i) {
        if (mk[i] < 1 || mk[i] > 3) return FailMelds(error, "meld_kinds: " + at + " mixes meld kinds");
      }
      // Sorting lets a chi list its tiles in any order. Example: kinds 13, 11, 12 become 11, 12,
      // 13 and pass when 11 is a suit kind.
      std::sort(k, k + 3);
      if (!mj::IsSuit(k[0]) || k[1] != k[0] + 1 || k[2] != k[0] + 2) {
        return FailMelds(error, at + ": a chi needs three consecutive tiles of one suit");
      }
    } else if (mk[0] == mj::kPon || mk[0] == mj::kOpenKan || mk[0] == mj::kConcealedKan) {
      if (mk[1] != mk[0] || mk[2] != mk[0]) {
        return FailMelds(error, "meld_kinds: " + at + " mixes meld kinds");
      }
      if (k[1] != k[0] || k[2] != k[0]) {
        return FailMelds(error, at + ": a pon or kan needs three tiles of one kind");
      }
    } else {
      // A group that starts with 2 or 3 ends up here.
      return FailMelds(error, "meld_kinds: " + at + " must start with 1, 4, 5 or -1");
    }
  }
  // Every position after the melds must be 0. Example: a meld at 0..2, then 0 at position 3 and 4
  // at position 4, fails at position 4.
  for (int i = melds * 3; i < kHandTiles; ++i) {
    if (h.meld_kinds[i] != mj::kConcealed) {
      return FailMelds(error, "meld_kinds: melds come first, in groups of three, at most "
                              "four; position " + std::to_string(i) + " must be 0");
    }
  }
  return melds;
}

// No kind may appear more than four times, a kan counting its unshown tile.
bool CheckCopies(const mj::HandRecord& h, int melds, std::string* error) {
  int count[mj::kKinds] = {};
  for (int i = 0; i < kHandTiles; ++i) ++count[mj::KindOf(h.tiles[i])];
  // A kan has a fourth tile that is not among the 14 codes, so each kan adds one. Example: a kan
  // of kind 5 plus one concealed kind-5 tile counts 3 + 1 + 1 = 5 and is rejected.
  for (int g = 0; g < melds * 3; g += 3) {
    if (h.meld_kinds[g] == mj::kOpenKan || h.meld_kinds[g] == mj::kConcealedKan) {
      ++count[mj::KindOf(h.tiles[g])];
    }
  }
  for (int k = 0; k < mj::kKinds; ++k) {
    if (count[k] > 4) return Fail(error, "tiles: more than four tiles of kind " + std::to_string(k));
  }
  return true;
}

bool ReadDora(const JsonValue& v, mj::HandRecord* h, std::string* error) {
  int32_t kinds[mj::kDoraSlots];
  size_t n = 0;
  if (!ReadIntArray(v, "dora_indicators", 0, mj::kDoraSlots, 1, 37, kinds, &n, error)) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!mj::kTables.valid[kinds[i]]) {
      return Fail(error, "dora_indicators[" + std::to_string(i) + "]: " +
                             std::to_string(kinds[i]) + " is not a tile kind");
    }
    // Indicators are given as kinds from 1 to 37 and stored as the code for copy 0 of that kind.
    h->dora[i] = kinds[i] * 10;
  }
  // The list ends with -1 after the last indicator; an empty array leaves only the -1.
  h->dora[n] = -1;
  return true;
}

struct IntField {
  const char* name;
  int lo, hi;
  bool allow_bool;
  int32_t* target;
};

bool ReadField(const std::string& name, const JsonValue& v, HandInput* in, bool* seen_tiles,
               std::string* error) {
  mj::HandRecord& h = in->hand;
  mj::Rules& r = in->rules;
  const IntField fields[] = {
      {"self_draw", 0, 1, true, &h.self_draw},
      {"riichi", 0, 2, true, &h.riichi},
      {"seat_wind", 0, 3, false, &h.seat_wind},
      {"round_wind", 0, 3, false, &h.round_wind},
      {"after_kan", 0, 1, true, &h.after_kan},
      {"one_shot", 0, 1, true, &h.one_shot},
      {"first_go_around", 0, 1, true, &h.first_go_around},
      {"last_tile", 0, 1, true, &h.last_tile},
      {"rules_in_force", 0, 1, true, &r.in_force},
      {"open_tanyao", 0, 1, true, &r.open_tanyao},
      {"pinfu_tsumo", 0, 1, true, &r.pinfu_tsumo},
      {"red_fives", 0, 1, true, &r.red_fives},
      {"players", 2, 4, false, &r.players},
  };
  for (const IntField& f : fields) {
    // Scalar fields are found in the table, and each is read with its own range and bool rule.
    if (name == f.name) return ReadInt(v, name, f.lo, f.hi, f.allow_bool, f.target, error);
  }
  size_t n;
  if (name == "tiles") {
    *seen_tiles = true;
    // The range 0..399 only bounds the codes; CheckTiles narrows them to real tiles later.
    return ReadIntArray(v, "tiles", kHandTiles, kHandTiles, 0, 399, h.tiles, &n, error);
  }
  if (name == "meld_kinds") {
    // The range -1..5 is just a first filter; CheckMeldGroups decides which values may stand
    // where.
    return ReadIntArray(v, "meld_kinds", kHandTiles, kHandTiles, -1, 5, h.meld_kinds, &n, error);
  }
  if (name == "dora_indicators") return ReadDora(v, &h, error);
  return Fail(error, "unknown field \"" + name + "\"");
}

void AppendEscaped(std::string* out, std::string_view s) {
  out->push_back('"');
  for (char ch : s) {
    unsigned char b = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out->push_back('\\');
      out->push_back(ch);
    } else if (b < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      out->append("\\u00");
      out->push_back(kHex[b >> 4]);
      out->push_back(kHex[b & 15]);
    } else {
      out->push_back(ch);
    }
  }
  out->push_back('"');
}

const char* ShapeName(int32_t shape) {
  switch (shape) {
    case mj::kFourSets: return "four_sets";
    case mj::kSevenPairs: return "seven_pairs";
    case mj::kThirteenOrphans: return "thirteen_orphans";
    default: return "none";
  }
}

std::string ErrorLine(std::string_view message) {
  std::string out = "{\"error\":";
  AppendEscaped(&out, message);
  out.push_back('}');
  return out;
}

}  // namespace

bool ReadHand(const JsonValue& v, HandInput* in, std::string* error) {
  *in = HandInput{};
  in->hand.dora[0] = -1;
  in->hand.waits[0] = -1;
  if (v.kind != JsonValue::kObject) return Fail(error, "expected a JSON object");
  bool seen_tiles = false;
  for (size_t i = 0; i < v.members.size(); ++i) {
    const std::string& name = v.members[i].name;
    // Each member name is compared with all earlier ones, so a repeat fails at its second
    // occurrence.
    for (size_t j = 0; j < i; ++j) {
      if (v.members[j].name == name) return Fail(error, "field \"" + name + "\" given twice");
    }
    if (!ReadField(name, v.members[i].value, in, &seen_tiles, error)) return false;
  }
  if (!seen_tiles) return Fail(error, "tiles: missing");
  if (!CheckTiles(in->hand.tiles, error)) return false;
  int melds = CheckMeldGroups(in->hand, error);
  return melds >= 0 && CheckCopies(in->hand, melds, error);
}

std::string FormatScore(const HandInput& in) {
  // Works on a copy, because WaitingTiles and EvaluateHand fill in the waits, han, fu, payments
  // and yaku that are read below. The shape is taken before those calls.
  mj::HandRecord hand = in.hand;
  int32_t shape = mj::IsWinningShape(hand);
  mj::WaitingTiles(hand);
  mj::EvaluateHand(hand, in.rules);

  std::string out = "{\"shape\":\"";
  out += ShapeName(shape);
  out += "\",\"waits\":[";
  for (int i = 0; i < mj::kWaitSlots && hand.waits[i] != -1; ++i) {
    if (i) out.push_back(',');
    out += std::to_string(hand.waits[i]);
  }
  out += "],\"han\":" + std::to_string(hand.han) + ",\"fu\":" + std::to_string(hand.fu);
  // The record holds payments in hundreds of points, and the output prints whole points.
  out += ",\"ron\":" + std::to_string(hand.ron * 100);
  out += ",\"dealer_share\":" + std::to_string(hand.dealer_share * 100);
  out += ",\"others_share\":" + std::to_string(hand.others_share * 100);
  out += ",\"yaku\":[";
  bool first = true;
  for (const mj::YakuLine& line : hand.yaku) {
    // Unused yaku lines have an empty name and are skipped. strnlen stops at the array size in
    // case a name fills the array without a terminator.
    if (line.name[0] == '\0') continue;
    if (!first) out.push_back(',');
    first = false;
    size_t len = strnlen(line.name, sizeof line.name);
    out += "{\"name\":";
    // Yaku names are stored in CP932 and turned into UTF-8 before escaping.
    AppendEscaped(&out, plat::Utf8FromCp932(std::string_view(line.name, len)));
    out += ",\"han\":" + std::to_string(line.han) + "}";
  }
  out += "]}";
  return out;
}

std::string ScoreLine(std::string_view line, bool* ok) {
  *ok = false;
  if (line.size() > kMaxLineBytes) {
    return ErrorLine("line longer than " + std::to_string(kMaxLineBytes) + " bytes");
  }
  JsonValue v;
  std::string error;
  if (!ParseJson(line, &v, &error)) return ErrorLine(error);
  HandInput in;
  if (!ReadHand(v, &in, &error)) return ErrorLine(error);
  *ok = true;
  return FormatScore(in);
}

}  // namespace mjtool
