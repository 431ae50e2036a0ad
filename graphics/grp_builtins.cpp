// The grp_* builtins and their relatives: validate handles in argument order
// with the builtin's own messages, clip, run the kernel, mark the changed
// destination rectangle.
#include <algorithm>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/ops.h"
#include "platform/cp932.h"
#include "runtime/builtin.h"
#include "runtime/error.h"

namespace gfx {
namespace {

using rt::Args;
using rt::BuiltinStatus;
using rt::Done;

// Reports "<name> : <message>" as a script error.
void Fail(const char* name, const char* message_utf8) { rt::ScriptError("%s%s", name, SJ(message_utf8)); }

// Looks up the page handle in argument k. A missing page is reported as "<name> : …" and gives
// null, which every caller turns into Done(0).
Page* PageArg(Args& a, int k, const char* name) {
  Page* p = FindPage(a.Int(k));
  if (!p) Fail(name, " : ページが存在しません");
  return p;
}

// Source and destination of a copy, checked in that order.
bool CopyPages(Args& a, int src_arg, int dst_arg, const char* name, Page** src, Page** dst) {
  *src = FindPage(a.Int(src_arg));
  if (!*src) {
    Fail(name, " : 転送元ページが存在しません");
    return false;
  }
  *dst = FindPage(a.Int(dst_arg));
  if (!*dst) {
    Fail(name, " : 転送先ページが存在しません");
    return false;
  }
  return true;
}

// The rectangle arguments k..k+3, clipped to the page.
bool RectArg(Args& a, int k, const Page* p, Rect* r) {
  *r = Rect{a.Int(k), a.Int(k + 1), a.Int(k + 2), a.Int(k + 3)};
  // Gives false when clipping leaves nothing to draw, and callers then skip both the kernel and
  // the change mark.
  return ClipRect(p, r);
}

// The usual copy arguments: src, sx, sy, w, h, dst, [dx = sx], [dy = sy].
CopyArea CopyArgs(Args& a) {
  // CopyArea takes {sx, sy, dx, dy, w, h}. With only arguments 1–6 given, for example src, 10, 20,
  // 30, 40, dst, the 30×40 block at (10,20) goes to (10,20) on dst.
  const int32_t sx = a.Int(2), sy = a.Int(3);
  return CopyArea{sx, sy, a.Int(7, sx), a.Int(8, sy), a.Int(4), a.Int(5)};
}

// Uses the area after ClipCopy has adjusted it, so only pixels actually written are marked.
void MarkArea(Page* p, const CopyArea& c) { MarkChanged(p, c.dx, c.dy, c.w, c.h); }

// A table argument of at least 256 integers, entries limited to 0..255.
bool TableArg(Args& a, int k, uint8_t out[256]) {
  const rt::Arr* arr = a.ArrRef(k, rt::kIntArray);
  if (!arr || arr->count() < 256) return false;
  // Only the first 256 entries are read, and each is clamped, so -5 becomes 0 and 300 becomes 255.
  // This keeps every lookup byte in range when it is later indexed by a pixel value.
  for (int i = 0; i < 256; ++i) out[i] = static_cast<uint8_t>(std::clamp(arr->ints[i], 0, 255));
  return true;
}

// --- pixels and fills

BuiltinStatus grp_point_get(Args& a) {
  Page* p = PageArg(a, 1, "grp_point_get");
  if (!p) return Done(0);
  const int32_t x = a.Int(2), y = a.Int(3);
  // A point outside the page gives -1, which no packed 24-bit colour can equal. A missing page
  // gives 0 instead.
  if (x < 0 || y < 0 || x >= p->width || y >= p->height) return Done(-1);
  // On an 8-bit page the pixel is a palette index into 4-byte entries; on a 24-bit page it is 3
  // bytes at x*3.
  const uint8_t* px = p->eight_bit ? p->palette + Row(p, y)[x] * 4 : Row(p, y) + x * 3;
  // Bytes are packed in memory order, so bytes 0x10, 0x20, 0x30 give 0x102030.
  return Done(px[0] << 16 | px[1] << 8 | px[2]);
}

BuiltinStatus grp_point_set(Args& a) {
  Page* p = PageArg(a, 1, "grp_point_set");
  if (!p) return Done(0);
  // A 1×1 rectangle goes through the same clipping as the fills, so a point outside the page draws
  // and marks nothing.
  Rect r{a.Int(2), a.Int(3), 1, 1};
  if (ClipRect(p, &r)) {
    FillRect(p, r, static_cast<uint32_t>(a.Int(4)));
    MarkChanged(p, r.x, r.y, 1, 1);
  }
  return Done(0);
}

BuiltinStatus grp_boxfill(Args& a) {
  Page* p = PageArg(a, 1, "grp_boxfill");
  Rect r;
  if (p && RectArg(a, 2, p, &r)) {
    FillRect(p, r, static_cast<uint32_t>(a.Int(6)));
    MarkChanged(p, r.x, r.y, r.w, r.h);
  }
  return Done(0);
}

BuiltinStatus grp_extboxfill(Args& a) {
  Page* p = PageArg(a, 1, "grp_extboxfill");
  Rect r;
  if (p && RectArg(a, 2, p, &r)) {
    // Argument 7 is passed to the blend unclamped.
    BlendFillRect(p, r, static_cast<uint32_t>(a.Int(6)), a.Int(7));
    MarkChanged(p, r.x, r.y, r.w, r.h);
  }
  return Done(0);
}

// The fills that need a 24-bit page.
template <typename Fill>
BuiltinStatus Fill24(Args& a, const char* name, Fill fill) {
  // The page is checked before its depth, so a missing page gets only the page message. An 8-bit
  // page is refused without drawing.
  Page* p = PageArg(a, 1, name);
  if (!p) return Done(0);
  if (p->eight_bit) {
    Fail(name, " : 256色には対応していません。");
    return Done(0);
  }
  Rect r;
  if (RectArg(a, 2, p, &r)) {
    fill(p, r);
    MarkChanged(p, r.x, r.y, r.w, r.h);
  }
  return Done(0);
}

BuiltinStatus grp_mulboxfill(Args& a) {
  // The lambda captures the arguments by reference, so argument 6 is read only after the page and
  // rectangle have passed.
  return Fill24(a, "grp_mulboxfill", [&](Page* p, const Rect& r) { MultiplyFillRect(p, r, a.Int(6)); });
}

BuiltinStatus grp_overlayboxfill(Args& a) {
  return Fill24(a, "grp_overlayboxfill", [&](Page* p, const Rect& r) { OverlayFillRect(p, r, a.Int(6)); });
}

BuiltinStatus grp_reverse(Args& a) {
  return Fill24(a, "grp_reverse", [](Page* p, const Rect& r) { InvertRect(p, r); });
}

BuiltinStatus grp_sepia(Args& a) {
  Page* p = PageArg(a, 1, "grp_sepia");
  if (!p) return Done(0);
  const uint32_t dark = static_cast<uint32_t>(a.Int(6)), light = static_cast<uint32_t>(a.Int(7));
  // The optional argument 8 gives -1 when absent; otherwise it is clamped, so 300 becomes 255.
  const int t = a.has(8) ? std::clamp(a.Int(8), 0, 255) : -1;
  Rect r;
  // On an 8-bit page only the palette is changed. The rectangle serves just to mark the area as
  // changed.
  if (p->eight_bit) {
    SepiaPalette(p, dark, light, t);
    r = Rect{a.Int(2), a.Int(3), a.Int(4), a.Int(5)};
    if (ClipRect(p, &r)) MarkChanged(p, r.x, r.y, r.w, r.h);
  } else if (RectArg(a, 2, p, &r)) {
    SepiaRect(p, r, dark, light, t);
    MarkChanged(p, r.x, r.y, r.w, r.h);
  }
  return Done(0);
}

// --- copies

BuiltinStatus grp_copy(Args& a) {
  Page *src, *dst;
  if (!CopyPages(a, 1, 6, "grp_copy", &src, &dst)) return Done(0);
  // Only 24-bit to 8-bit is refused; 8→24 and same-depth copies pass.
  if (!src->eight_bit && dst->eight_bit) {
    Fail("grp_copy", " : 24Bit->8Bitのコピーです");
    return Done(0);
  }
  CopyArea c = CopyArgs(a);
  if (!ClipCopy(src, dst, &c)) return Done(0);
  PlainCopy(src, dst, c);
  Page* sa = AlphaPage(src);
  Page* da = AlphaPage(dst);
  // Alpha pages follow the colour copy only when both pages have one; otherwise the destination
  // alpha is left as it was.
  if (sa && da) PlainCopy(sa, da, c);
  MarkArea(dst, c);
  return Done(0);
}

BuiltinStatus grp_swap(Args& a) {
  Page *src, *dst;
  if (!CopyPages(a, 1, 6, "grp_swap", &src, &dst)) return Done(0);
  // Both pages must have the same depth, and the message names the direction of the mismatch.
  if (src->eight_bit != dst->eight_bit) {
    Fail("grp_swap", src->eight_bit ? " : 8Bit->24Bitのコピーです" : " : 24Bit->8Bitのコピーです");
    return Done(0);
  }
  CopyArea c = CopyArgs(a);
  if (!ClipCopy(src, dst, &c)) return Done(0);
  SwapAreas(src, dst, c);
  Page* sa = AlphaPage(src);
  Page* da = AlphaPage(dst);
  if (sa && da) SwapAreas(sa, da, c);
  MarkArea(dst, c);
  // Both pages changed, so both are marked: the destination at dx,dy and the source at sx,sy.
  MarkChanged(src, c.sx, c.sy, c.w, c.h);
  return Done(0);
}

BuiltinStatus grp_extcopy(Args& a) {
  Page *src, *dst;
  if (!CopyPages(a, 1, 6, "grp_extcopy", &src, &dst)) return Done(0);
  Page* sa = AlphaPage(src);
  // An 8-bit destination is accepted only from an 8-bit source without an alpha page. A 24-bit
  // source is refused, and so is an 8-bit source with alpha.
  if (dst->eight_bit && !(src->eight_bit && !sa)) {
    Fail("grp_extcopy", " : 転送先に8ビットは指定できません");
    return Done(0);
  }
  CopyArea c = CopyArgs(a);
  // Argument 9 defaults to 0 and is clamped to 0..255 before it reaches either blend.
  const int t = std::clamp(a.Int(9, 0), 0, 255);
  if (!ClipCopy(src, dst, &c)) return Done(0);
  // A source with an alpha page blends per pixel; one without blends with the single value t.
  if (sa) AlphaBlend(src, sa, dst, AlphaPage(dst), c, t);
  else ConstantBlend(src, dst, c, t);
  MarkArea(dst, c);
  return Done(0);
}

template <typename Kernel>
BuiltinStatus Copy8(Args& a, const char* name, Kernel kernel) {
  Page *src, *dst;
  if (!CopyPages(a, 1, 6, name, &src, &dst)) return Done(0);
  // Both pages must be 8-bit for either kernel.
  if (!src->eight_bit || !dst->eight_bit) {
    Fail(name, " : 転送元、転送先共にに8ビットしか指定できません");
    return Done(0);
  }
  CopyArea c = CopyArgs(a);
  if (!ClipCopy(src, dst, &c)) return Done(0);
  kernel(src, dst, c);
  MarkArea(dst, c);
  return Done(0);
}

BuiltinStatus grp_mulcopy(Args& a) { return Copy8(a, "grp_mulcopy", MulCopy8); }
BuiltinStatus grp_revmulcopy(Args& a) { return Copy8(a, "grp_revmulcopy", ScreenCopy8); }

BuiltinStatus grp_alfa_tabled_copy(Args& a) {
  const char* name = "grp_alfa_tabled_copy";
  Page *src, *dst;
  if (!CopyPages(a, 1, 6, name, &src, &dst)) return Done(0);
  // The base page in argument 9 is checked after source and destination, and then its depth, the
  // 24→8 rule and the table follow, in that order.
  Page* base = FindPage(a.Int(9));
  if (!base) {
    Fail(name, " : αのベースページが存在しません");
    return Done(0);
  }
  if (!base->eight_bit) {
    Fail(name, " : αのページが８ビットでは有りません");
    return Done(0);
  }
  if (!src->eight_bit && dst->eight_bit) {
    Fail(name, " : 24Bit->8Bitのコピーです");
    return Done(0);
  }
  uint8_t table[256];
  if (!TableArg(a, 10, table)) {
    Fail(name, " : 配列の要素が不足しています。");
    return Done(0);
  }
  CopyArea c = CopyArgs(a);
  // The made alpha page has the base page's size; only the part of the copy
  // that it covers is drawn.
  if (!ClipCopy(src, dst, &c) || !ClipCopy(base, dst, &c)) return Done(0);
  // The temporary alpha page covers the whole base page, not just the copy area. It is released
  // right after the blend.
  Page* alpha = CreatePage8Raw(base->width, base->height);
  for (int32_t y = 0; y < base->height; ++y) {
    const uint8_t* s = Row(base, y);
    uint8_t* d = Row(alpha, y);
    for (int32_t x = 0; x < base->width; ++x) d[x] = table[s[x]];
  }
  AlphaBlend(src, alpha, dst, AlphaPage(dst), c, 0);
  ReleasePage(alpha, true);
  MarkArea(dst, c);
  return Done(0);
}

BuiltinStatus make_alfa_table(Args& a) {
  const char* name = "make_alfa_table";
  // Source and destination are checked directly here rather than through CopyPages, so each can
  // get its own message.
  Page* src = FindPage(a.Int(1));
  if (!src) {
    Fail(name, " : 転送元ページが存在しません");
    return Done(0);
  }
  Page* dst = FindPage(a.Int(2));
  if (!dst) {
    Fail(name, " : 転送先ページが存在しません");
    return Done(0);
  }
  if (!src->eight_bit) {
    Fail(name, " : 転送元αのページが８ビットでは有りません");
    return Done(0);
  }
  if (!dst->eight_bit) {
    Fail(name, " : 転送先αのページが８ビットでは有りません");
    return Done(0);
  }
  uint8_t table[256];
  if (!TableArg(a, 3, table)) {
    Fail(name, " : 配列の要素が不足しています。");
    return Done(0);
  }
  // Only the overlap is mapped. For a 640×480 source and a 320×600 destination, w = 320 and h =
  // 480.
  const int32_t w = std::min(src->width, dst->width), h = std::min(src->height, dst->height);
  std::vector<uint8_t> row(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = Row(src, y);
    for (int32_t x = 0; x < w; ++x) row[x] = table[s[x]];
    std::copy(row.begin(), row.end(), Row(dst, y));
  }
  // The whole destination is marked even when only the overlap was written.
  MarkAll(dst);
  return Done(0);
}

// --- geometry

BuiltinStatus grp_modify_copy(Args& a) {
  Page *src, *dst;
  if (!CopyPages(a, 1, 6, "grp_modify_copy", &src, &dst)) return Done(0);
  const Rect s{a.Int(2), a.Int(3), a.Int(4), a.Int(5)};
  const Rect d{a.Int(7), a.Int(8), a.Int(9), a.Int(10)};
  // The rectangles go to the kernel unclipped, along with float arguments 11–13.
  RotateScaleCopy(src, s, dst, d, a.Float(11), a.Float(12), a.Float(13));
  // The mark is the destination rectangle clipped to the page, since the kernel's exact output
  // area is not returned.
  Rect m = d;
  if (ClipRect(dst, &m)) MarkChanged(dst, m.x, m.y, m.w, m.h);
  return Done(0);
}

BuiltinStatus make_mosaic(Args& a) {
  Page *src, *dst;
  if (!CopyPages(a, 1, 6, "make_mosaic", &src, &dst)) return Done(0);
  if (src->eight_bit || dst->eight_bit) {
    Fail("make_mosaic", " : 8Bitには対応していません");
    return Done(0);
  }
  // Width and height are raised to at least 1, so 0 or negative sizes become 1. Argument 9 goes to
  // Mosaic as given.
  CopyArea c{a.Int(2), a.Int(3), a.Int(7), a.Int(8), std::max(a.Int(4), 1), std::max(a.Int(5), 1)};
  if (!ClipCopy(src, dst, &c)) return Done(0);
  Mosaic(src, dst, c, a.Int(9));
  MarkArea(dst, c);
  return Done(0);
}

BuiltinStatus grp_modcopy(Args& a) {
  Page *src, *dst;
  if (!CopyPages(a, 1, 6, "grp_modcopy", &src, &dst)) return Done(0);
  const Rect s{a.Int(2), a.Int(3), a.Int(4), a.Int(5)};
  const Rect d{a.Int(7), a.Int(8), a.Int(9), a.Int(10)};
  StretchCopy(src, s, dst, d);
  Page* sa = AlphaPage(src);
  Page* da = AlphaPage(dst);
  // As in grp_copy, alpha is stretched only when both pages have an alpha page.
  if (sa && da) StretchCopy(sa, s, da, d);
  Rect m = d;
  if (ClipRect(dst, &m)) MarkChanged(dst, m.x, m.y, m.w, m.h);
  return Done(0);
}

BuiltinStatus fuchidori_copy(Args& a) {
  const char* name = "fuchidori_copy";
  Page *src, *dst;
  // Here the destination is argument 2, not 6.
  if (!CopyPages(a, 1, 2, name, &src, &dst)) return Done(0);
  Page* table = FindPage(a.Int(3));
  if (!table) {
    Fail(name, " : αテーブルページが存在しません");
    return Done(0);
  }
  if (!table->eight_bit) {
    Fail(name, " : αテーブルページが８ビットでは有りません");
    return Done(0);
  }
  if (src->eight_bit || dst->eight_bit) {
    Fail(name, " : 8bitには対応していません");
    return Done(0);
  }
  // Unlike TableArg, the 256 entries are passed as they are, without clamping.
  const rt::Arr* arr = a.ArrRef(6, rt::kIntArray);
  if (!arr || arr->count() < 256) {
    Fail(name, " : 配列の要素が不足しています。");
    return Done(0);
  }
  // The area always starts at the source origin and is bounded by source and table sizes. An
  // 800×600 source with a 640×480 table gives 640×480 placed at (arg4, arg5).
  CopyArea c{0, 0, a.Int(4), a.Int(5), std::min(src->width, table->width), std::min(src->height, table->height)};
  if (!ClipCopy(src, dst, &c)) return Done(0);
  EdgeCopy(src, dst, table, c, arr->ints);
  MarkArea(dst, c);
  return Done(0);
}

}  // namespace

// Each script name maps to the function of the same name; RegisterBuiltins calls this as one
// family of its registration.
void RegisterGrpBuiltins() {
  rt::RegisterBuiltin("grp_point_get", grp_point_get);
  rt::RegisterBuiltin("grp_point_set", grp_point_set);
  rt::RegisterBuiltin("grp_boxfill", grp_boxfill);
  rt::RegisterBuiltin("grp_extboxfill", grp_extboxfill);
  rt::RegisterBuiltin("grp_mulboxfill", grp_mulboxfill);
  rt::RegisterBuiltin("grp_overlayboxfill", grp_overlayboxfill);
  rt::RegisterBuiltin("grp_reverse", grp_reverse);
  rt::RegisterBuiltin("grp_sepia", grp_sepia);
  rt::RegisterBuiltin("grp_copy", grp_copy);
  rt::RegisterBuiltin("grp_swap", grp_swap);
  rt::RegisterBuiltin("grp_extcopy", grp_extcopy);
  rt::RegisterBuiltin("grp_mulcopy", grp_mulcopy);
  rt::RegisterBuiltin("grp_revmulcopy", grp_revmulcopy);
  rt::RegisterBuiltin("grp_alfa_tabled_copy", grp_alfa_tabled_copy);
  rt::RegisterBuiltin("make_alfa_table", make_alfa_table);
  rt::RegisterBuiltin("grp_modify_copy", grp_modify_copy);
  rt::RegisterBuiltin("make_mosaic", make_mosaic);
  rt::RegisterBuiltin("grp_modcopy", grp_modcopy);
  rt::RegisterBuiltin("fuchidori_copy", fuchidori_copy);
}

}  // namespace gfx
