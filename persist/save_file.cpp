// The save file format: encoding and checked decoding (see save_file.h).
#include "persist/save_file.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "persist/records.h"

namespace persist {

namespace {

void EncodeFrame(const FrameImage& f, std::vector<uint8_t>* out) {
  // 128 name bytes, the instruction position, four frame words and five more positions: 128 + 4 +
  // 16 + 20 = 168 bytes.
  base::AppendTextField(out, f.object, sizeof f.object);
  base::AppendU32(out, f.pos[kPosIp]);
  for (int32_t w : {f.base, f.top, f.discard, f.line}) base::AppendI32(out, w);
  for (int p = kPosDecide; p < kFramePositions; ++p) base::AppendU32(out, f.pos[p]);
}

// A zero-terminated text field; false when the terminator is missing.
bool ReadTextField(const uint8_t* p, size_t n, char* out) {
  // The search stays inside the field's n bytes, so out gets at most n bytes, terminator included.
  const void* zero = std::memchr(p, 0, n);
  if (!zero) return false;
  std::memcpy(out, p, static_cast<size_t>(static_cast<const uint8_t*>(zero) - p) + 1);
  return true;
}

bool DecodeFrame(const uint8_t* p, int32_t stack_size, FrameImage* f) {
  if (!ReadTextField(p, sizeof f->object, f->object)) return false;
  // The 40 bytes after the name are read in the same order EncodeFrame wrote them.
  base::ByteCursor c(p + 128, kFrameRecordSize - 128);
  f->pos[kPosIp] = c.u32();
  f->base = c.i32();
  f->top = c.i32();
  f->discard = c.i32();
  f->line = c.i32();
  for (int k = kPosDecide; k < kFramePositions; ++k) f->pos[k] = c.u32();
  // The frame must lie inside the saved stack: 0 ≤ base ≤ top ≤ stack_size.
  if (f->base < 0 || f->base > f->top || f->top > stack_size) return false;
  if (f->object[0] == '\0') {
    // A frame without code must not claim positions in it.
    for (uint32_t pos : f->pos)
      if (pos != 0) return false;
  }
  return true;
}

}  // namespace

bool HasSaveMagic(const uint8_t* data, size_t size) {
  // The comparison covers all 16 bytes, the terminator included; shorter data counts as foreign.
  return size >= 16 && std::memcmp(data, kSaveMagic, 16) == 0;
}

void EncodeSave(const SaveImage& image, std::vector<uint8_t>* out) {
  out->clear();
  out->reserve(kSaveHeaderSize + image.thumb.size() + image.frames.size() * kFrameRecordSize + image.pool.size());
  base::AppendBytes(out, kSaveMagic, 16);
  base::AppendTextField(out, image.comment, kCommentSize);
  // The file stores the frame count minus one; an image with no frames writes -1, which
  // ParseSaveFile refuses.
  base::AppendI32(out, static_cast<int32_t>(image.frames.size()) - 1);
  // Without pixels both dimensions are written as 0, so a reader expects no thumbnail bytes.
  base::AppendI32(out, image.thumb.empty() ? 0 : image.thumb_w);
  base::AppendI32(out, image.thumb.empty() ? 0 : image.thumb_h);
  for (int t = 0; t < 3; ++t) base::AppendU32(out, image.count(t));
  base::AppendU32(out, static_cast<uint32_t>(image.pool.size()));
  base::AppendBytes(out, image.sound, sizeof image.sound);
  base::AppendI32(out, image.text_state);
  size_t at = out->size();
  // The history block always takes kHistorySize bytes, zero-padded or cut.
  out->resize(at + txt::kHistorySize, 0);
  std::memcpy(out->data() + at, image.history.data(), std::min(image.history.size(), txt::kHistorySize));
  base::AppendBytes(out, image.thumb.data(), image.thumb.size());
  for (const FrameImage& f : image.frames) EncodeFrame(f, out);
  for (int t = 0; t < 3; ++t) base::AppendBytes(out, image.records[t].data(), image.records[t].size());
  base::AppendBytes(out, image.pool.data(), image.pool.size());
}

// Header fields shared by the full and the summary reader. False when the
// fixed header is short or a size is negative.
static bool ReadHeader(base::ByteCursor* c, char* comment, int32_t* f, int32_t* tw, int32_t* th, uint32_t counts[3],
                       uint32_t* pool) {
  c->take(16);
  const uint8_t* text = c->take(kCommentSize);
  *f = c->i32();
  *tw = c->i32();
  *th = c->i32();
  for (int t = 0; t < 3; ++t) counts[t] = c->u32();
  *pool = c->u32();
  // The cursor's ok flag covers every read above, so a short header fails here.
  if (!c->ok) return false;
  std::memcpy(comment, text, kCommentSize);
  // The copy is forced to end in a terminator, whatever the file holds.
  comment[kCommentSize - 1] = '\0';
  // A negative height is refused only with a positive width; with width 0 no pixels are read at
  // all.
  if (*tw < 0 || (*tw > 0 && *th < 0)) return false;
  return true;
}

static uint64_t ThumbBytes(int32_t tw, int32_t th) {
  // The product is computed in 64 bits, so 640 × 480 gives 921600 and large dimensions cannot
  // wrap.
  return tw > 0 && th > 0 ? static_cast<uint64_t>(tw) * static_cast<uint64_t>(th) * 3 : 0;
}

ParseResult ParseSaveFile(const uint8_t* data, size_t size, SaveImage* out) {
  if (!HasSaveMagic(data, size)) return ParseResult::kForeignMagic;
  base::ByteCursor c(data, size);
  int32_t f;
  uint32_t counts[3], pool;
  if (!ReadHeader(&c, out->comment, &f, &out->thumb_w, &out->thumb_h, counts, &pool)) return ParseResult::kDamaged;
  // F ranges from 0 to 255, so a file gives from 1 to 256 frames.
  if (f < 0 || f >= kMaxSavedFrames) return ParseResult::kDamaged;
  const uint8_t* sound = c.take(snd::kSoundStateSize);
  out->text_state = c.i32();
  const uint8_t* history = c.take(txt::kHistorySize);
  if (!c.ok) return ParseResult::kDamaged;
  std::memcpy(out->sound, sound, sizeof out->sound);
  out->history.assign(history, history + txt::kHistorySize);

  uint64_t thumb = out->thumb_w > 0 ? ThumbBytes(out->thumb_w, out->thumb_h) : 0;
  const uint8_t* pixels = c.take(thumb);
  if (!c.ok) return ParseResult::kDamaged;
  out->thumb.assign(pixels, pixels + thumb);
  // A positive width with a height of 0 reads no pixels and ends as 0 × 0.
  if (thumb == 0) out->thumb_w = out->thumb_h = 0;

  // The value stack's size is the innermost frame's top; the records must
  // fill exactly that many cells.
  int32_t stack_size = static_cast<int32_t>(counts[kStack] > INT32_MAX ? -1 : counts[kStack]);
  // A count above INT32_MAX becomes -1 and is refused; all frame bytes must be present before any
  // is decoded.
  if (stack_size < 0 || !c.has(static_cast<uint64_t>(f + 1) * kFrameRecordSize)) return ParseResult::kDamaged;
  out->frames.resize(static_cast<size_t>(f) + 1);
  for (FrameImage& frame : out->frames)
    if (!DecodeFrame(c.take(kFrameRecordSize), stack_size, &frame)) return ParseResult::kDamaged;
  if (out->frames.back().top != stack_size) return ParseResult::kDamaged;

  for (int t = 0; t < 3; ++t) {
    // The 64-bit product makes huge counts fail in the cursor instead of wrapping.
    const uint8_t* r = c.take(static_cast<uint64_t>(counts[t]) * kRecordSize);
    if (!c.ok) return ParseResult::kDamaged;
    out->records[t].assign(r, r + static_cast<size_t>(counts[t]) * kRecordSize);
  }
  const uint8_t* p = c.take(pool);
  if (!c.ok) return ParseResult::kDamaged;
  out->pool.assign(p, p + pool);

  // One index serves all three tables, so an object shared across tables is checked once and
  // overlaps between tables are caught.
  PoolIndex index(out->pool.data(), pool);
  for (int t = 0; t < 3; ++t)
    if (!IndexRecords(out->records[t].data(), counts[t], &index)) return ParseResult::kDamaged;
  return ParseResult::kOk;
}

bool ParseSaveSummary(const uint8_t* data, size_t size, bool want_thumb, SaveSummary* out) {
  if (!HasSaveMagic(data, size)) return false;
  base::ByteCursor c(data, size);
  int32_t f;
  uint32_t counts[3], pool;
  if (!ReadHeader(&c, out->comment, &f, &out->thumb_w, &out->thumb_h, counts, &pool)) return false;
  if (!want_thumb) return true;
  uint64_t thumb = ThumbBytes(out->thumb_w, out->thumb_h);
  // A fresh cursor skips the whole fixed header to reach the pixels.
  base::ByteCursor t(data, size);
  t.take(kSaveHeaderSize);
  const uint8_t* pixels = t.take(thumb);
  if (!t.ok) return false;
  out->thumb.assign(pixels, pixels + thumb);
  if (thumb == 0) out->thumb_w = out->thumb_h = 0;
  return true;
}

}  // namespace persist
