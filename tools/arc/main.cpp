// velnor-arc: packs a folder into an archive, lists, extracts and verifies
// archives. It shares the runtime's own code: the folder scan (so an archive
// holds what the runtime would find in the folder loose), the member hashes
// of the CP932 names, and the archive validation.
#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fs/archive.h"
#include "fs/loose_scan.h"
#include "fs/names.h"
#include "fs/os_path.h"
#include "platform/cp932.h"
#include "platform/file.h"

namespace {

// Goes to stderr on usage errors and to stdout for help. The pack exclusions it describes are not
// checked in this file: Pack packs whatever ScanTree's shared folder scan returns.
const char kHelp[] =
    "usage: velnor-arc COMMAND ...\n"
    "\n"
    "  pack [--format=v1|v2|v3] ARCHIVE FOLDER\n"
    "      Packs every file under FOLDER (subfolders included, flattened) into\n"
    "      ARCHIVE, with the rules the runtime uses for loose folders: hidden\n"
    "      files, the extensions .lnk .exe .com .dll .log .sue .vix .mdb .mjh\n"
    "      .db .bat and the subfolders debuginfo, mdb and *backup* are left out.\n"
    "      Member names are the file names in Shift-JIS. Two names with the same\n"
    "      hash are refused. Default format: v3 (64-bit hashes).\n"
    "  list ARCHIVE [--folder=DIR] [--names=FILE] [NAME...]\n"
    "      Without names: every index record (hash, offset, size). With names\n"
    "      (given, one per line in FILE, or the files under DIR): which of them\n"
    "      the archive holds.\n"
    "  extract ARCHIVE [--output=DIR] NAME...\n"
    "      Writes the named members into DIR (default: the current folder).\n"
    "  verify ARCHIVE\n"
    "      Checks the archive as the runtime does when it registers it.\n"
    "\n"
    "Names on the command line and in files are UTF-8. Exit status: 0 success,\n"
    "1 failure, 2 usage error.\n";

// Status 2 marks a usage error, kept apart from status 1 for failures.
int Usage() {
  std::fputs(kHelp, stderr);
  return 2;
}

// An rfind with start position 0 can only match at index 0, so this is a prefix test that never
// scans the rest of the string.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// On success the caller owns *f and must close it. On failure the file is already closed or was
// never opened.
bool OpenIndex(const std::string& path, FILE** f, vfs::ArcIndex* index) {
  *f = std::fopen(path.c_str(), "rb");
  if (!*f) {
    std::fprintf(stderr, "velnor-arc: cannot open %s\n", path.c_str());
    return false;
  }
  std::string why;
  // ReadArcIndex fills why with the reason, which is printed after "is damaged".
  if (!vfs::ReadArcIndex(*f, index, &why)) {
    std::fprintf(stderr, "velnor-arc: %s is damaged: %s\n", path.c_str(), why.c_str());
    std::fclose(*f);
    return false;
  }
  return true;
}

// Indexes of kind 2 are looked up by the 64-bit name key and every other kind by the 32-bit key.
uint64_t KeyOf(const vfs::ArcIndex& index, const std::string& cp932) {
  return index.kind == 2 ? vfs::NameKey64(cp932) : vfs::NameKey32(cp932);
}

// Prints each file the scan passes to the skipped hook, one line on stderr each.
void SkippedFile(const std::string& what) { std::fprintf(stderr, "velnor-arc: %s\n", what.c_str()); }

// The files under a folder, as the runtime's scan finds them.
vfs::NameTable ScanTree(const std::string& folder) {
  vfs::ScanHooks hooks;
  hooks.skipped = SkippedFile;
  vfs::NameTable table;
  // The scan starts at "." under folder. Each resulting row points into table.dirs and table.files
  // by index.
  vfs::ScanFolder(folder, ".", hooks, &table);
  return table;
}

int Pack(const std::vector<std::string>& args) {
  // A later --format overrides an earlier one. Any other argument counts as positional, so an
  // unknown option such as "--foo" is taken as ARCHIVE.
  int format = 3;
  std::vector<std::string> rest;
  for (const std::string& a : args) {
    if (StartsWith(a, "--format=")) {
      // 9 is the length of "--format=".
      std::string f = a.substr(9);
      if (f == "v1" || f == "1") format = 1;
      else if (f == "v2" || f == "2") format = 2;
      else if (f == "v3" || f == "3") format = 3;
      else return Usage();
    } else {
      rest.push_back(a);
    }
  }
  // Exactly ARCHIVE and FOLDER must remain after the options.
  if (rest.size() != 2) return Usage();
  struct stat st;
  // A missing path and a plain file both fail here with status 1, not 2.
  if (::stat(rest[1].c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "velnor-arc: %s is not a folder\n", rest[1].c_str());
    return 1;
  }
  vfs::NameTable table = ScanTree(rest[1]);
  std::vector<vfs::ArcInput> inputs;
  std::vector<std::pair<uint64_t, std::string>> keys;
  for (const vfs::NameRow& row : table.rows) {
    const vfs::NameFile& file = table.files[row.file];
    std::string path = table.dirs[row.dir].os + "/" + file.os;
    // The member name comes from the scan's name, while path is the file on disk whose bytes are
    // packed.
    inputs.push_back({file.name, std::string(), path});
    // The key width follows the chosen format (64-bit for v3, 32-bit for v1 and v2), so the
    // collision check below tests the keys the archive will hold.
    keys.push_back({format == 3 ? vfs::NameKey64(file.name) : vfs::NameKey32(file.name), path});
  }
  // Sorting puts equal keys next to each other, so one pass finds every collision. The first
  // collision found stops the pack before anything is written.
  std::sort(keys.begin(), keys.end());
  for (size_t i = 1; i < keys.size(); ++i) {
    if (keys[i].first == keys[i - 1].first) {
      std::fprintf(stderr, "velnor-arc: %s and %s have the same hash; rename one\n", keys[i - 1].second.c_str(),
                   keys[i].second.c_str());
      return 1;
    }
  }
  std::string why;
  if (!vfs::WriteArchive(rest[0], format, inputs, &why)) {
    std::fprintf(stderr, "velnor-arc: %s\n", why.c_str());
    return 1;
  }
  std::printf("%s: %zu members, format V%d\n", rest[0].c_str(), inputs.size(), format);
  return 0;
}

bool ReadNameFile(const std::string& path, std::vector<std::string>* names) {
  std::string text;
  if (!plat::ReadWholeFile(path, &text)) {
    std::fprintf(stderr, "velnor-arc: cannot read %s\n", path.c_str());
    return false;
  }
  // Splits the text on '\n', drops one trailing '\r' from each line and skips empty lines. A last
  // line without a newline is kept. Example: "a\r\n\r\nb" gives "a" and "b".
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) names->push_back(line);
    pos = nl + 1;
  }
  return true;
}

int List(const std::vector<std::string>& args) {
  std::string archive;
  std::vector<std::string> names;
  // Options and names may come in any order. The first argument that is not an option is the
  // archive and the rest are names. Several --folder and --names options add up.
  for (const std::string& a : args) {
    if (StartsWith(a, "--folder=")) {
      vfs::NameTable table = ScanTree(a.substr(9));
      // Uses the on-disk names, which are converted from UTF-8 to CP932 below just like names
      // typed on the command line.
      for (const vfs::NameFile& f : table.files) names.push_back(f.os);
    } else if (StartsWith(a, "--names=")) {
      if (!ReadNameFile(a.substr(8), &names)) return 1;
    } else if (archive.empty()) {
      archive = a;
    } else {
      names.push_back(a);
    }
  }
  if (archive.empty()) return Usage();
  FILE* f;
  vfs::ArcIndex index;
  if (!OpenIndex(archive, &f, &index)) return 1;
  // Only the index is needed, so the file is closed at once.
  std::fclose(f);
  std::printf("%s: format V%d, %d members, %" PRIu64 " bytes\n", archive.c_str(), index.format, index.count, index.end);
  if (names.empty()) {
    for (const vfs::ArcMember& m : index.members)
      std::printf("%0*" PRIx64 "  offset %u  size %u\n", index.kind == 2 ? 16 : 8, m.hash, m.offset, m.size);
    return 0;
  }
  for (const std::string& name : names) {
    std::string cp932;
    // A name that cannot be converted to CP932 is reported as absent rather than as an error.
    const vfs::ArcMember* m = plat::Cp932FromUtf8(name, &cp932) ? vfs::FindMember(index, KeyOf(index, cp932)) : nullptr;
    if (m) std::printf("present  %s  offset %u  size %u\n", name.c_str(), m->offset, m->size);
    else std::printf("absent   %s\n", name.c_str());
  }
  // Listing returns 0 even when some names are absent.
  return 0;
}

// Reads the whole member into memory from its stored offset before writing it out.
bool ExtractOne(FILE* f, const vfs::ArcMember& m, const std::string& out) {
  std::string data(m.size, '\0');
  if (std::fseek(f, static_cast<long>(m.offset), SEEK_SET) != 0 || std::fread(data.data(), 1, m.size, f) != m.size)
    return false;
  return plat::WriteFileAtomic(out, data.data(), data.size(), false);
}

int Extract(const std::vector<std::string>& args) {
  std::string archive, folder = ".";
  std::vector<std::string> names;
  for (const std::string& a : args) {
    if (StartsWith(a, "--output=")) folder = a.substr(9);
    else if (archive.empty()) archive = a;
    else names.push_back(a);
  }
  // Both the archive and at least one name are required.
  if (archive.empty() || names.empty()) return Usage();
  FILE* f;
  vfs::ArcIndex index;
  if (!OpenIndex(archive, &f, &index)) return 1;
  // The output folder is created before any member is written.
  plat::MakeFolders(folder);
  // A failed name sets status 1, but the remaining names are still extracted.
  int status = 0;
  for (const std::string& name : names) {
    std::string cp932;
    const vfs::ArcMember* m =
        plat::Cp932FromUtf8(name, &cp932) ? vfs::FindMember(index, KeyOf(index, cp932)) : nullptr;
    // Names containing '/' are refused with the same "not in" message, so each output file lands
    // directly in the output folder.
    if (!m || name.find('/') != std::string::npos) {
      std::fprintf(stderr, "velnor-arc: %s is not in %s\n", name.c_str(), archive.c_str());
      status = 1;
    } else if (!ExtractOne(f, *m, folder + "/" + name)) {
      std::fprintf(stderr, "velnor-arc: cannot extract %s\n", name.c_str());
      status = 1;
    }
  }
  std::fclose(f);
  return status;
}

int Verify(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage();
  FILE* f;
  vfs::ArcIndex index;
  // Verifying is exactly the index read that OpenIndex does: if the index reads, the status is 0.
  if (!OpenIndex(args[0], &f, &index)) return 1;
  std::fclose(f);
  std::printf("%s: ok, format V%d, %d members\n", args[0].c_str(), index.format, index.count);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // With no command, the help goes to stderr with status 2.
  if (argc < 2) return Usage();
  std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kHelp, stdout);
    return 0;
  }
  // Everything after the command is passed on, and each command parses its own options.
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "pack") return Pack(args);
  if (command == "list") return List(args);
  if (command == "extract") return Extract(args);
  if (command == "verify") return Verify(args);
  return Usage();
}
