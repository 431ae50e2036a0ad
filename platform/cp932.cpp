// CP932 <-> UTF-8 through glibc iconv: the one converter of the program
// (titles, boxes, the clipboard, file names, the settings file).
#include "platform/cp932.h"

#include <cerrno>
#include <iconv.h>

#include <mutex>
#include <unordered_map>

namespace plat {
namespace {

// Converts with one iconv descriptor per direction, created on first use.
// iconv descriptors are not thread-safe, so each direction has its lock.
struct Converter {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  std::mutex lock;
};

bool Convert(Converter& c, const char* to, const char* from, std::string_view in,
             std::string* out, bool lenient) {
  std::lock_guard<std::mutex> guard(c.lock);
  if (c.cd == reinterpret_cast<iconv_t>(-1)) {
    c.cd = iconv_open(to, from);
    if (c.cd == reinterpret_cast<iconv_t>(-1)) return false;
  }
  iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
  out->clear();
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char buf[1024];
  while (src_left > 0) {
    char* dst = buf;
    size_t dst_left = sizeof buf;
    size_t r = iconv(c.cd, &src, &src_left, &dst, &dst_left);
    out->append(buf, static_cast<size_t>(dst - buf));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      if (!lenient) return false;
      out->push_back('?');  // skip one undecodable byte
      ++src;
      --src_left;
      iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return true;
}

// Function-local, so that conversions made during static initialisation
// find their converter constructed.
Converter& ToUtf8() {
  static Converter c;
  return c;
}
Converter& ToCp932() {
  static Converter c;
  return c;
}

}  // namespace

std::string Utf8FromCp932(std::string_view cp932) {
  std::string out;
  if (!Convert(ToUtf8(), "UTF-8", "CP932", cp932, &out, true)) return std::string(cp932);
  return out;
}

bool Utf8FromCp932Strict(std::string_view cp932, std::string* out) {
  return Convert(ToUtf8(), "UTF-8", "CP932", cp932, out, false);
}

bool OsPathFromCp932(std::string_view cp932, std::string* out) {
  std::string slashed;
  slashed.reserve(cp932.size());
  for (size_t i = 0; i < cp932.size();) {
    bool lead = IsLeadByte(static_cast<uint8_t>(cp932[i])) && i + 1 < cp932.size();
    if (lead) {
      slashed.append(cp932.substr(i, 2));
      i += 2;
    } else {
      slashed += cp932[i] == '\\' ? '/' : cp932[i];
      ++i;
    }
  }
  return Utf8FromCp932Strict(slashed, out);
}

bool Cp932FromUtf8(std::string_view utf8, std::string* out) {
  return Convert(ToCp932(), "CP932", "UTF-8", utf8, out, false);
}

const char* Cp932Literal(const char* utf8) {
  static std::mutex lock;
  static std::unordered_map<const char*, std::string>* cache =
      new std::unordered_map<const char*, std::string>();  // lives until exit
  std::lock_guard<std::mutex> guard(lock);
  auto it = cache->find(utf8);
  if (it != cache->end()) return it->second.c_str();
  std::string text;
  if (!Cp932FromUtf8(utf8, &text)) text = utf8;  // a program text must convert
  return cache->emplace(utf8, std::move(text)).first->second.c_str();
}

}  // namespace plat
