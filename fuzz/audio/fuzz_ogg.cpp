// Fuzzes the Ogg Vorbis reader as the streaming thread drives it: the input
// is a resource found in a scratch game folder, opened (headers parsed, the
// channel count and rate checked) and decoded chunk by chunk until the file
// ends, with its damaged pages, gaps and missing end-of-stream page.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/stream.h"
#include "fs/fs.h"

namespace {

// The reader opens its resource by name for every piece, as in a game:
// the scratch folder is the working folder, where loose files are found.
bool EnterScratchFolder() {
  char tmpl[] = "/tmp/velnor_fuzz_ogg_XXXXXX";
  if (!::mkdtemp(tmpl) || ::chdir(tmpl) != 0) return false;
  vfs::ResetFileSystem();
  vfs::RegisterStartupFolders();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = EnterScratchFolder();
  if (!ready) std::abort();
  FILE* f = std::fopen("in.ogg", "wb");
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  snd::Stream s;
  s.file = "in.ogg";
  if (snd::OggOpen("in.ogg", &s.src) != 0) return 0;
  std::vector<uint8_t> out;
  // A chunk at a time, as the thread asks; a file of a few KB ends long
  // before the limit, which only stops a stream that never ends.
  for (int i = 0; i < 64 && s.stop_time == snd::kNoTime; ++i) {
    if (!snd::OggDecode(&s, s.src.output_chunk, &out)) break;
    if (out.size() > 4 * static_cast<size_t>(s.src.output_chunk)) __builtin_trap();
  }
  snd::CloseSource(&s.src);
  return 0;
}
