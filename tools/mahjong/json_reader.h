// A small, bounded JSON reader for the mahjong scorer's input lines.
//
// It reads one complete JSON text (RFC 8259: objects, arrays, strings with
// escapes, numbers, true, false, null) into a plain tree. Hostile input is
// expected: the text is read through a cursor that never passes its end,
// nesting is limited, strings must be valid UTF-8, and every failure comes
// back as a message with the byte offset where reading stopped.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mjtool {

struct JsonMember;

struct JsonValue {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = kNull;
  bool boolean = false;
  double number = 0;
  std::string text;                                        // kString
  std::vector<JsonValue> items;                            // kArray
  std::vector<JsonMember> members;  // kObject, in input order
};

struct JsonMember {
  std::string name;
  JsonValue value;
};

constexpr int kJsonMaxDepth = 16;

// Parses text, which must hold exactly one JSON value (whitespace around it
// is allowed). On failure returns false with *error set.
bool ParseJson(std::string_view text, JsonValue* out, std::string* error);

}  // namespace mjtool
