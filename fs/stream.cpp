// Resource streams: reads, seeks and line reads confined to the resource, so
// a reader of an archive member can never run into the next member.
#include <sys/types.h>

#include "fs/fs.h"

namespace vfs {

size_t FfRead(FfFile* f, void* buf, size_t n) {
  if (!f || !f->fp || n == 0) return 0;
  int64_t left = f->size - f->pos;
  if (left <= 0) return 0;
  if (static_cast<uint64_t>(n) > static_cast<uint64_t>(left)) n = static_cast<size_t>(left);
  size_t got = std::fread(buf, 1, n, f->fp);
  f->pos += static_cast<int64_t>(got);
  return got;
}

bool FfSeek(FfFile* f, int64_t offset, int whence) {
  if (!f || !f->fp) return false;
  int64_t origin = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->size : -1;
  if (origin < 0) return false;
  // Both operands lie within int64 range on every path that gets here;
  // guard the sum anyway.
  if ((offset > 0 && origin > INT64_MAX - offset)) return false;
  int64_t target = origin + offset;
  if (target < 0 || target > f->size) return false;
  if (fseeko(f->fp, static_cast<off_t>(f->start + target), SEEK_SET) != 0) return false;
  f->pos = target;
  return true;
}

int64_t FfTell(const FfFile* f) { return f ? f->pos : 0; }

// As fgets on a text-mode stream: a carriage return directly before a line
// feed is dropped; a lone one is kept.
char* FfGets(FfFile* f, char* buf, int size) {
  if (!f || !buf || size <= 0) return nullptr;
  int n = 0;
  while (n < size - 1) {
    char c;
    if (FfRead(f, &c, 1) != 1) break;
    if (c == '\r') {
      char next;
      if (FfRead(f, &next, 1) == 1) {
        if (next == '\n') c = '\n';
        else FfSeek(f, -1, SEEK_CUR);
      }
    }
    buf[n++] = c;
    if (c == '\n') break;
  }
  buf[n] = '\0';
  return n ? buf : nullptr;
}

void FfClose(FfFile* f) {
  if (!f) return;
  if (f->fp) std::fclose(f->fp);
  delete f;
}

}  // namespace vfs
