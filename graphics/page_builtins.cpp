// Builtins of the page store and the image loaders: creating, releasing and
// measuring pages, alpha links, colour values, image queries and pic_unpack.
#include <algorithm>
#include <string>

#include "base/run_mode.h"
#include "graphics/compose.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/ops.h"
#include "graphics/sprite.h"
#include "platform/cp932.h"
#include "runtime/builtin.h"
#include "runtime/error.h"

namespace gfx {
namespace {

using rt::Args;
using rt::BuiltinStatus;
using rt::Done;

// page_create and page_create_withalfa: sizes of 0 or less are reported and
// taken as 1; a page larger than the store allows runs out of memory.
Page* CreateSized(Args& a, const char* size_message) {
  // The third argument defaults to 1 and picks a 24-bit page when nonzero, an 8-bit page when 0.
  // ScriptError reports and returns, so a size of 0 or less still ends in a page: width -5 becomes
  // 1.
  int32_t w = a.Int(1), h = a.Int(2);
  const bool full = a.Int(3, 1) != 0;
  // The message goes through "%s" so that any percent sign in it is printed as it stands, not read
  // as a format.
  if (w <= 0 || h <= 0) rt::ScriptError("%s", size_message);
  w = std::max(w, 1);
  h = std::max(h, 1);
  // After the clamp both sides are at least 1, so these never return null and the callers may take
  // ->handle directly.
  return full ? CreatePage24(w, h) : CreatePage8(w, h);
}

BuiltinStatus page_create(Args& a) {
  return Done(CreateSized(a, SJ("page_create : 大きさが０以下のページは作成できません"))->handle);
}

BuiltinStatus page_create_withalfa(Args& a) {
  Page* p = CreateSized(a, SJ("page_create_withalfa : 大きさが０以下のページは作成できません"));
  // The alpha page comes from CreatePage8, so every value starts at 0 and the whole page starts
  // opaque. It is a separate registered page with its own handle; owns_alpha makes page_release
  // free it with p.
  Page* alpha = CreatePage8(p->width, p->height);
  p->alpha = alpha->handle;
  p->owns_alpha = true;
  return Done(p->handle);
}

// The page for an image name that does not resolve or decode: 1 × 1, 8-bit
// for an alpha name.
Page* PlaceholderPage(const char* name) { return IsAlphaName(name) ? CreatePage8(1, 1) : CreatePage24(1, 1); }

// Every path returns a live page, so the builtins below dereference the result without a check.
Page* CreateFromFile(const char* name, bool with_alpha) {
  std::string file;
  if (!ResolveImage(name, &file)) {
    rt::ScriptError(SJ("page_create_file : ファイル[%s]が存在しません"), name);
    // A name that does not resolve is reported; one that resolves but fails to decode (next lines)
    // falls back silently.
    return PlaceholderPage(name);
  }
  Page* p = LoadImagePage(file);
  if (!p) return PlaceholderPage(name);
  if (!with_alpha) return p;
  std::string alpha_file;
  // The companion alpha image is the base name with "_" appended. A missing or undecodable
  // companion is not an error and leaves the page without alpha.
  if (!ResolveImage((ImageBaseName(name) + "_").c_str(), &alpha_file)) return p;
  Page* alpha = LoadImagePage(alpha_file);
  if (!alpha) return p;
  // An alpha image that cannot serve (not 8-bit, another size) is dropped.
  if (!alpha->eight_bit || alpha->width != p->width || alpha->height != p->height) {
    // Forced, so the rejected page is freed whatever its protect flag.
    ReleasePage(alpha, true);
    return p;
  }
  p->alpha = alpha->handle;
  p->owns_alpha = true;
  return p;
}

BuiltinStatus page_create_file(Args& a) { return Done(CreateFromFile(a.Text(1), false)->handle); }
BuiltinStatus page_create_file_withalfa(Args& a) { return Done(CreateFromFile(a.Text(1), true)->handle); }

// The unknown handle, the page still shown by a sprite and the protected page each return 0 and
// change nothing. Only the first two are reported.
BuiltinStatus page_release(Args& a) {
  Page* p = FindPage(a.Int(1));
  if (!p) {
    rt::ScriptError("%s", SJ("page_release : ページが存在しません"));
    return Done(0);
  }
  if (PageShownBySprite(p)) {
    rt::ScriptError("%s", SJ("page_release : 指定されたページはスプライトに参照されています\n先にスプライトを解放してください"));
    return Done(0);
  }
  if (p->protect) return Done(0);
  // The owned alpha page goes first. Its release is not forced, so a protected alpha page stays
  // live and only loses its owner.
  if (p->owns_alpha) {
    if (Page* alpha = FindPage(p->alpha)) ReleasePage(alpha);
  }
  ReleasePage(p);
  return Done(0);
}

// The mode value is stored as given, unchecked. MarkAll runs only on a real change, so that
// sprites showing the page are recomposed.
BuiltinStatus page_drawmode(Args& a) {
  Page* p = FindPage(a.Int(1));
  if (!p) {
    rt::ScriptError("%s", SJ("page_drawmode : ページが存在しません"));
    return Done(0);
  }
  if (p->eight_bit) {
    rt::ScriptError("%s", SJ("page_drawmode : ８ビットページは変更できません"));
    return Done(0);
  }
  const int32_t mode = a.Int(2);
  if (mode != p->draw_mode) {
    p->draw_mode = mode;
    MarkAll(p);
  }
  return Done(0);
}

// Handle 0 removes the link. Any other handle must pass the checks AlphaPage applies later: live,
// 8-bit and the page's size.
BuiltinStatus page_set_antidata(Args& a) {
  Page* p = FindPage(a.Int(1));
  if (!p) {
    rt::ScriptError("%s", SJ("set_antidata : 設定の親ページが存在しません"));
    return Done(0);
  }
  const int32_t handle = a.Int(2);
  Page* alpha = nullptr;
  if (handle != 0) {
    alpha = FindPage(handle);
    if (!alpha) {
      rt::ScriptError("%s", SJ("set_antidata : αページが存在しません"));
      return Done(0);
    }
    if (!alpha->eight_bit) {
      rt::ScriptError("%s", SJ("page_set_antidata : αデータのページは８ビットで無いといけません"));
      return Done(0);
    }
    if (alpha->width != p->width || alpha->height != p->height) {
      rt::ScriptError("%s", SJ("page_set_antidata : ページの大きさをそろえる必要が有ります。"));
      return Done(0);
    }
  }
  // Linking the alpha page the page already owns keeps it as it is, rather
  // than releasing it and linking a dead handle.
  if (handle != 0 && handle == p->alpha) return Done(0);
  // Only an owned old alpha page is released. The new link is never owned, so releasing p later
  // leaves the linked page alive.
  if (p->owns_alpha) {
    if (Page* old = FindPage(p->alpha)) ReleasePage(old);
    p->owns_alpha = false;
  }
  p->alpha = handle;
  MarkAll(p);
  return Done(0);
}

// A sprite handle is accepted and replaced by the handle of the page it shows. Because pages and
// sprites share one handle space, the two lookups cannot both match.
BuiltinStatus get_alfapage(Args& a) {
  int32_t h = a.Int(1);
  if (Sprite* s = FindSprite(h)) h = s->page;
  Page* p = FindPage(h);
  if (!p) {
    rt::ScriptError("%s", SJ("get_alfapage : 指定ページが存在しません"));
    return Done(0);
  }
  // A dead, resized or non-8-bit link reads as 0, the same as no link.
  Page* alpha = AlphaPage(p);
  return Done(alpha ? alpha->handle : 0);
}

BuiltinStatus page_len_x(Args& a) {
  Page* p = FindPage(a.Int(1));
  if (!p) rt::ScriptError("%s", SJ("page_len_x : ページが存在しません"));
  // An unknown page is reported and measures 0.
  return Done(p ? p->width : 0);
}

BuiltinStatus page_len_y(Args& a) {
  Page* p = FindPage(a.Int(1));
  if (!p) rt::ScriptError("%s", SJ("page_len_y : ページが存在しません"));
  return Done(p ? p->height : 0);
}

BuiltinStatus is_page(Args& a) { return Done(IsPage(a.Int(1)) ? 1 : 0); }

// Each channel is clamped, so 300 gives 255 and -4 gives 0.
int32_t Channel(int32_t v) { return std::clamp(v, 0, 255); }

BuiltinStatus rgb(Args& a) {
  // Red goes in the low byte. Example: rgb(255, 128, 0) = 255 + 128 × 256 = 33023, which is
  // 0x0080FF.
  return Done(Channel(a.Int(1)) + Channel(a.Int(2)) * 256 + Channel(a.Int(3)) * 65536);
}

BuiltinStatus rgba(Args& a) {
  // The fourth value fills the top byte. As an int32 any value of 128 or more there makes the
  // result negative: rgba(0, 0, 0, 255) is -16777216.
  const uint32_t v = static_cast<uint32_t>(Channel(a.Int(1))) | static_cast<uint32_t>(Channel(a.Int(2))) << 8 |
                     static_cast<uint32_t>(Channel(a.Int(3))) << 16 | static_cast<uint32_t>(Channel(a.Int(4))) << 24;
  return Done(static_cast<int32_t>(v));
}

// --- images

BuiltinStatus pic_exist(Args& a) {
  std::string file;
  // Only resolution is tested; the file is not decoded.
  return Done(ResolveImage(a.Text(1), &file) ? 1 : 0);
}

// pic_len_x and pic_len_y: a missing image is 1 in release mode; in
// development mode it is reported until it exists or the user ends the program.
BuiltinStatus PicLen(Args& a, const char* message, bool width) {
  const char* name = a.Text(1);
  std::string file;
  // In development mode each failed lookup is reported and then retried. The loop ends only when
  // the file appears or the error box ends the program.
  while (!ResolveImage(name, &file)) {
    if (!base::IsDevMode()) return Done(1);
    rt::ScriptError(message, name);
  }
  int32_t w = 0, h = 0;
  ImageSize(file, &w, &h);
  return Done(width ? w : h);
}

BuiltinStatus pic_len_x(Args& a) { return PicLen(a, SJ("pic_len_x : ファイル[%s]が存在しません"), true); }
BuiltinStatus pic_len_y(Args& a) { return PicLen(a, SJ("pic_len_y : ファイル[%s]が存在しません"), false); }

BuiltinStatus pic_unpack(Args& a) {
  Page* dst = FindPage(a.Int(1));
  const char* name = a.Text(2);
  if (!dst) {
    rt::ScriptError("%s", SJ("pic_unpack : ページが存在しません"));
    return Done(0);
  }
  std::string file;
  if (!ResolveImage(name, &file)) {
    rt::ScriptError(SJ("pic_unpack : ファイル[%s]が存在しません"), name);
    return Done(0);
  }
  // Full-colour images cannot go onto an 8-bit page. 8-bit images onto one copy their indices.
  if (dst->eight_bit && ImageIsFullColour(file)) {
    rt::ScriptError(SJ("pic_unpack : ファイル[%s]を8bitページに転送しています"), name);
    return Done(0);
  }
  bool cached = false;
  // Each GetImage is paired with a DropImage that takes its cached flag: the alpha image's at 685,
  // the image's at 688, on every path once it succeeded.
  Page* img = GetImage(file, &cached);
  if (!img) return Done(0);
  // The whole image is placed at the script's position. ClipCopy trims both origins and the size
  // to what lands on dst.
  CopyArea area{0, 0, a.Int(3), a.Int(4), img->width, img->height};
  if (ClipCopy(img, dst, &area)) {
    std::string alpha_file;
    bool alpha_cached = false;
    Page* alpha = nullptr;
    if (ResolveImage((ImageBaseName(name) + "_").c_str(), &alpha_file)) alpha = GetImage(alpha_file, &alpha_cached);
    // The alpha image serves only where it covers the image.
    CopyArea through = area;
    // The alpha image must cover the whole clipped area. Example: a 100 × 50 image at (0, 0) with
    // an 80 × 50 alpha clips through.w to 80, which differs from 100, so the image is copied
    // plainly.
    if (alpha && alpha->eight_bit && ClipCopy(alpha, dst, &through) && through.w == area.w && through.h == area.h) {
      // t = 0 blends at full strength. dst's own alpha page, if valid, is updated too; AlphaPage
      // gives null when there is none.
      AlphaBlend(img, alpha, dst, AlphaPage(dst), area, 0);
    } else {
      PlainCopy(img, dst, area);
    }
    DropImage(alpha, alpha_cached);
    // Only the clipped rectangle is marked, and only when something was drawn.
    MarkChanged(dst, area.dx, area.dy, area.w, area.h);
  }
  DropImage(img, cached);
  return Done(0);
}

BuiltinStatus pic_set_key(Args& a) {
  SetScrambleKey(a.Text(1));
  return Done(0);
}

}  // namespace

// The script names stay exactly as scripts spell them, including "alfa".
void RegisterPageBuiltins() {
  rt::RegisterBuiltin("page_create", page_create);
  rt::RegisterBuiltin("page_create_withalfa", page_create_withalfa);
  rt::RegisterBuiltin("page_create_file", page_create_file);
  rt::RegisterBuiltin("page_create_file_withalfa", page_create_file_withalfa);
  rt::RegisterBuiltin("page_release", page_release);
  rt::RegisterBuiltin("page_drawmode", page_drawmode);
  rt::RegisterBuiltin("page_set_antidata", page_set_antidata);
  rt::RegisterBuiltin("get_alfapage", get_alfapage);
  rt::RegisterBuiltin("page_len_x", page_len_x);
  rt::RegisterBuiltin("page_len_y", page_len_y);
  rt::RegisterBuiltin("is_page", is_page);
  rt::RegisterBuiltin("rgb", rgb);
  rt::RegisterBuiltin("rgba", rgba);
  rt::RegisterBuiltin("pic_exist", pic_exist);
  rt::RegisterBuiltin("pic_len_x", pic_len_x);
  rt::RegisterBuiltin("pic_len_y", pic_len_y);
  rt::RegisterBuiltin("pic_unpack", pic_unpack);
  rt::RegisterBuiltin("pic_set_key", pic_set_key);
}

}  // namespace gfx
