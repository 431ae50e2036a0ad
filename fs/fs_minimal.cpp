// Minimal resource lookup used until the full search-folder implementation
// lands: names are opened directly relative to the working folder.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>

#include "fs/fs.h"
#include "platform/cp932.h"
#include "runtime/error.h"

namespace vfs {

// Reads are clipped to the bytes left in the resource, and pos advances only by what fread
// returned.
size_t FfRead(FfFile* f, void* buf, size_t n) {
  if (!f || !f->fp) return 0;
  int64_t left = f->size - f->pos;
  if (left <= 0) return 0;
  if (static_cast<int64_t>(n) > left) n = static_cast<size_t>(left);
  size_t got = std::fread(buf, 1, n, f->fp);
  f->pos += static_cast<int64_t>(got);
  return got;
}

bool FfSeek(FfFile* f, int64_t offset, int whence) {
  // SEEK_END counts from the resource size: with size 100, an offset of -10 gives 90.
  int64_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? f->pos + offset : f->size + offset;
  if (target < 0 || target > f->size) return false;
  // start is added back to reach the stream position, so an archive member seeks within its own
  // span.
  if (std::fseek(f->fp, static_cast<long>(f->start + target), SEEK_SET) != 0) return false;
  f->pos = target;
  return true;
}

int64_t FfTell(const FfFile* f) { return f->pos; }

// A carriage return is skipped without using up space in buf, so "ab\r\n" yields "ab\n". The
// result is null only when nothing was stored at all.
char* FfGets(FfFile* f, char* buf, int size) {
  int n = 0;
  while (n < size - 1) {
    char c;
    if (FfRead(f, &c, 1) != 1) break;
    if (c == '\r') continue;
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

// The path is walked one CP932 character at a time, so a trail byte equal to "\" inside a
// double-byte character is never turned into "/".
bool OsPath(const char* cp932, std::string* out) {
  std::string slashed;
  for (const char* p = cp932; *p;) {
    int len = plat::CharLen(p);
    if (len == 1 && *p == '\\') slashed += '/';
    else slashed.append(p, static_cast<size_t>(len));
    p += len;
  }
  *out = plat::Utf8FromCp932(slashed);
  return true;
}

int AddSearchFolder(const char*, int) { return -1; }
void DropSearchFolder(const char*) {}
void SetBaseFolder(const char*) {}

// Games name files in any case: retry a failed open with the name matched
// case-insensitively in its folder.
static FILE* OpenAnyCase(const std::string& path) {
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (fp) return fp;
  // Only the last component is matched without case, and the first directory entry that matches is
  // used.
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* d = ::opendir(folder.c_str());
  if (!d) return nullptr;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, file.c_str()) == 0) {
      fp = std::fopen((folder + "/" + e->d_name).c_str(), "rb");
      break;
    }
  }
  ::closedir(d);
  return fp;
}

FfFile* FfopenTry(const char* name, const char* mode) {
  std::string path;
  if (!OsPath(name, &path)) return nullptr;
  FILE* fp = OpenAnyCase(path);
  if (!fp) return nullptr;
  // The resource size comes from seeking to the end; start stays 0 and the stream is put back at
  // the beginning.
  std::fseek(fp, 0, SEEK_END);
  FfFile* f = new FfFile;
  f->fp = fp;
  f->size = std::ftell(fp);
  std::fseek(fp, 0, SEEK_SET);
  return f;
}

FfFile* Ffopen(const char* name, const char* mode) {
  for (;;) {
    if (FfFile* f = FfopenTry(name, mode)) return f;
    rt::RetryCancelBox(SJ("Ffopen : ファイル[%s]の読み込みで失敗しました"), name);
  }
}

int64_t Ffsize(const char* name) {
  FfFile* f = FfopenTry(name, "rb");
  // FfClose accepts null, so a name that is not found gives size 0 with no special case.
  int64_t size = f ? f->size : 0;
  FfClose(f);
  return size;
}

bool Ffpath(const char* name, std::string* path) {
  std::string os;
  FILE* fp = OsPath(name, &os) ? OpenAnyCase(os) : nullptr;
  if (fp) {
    std::fclose(fp);
    *path = name;
    return true;
  }
  path->clear();
  return false;
}

int Ffexists(const char* name) {
  std::string p;
  return Ffpath(name, &p) ? 1 : 0;
}

uint64_t Fftime(const char* name) {
  std::string os;
  struct stat st;
  FILE* fp = OsPath(name, &os) ? OpenAnyCase(os) : nullptr;
  if (!fp) return 0;
  // fstat is called on the opened stream, so the time belongs to the file the case-insensitive
  // match found.
  int ok = ::fstat(fileno(fp), &st);
  std::fclose(fp);
  if (ok != 0) return 0;
  // 100-ns units since 1601-01-01.
  return (static_cast<uint64_t>(st.st_mtim.tv_sec) + 11644473600ull) * 10000000ull +
         static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100u;
}

void CacheArchive(const char*) {}
void RegisterStartupFolders() {
  struct stat st;
  // Development mode is on when "update" or "fastdata" exists as a folder in the working folder.
  rt::SetDevMode((::stat("update", &st) == 0 && S_ISDIR(st.st_mode)) ||
                 (::stat("fastdata", &st) == 0 && S_ISDIR(st.st_mode)));
}
void SetupBaseFolder() {}
void RegisterContentFolders() {}
void ResetFileSystem() {}

}  // namespace vfs
