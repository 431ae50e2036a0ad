/*
 * Parses JSON text into the Json tree and writes a tree back as compact text. Parser walks a
 * borrowed string with one cursor, i; each Value call skips blanks and picks the object, array,
 * string, literal or number branch by the first character, while depth caps nesting. ParseJson
 * resets the output, parses one value and accepts only whitespace after it. Dump recurses over the
 * tree in the order the object's key and value vectors hold, and the Json accessors find or append
 * fields by linear search over keys.
 */
#include "tools/dbg/json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace dbg {
namespace {

// Holds a reference to the input, so the text must outlive the parser; i only moves forward.
struct Parser {
  const std::string& t;
  size_t i = 0;
  int depth = 0;

  void Blank() {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
  }
  bool Eat(char c) {
    Blank();
    if (i < t.size() && t[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  // Matches a literal at the cursor without skipping blanks, since Value has already done that; on
  // a mismatch i is left unchanged.
  bool Word(const char* w) {
    size_t n = std::char_traits<char>::length(w);
    if (t.compare(i, n, w) != 0) return false;
    i += n;
    return true;
  }
  // Encodes a code point as 1 to 4 UTF-8 bytes; e.g. 0xE9 takes the two-byte branch: 0xC0|3 =
  // 0xC3, then 0x80|0x29 = 0xA9.
  static void Utf8(uint32_t cp, std::string* out) {
    if (cp < 0x80) {
      *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      *out += static_cast<char>(0xC0 | cp >> 6);
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *out += static_cast<char>(0xE0 | cp >> 12);
      *out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | cp >> 18);
      *out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      *out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  // Reads exactly four hex digits of either case; fails when fewer than four characters remain or
  // one is not a digit.
  bool Hex4(uint32_t* v) {
    if (i + 4 > t.size()) return false;
    *v = 0;
    for (int k = 0; k < 4; ++k) {
      char c = t[i++];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      *v = *v << 4 | static_cast<uint32_t>(d);
    }
    return true;
  }
  bool String(std::string* out) {
    if (!Eat('"')) return false;
    while (i < t.size()) {
      char c = t[i++];
      if (c == '"') return true;
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (i >= t.size()) return false;
      char e = t[i++];
      switch (e) {
        case '"': case '\\': case '/': *out += e; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'u': {
          uint32_t cp;
          if (!Hex4(&cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00 && t.compare(i, 2, "\\u") == 0) {
            i += 2;
            uint32_t lo;
            if (!Hex4(&lo) || lo < 0xDC00 || lo > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          Utf8(cp, out);
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  bool Value(Json* out) {
    // The 65th nested level fails, which bounds the recursion on deeply nested input.
    if (++depth > 64) return false;
    Blank();
    bool ok = ValueBody(out);
    --depth;
    return ok;
  }
  bool ValueBody(Json* out) {
    if (i >= t.size()) return false;
    char c = t[i];
    if (c == '{') {
      ++i;
      out->type = Json::Object;
      if (Eat('}')) return true;
      do {
        std::string key;
        Json v;
        Blank();
        // Duplicate keys are all kept; operator[] and Set then see only the first.
        if (!String(&key) || !Eat(':') || !Value(&v)) return false;
        out->keys.push_back(std::move(key));
        out->values.push_back(std::move(v));
      } while (Eat(','));
      return Eat('}');
    }
    if (c == '[') {
      ++i;
      out->type = Json::Array;
      if (Eat(']')) return true;
      do {
        Json v;
        if (!Value(&v)) return false;
        out->items.push_back(std::move(v));
      } while (Eat(','));
      return Eat(']');
    }
    if (c == '"') {
      out->type = Json::String;
      return String(&out->s);
    }
    if (Word("true")) return *out = Json::Of(true), true;
    if (Word("false")) return *out = Json::Of(false), true;
    if (Word("null")) return *out = Json(), true;
    // strtod reads from the raw buffer, which std::string keeps NUL-terminated; a number that
    // overflows to infinity is refused.
    const char* start = t.c_str() + i;
    char* end = nullptr;
    double d = std::strtod(start, &end);
    if (end == start || !std::isfinite(d)) return false;
    i += static_cast<size_t>(end - start);
    out->type = Json::Number;
    out->n = d;
    return true;
  }
};

void Dump(const Json& j, std::string* out) {
  switch (j.type) {
    case Json::Null: *out += "null"; break;
    case Json::Bool: *out += j.b ? "true" : "false"; break;
    case Json::Number: {
      char buf[32];
      // Integral values below 1e15 in magnitude print without a fraction (3.0 as 3); the rest use
      // %.17g, so the double reads back exactly.
      if (j.n == std::floor(j.n) && std::fabs(j.n) < 1e15) std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(j.n));
      else std::snprintf(buf, sizeof buf, "%.17g", j.n);
      *out += buf;
      break;
    }
    case Json::String:
      *out += '"';
      for (char c : j.s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') *out += '\\', *out += c;
        else if (c == '\n') *out += "\\n";
        else if (c == '\r') *out += "\\r";
        else if (c == '\t') *out += "\\t";
        else if (u < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", u);
          *out += buf;
        } else *out += c;
      }
      *out += '"';
      break;
    case Json::Array:
      *out += '[';
      for (size_t k = 0; k < j.items.size(); ++k) {
        if (k) *out += ',';
        Dump(j.items[k], out);
      }
      *out += ']';
      break;
    case Json::Object:
      *out += '{';
      for (size_t k = 0; k < j.keys.size(); ++k) {
        if (k) *out += ',';
        Dump(Json::Of(j.keys[k]), out);
        *out += ':';
        Dump(j.values[k], out);
      }
      *out += '}';
      break;
  }
}

}  // namespace

const Json& Json::operator[](const std::string& key) const {
  // Missing keys and non-objects share one static null, so the returned reference stays valid.
  static const Json null;
  if (type != Object) return null;
  for (size_t k = 0; k < keys.size(); ++k)
    if (keys[k] == key) return values[k];
  return null;
}

Json& Json::Set(const std::string& key, Json value) {
  // Turns the value into an object without clearing any items or scalar it held; an existing key
  // is overwritten in place.
  type = Object;
  for (size_t k = 0; k < keys.size(); ++k)
    if (keys[k] == key) return values[k] = std::move(value);
  keys.push_back(key);
  values.push_back(std::move(value));
  return values.back();
}

Json& Json::Push(Json value) {
  type = Array;
  items.push_back(std::move(value));
  return items.back();
}

bool ParseJson(const std::string& text, Json* out) {
  Parser p{text};
  *out = Json();
  if (!p.Value(out)) return false;
  // Only whitespace may follow the value, so {"a":1}x fails.
  p.Blank();
  return p.i == text.size();
}

std::string DumpJson(const Json& j) {
  std::string out;
  Dump(j, &out);
  return out;
}

}  // namespace dbg
