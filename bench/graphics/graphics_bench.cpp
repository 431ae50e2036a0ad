// Graphics benchmarks. Pixel kernels run on 1280 x 720 areas; pixman runs the
// corresponding operation on its own fast formats (x8r8g8b8 / a8r8g8b8) for
// the same number of pixels. Run with --benchmark_counters_tabular=true.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <pixman.h>
#include <png.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "fs/fs.h"
#include "graphics/codec.h"
#include "graphics/compose.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/ops.h"
#include "graphics/page.h"
#include "graphics/sprite.h"
#include "runtime/vm.h"

namespace {

// Every kernel benchmark works on a full page of this size and reports W times H pixels per
// iteration.
constexpr int W = 1280, H = 720;

uint32_t g_seed = 12345;
// A linear congruential generator with a fixed seed, so pages come out the same on every run;
// shifting out the low 8 bits drops the bits with the shortest period. Its state is shared, so the
// order in which pages are made changes their contents.
uint32_t Rand() {
  g_seed = g_seed * 1103515245u + 12345u;
  return g_seed >> 8;
}

// A photo-like colour page: smooth gradients with mild noise.
gfx::Page* Photo(int w, int h) {
  gfx::Page* p = gfx::CreatePage24(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = gfx::Row(p, y) + x * 3;
      // Channel values wrap with & 255: near the right edge, 254 plus noise of up to 7 passes 255
      // and wraps to a small value.
      px[0] = static_cast<uint8_t>((x * 255 / w + Rand() % 8) & 255);
      px[1] = static_cast<uint8_t>((y * 255 / h + Rand() % 8) & 255);
      // 128 plus or minus 100 stays within 28 to 228, and the noise adds at most 3, so no wrap is
      // needed here.
      px[2] = static_cast<uint8_t>((128 + 100 * std::sin(x * 0.01 + y * 0.02)) + Rand() % 4);
    }
  return p;
}

// Sprite-like transparency: a disc, opaque inside, invisible outside, with
// an antialiased rim 4 pixels wide.
gfx::Page* DiscAlpha(int w, int h) {
  gfx::Page* a = gfx::CreatePage8(w, h);
  // For 1280 x 720, r is 358: alpha is 0 (opaque) within 354 pixels of the centre and 255
  // (invisible) from 358 pixels out.
  const double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) / 2.0 - 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) - (r - 4);
      // d is the distance past the inner radius, ramped by 64 per pixel: d = 2 gives 128.
      gfx::Row(a, y)[x] = d <= 0 ? 0 : d >= 4 ? 255 : static_cast<uint8_t>(d * 64);
    }
  return a;
}

gfx::Page* NoiseAlpha(int w, int h) {
  gfx::Page* a = gfx::CreatePage8(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) gfx::Row(a, y)[x] = static_cast<uint8_t>(Rand());
  return a;
}

// --- pixman images

struct Pix {
  // bits owns the pixels and the pixman image points at them with a stride of w * 4 bytes; the
  // destructor body unrefs the image before the vector member is destroyed.
  pixman_image_t* img = nullptr;
  std::vector<uint32_t> bits;
  Pix(int w, int h, pixman_format_code_t fmt, bool fill_random = true) : bits(static_cast<size_t>(w) * h) {
    // The top byte is forced to 0xFF so every pixel is opaque.
    for (uint32_t& b : bits) b = fill_random ? (Rand() | 0xFF000000u) : 0xFF000000u;
    img = pixman_image_create_bits(fmt, w, h, bits.data(), w * 4);
  }
  ~Pix() { pixman_image_unref(img); }
};

// a8r8g8b8 premultiplied from a colour page and an alpha page (0 opaque).
void FillPremultiplied(Pix* p, const gfx::Page* c, const gfx::Page* a) {
  for (int y = 0; y < c->height; ++y)
    for (int x = 0; x < c->width; ++x) {
      const uint8_t* s = gfx::Row(c, y) + x * 3;
      // The page's alpha is inverted because 0 means opaque there; colour bytes are read as blue,
      // green, red.
      uint32_t al = 255 - gfx::Row(a, y)[x];
      // Each channel is scaled by alpha: a value of 200 with page alpha 64 gives al = 191, and 200
      // * 191 / 255 = 149.
      uint32_t b = s[0] * al / 255, g = s[1] * al / 255, r = s[2] * al / 255;
      p->bits[static_cast<size_t>(y) * c->width + x] = al << 24 | r << 16 | g << 8 | b;
    }
}

void SetPixels(benchmark::State& st, int64_t pixels) {
  // The item count and the Mpix/s rate both count pixels; kIsRate divides the total by the elapsed
  // time.
  st.SetItemsProcessed(st.iterations() * pixels);
  st.counters["Mpix/s"] = benchmark::Counter(static_cast<double>(st.iterations() * pixels) / 1e6,
                                            benchmark::Counter::kIsRate);
}

// --- plain copy

void BM_Copy_Velnor(benchmark::State& st) {
  gfx::Page* s = Photo(W, H);
  gfx::Page* d = gfx::CreatePage24(W, H);
  // The area covers the whole page.
  for (auto _ : st) gfx::PlainCopy(s, d, gfx::CopyArea{0, 0, 0, 0, W, H});
  SetPixels(st, int64_t{W} * H);
  gfx::ReleasePage(s, true);
  gfx::ReleasePage(d, true);
}
void BM_Copy_Pixman(benchmark::State& st) {
  Pix s(W, H, PIXMAN_x8r8g8b8), d(W, H, PIXMAN_x8r8g8b8);
  for (auto _ : st) pixman_image_composite32(PIXMAN_OP_SRC, s.img, nullptr, d.img, 0, 0, 0, 0, 0, 0, W, H);
  SetPixels(st, int64_t{W} * H);
}

// --- constant blend (pixman: OVER through a solid 50 % mask)

void BM_ConstantBlend_Velnor(benchmark::State& st) {
  gfx::Page* s = Photo(W, H);
  gfx::Page* d = Photo(W, H);
  for (auto _ : st) gfx::ConstantBlend(s, d, gfx::CopyArea{0, 0, 0, 0, W, H}, 128);
  SetPixels(st, int64_t{W} * H);
  gfx::ReleasePage(s, true);
  gfx::ReleasePage(d, true);
}
void BM_ConstantBlend_Pixman(benchmark::State& st) {
  Pix s(W, H, PIXMAN_x8r8g8b8), d(W, H, PIXMAN_x8r8g8b8);
  // pixman colours have 16 bits per channel, so alpha 0x8000 is the half that matches the 128
  // passed to ConstantBlend.
  pixman_color_t half = {0, 0, 0, 0x8000};
  pixman_image_t* mask = pixman_image_create_solid_fill(&half);
  for (auto _ : st) pixman_image_composite32(PIXMAN_OP_OVER, s.img, mask, d.img, 0, 0, 0, 0, 0, 0, W, H);
  pixman_image_unref(mask);
  SetPixels(st, int64_t{W} * H);
}

// --- alpha blend (pixman: OVER of premultiplied a8r8g8b8)

void AlphaVelnor(benchmark::State& st, bool disc) {
  gfx::Page* s = Photo(W, H);
  gfx::Page* a = disc ? DiscAlpha(W, H) : NoiseAlpha(W, H);
  gfx::Page* d = Photo(W, H);
  // The same full area is used for both variants; the sprite and noise cases differ only in the
  // alpha page.
  for (auto _ : st) gfx::AlphaBlend(s, a, d, nullptr, gfx::CopyArea{0, 0, 0, 0, W, H}, 0);
  SetPixels(st, int64_t{W} * H);
  // All three pages are released here; the pixman version frees its images through Pix.
  for (gfx::Page* p : {s, a, d}) gfx::ReleasePage(p, true);
}
void AlphaPixman(benchmark::State& st, bool disc) {
  gfx::Page* c = Photo(W, H);
  gfx::Page* a = disc ? DiscAlpha(W, H) : NoiseAlpha(W, H);
  Pix s(W, H, PIXMAN_a8r8g8b8), d(W, H, PIXMAN_x8r8g8b8);
  // The colour and alpha pages are converted once, outside the timed loop, into the premultiplied
  // form that pixman's OVER expects.
  FillPremultiplied(&s, c, a);
  for (auto _ : st) pixman_image_composite32(PIXMAN_OP_OVER, s.img, nullptr, d.img, 0, 0, 0, 0, 0, 0, W, H);
  SetPixels(st, int64_t{W} * H);
  gfx::ReleasePage(c, true);
  gfx::ReleasePage(a, true);
}
void BM_AlphaBlendSprite_Velnor(benchmark::State& st) { AlphaVelnor(st, true); }
void BM_AlphaBlendSprite_Pixman(benchmark::State& st) { AlphaPixman(st, true); }
void BM_AlphaBlendNoise_Velnor(benchmark::State& st) { AlphaVelnor(st, false); }
void BM_AlphaBlendNoise_Pixman(benchmark::State& st) { AlphaPixman(st, false); }

// --- additive

void BM_Additive_Velnor(benchmark::State& st) {
  gfx::Page* s = Photo(W, H);
  gfx::Page* d = Photo(W, H);
  for (auto _ : st) gfx::AdditiveBlend(s, d, gfx::CopyArea{0, 0, 0, 0, W, H}, 0);
  SetPixels(st, int64_t{W} * H);
  gfx::ReleasePage(s, true);
  gfx::ReleasePage(d, true);
}
void BM_Additive_Pixman(benchmark::State& st) {
  Pix s(W, H, PIXMAN_x8r8g8b8), d(W, H, PIXMAN_x8r8g8b8);
  // PIXMAN_OP_ADD adds with saturation, the operation matched against AdditiveBlend.
  for (auto _ : st) pixman_image_composite32(PIXMAN_OP_ADD, s.img, nullptr, d.img, 0, 0, 0, 0, 0, 0, W, H);
  SetPixels(st, int64_t{W} * H);
}

// --- bilinear scale 640 x 360 -> 1280 x 720

void BM_BilinearScale2x_Velnor(benchmark::State& st) {
  gfx::Page* s = Photo(W / 2, H / 2);
  gfx::Page* d = gfx::CreatePage24(W, H);
  // The source is half size in each direction and is scaled by 2.0 to fill the destination.
  for (auto _ : st) gfx::BilinearScale(s, gfx::Rect{0, 0, W / 2, H / 2}, d, gfx::Rect{0, 0, W, H}, 2.0, 2.0);
  SetPixels(st, int64_t{W} * H);
  gfx::ReleasePage(s, true);
  gfx::ReleasePage(d, true);
}
void BM_BilinearScale2x_Pixman(benchmark::State& st) {
  Pix s(W / 2, H / 2, PIXMAN_x8r8g8b8), d(W, H, PIXMAN_x8r8g8b8);
  pixman_transform_t t;
  // A pixman transform maps destination coordinates back into the source, so scaling by 0.5
  // enlarges the image twice.
  pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
  pixman_image_set_transform(s.img, &t);
  pixman_image_set_filter(s.img, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  for (auto _ : st) pixman_image_composite32(PIXMAN_OP_SRC, s.img, nullptr, d.img, 0, 0, 0, 0, 0, 0, W, H);
  SetPixels(st, int64_t{W} * H);
}

// --- rotation by 30 degrees, nearest pixel

void BM_Rotate30_Velnor(benchmark::State& st) {
  gfx::Page* s = Photo(W, H);
  gfx::Page* d = gfx::CreatePage24(W, H);
  for (auto _ : st) gfx::RotateScaleCopy(s, gfx::Rect{0, 0, W, H}, d, gfx::Rect{0, 0, W, H}, 30.0, 1.0, 1.0);
  SetPixels(st, int64_t{W} * H);
  gfx::ReleasePage(s, true);
  gfx::ReleasePage(d, true);
}
void BM_Rotate30_Pixman(benchmark::State& st) {
  Pix s(W, H, PIXMAN_x8r8g8b8), d(W, H, PIXMAN_x8r8g8b8);
  pixman_transform_t t;
  pixman_transform_init_identity(&t);
  // Moves the centre to the origin, rotates by 30 degrees (the cosine and sine of pi / 6) and
  // moves back, so the rotation turns about the page centre.
  pixman_transform_translate(&t, nullptr, pixman_int_to_fixed(-W / 2), pixman_int_to_fixed(-H / 2));
  pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(std::cos(0.5235987756)),
                          pixman_double_to_fixed(std::sin(0.5235987756)));
  pixman_transform_translate(&t, nullptr, pixman_int_to_fixed(W / 2), pixman_int_to_fixed(H / 2));
  pixman_image_set_transform(s.img, &t);
  pixman_image_set_filter(s.img, PIXMAN_FILTER_NEAREST, nullptr, 0);
  for (auto _ : st) pixman_image_composite32(PIXMAN_OP_SRC, s.img, nullptr, d.img, 0, 0, 0, 0, 0, 0, W, H);
  SetPixels(st, int64_t{W} * H);
}

// --- RCT decoding

void BM_RctDecode(benchmark::State& st) {
  gfx::Page* p = Photo(W, H);
  // Flat panels like the ones drawn art has, over half the picture.
  for (int y = 0; y < H / 2; ++y) std::memset(gfx::Row(p, y), 0x40, static_cast<size_t>(W) * 3);
  std::vector<uint8_t> file = gfx::EncodeRct(p, "", nullptr);
  std::string base;
  for (auto _ : st) {
    // Each iteration decodes the same encoded bytes into a new page; the string written to base is
    // not used.
    gfx::Page* q = gfx::DecodeRct(file.data(), file.size(), nullptr, &base);
    gfx::ReleasePage(q, true);
  }
  SetPixels(st, int64_t{W} * H);
  st.counters["MB/s out"] = benchmark::Counter(static_cast<double>(st.iterations()) * W * H * 3 / 1e6,
                                               benchmark::Counter::kIsRate);
  // ratio is the encoded size over the raw size of 3 bytes per pixel, a constant rather than a
  // rate.
  st.counters["ratio"] = static_cast<double>(file.size()) / (W * H * 3);
  gfx::ReleasePage(p, true);
}

// --- PNG and JPEG loading against the bare libraries

std::vector<uint8_t> RgbaPng(const gfx::Page* c, const gfx::Page* a) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // The write callback appends each chunk that libpng emits to out, which is passed as the I/O
  // pointer.
  png_set_write_fn(png, &out, [](png_structp p, png_bytep d, png_size_t n) {
    auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
    v->insert(v->end(), d, d + n);
  }, nullptr);
  png_set_IHDR(png, info, c->width, c->height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(c->width) * 4);
  for (int y = 0; y < c->height; ++y) {
    for (int x = 0; x < c->width; ++x) {
      const uint8_t* s = gfx::Row(c, y) + x * 3;
      // Page bytes are in blue, green, red order, so they are reversed into PNG's red, green, blue
      // order.
      row[x * 4] = s[2];
      row[x * 4 + 1] = s[1];
      row[x * 4 + 2] = s[0];
      // In PNG, alpha 255 is opaque, the opposite of the page convention, hence 255 minus the page
      // value.
      row[x * 4 + 3] = static_cast<uint8_t>(255 - gfx::Row(a, y)[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Read cursor over an in-memory file, used by the libpng read callback.
struct Mem {
  const std::vector<uint8_t>* v;
  size_t pos;
};

// Bare libpng: rows decoded into one buffer, no conversion.
void BarePng(const std::vector<uint8_t>& file, std::vector<uint8_t>* buf) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Mem m{&file, 0};
  png_set_read_fn(png, &m, [](png_structp p, png_bytep d, png_size_t n) {
    auto* mm = static_cast<Mem*>(png_get_io_ptr(p));
    std::memcpy(d, mm->v->data() + mm->pos, n);
    mm->pos += n;
  });
  png_read_info(png, info);
  // png_set_bgr makes libpng output the same byte order as the pages; it is the only conversion
  // asked for.
  png_set_bgr(png);
  png_read_update_info(png, info);
  const size_t rb = png_get_rowbytes(png, info);
  const int h = static_cast<int>(png_get_image_height(png, info));
  // resize keeps the buffer's capacity, so after the first iteration no allocation is timed.
  buf->resize(rb * h);
  for (int y = 0; y < h; ++y) png_read_row(png, buf->data() + rb * y, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
}

void PngVelnor(benchmark::State& st, bool alpha) {
  gfx::Page* c = Photo(W, H);
  gfx::Page* a = DiscAlpha(W, H);
  // The RGBA file comes from RgbaPng with the disc alpha; the RGB file comes from the runtime's
  // own encoder.
  std::vector<uint8_t> file = alpha ? RgbaPng(c, a) : gfx::EncodePngPage(c);
  for (auto _ : st) {
    gfx::Page *pc, *pa;
    gfx::DecodePng(file.data(), file.size(), &pc, &pa);
    gfx::ReleasePage(pc, true);
    gfx::ReleasePage(pa, true);
  }
  SetPixels(st, int64_t{W} * H);
  gfx::ReleasePage(c, true);
  gfx::ReleasePage(a, true);
}
void PngBare(benchmark::State& st, bool alpha) {
  gfx::Page* c = Photo(W, H);
  gfx::Page* a = DiscAlpha(W, H);
  std::vector<uint8_t> file = alpha ? RgbaPng(c, a) : gfx::EncodePngPage(c);
  std::vector<uint8_t> buf;
  for (auto _ : st) BarePng(file, &buf);
  SetPixels(st, int64_t{W} * H);
  gfx::ReleasePage(c, true);
  gfx::ReleasePage(a, true);
}
void BM_PngRgb_Velnor(benchmark::State& st) { PngVelnor(st, false); }
void BM_PngRgb_Libpng(benchmark::State& st) { PngBare(st, false); }
void BM_PngRgba_Velnor(benchmark::State& st) { PngVelnor(st, true); }
void BM_PngRgba_Libpng(benchmark::State& st) { PngBare(st, true); }

std::vector<uint8_t> Jpeg(const gfx::Page* p) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = p->width;
  c.image_height = p->height;
  c.input_components = 3;
  // JCS_EXT_BGR lets libjpeg read the page rows directly, without reordering.
  c.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = const_cast<uint8_t*>(gfx::Row(p, static_cast<int32_t>(c.next_scanline)));
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // jpeg_mem_dest allocates the output with malloc, so it is copied into the vector and freed
  // here.
  std::vector<uint8_t> out(mem, mem + size);
  free(mem);
  return out;
}

void BM_Jpeg_Velnor(benchmark::State& st) {
  gfx::Page* p = Photo(W, H);
  std::vector<uint8_t> file = Jpeg(p);
  for (auto _ : st) gfx::ReleasePage(gfx::DecodeJpeg(file.data(), file.size()), true);
  SetPixels(st, int64_t{W} * H);
  gfx::ReleasePage(p, true);
}
void BM_Jpeg_Libjpeg(benchmark::State& st) {
  gfx::Page* p = Photo(W, H);
  std::vector<uint8_t> file = Jpeg(p);
  std::vector<uint8_t> buf(static_cast<size_t>(W) * H * 3);
  // The decompressor is created and destroyed inside each iteration, so its setup is timed, just
  // as DecodeJpeg starts from bare bytes.
  for (auto _ : st) {
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, file.data(), file.size());
    jpeg_read_header(&c, TRUE);
    jpeg_start_decompress(&c);
    while (c.output_scanline < c.output_height) {
      // Each scanline goes into its own row of buf, which is sized for W * H * 3 bytes.
      JSAMPROW r = buf.data() + static_cast<size_t>(c.output_scanline) * W * 3;
      jpeg_read_scanlines(&c, &r, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
  }
  SetPixels(st, int64_t{W} * H);
  gfx::ReleasePage(p, true);
}

// --- loading by name through the image layer (file read, decode, the
// copies for the cache and the new page), every iteration a fresh decode.

struct ScratchFolder {
  std::string path;
  char old[4096];
  // Creates a temporary folder, makes it the working folder and registers the startup folders
  // again, so the file LoadByName writes there can be found by name.
  ScratchFolder() {
    char tmpl[] = "/tmp/velnor-bench-XXXXXX";
    path = mkdtemp(tmpl);
    if (!getcwd(old, sizeof old)) old[0] = 0;
    if (chdir(path.c_str()) != 0) path.clear();
    vfs::ResetFileSystem();
    vfs::RegisterStartupFolders();
  }
  // Returns to the previous folder before removing the temporary one; if either step fails, the
  // folder is left in place.
  ~ScratchFolder() {
    if (chdir(old) != 0) return;
    std::string cmd = "rm -rf " + path;
    if (std::system(cmd.c_str()) != 0) return;
  }
};

void LoadByName(benchmark::State& st, const char* file, const std::vector<uint8_t>& bytes, size_t budget) {
  ScratchFolder dir;
  FILE* f = std::fopen(file, "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  gfx::SetImageCacheBudget(budget);
  for (auto _ : st) {
    // Resetting the image state before each load makes every iteration decode again instead of
    // reusing a cached result.
    gfx::ResetImageState();
    gfx::Page* p = gfx::LoadImagePage(file);
    if (!p) {
      st.SkipWithError("the image did not load");
      break;
    }
    gfx::ReleasePage(p, true);
  }
  // Clears whatever the last load cached before ScratchFolder deletes the folder.
  gfx::ResetImageState();
  SetPixels(st, int64_t{W} * H);
}

void BM_PngRgbLoadByName_Velnor(benchmark::State& st) {
  gfx::Page* c = Photo(W, H);
  // range(0) is the cache budget registered below.
  LoadByName(st, "photo.png", gfx::EncodePngPage(c), static_cast<size_t>(st.range(0)));
  gfx::ReleasePage(c, true);
}

void BM_JpegLoadByName_Velnor(benchmark::State& st) {
  gfx::Page* c = Photo(W, H);
  LoadByName(st, "photo.jpg", Jpeg(c), static_cast<size_t>(st.range(0)));
  gfx::ReleasePage(c, true);
}

// --- one full frame: 1280 x 720, a background and 20 overlapping alpha
// sprites of 320 x 320, all recomposed.

void BM_Frame20AlphaSprites(benchmark::State& st) {
  rt::ResetMachine();
  gfx::Init(W, H);
  gfx::Page* screen = gfx::ScreenPage();
  gfx::Page* bg = Photo(W, H);
  gfx::Sprite* sb = gfx::CreateSprite(bg, gfx::Rect{0, 0, W, H}, screen);
  sb->x = sb->y = 0;
  for (int i = 0; i < 20; ++i) {
    gfx::Page* p = Photo(320, 320);
    gfx::Page* a = DiscAlpha(320, 320);
    // The disc alpha page is attached to the colour page through its handle, with owns_alpha set.
    p->alpha = a->handle;
    p->owns_alpha = true;
    gfx::Sprite* s = gfx::CreateSprite(p, gfx::Rect{0, 0, 320, 320}, screen);
    // Five columns 240 pixels apart and four rows 130 pixels apart: each 320-pixel sprite overlaps
    // its neighbours by 80 pixels across and 190 pixels down, and the last one ends at 1280 x 710,
    // inside the screen.
    s->x = (i % 5) * 240;
    s->y = (i / 5) * 130;
  }
  for (auto _ : st) {
    // Marking the whole screen in each iteration forces a full recomposition rather than only the
    // changed areas.
    gfx::MarkAll(screen);
    gfx::ComposeFrame();
  }
  SetPixels(st, int64_t{W} * H);
  // Graphics is shut down before the machine's threads are freed, the reverse of the set-up order.
  gfx::Shutdown();
  rt::FreeAllThreads();
}

}  // namespace

BENCHMARK(BM_Copy_Velnor);
BENCHMARK(BM_Copy_Pixman);
BENCHMARK(BM_ConstantBlend_Velnor);
BENCHMARK(BM_ConstantBlend_Pixman);
BENCHMARK(BM_AlphaBlendSprite_Velnor);
BENCHMARK(BM_AlphaBlendSprite_Pixman);
BENCHMARK(BM_AlphaBlendNoise_Velnor);
BENCHMARK(BM_AlphaBlendNoise_Pixman);
BENCHMARK(BM_Additive_Velnor);
BENCHMARK(BM_Additive_Pixman);
// MeasureProcessCPUTime reports the CPU time of the whole process, not only that of the calling
// thread.
BENCHMARK(BM_BilinearScale2x_Velnor)->MeasureProcessCPUTime();
BENCHMARK(BM_BilinearScale2x_Pixman);
BENCHMARK(BM_Rotate30_Velnor);
BENCHMARK(BM_Rotate30_Pixman);
BENCHMARK(BM_RctDecode);
BENCHMARK(BM_PngRgb_Velnor);
BENCHMARK(BM_PngRgb_Libpng);
BENCHMARK(BM_PngRgba_Velnor);
BENCHMARK(BM_PngRgba_Libpng);
BENCHMARK(BM_Jpeg_Velnor);
BENCHMARK(BM_Jpeg_Libjpeg);
// Argument: the cache budget (0: nothing cached, so no copy is made).
BENCHMARK(BM_PngRgbLoadByName_Velnor)->Arg(0)->Arg(0x10000000);
BENCHMARK(BM_JpegLoadByName_Velnor)->Arg(0)->Arg(0x10000000);
BENCHMARK(BM_Frame20AlphaSprites)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
