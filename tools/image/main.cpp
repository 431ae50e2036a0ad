// velnor-image: converts images between PNG, BMP or JPEG and the engine's
// RCT (24-bit) and RC8 (8-bit) formats, with the runtime's own decoders and
// encoders. See Usage() for the commands.
//
// Scrambled RCT images ("TS") carry the two trailer bytes "VL" (0x56 0x4C)
// at the end of their compressed data before scrambling; the runtime checks
// them to tell a right key from a wrong one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/hash.h"
#include "graphics/codec.h"
#include "graphics/ops.h"
#include "graphics/page.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "tools/image/png_depth.h"

namespace {

// Converts one image file per run. main parses the arguments into Options, builds a scramble key
// from --key when it is given, and calls Decode. Decode picks a decoder from the file's leading
// bytes and fills an Image with a colour page, an optional transparency page and a stored base
// name. The info command prints from that Image. The to-rct, to-rc8 and to-png commands pass it to
// ToRct, ToRc8 or ToPng, which may decode a second base image, rewrite pixels in place, and encode
// the result through Write. Runtime errors go to stderr through Fail with status 1, and argument
// errors go through Usage.
int Usage(FILE* out) {
  std::fputs(
      "usage: velnor-image COMMAND INPUT [options]\n"
      "\n"
      "Commands:\n"
      "  to-rct INPUT -o OUT.rct     24-bit RCT image (TC00; TS00 with --key)\n"
      "      --key TEXT              scramble with the key of this text (as pic_set_key sets it)\n"
      "      --diff BASE             differential image (TC01/TS01) against the image file BASE:\n"
      "                              pixels equal to BASE's become pure red (the runtime takes\n"
      "                              them from the base image)\n"
      "      --base-name NAME        base image name stored in the file (default: BASE's name\n"
      "                              without folder and extension)\n"
      "      --alpha OUT_.rc8        also write the image's transparency as an RC8 image\n"
      "  to-rc8 INPUT -o OUT.rc8     8-bit RC8 image: an 8-bit BMP keeps its palette; other\n"
      "                              images need 256 colours or fewer, or one of:\n"
      "      --grey                  the blue channel as grey levels (grey-scale masks)\n"
      "      --alpha                 the image's transparency (255 - alpha; 0 is opaque)\n"
      "  to-png INPUT -o OUT.png     decodes any supported image into a 24-bit PNG\n"
      "      --key TEXT              key of a scrambled RCT image\n"
      "      --base BASE             base image file of a differential RCT image\n"
      "      --alpha                 write the transparency page (grey) instead of the colours\n"
      "  info INPUT                  prints the format, size and depth\n"
      "\n"
      "Inputs: PNG (8 or 16 bits per sample, any colour type; 16 bits are reduced to 8\n"
      "with a note), BMP (8, 24 or 32 bits, uncompressed), JPEG, RCT, RC8.\n",
      out);
  // The same text serves --help on stdout, which succeeds, and every argument error on stderr,
  // which returns 2.
  return out == stdout ? 0 : 2;
}

struct Image {
  // A label for info output and error messages, for example "RCT (scrambled), differential".
  std::string format;
  gfx::Page* colour = nullptr;  // 24-bit, or the 8-bit image
  gfx::Page* alpha = nullptr;   // 8-bit transparency, when the file has one
  std::string base_name;        // differential RCT images
};

// Copies the whole file into a byte vector for the decoders; false when the platform read fails.
bool ReadFile(const std::string& path, std::vector<uint8_t>* out) {
  std::string bytes;
  if (!plat::ReadWholeFile(path, &bytes)) return false;
  out->assign(bytes.begin(), bytes.end());
  return true;
}

// The decoder is chosen by content, not by extension: the RCT/RC8 header test runs first, then the
// PNG, BMP and JPEG signatures. key is only handed to the RCT decoder. On false, *why holds a
// message that names path.
bool Decode(const std::string& path, const uint8_t* key, Image* img, std::string* why) {
  std::vector<uint8_t> b;
  if (!ReadFile(path, &b)) {
    *why = "cannot read " + path;
    return false;
  }
  gfx::RctHeader h;
  bool ok = false;
  if (gfx::ReadRctHeader(b.data(), b.size(), &h)) {
    img->format = h.kind == gfx::RctKind::kRc8 ? "RC8" : h.scrambled ? "RCT (scrambled)" : "RCT";
    // The differential mark is appended to whichever label was chosen, so it also appears after
    // "RCT (scrambled)".
    if (h.differential) img->format += ", differential";
    // Besides the page, RCT decoding returns the stored base image name into img->base_name, which
    // ToPng and info later test for emptiness.
    img->colour = h.kind == gfx::RctKind::kRc8 ? gfx::DecodeRc8(b.data(), b.size())
                                                : gfx::DecodeRct(b.data(), b.size(), key, &img->base_name);
    ok = img->colour != nullptr;
  } else if (b.size() >= 8 && std::memcmp(b.data(), "\x89PNG", 4) == 0) {
    img->format = "PNG";
    std::vector<uint8_t> eight;
    std::string note;
    // A PNG whose samples are not 8 bits is rewritten as an 8-bit RGB or RGBA PNG before the
    // runtime decoder sees it. When conversion returns false (already 8-bit, or unreadable), the
    // original bytes are decoded unchanged.
    if (vimage::ConvertPngTo8Bit(b, &eight, &note)) {
      b.swap(eight);
      if (!note.empty()) std::fprintf(stderr, "velnor-image: note: %s: %s\n", path.c_str(), note.c_str());
    }
    ok = gfx::DecodePng(b.data(), b.size(), &img->colour, &img->alpha);
  } else if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') {
    img->format = "BMP";
    gfx::Page *colour = nullptr, *eight = nullptr;
    // When DecodeBmp gives a colour page, its 8-bit page, if any, becomes the transparency; when
    // it gives no colour page, the 8-bit page is the image itself.
    ok = gfx::DecodeBmp(b.data(), b.size(), &colour, &eight);
    img->colour = colour ? colour : eight;
    img->alpha = colour ? eight : nullptr;
  } else if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8) {
    img->format = "JPEG";
    img->colour = gfx::DecodeJpeg(b.data(), b.size());
    ok = img->colour != nullptr;
  } else {
    *why = path + ": not a PNG, BMP, JPEG, RCT or RC8 image";
    return false;
  }
  // One message covers every decoder failure once the format is known.
  if (!ok) *why = path + ": the " + img->format + " data cannot be decoded (damaged, or a form the runtime does not read)";
  return ok;
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  // An empty buffer is treated as a failed write, so an encoder that returns nothing is reported
  // instead of leaving an empty file.
  if (bytes.empty() || !plat::WriteFileAtomic(path, bytes.data(), bytes.size(), false)) {
    std::fprintf(stderr, "velnor-image: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// Turns the key text and the stored base name from UTF-8 into CP932. A character with no CP932
// form ends the whole program with status 2 instead of returning.
std::string Cp932(const std::string& utf8) {
  std::string out;
  if (!plat::Cp932FromUtf8(utf8, &out)) {
    std::fprintf(stderr, "velnor-image: \"%s\" has characters without a Shift-JIS form\n", utf8.c_str());
    std::exit(2);
  }
  return out;
}

// Example: "dir\bg_01.png" and "dir/bg_01.png" both give "bg_01". Only the last dot is cut, so
// "a.b.png" gives "a.b", and a name without a dot is kept whole.
std::string BaseNameOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// An 8-bit page from a colour image with 256 colours or fewer.
gfx::Page* Palettize(const gfx::Page* p) {
  // Maps each packed colour to its palette index, assigned in order of first appearance in a
  // row-by-row scan. For example, the first pixel's colour gets 0 and the next new colour gets 1.
  std::map<uint32_t, uint8_t> index;
  gfx::Page* out = gfx::CreatePage8(p->width, p->height);
  for (int32_t y = 0; y < p->height; ++y)
    for (int32_t x = 0; x < p->width; ++x) {
      const uint8_t* px = gfx::Row(p, y) + x * 3;
      // Packs the three pixel bytes into one key, first byte lowest. The same three bytes are
      // copied into the palette entry, which is four bytes wide; its fourth byte is not written.
      uint32_t c = px[0] | px[1] << 8 | px[2] << 16;
      auto it = index.find(c);
      if (it == index.end()) {
        // Checked only when a new colour appears, so an image with exactly 256 colours still
        // succeeds, and the 257th colour releases the page.
        if (index.size() == 256) {
          gfx::ReleasePage(out, true);
          return nullptr;
        }
        uint8_t i = static_cast<uint8_t>(index.size());
        it = index.emplace(c, i).first;
        std::memcpy(out->palette + i * 4, px, 3);
      }
      gfx::Row(out, y)[x] = it->second;
    }
  return out;
}

// Takes the first byte of each 24-bit pixel, or of the palette entry for an 8-bit page. Usage
// calls this the blue channel, so pixels are stored blue first.
gfx::Page* GreyFromBlue(const gfx::Page* p) {
  gfx::Page* out = gfx::CreatePage8(p->width, p->height);
  for (int32_t y = 0; y < p->height; ++y)
    for (int32_t x = 0; x < p->width; ++x)
      gfx::Row(out, y)[x] = p->eight_bit ? p->palette[gfx::Row(p, y)[x] * 4] : gfx::Row(p, y)[x * 3];
  return out;
}

// Marks the pixels equal to the base image's with pure red; returns how
// many pixels were pure red already (they will show the base's pixel).
int MakeDifferential(gfx::Page* p, const gfx::Page* base) {
  int clashes = 0;
  for (int32_t y = 0; y < p->height; ++y)
    for (int32_t x = 0; x < p->width; ++x) {
      uint8_t* px = gfx::Row(p, y) + x * 3;
      // Pixels outside the base image's area are never replaced; they count as clashes only when
      // they are already pure red.
      bool inside = x < base->width && y < base->height;
      // Pure red is the byte triple 0,0,255 (blue, green, red). A pure-red pixel that matches the
      // base is no clash, because the base gives back the same colour.
      if (px[0] == 0 && px[1] == 0 && px[2] == 255 && (!inside || std::memcmp(px, gfx::Row(base, y) + x * 3, 3) != 0))
        ++clashes;
      if (inside && std::memcmp(px, gfx::Row(base, y) + x * 3, 3) == 0) {
        px[0] = 0;
        px[1] = 0;
        px[2] = 255;
      }
    }
  return clashes;
}

struct Options {
  std::string command, input, output, key, diff, base_name, alpha_out, base_file;
  bool grey = false, alpha = false;
};

// argv[1] is the command, and the only plain word accepted is the single input. A second plain
// word, an unknown option, an option without its value, or no input at all makes the parse fail.
// Options a command doesn't use are accepted and ignored, and a repeated option keeps its last
// value.
bool Parse(int argc, char** argv, Options* o) {
  if (argc < 2) return false;
  o->command = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    // Advances i past the value, so the loop does not read the value again as an argument.
    auto next = [&](std::string* to) {
      if (i + 1 >= argc) return false;
      *to = argv[++i];
      return true;
    };
    if (a == "-o") { if (!next(&o->output)) return false; }
    else if (a == "--key") { if (!next(&o->key)) return false; }
    else if (a == "--diff") { if (!next(&o->diff)) return false; }
    else if (a == "--base-name") { if (!next(&o->base_name)) return false; }
    else if (a == "--base") { if (!next(&o->base_file)) return false; }
    else if (a == "--grey") o->grey = true;
    else if (a == "--alpha") {
      // --alpha takes a file name only after to-rct. This works because the command is read from
      // argv[1] before the loop starts.
      if (o->command == "to-rct") { if (!next(&o->alpha_out)) return false; }
      else o->alpha = true;
    } else if (!a.empty() && a[0] == '-') return false;
    else if (o->input.empty()) o->input = a;
    else return false;
  }
  return !o->input.empty();
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "velnor-image: %s\n", why.c_str());
  return 1;
}

int ToRct(const Options& o, const uint8_t* key, Image& img) {
  // An 8-bit image is widened into a new 24-bit page first, because MakeDifferential and the RCT
  // output work on 3-byte pixels.
  if (img.colour->eight_bit) {
    gfx::Page* c = gfx::CreatePage24(img.colour->width, img.colour->height);
    gfx::PlainCopy(img.colour, c, gfx::CopyArea{0, 0, 0, 0, c->width, c->height});
    img.colour = c;
  }
  std::string base_name;
  // The base image is decoded without a key and must be 24-bit. The name stored in the output is
  // the CP932 form of --base-name or of the base file's name.
  if (!o.diff.empty()) {
    Image base;
    std::string why;
    if (!Decode(o.diff, nullptr, &base, &why)) return Fail(why);
    if (base.colour->eight_bit) return Fail("the base image must be a colour image");
    int clashes = MakeDifferential(img.colour, base.colour);
    if (clashes) std::fprintf(stderr, "velnor-image: warning: %d pure red pixels will show the base image\n", clashes);
    base_name = Cp932(o.base_name.empty() ? BaseNameOf(o.diff) : o.base_name);
  }
  // The colour image is written before transparency is checked, so a missing transparency fails
  // with OUT already written.
  if (!Write(o.output, gfx::EncodeRct(img.colour, base_name, key))) return 1;
  if (!o.alpha_out.empty()) {
    if (!img.alpha) return Fail(o.input + " has no transparency");
    if (!Write(o.alpha_out, gfx::EncodeRc8(img.alpha))) return 1;
  }
  return 0;
}

int ToRc8(const Options& o, Image& img) {
  gfx::Page* eight = nullptr;
  // The source is chosen in this order: --alpha wins over --grey, then an 8-bit image keeps its
  // own page and palette, and only a 24-bit image is palettized.
  if (o.alpha) {
    if (!img.alpha) return Fail(o.input + " has no transparency");
    eight = img.alpha;
  } else if (o.grey) {
    // GreyFromBlue accepts 8-bit and 24-bit pages alike, so --grey also works on palette images.
    eight = GreyFromBlue(img.colour);
  } else if (img.colour->eight_bit) {
    eight = img.colour;
  } else {
    eight = Palettize(img.colour);
    if (!eight) return Fail(o.input + " has more than 256 colours; use --grey or --alpha");
  }
  return Write(o.output, gfx::EncodeRc8(eight)) ? 0 : 1;
}

int ToPng(const Options& o, Image& img) {
  // A stored base name marks a differential image. Its pure-red pixels are filled from the --base
  // image at the same position, and the name stored in the file is only printed, never compared
  // with that file.
  if (!img.base_name.empty()) {
    if (o.base_file.empty()) {
      std::fprintf(stderr, "velnor-image: warning: differential image on base \"%s\"; pure red pixels kept (see --base)\n",
                   plat::Utf8FromCp932(img.base_name).c_str());
    } else {
      Image base;
      std::string why;
      if (!Decode(o.base_file, nullptr, &base, &why)) return Fail(why);
      gfx::Page* p = img.colour;
      for (int32_t y = 0; y < p->height && y < base.colour->height; ++y)
        for (int32_t x = 0; x < p->width && x < base.colour->width && !base.colour->eight_bit; ++x) {
          uint8_t* px = gfx::Row(p, y) + x * 3;
          if (px[0] == 0 && px[1] == 0 && px[2] == 255) std::memcpy(px, gfx::Row(base.colour, y) + x * 3, 3);
        }
    }
  }
  // With --alpha only the transparency page is written, as grey, and the colour page is ignored.
  if (o.alpha) {
    if (!img.alpha) return Fail(o.input + " has no transparency");
    return Write(o.output, gfx::EncodePngGrey(img.alpha)) ? 0 : 1;
  }
  return Write(o.output, gfx::EncodePngPage(img.colour)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and -h are recognised only as the first argument.
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return Usage(stdout);
  Options o;
  if (!Parse(argc, argv, &o)) return Usage(stderr);
  // key_ptr stays nullptr without --key. With --key, the text is converted to CP932 before
  // BuildNameKey fills the buffer.
  uint8_t key[1024];
  const uint8_t* key_ptr = nullptr;
  if (!o.key.empty()) {
    base::BuildNameKey(Cp932(o.key).c_str(), key);
    key_ptr = key;
  }
  Image img;
  std::string why;
  // Every command decodes the input first, so --key applies to info as well, and an unknown
  // command reaches Usage only after decoding.
  if (!Decode(o.input, key_ptr, &img, &why)) return Fail(why);
  if (o.command == "info") {
    std::printf("%s %dx%d %s%s\n", img.format.c_str(), img.colour->width, img.colour->height,
                img.colour->eight_bit ? "8-bit" : "24-bit", img.alpha ? " with transparency" : "");
    if (!img.base_name.empty()) std::printf("base image: %s\n", plat::Utf8FromCp932(img.base_name).c_str());
    return 0;
  }
  // info needs no -o; every other command does.
  if (o.output.empty()) return Usage(stderr);
  if (o.command == "to-rct") return ToRct(o, key_ptr, img);
  if (o.command == "to-rc8") return ToRc8(o, img);
  if (o.command == "to-png") return ToPng(o, img);
  return Usage(stderr);
}
