// Just enough JSON for the Debug Adapter Protocol: a value tree, a parser
// that refuses what it does not understand, and a compact writer.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dbg {

struct Json {
  enum Type { Null, Bool, Number, String, Array, Object } type = Null;
  bool b = false;
  double n = 0;
  std::string s;
  std::vector<Json> items;                           // Array
  // Object: keys[i] names values[i], in insertion order (two vectors, since a
  // pair would need Json complete here).
  std::vector<std::string> keys;
  std::vector<Json> values;

  static Json Of(bool v) { Json j; j.type = Bool; j.b = v; return j; }
  static Json Of(int64_t v) { Json j; j.type = Number; j.n = static_cast<double>(v); return j; }
  static Json Of(int v) { return Of(static_cast<int64_t>(v)); }
  static Json Of(const std::string& v) { Json j; j.type = String; j.s = v; return j; }
  static Json Of(const char* v) { return Of(std::string(v)); }
  static Json MakeArray() { Json j; j.type = Array; return j; }
  static Json MakeObject() { Json j; j.type = Object; return j; }

  // The field's value, or a null value when absent (or not an object).
  const Json& operator[](const std::string& key) const;
  Json& Set(const std::string& key, Json value);
  Json& Push(Json value);
  int64_t Int(int64_t fallback = 0) const { return type == Number ? static_cast<int64_t>(n) : fallback; }
  std::string Str() const { return type == String ? s : std::string(); }
};

bool ParseJson(const std::string& text, Json* out);
std::string DumpJson(const Json& j);

}  // namespace dbg
