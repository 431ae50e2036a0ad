// Damaged game folders run through the real binary: objects cut short or
// with flipped bits, a 0-byte start object, damaged saves, system file and
// read marks, an environment file of noise or invalid Shift-JIS, names in
// invalid Shift-JIS and a symbolic-link loop; archives, images and sounds
// cut short or garbled. Each run ends on its own
// (an error path or a clean refusal): never by a signal, never by the
// safety limit past --quit-after-ms, never by writing in the game folder
// outside savedata/ and its own log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "base/bytes.h"
#include "game_fixture.h"
#include "saving_game.h"

namespace {

namespace fsys = std::filesystem;

// Every file of the game folder outside the places a run may write, with its
// size and time of change.
std::map<std::string, std::string> Untouchable(const vtest::Game& g) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = fsys::recursive_directory_iterator(g.dir, fsys::directory_options::skip_permission_denied, ec);
       it != fsys::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string rel = fsys::relative(it->path(), g.dir, ec).string();
    std::string top = rel.substr(0, rel.find('/'));
    if (top == "savedata" || top == ".config" || top == ".run" || rel == "debugout.log" || rel == "started.err") {
      if (it->is_directory(ec) && !it->is_symlink(ec)) it.disable_recursion_pending();
      continue;
    }
    if (it->is_symlink(ec)) {
      it.disable_recursion_pending();
      files[rel] = "link";
      continue;
    }
    if (!it->is_regular_file(ec)) continue;
    files[rel] = std::to_string(it->file_size(ec)) + "@" +
                 std::to_string(fsys::last_write_time(it->path(), ec).time_since_epoch().count());
  }
  return files;
}

std::string Cut(const std::string& s, size_t keep) { return s.substr(0, std::min(keep, s.size())); }
std::string Flip(std::string s, size_t at) {
  if (!s.empty()) s[at % s.size()] = static_cast<char>(s[at % s.size()] ^ 0x5A);
  return s;
}

struct Damage {
  const char* name;
  std::function<void(const vtest::Game&)> apply;
};

void Rewrite(const vtest::Game& g, const std::string& rel, const std::function<std::string(const std::string&)>& f) {
  std::string path = g.dir + "/" + rel;
  vtest::WriteFile(path, f(vtest::ReadFile(path)));
}

std::vector<Damage> Corpus() {
  std::vector<Damage> c;
  c.push_back({"empty start object", [](const vtest::Game& g) { vtest::WriteFile(g, "start.mjo", ""); }});
  for (size_t keep : {1u, 8u, 16u, 17u, 40u, 100u, 200u})
    c.push_back({"start object cut", [keep](const vtest::Game& g) {
                   Rewrite(g, "start.mjo", [keep](const std::string& s) { return Cut(s, keep); });
                 }});
  for (size_t at : {0u, 9u, 16u, 20u, 28u, 33u, 50u, 77u, 120u, 180u, 250u})
    c.push_back({"start object flipped", [at](const vtest::Game& g) {
                   Rewrite(g, "start.mjo", [at](const std::string& s) { return Flip(s, at); });
                 }});
  for (const char* file : {"savedata/velnor_0001.sav", "savedata/velnor_system.mss", "savedata/velnor_readmark.mss"}) {
    for (size_t keep : {0u, 4u, 30u, 100u})
      c.push_back({file, [file, keep](const vtest::Game& g) {
                     Rewrite(g, file, [keep](const std::string& s) { return Cut(s, keep); });
                   }});
    for (size_t at : {0u, 5u, 13u, 64u, 200u, 999u})
      c.push_back({file, [file, at](const vtest::Game& g) {
                     Rewrite(g, file, [at](const std::string& s) { return Flip(s, at); });
                   }});
  }
  // The settings store the first run wrote, every file of it.
  for (int how : {0, 1, 2})
    c.push_back({"settings store", [how](const vtest::Game& g) {
                   for (const auto& e : fsys::recursive_directory_iterator(g.dir + "/.config")) {
                     if (!e.is_regular_file()) continue;
                     Rewrite(g, fsys::relative(e.path(), g.dir).string(), [how](const std::string& s) {
                       return how == 0 ? Cut(s, s.size() / 2) : how == 1 ? Flip(Flip(s, 3), s.size() / 2) : std::string("\xff\x81\n=");
                     });
                   }
                 }});
  c.push_back({"environment of noise", [](const vtest::Game& g) {
                 vtest::WriteFile(g, "velnor.env", std::string("\xff\xfe\x00=\x81\n\x82=\x80\x80\n=\n\x81", 15));
               }});
  c.push_back({"environment cut inside a double byte", [](const vtest::Game& g) {
                 vtest::WriteFile(g, "velnor.env", "TITLE=\x83\n\x83=\x83");
               }});
  c.push_back({"names in invalid Shift-JIS", [](const vtest::Game& g) {
                 vtest::WriteFile(g, "\x81\x7f\xff.mjo", "MajiroObjX1.000");
                 vtest::WriteFile(g, "update/\x83\xa0\x80.png", "not an image");
                 vtest::WriteFile(g, "savedata/\xff\xfe.sav", "not a save");
               }});
  c.push_back({"symbolic-link loop", [](const vtest::Game& g) {
                 ASSERT_EQ(symlink("loop_b", (g.dir + "/loop_a").c_str()), 0);
                 ASSERT_EQ(symlink("loop_a", (g.dir + "/loop_b").c_str()), 0);
                 ASSERT_EQ(symlink(".", (g.dir + "/update/self").c_str()), 0);
                 ASSERT_EQ(symlink("../savedata", (g.dir + "/update/start.mjo").c_str()), 0);
               }});
  return c;
}

TEST(HostileFolders, DamagedGamesEndCleanlyAndWriteNothingOutsideTheirSaveFolder) {
  // One good game that has run once (so it has saves, a system file and
  // read marks), copied for each kind of damage.
  vtest::Game good = vtest::MakeGame("hostile_good");
  vtest::Assemble(good, "start", rel::kSavingGame);
  vtest::Run first = vtest::RunVelnor(good, {}, 3000);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  std::vector<Damage> corpus = Corpus();
  for (size_t i = 0; i < corpus.size(); ++i) {
    SCOPED_TRACE(std::to_string(i) + ": " + corpus[i].name);
    vtest::Game g = vtest::MakeGame("hostile_" + std::to_string(i));
    fsys::copy(good.dir, g.dir, fsys::copy_options::recursive | fsys::copy_options::overwrite_existing);
    corpus[i].apply(g);
    std::map<std::string, std::string> before = Untouchable(g);
    vtest::Run r = vtest::RunVelnor(g, {}, 1000, 15000);
    EXPECT_GE(r.exit_code, 0) << (r.exit_code == -9 ? "hung past its deadline" : "ended by a signal") << "\n" << r.err;
    EXPECT_EQ(Untouchable(g), before) << "a file outside savedata/ was written";
    fsys::remove_all(g.dir);
  }
}

// ---- archives, images and sounds -------------------------------------------

// A 16 x 16 24-bit BMP of a gradient.
std::string Bmp() {
  std::string px;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) px += {static_cast<char>(x * 16), static_cast<char>(y * 16), '\x40'};
  std::string b(54, '\0');
  b[0] = 'B', b[1] = 'M';
  base::PutU32(reinterpret_cast<uint8_t*>(&b[2]), static_cast<uint32_t>(54 + px.size()));
  base::PutU32(reinterpret_cast<uint8_t*>(&b[10]), 54);
  base::PutU32(reinterpret_cast<uint8_t*>(&b[14]), 40);
  base::PutU32(reinterpret_cast<uint8_t*>(&b[18]), 16);
  base::PutU32(reinterpret_cast<uint8_t*>(&b[22]), 16);
  b[26] = 1, b[28] = 24;
  return b + px;
}

// 0.3 s of a 440 Hz tone, 22050 Hz mono 16-bit PCM.
std::string Wav() {
  std::string pcm;
  for (int i = 0; i < 6615; ++i) {
    int v = (i / 25) % 2 ? 8000 : -8000;
    pcm += {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
  }
  std::string h = "RIFF    WAVEfmt " + std::string(20, '\0') + "data    ";
  auto put = [&h](size_t at, uint32_t v) { base::PutU32(reinterpret_cast<uint8_t*>(&h[at]), v); };
  put(4, static_cast<uint32_t>(36 + pcm.size()));
  put(16, 16);
  put(20, 1 | 1 << 16);  // PCM, one channel
  put(24, 22050);
  put(28, 44100);
  put(32, 2 | 16 << 16);  // block align 2, 16 bits
  put(40, static_cast<uint32_t>(pcm.size()));
  return h + pcm;
}

// The media game: images loose and in the archive "data", music, a sound
// and a voice; it logs "played on" when it got past all of them.
const char kMediaGame[] = R"SRC(
func $init() {}
int _p = page_create(32, 32);
pic_unpack(_p, "pic.bmp");
pic_unpack(_p, "pic.rct");
pic_unpack(_p, "pic.png");
pic_unpack(_p, "inarc.png");
music("bgm.ogg");
sound("se.wav");
voice("inarc.wav");
wait(300);
debugout("played on");
system_end();
)SRC";

vtest::Game MediaGame(const std::string& name) {
  vtest::Game g = vtest::MakeGame(name);
  EXPECT_TRUE(vtest::Compile(g, "start", kMediaGame));
  vtest::WriteFile(g, "pic.bmp", Bmp());
  vtest::WriteFile(g, "se.wav", Wav());
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"to-rct", g.dir + "/pic.bmp", "-o", g.dir + "/pic.rct"},
                                             {"to-png", g.dir + "/pic.bmp", "-o", g.dir + "/pic.png"}}) {
    vtest::Run r = vtest::RunTool("velnor-image", args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
  std::string out;
  std::string err;
  EXPECT_EQ(vtest::RunProgram({"/usr/bin/env", "oggenc", "-Q", "-o", g.dir + "/bgm.ogg", g.dir + "/se.wav"}, &out, &err), 0)
      << "oggenc (scripts/install-deps.sh installs it): " << err;
  vtest::TempDir packed;
  vtest::WriteFile(packed / "inarc.png", vtest::ReadFile(g.dir + "/pic.png"));
  vtest::WriteFile(packed / "inarc.wav", vtest::ReadFile(g.dir + "/se.wav"));
  vtest::Run r = vtest::RunTool("velnor-arc", {"pack", g.dir + "/data.arc", packed.path});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return g;
}

TEST(HostileFolders, DamagedArchivesImagesAndSoundsShowTheirMessageOrPlayOn) {
  vtest::Game good = MediaGame("hostile_media");
  vtest::Run first = vtest::RunVelnor(good, {}, 3000);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  ASSERT_NE(first.log.find("played on"), std::string::npos) << first.err << first.log;
  struct Case {
    std::string file;
    bool cut;
    std::function<std::string(const std::string&)> damage;
  };
  std::vector<Case> cases;
  for (const char* file : {"data.arc", "pic.bmp", "pic.rct", "pic.png", "se.wav", "bgm.ogg"}) {
    for (size_t keep : {0u, 20u, 60u})
      cases.push_back({file, true, [keep](const std::string& s) { return Cut(s, keep); }});
    cases.push_back({file, true, [](const std::string& s) { return Cut(s, s.size() / 2); }});
    cases.push_back({file, true, [](const std::string& s) { return Cut(s, s.size() - 1); }});
    for (size_t at : {0u, 8u, 20u, 28u, 58u, 300u})
      cases.push_back({file, false, [at](const std::string& s) { return Flip(s, at); }});
    cases.push_back({file, false, [](const std::string& s) {
                       std::string noise = s;
                       for (size_t i = 16; i < noise.size(); i += 7) noise[i] = static_cast<char>(noise[i] * 31 + 7);
                       return noise;
                     }});
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(std::to_string(i) + ": " + cases[i].file);
    vtest::Game g = vtest::MakeGame("hostile_media_" + std::to_string(i));
    fsys::copy(good.dir, g.dir, fsys::copy_options::recursive | fsys::copy_options::overwrite_existing);
    std::remove((g.dir + "/debugout.log").c_str());
    Rewrite(g, cases[i].file, cases[i].damage);
    std::map<std::string, std::string> before = Untouchable(g);
    // The game ends itself once past its media; the deadline only stops a hang.
    vtest::Run r = vtest::RunVelnor(g, {"--boxes=cancel,cancel,cancel"}, 10000, 30000);
    EXPECT_GE(r.exit_code, 0) << (r.exit_code == -9 ? "hung past its deadline" : "ended by a signal") << "\n" << r.err;
    // An archive of the wrong length is refused at start with its box; a
    // garbled index loses members (their missing-file box, answered Cancel);
    // anything else plays on.
    bool boxed = r.exit_code == 255 && r.err.find("box ") != std::string::npos;
    bool played = r.exit_code == 0 && r.log.find("played on") != std::string::npos;
    EXPECT_TRUE(boxed || played) << r.exit_code << "\n" << r.err << r.log;
    if (cases[i].file == "data.arc" && cases[i].cut) {
      EXPECT_NE(r.err.find("ファイル[data]が破損しています。再インストールしてください"), std::string::npos) << r.err;
    }
    EXPECT_EQ(Untouchable(g), before) << "a file outside savedata/ was written";
    fsys::remove_all(g.dir);
  }
}

}  // namespace
