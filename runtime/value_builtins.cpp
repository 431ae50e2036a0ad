// Core builtins over values: numbers, random values, time, arrays, strings
// and comma-separated fields. Positions and lengths of strings count
// characters: a Shift-JIS double-byte character is one.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/hash.h"
#include "platform/cp932.h"
#include "runtime/builtin.h"
#include "runtime/error.h"

namespace rt {
namespace {

// --- numbers ---

BuiltinStatus rand_(Args& a) {
  int32_t n = a.Int(1);
  // A zero bound reports an error and gives 0 instead of dividing.
  if (n == 0) {
    ScriptError(SJ("乱数の種に０が指定されました。"));
    return Done(0);
  }
  int32_t r = NextRandom();
  return Done(r % n);  // r is 0..32767, so the remainder is defined for every n
}

BuiltinStatus rand_float(Args&) {
  int32_t r;
  // 32767 is drawn again so that r / 32767 stays below 1.
  do r = NextRandom();
  while (r == 32767);
  return DoneFloat(static_cast<float>(r / 32767.0));
}

BuiltinStatus get_time(Args&) { return Done(VmNow()); }

BuiltinStatus time_ratio(Args& a) {
  int32_t t0 = a.Int(1), d = a.Int(2), v = a.Int(3);
  // A nonpositive d returns v unscaled, which avoids division by zero.
  if (d <= 0) return Done(v);
  // Elapsed time counts in either direction and is capped at d; for example t0 1000, d 200, v 50
  // and now 1100 give 50 * 100 / 200 = 25.
  int64_t e = static_cast<int64_t>(VmNow()) - t0;
  if (e < 0) e = -e;
  if (e > d) e = d;
  return Done(static_cast<int32_t>(static_cast<int64_t>(v) * e / d));
}

BuiltinStatus max_(Args& a) {
  int32_t m = a.Int(1);
  // Ties keep the earlier value.
  for (int k = 2; k <= a.argc; ++k) m = a.Int(k) > m ? a.Int(k) : m;
  return Done(m);
}

BuiltinStatus min_(Args& a) {
  int32_t m = a.Int(1);
  for (int k = 2; k <= a.argc; ++k) m = a.Int(k) < m ? a.Int(k) : m;
  return Done(m);
}

BuiltinStatus abs_(Args& a) {
  int32_t x = a.Int(1);
  // Negating through unsigned keeps INT_MIN as INT_MIN instead of overflowing.
  return Done(x < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(x)) : x);
}

// Arguments are in degrees and are turned into radians first.
constexpr double kRadiansPerDegree = 0.017453292519444445;
BuiltinStatus sin_(Args& a) { return DoneFloat(static_cast<float>(std::sin(a.Float(1) * kRadiansPerDegree))); }
BuiltinStatus cos_(Args& a) { return DoneFloat(static_cast<float>(std::cos(a.Float(1) * kRadiansPerDegree))); }
BuiltinStatus tan_(Args& a) { return DoneFloat(static_cast<float>(std::tan(a.Float(1) * kRadiansPerDegree))); }

BuiltinStatus set_time_scale(Args& a) {
  // Without an argument the scale is 1.0.
  SetTimeScale(a.Float(1, 1.0f));
  return Done(0);
}

// --- arrays ---

// Arrays a script may make: 16M elements (64 MiB of ints) at most, so that a
// wrong size cannot take all memory.
constexpr int64_t kMaxArrayElements = 16 * 1024 * 1024;

void PushArr(Arr* arr) {
  // The pushed cell takes over the array's single reference.
  Cell* c = PushSlot();
  *c = IntCell(0);
  c->kind = arr->kind;
  c->a = arr;
}

BuiltinStatus MakeArray(Args& a, int kind) {
  int32_t dims[3] = {1, 1, 1};
  // Only the first three arguments count.
  int n = a.argc < 1 ? 1 : a.argc > 3 ? 3 : a.argc;
  bool bad = a.argc < 1;
  for (int k = 1; k <= n; ++k) {
    int32_t v = a.Int(k);
    if (v < 1) bad = true;
    // Sizes fill dims from the right, so the last counted argument is dim_c: (4, 5) gives 1x4x5
    // and (7) gives 1x1x7, matching ArrayIndex.
    dims[3 - n + k - 1] = v;
  }
  // A missing or nonpositive size still pushes a 1x1x1 array, so the caller gets a value.
  if (bad) {
    ScriptError(SJ("配列数は1以上を指定してください。"));
    PushArr(NewArr(kind, 1, 1, 1));
    return kDone;
  }
  // The 64-bit product cannot overflow: 4096 x 4096 x 2 is 33554432, above the limit.
  if (static_cast<int64_t>(dims[0]) * dims[1] * dims[2] > kMaxArrayElements) {
    ScriptError(SJ("配列の要素数が多すぎます（%d×%d×%d）"), dims[0], dims[1], dims[2]);
    PushArr(NewArr(kind, 1, 1, 1));
    return kDone;
  }
  PushArr(NewArr(kind, dims[0], dims[1], dims[2]));
  return kDone;
}

BuiltinStatus int_array(Args& a) { return MakeArray(a, kIntArray); }
BuiltinStatus float_array(Args& a) { return MakeArray(a, kFloatArray); }
BuiltinStatus string_array(Args& a) { return MakeArray(a, kStringArray); }
BuiltinStatus int_array_default(Args&) { PushArr(NewArr(kIntArray, 1, 1, 1)); return kDone; }
BuiltinStatus float_array_default(Args&) { PushArr(NewArr(kFloatArray, 1, 1, 1)); return kDone; }
BuiltinStatus string_array_default(Args&) { PushArr(NewArr(kStringArray, 1, 1, 1)); return kDone; }

BuiltinStatus CopyArray(Args& a, int kind) {
  Arr* src = a.ArrRef(1, kind);
  // A null reference yields a new 1x1x1 array.
  PushArr(src ? CopyArr(src) : NewArr(kind, 1, 1, 1));
  return kDone;
}
BuiltinStatus int_array_copy(Args& a) { return CopyArray(a, kIntArray); }
BuiltinStatus float_array_copy(Args& a) { return CopyArray(a, kFloatArray); }
BuiltinStatus string_array_copy(Args& a) { return CopyArray(a, kStringArray); }

// --- strings ---

// Byte offsets of the characters of s (and of its end).
std::vector<size_t> CharStarts(const char* s) {
  std::vector<size_t> at;
  size_t i = 0;
  // Steps by character length; for a, a double-byte character, b the result is {0, 1, 3, 4}, with
  // the last entry at the end.
  for (; s[i]; i += static_cast<size_t>(plat::CharLen(s + i))) at.push_back(i);
  at.push_back(i);
  return at;
}

BuiltinStatus Substring(const char* s, int64_t start, int64_t len) {
  std::vector<size_t> at = CharStarts(s);
  // chars is the character count, and at[chars] is the end byte.
  int64_t chars = static_cast<int64_t>(at.size()) - 1;
  if (start < 0) start = 0;
  // A negative length or a start at or past the end gives an empty string; a negative start reads
  // from 0.
  if (len < 0 || start >= chars) return DoneText("");
  // Example: abcde with start 1 and length 10 ends at 5 and gives bcde.
  int64_t end = start + len > chars ? chars : start + len;
  PushStr(NewStrBytes(s + at[static_cast<size_t>(start)], at[static_cast<size_t>(end)] - at[static_cast<size_t>(start)]));
  return kDone;
}

BuiltinStatus string_mid(Args& a) { return Substring(a.Text(1), a.Int(2), a.Int(3)); }
BuiltinStatus string_left(Args& a) { return Substring(a.Text(1), 0, a.Int(2)); }
BuiltinStatus string_right(Args& a) {
  const char* s = a.Text(1);
  int64_t chars = static_cast<int64_t>(CharStarts(s).size()) - 1;
  int64_t n = a.Int(2);
  if (n <= 0) return DoneText("");
  // Takes the last n characters, or all of them once n reaches the length: abcde with n 2 starts
  // at 3 and gives de.
  return Substring(s, n >= chars ? 0 : chars - n, n);
}

int Sign(int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }
// "b compared with a": the sign of b - a.
BuiltinStatus string_compare(Args& a) { return Done(Sign(CompareTextCase(a.Text(2), a.Text(1)))); }
BuiltinStatus string_compare_nocase(Args& a) { return Done(Sign(CompareText(a.Text(2), a.Text(1)))); }
// The length is counted in characters, not bytes.
BuiltinStatus string_length(Args& a) { return Done(static_cast<int32_t>(CharStarts(a.Text(1)).size() - 1)); }

BuiltinStatus string_from_int(Args& a) {
  char buf[16];
  // 16 bytes hold any int32, since -2147483648 is 11 characters plus the terminator.
  std::snprintf(buf, sizeof buf, "%d", a.Int(1));
  return DoneText(buf);
}

// C-style decimal conversion: leading blanks, a sign, digits (wrapping).
int32_t TextToInt(const char* s) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  bool neg = *s == '-';
  // Parsing stops at the first non-digit: 12ab gives 12, and text without digits gives 0.
  if (*s == '-' || *s == '+') ++s;
  uint32_t v = 0;
  while (*s >= '0' && *s <= '9') v = v * 10u + static_cast<uint32_t>(*s++ - '0');
  return static_cast<int32_t>(neg ? 0u - v : v);
}
BuiltinStatus string_to_int(Args& a) { return Done(TextToInt(a.Text(1))); }

// Single-byte letters change case; both bytes of a double-byte character stay.
std::string ConvertCase(const char* s, bool upper) {
  std::string out(s);
  for (size_t i = 0; i < out.size();) {
    // Double-byte characters are skipped whole, since their second byte may have a letter's value.
    if (plat::CharLen(out.c_str() + i) == 2) { i += 2; continue; }
    char& c = out[i++];
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}
BuiltinStatus string_lower(Args& a) { return DoneText(ConvertCase(a.Text(1), false).c_str()); }
BuiltinStatus string_upper(Args& a) { return DoneText(ConvertCase(a.Text(1), true).c_str()); }

BuiltinStatus string_find(Args& a) {
  // Both sides are upper-cased, so the search ignores single-byte letter case.
  std::string s = ConvertCase(a.Text(1), true), t = ConvertCase(a.Text(2), true);
  // An empty needle is found at 0.
  if (t.empty()) return Done(0);
  std::vector<size_t> at = CharStarts(s.c_str());
  // Matches are tried only at character starts, and the result is a character index: abcd and CD
  // give 2.
  for (size_t k = 0; k + 1 < at.size(); ++k)
    if (s.compare(at[k], t.size(), t) == 0) return Done(static_cast<int32_t>(k));
  return Done(-1);
}

BuiltinStatus name_hash(Args& a) {
  // The text is lower-cased first, so names that differ only in single-byte letter case hash
  // alike.
  return Done(static_cast<int32_t>(base::NameCrc32(ConvertCase(a.Text(1), false).c_str())));
}

// Byte offsets of the "," separators of s, found character by character.
std::vector<size_t> Commas(const char* s) {
  std::vector<size_t> at;
  // Steps by character, so bytes inside double-byte characters are never taken as separators.
  for (size_t i = 0; s[i]; i += static_cast<size_t>(plat::CharLen(s + i)))
    if (s[i] == ',') at.push_back(i);
  return at;
}

// There is one more field than commas, so an empty string has one field.
BuiltinStatus field_count(Args& a) { return Done(static_cast<int32_t>(Commas(a.Text(1)).size() + 1)); }

// Trims bytes below "!" from both ends and removes enclosing double quotes.
std::string CleanField(std::string f) {
  size_t b = 0, e = f.size();
  while (b < e && static_cast<unsigned char>(f[b]) < '!') ++b;
  while (e > b && static_cast<unsigned char>(f[e - 1]) < '!') --e;
  // Example: two blanks, then "abc", then a blank give abc; a lone quote at one end stays.
  f = f.substr(b, e - b);
  if (f.size() >= 2 && f.front() == '"' && f.back() == '"') f = f.substr(1, f.size() - 2);
  return f;
}

BuiltinStatus field_get(Args& a) {
  const char* s = a.Text(1);
  int32_t i = a.Int(2);
  std::vector<size_t> commas = Commas(s);
  // Field i lies between comma i - 1 and comma i; an index below 0 or past the last field gives an
  // empty string.
  if (i < 0 || static_cast<size_t>(i) > commas.size()) return DoneText("");
  // Example: a, b ,c with i 1 gives the bytes ' b ', cleaned to b.
  size_t from = i == 0 ? 0 : commas[static_cast<size_t>(i) - 1] + 1;
  size_t to = static_cast<size_t>(i) < commas.size() ? commas[static_cast<size_t>(i)] : std::strlen(s);
  return DoneText(CleanField(std::string(s + from, to - from)).c_str());
}

std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  // localtime_r fills tm with the local time without shared static storage.
  localtime_r(&now, &tm);
  return tm;
}

BuiltinStatus date_string(Args&) {
  std::tm tm = LocalNow();
  char buf[32];
  // tm_year counts from 1900, so % 100 leaves the year's last two digits, and tm_mon starts at 0.
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday);
  return DoneText(buf);
}

BuiltinStatus time_string(Args&) {
  std::tm tm = LocalNow();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return DoneText(buf);
}

}  // namespace

void RegisterValueBuiltins() {
  RegisterBuiltin("rand", rand_);
  RegisterBuiltin("rand_float", rand_float);
  RegisterBuiltin("get_time", get_time);
  RegisterBuiltin("time_ratio", time_ratio);
  RegisterBuiltin("max", max_);
  RegisterBuiltin("min", min_);
  RegisterBuiltin("abs", abs_);
  RegisterBuiltin("sin", sin_);
  RegisterBuiltin("cos", cos_);
  RegisterBuiltin("tan", tan_);
  RegisterBuiltin("set_time_scale", set_time_scale);
  RegisterBuiltin("int_array", int_array);
  RegisterBuiltin("float_array", float_array);
  RegisterBuiltin("string_array", string_array);
  RegisterBuiltin("int_array_default", int_array_default);
  RegisterBuiltin("float_array_default", float_array_default);
  RegisterBuiltin("string_array_default", string_array_default);
  RegisterBuiltin("int_array_copy", int_array_copy);
  RegisterBuiltin("float_array_copy", float_array_copy);
  RegisterBuiltin("string_array_copy", string_array_copy);
  RegisterBuiltin("string_mid", string_mid);
  RegisterBuiltin("string_left", string_left);
  RegisterBuiltin("string_right", string_right);
  RegisterBuiltin("string_compare", string_compare);
  RegisterBuiltin("string_compare_nocase", string_compare_nocase);
  RegisterBuiltin("string_length", string_length);
  RegisterBuiltin("string_from_int", string_from_int);
  RegisterBuiltin("string_to_int", string_to_int);
  RegisterBuiltin("string_lower", string_lower);
  RegisterBuiltin("string_upper", string_upper);
  RegisterBuiltin("string_find", string_find);
  RegisterBuiltin("name_hash", name_hash);
  RegisterBuiltin("field_count", field_count);
  RegisterBuiltin("field_get", field_get);
  RegisterBuiltin("date_string", date_string);
  RegisterBuiltin("time_string", time_string);
}

}  // namespace rt
