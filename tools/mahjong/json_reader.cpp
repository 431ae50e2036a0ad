// The bounded JSON reader: recursive descent over a cursor that checks every
// read against the end of the text.
#include "tools/mahjong/json_reader.h"

#include <charconv>
#include <cstdint>

namespace mjtool {
namespace {

// Shared by every parse function: p is the only position that moves, begin exists only to report
// offsets, and error collects the message for the whole parse.
struct Cursor {
  const char* p;
  const char* begin;
  const char* end;
  std::string* error;

  bool AtEnd() const { return p >= end; }
  // Past the end this returns '\0', which matches no structural character, so callers fall into
  // their error branch instead of reading out of bounds.
  char Peek() const { return p < end ? *p : '\0'; }
  size_t Offset() const { return static_cast<size_t>(p - begin); }
  // Only the first failure is recorded, and it is the innermost one because callers just return
  // false upward. It always returns false so that callers can write return c.Fail(...).
  bool Fail(const char* what) {
    if (error->empty()) *error = std::string(what) + " at byte " + std::to_string(Offset());
    return false;
  }
  void SkipSpace() {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
  }
  bool Literal(std::string_view word) {
    // The length is compared first so the string_view never covers bytes past end.
    if (static_cast<size_t>(end - p) < word.size() || std::string_view(p, word.size()) != word) {
      return Fail("malformed JSON: unknown word");
    }
    p += word.size();
    return true;
  }
};

bool ParseValue(Cursor& c, JsonValue* out, int depth);

// Encodes one code point as UTF-8 in 1 to 4 bytes. For example, 0xE9 becomes 0xC3 0xA9 and 0x1F600
// becomes 0xF0 0x9F 0x98 0x80.
void AppendUtf8(std::string* s, uint32_t cp) {
  if (cp < 0x80) {
    s->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    s->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    s->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    s->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    s->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    s->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    s->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    s->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool ReadHex4(Cursor& c, uint32_t* v) {
  // Four bytes are known to remain, so the loop below can use *c.p++ without checking bounds.
  if (c.end - c.p < 4) return c.Fail("malformed JSON: short \\u escape");
  *v = 0;
  for (int i = 0; i < 4; ++i) {
    char h = *c.p++;
    int d = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10
          : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
    if (d < 0) return c.Fail("malformed JSON: bad \\u escape");
    *v = *v * 16 + static_cast<uint32_t>(d);
  }
  return true;
}

bool ParseEscape(Cursor& c, std::string* s) {
  if (c.AtEnd()) return c.Fail("malformed JSON: unterminated string");
  char e = *c.p++;
  switch (e) {
    case '"': s->push_back('"'); return true;
    case '\\': s->push_back('\\'); return true;
    case '/': s->push_back('/'); return true;
    case 'b': s->push_back('\b'); return true;
    case 'f': s->push_back('\f'); return true;
    case 'n': s->push_back('\n'); return true;
    case 'r': s->push_back('\r'); return true;
    case 't': s->push_back('\t'); return true;
    case 'u': break;
    default: return c.Fail("malformed JSON: bad escape");
  }
  uint32_t cp;
  if (!ReadHex4(c, &cp)) return false;
  // A low surrogate is only valid as the second half of a pair, and that half is read in the
  // branch below.
  if (cp >= 0xDC00 && cp <= 0xDFFF) return c.Fail("malformed JSON: lone low surrogate");
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    uint32_t lo;
    if (c.end - c.p < 2 || c.p[0] != '\\' || c.p[1] != 'u') {
      return c.Fail("malformed JSON: lone high surrogate");
    }
    c.p += 2;
    if (!ReadHex4(c, &lo)) return false;
    if (lo < 0xDC00 || lo > 0xDFFF) return c.Fail("malformed JSON: bad surrogate pair");
    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
  }
  AppendUtf8(s, cp);
  return true;
}

// Length of the valid UTF-8 sequence at p (lead byte >= 0x80), 0 when invalid.
size_t Utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
  unsigned char b = p[0];
  // Lead bytes 0xC0, 0xC1 and anything above 0xF4 are rejected, because they can only start
  // overlong forms or code points past U+10FFFF.
  size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (n == 0 || static_cast<size_t>(end - p) < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
  }
  // Overlong forms, surrogates and code points past U+10FFFF.
  if (b == 0xE0 && p[1] < 0xA0) return 0;
  if (b == 0xED && p[1] > 0x9F) return 0;
  if (b == 0xF0 && p[1] < 0x90) return 0;
  if (b == 0xF4 && p[1] > 0x8F) return 0;
  return n;
}

bool ParseString(Cursor& c, std::string* s) {
  // The caller has already seen the '"' at p.
  ++c.p;  // the opening quote
  for (;;) {
    if (c.AtEnd()) return c.Fail("malformed JSON: unterminated string");
    unsigned char b = static_cast<unsigned char>(*c.p);
    if (b == '"') {
      ++c.p;
      return true;
    }
    if (b == '\\') {
      ++c.p;
      if (!ParseEscape(c, s)) return false;
    } else if (b < 0x20) {
      return c.Fail("malformed JSON: control character in string");
    } else if (b < 0x80) {
      s->push_back(static_cast<char>(b));
      ++c.p;
    } else {
      // Multi-byte sequences are checked and then copied whole, so the result is valid UTF-8.
      auto* u = reinterpret_cast<const unsigned char*>(c.p);
      size_t n = Utf8SequenceLength(u, reinterpret_cast<const unsigned char*>(c.end));
      if (n == 0) return c.Fail("malformed JSON: string is not UTF-8");
      s->append(c.p, n);
      c.p += n;
    }
  }
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// A leading '+' is rejected. Only a single '0' may start the integer part, so in "[01]" the number
// ends after the 0 and ParseArray then fails at the '1'.
bool ParseNumber(Cursor& c, JsonValue* out) {
  const char* start = c.p;
  if (c.Peek() == '-') ++c.p;
  if (c.Peek() == '0') {
    ++c.p;
  } else if (IsDigit(c.Peek())) {
    while (IsDigit(c.Peek())) ++c.p;
  } else {
    return c.Fail("malformed JSON: bad number");
  }
  if (c.Peek() == '.') {
    ++c.p;
    if (!IsDigit(c.Peek())) return c.Fail("malformed JSON: bad number");
    while (IsDigit(c.Peek())) ++c.p;
  }
  if (c.Peek() == 'e' || c.Peek() == 'E') {
    ++c.p;
    if (c.Peek() == '+' || c.Peek() == '-') ++c.p;
    if (!IsDigit(c.Peek())) return c.Fail("malformed JSON: bad number");
    while (IsDigit(c.Peek())) ++c.p;
  }
  out->kind = JsonValue::kNumber;
  // The syntax was checked above, so from_chars only sees a well-formed number.
  auto r = std::from_chars(start, c.p, out->number);
  // Out of range: keep a value no field accepts rather than failing the syntax.
  if (r.ec == std::errc::result_out_of_range) out->number = 1e300;
  return true;
}

bool ParseArray(Cursor& c, JsonValue* out, int depth) {
  ++c.p;
  out->kind = JsonValue::kArray;
  c.SkipSpace();
  if (c.Peek() == ']') {
    ++c.p;
    return true;
  }
  for (;;) {
    // The element is added before it is parsed. If parsing fails, a partial element stays in
    // items, and out is not usable.
    out->items.emplace_back();
    if (!ParseValue(c, &out->items.back(), depth + 1)) return false;
    c.SkipSpace();
    if (c.Peek() == ',') {
      ++c.p;
    } else if (c.Peek() == ']') {
      ++c.p;
      return true;
    } else {
      // A trailing comma such as "[1,]" never gets here: ParseValue sees ']' and ParseNumber fails
      // with "bad number".
      return c.Fail("malformed JSON: expected ',' or ']'");
    }
  }
}

bool ParseObject(Cursor& c, JsonValue* out, int depth) {
  ++c.p;
  out->kind = JsonValue::kObject;
  c.SkipSpace();
  if (c.Peek() == '}') {
    ++c.p;
    return true;
  }
  for (;;) {
    c.SkipSpace();
    // This check rejects a trailing comma in an object, as in {"a":1,}.
    if (c.Peek() != '"') return c.Fail("malformed JSON: expected a field name");
    out->members.emplace_back();
    // Duplicate names are not merged. Each one is kept as its own member, in input order.
    if (!ParseString(c, &out->members.back().name)) return false;
    c.SkipSpace();
    if (c.Peek() != ':') return c.Fail("malformed JSON: expected ':'");
    ++c.p;
    // The value is parsed at depth + 1, the same as array items.
    if (!ParseValue(c, &out->members.back().value, depth + 1)) return false;
    c.SkipSpace();
    if (c.Peek() == ',') {
      ++c.p;
    } else if (c.Peek() == '}') {
      ++c.p;
      return true;
    } else {
      return c.Fail("malformed JSON: expected ',' or '}'");
    }
  }
}

bool ParseValue(Cursor& c, JsonValue* out, int depth) {
  // Checked before any recursion, so deeply nested input fails here instead of using more stack.
  // The top-level value is at depth 0.
  if (depth > kJsonMaxDepth) return c.Fail("malformed JSON: nested too deeply");
  c.SkipSpace();
  if (c.AtEnd()) return c.Fail("malformed JSON: unexpected end");
  switch (c.Peek()) {
    case '{': return ParseObject(c, out, depth);
    case '[': return ParseArray(c, out, depth);
    case '"':
      out->kind = JsonValue::kString;
      return ParseString(c, &out->text);
    case 't':
      // The Literal check comes after kind is set, so on failure out may still read as a bool.
      out->kind = JsonValue::kBool;
      out->boolean = true;
      return c.Literal("true");
    case 'f':
      out->kind = JsonValue::kBool;
      // boolean stays at its default false, because out always starts default-constructed.
      return c.Literal("false");
    // kind stays at its default kNull.
    case 'n': return c.Literal("null");
    // This branch handles '-' and digits. Any other character fails inside ParseNumber.
    default: return ParseNumber(c, out);
  }
}

}  // namespace

bool ParseJson(std::string_view text, JsonValue* out, std::string* error) {
  error->clear();
  *out = JsonValue{};
  Cursor c{text.data(), text.data(), text.data() + text.size(), error};
  if (!ParseValue(c, out, 0)) return false;
  c.SkipSpace();
  // A second value or stray bytes after the first value make the whole text fail, so "1 2" is an
  // error.
  if (!c.AtEnd()) return c.Fail("malformed JSON: text after the value");
  return true;
}

}  // namespace mjtool
