// Window placement, the handler chain, coordinates, the instance lock and
// the scripted-input format.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/main_window.h"
#include "host/presentation.h"
#include "host/scripted_input.h"
#include "host/window_chain.h"
#include "platform/system.h"

#include <vector>

namespace host {
namespace {

TEST(WindowPlacement, SavedPositionIsCheckedAgainstTheScreens) {
  const plat::Rect screen{0, 0, 1920, 1080};
  struct Case {
    int x, y;
    int want_x, want_y;  // kPosDefault: the system chooses
    bool restore;
  };
  const int D = plat::kPosDefault;
  const Case cases[] = {
      {-9999, -9999, D, D, false},   // never saved
      {100, 50, 100, 50, true},
      {-511, 10, -511, 10, true},    // just inside: 4/5 of 640 is 512
      {-513, 10, D, D, false},       // more than four fifths off to the left
      {1792, 10, 1792, 10, true},    // right edge - W/5 = 1792
      {1793, 10, D, D, false},       // far to the right
      {100, -300, 100, 0, true},     // top kept on the screen
      {100, 1000, 100, 920, true},   // at most bottom - H/3 (1080 - 160)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    Placement p = ChooseWindowPlacement(c.x, c.y, 640, 480, screen, screen, true);
    EXPECT_EQ(p.x, c.want_x);
    EXPECT_EQ(p.y, c.want_y);
    EXPECT_EQ(p.restore_screen_mode, c.restore);
  }
  Placement unsaved = ChooseWindowPlacement(100, 100, 640, 480, screen, screen, false);
  EXPECT_EQ(unsaved.x, D);
}

int g_calls[3];
int First(uint32_t msg, uintptr_t, intptr_t) {
  ++g_calls[0];
  return 0;
}
int Second(uint32_t msg, uintptr_t, intptr_t) {
  ++g_calls[1];
  SetWindowResult(42);
  return msg == 0x400;
}

TEST(WindowChain, EveryHandlerSeesTheMessageAndTheResultSlotAnswers) {
  ResetWindowChain();
  EXPECT_TRUE(AddWindowHandler(First));
  EXPECT_TRUE(AddWindowHandler(Second));
  EXPECT_TRUE(AddWindowHandler(First));  // no duplicate
  g_calls[0] = g_calls[1] = 0;
  EXPECT_EQ(SendWindowMessage(0x400), 42);
  EXPECT_EQ(g_calls[0], 1);
  EXPECT_EQ(g_calls[1], 1);
  // Nobody handled it: the default procedure answers, not the slot.
  EXPECT_EQ(SendWindowMessage(0x401), 0);
  RemoveWindowHandler(First);
  SendWindowMessage(0x400);
  EXPECT_EQ(g_calls[0], 2);
  // Closing the window destroys it, and that posts the quit message.
  EXPECT_FALSE(QuitPosted());
  SendWindowMessage(plat::WM_CLOSE);
  EXPECT_TRUE(QuitPosted());
  ResetWindowChain();
}

TEST(Coordinates, WindowAndImageFollowScaleAndOffsets) {
  ResetPresentation();
  SetScreenSize(800, 600);
  EXPECT_EQ(ImageToWindowX(10), 10);
  SetDisplayScale(1600, 1600);
  SetBorderOffset(-40, -60);  // image centred on a larger display
  EXPECT_EQ(ImageToWindowX(100), 200);
  EXPECT_EQ(ImageToWindowY(100), 220);
  EXPECT_EQ(WindowToImageX(200), 100);
  EXPECT_EQ(WindowToImageY(220), 100);
  EXPECT_EQ(PresentedWidth(), 1280);
  EXPECT_TRUE(InsideImage(40, 60));
  EXPECT_FALSE(InsideImage(39, 60));
  EXPECT_FALSE(InsideImage(40 + 1280, 60));
  // A new screen size resets scale and offsets.
  SetScreenSize(640, 480);
  EXPECT_EQ(ImageToWindowX(100), 100);
}

TEST(InstanceLock, SecondHolderIsTurnedAway) {
  char tmpl[] = "/tmp/velnor-lock-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  EXPECT_EQ(plat::AcquireInstanceLock("game A", tmpl), plat::InstanceLock::Acquired);
  EXPECT_EQ(plat::AcquireInstanceLock("game A", tmpl), plat::InstanceLock::AlreadyRunning);
  EXPECT_EQ(plat::AcquireInstanceLock("game B", tmpl), plat::InstanceLock::Acquired);
  EXPECT_NE(plat::InstanceLockPath("game A", tmpl), plat::InstanceLockPath("game B", tmpl));
  EXPECT_EQ(plat::AcquireInstanceLock("game C", "/nonexistent/folder"), plat::InstanceLock::Failed);
  std::remove(plat::InstanceLockPath("game A", tmpl).c_str());
  std::remove(plat::InstanceLockPath("game B", tmpl).c_str());
  ::rmdir(tmpl);
}

// A session whose runtime folder is missing (a root shell, a container) still
// gets a lock, in the temporary folder.
TEST(InstanceLock, MissingRuntimeFolderFallsBackToTheTemporaryFolder) {
  char tmpl[] = "/tmp/velnor-tmp-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const char* old_run = std::getenv("XDG_RUNTIME_DIR");
  std::string saved = old_run ? old_run : "";
  ::setenv("XDG_RUNTIME_DIR", "/nonexistent/run", 1);
  ::setenv("TMPDIR", tmpl, 1);
  EXPECT_EQ(plat::InstanceLockPath("game D").rfind(std::string(tmpl) + "/", 0), 0u) << plat::InstanceLockPath("game D");
  EXPECT_EQ(plat::AcquireInstanceLock("game D"), plat::InstanceLock::Acquired);
  std::remove(plat::InstanceLockPath("game D").c_str());
  ::unsetenv("TMPDIR");
  if (old_run) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
  ::rmdir(tmpl);
}

TEST(ScriptedInput, LinesParseIntoEventsInTimeOrder) {
  std::vector<InputEvent> ev;
  std::string error;
  ASSERT_TRUE(ParseInputScript("# comment\n"
                               "200 key_up 0x0D\n"
                               "100 key_down 13   # Enter\n"
                               "\n"
                               "150 mouse_move -5 700\n"
                               "150 double_click right\n"
                               "300 wheel -3\n"
                               "400 drop /games/my game/a.mjs  \n"
                               "400 drop sub/b.txt\n",
                               &ev, &error))
      << error;
  ASSERT_EQ(ev.size(), 7u);
  EXPECT_EQ(ev[0].kind, InputEvent::KeyDown);
  EXPECT_EQ(ev[0].a, 13);
  EXPECT_EQ(ev[1].kind, InputEvent::MouseMove);  // same time: file order kept
  EXPECT_EQ(ev[1].a, -5);
  EXPECT_EQ(ev[1].b, 700);
  EXPECT_EQ(ev[2].kind, InputEvent::DoubleClick);
  EXPECT_EQ(ev[2].a, 1);
  EXPECT_EQ(ev[3].kind, InputEvent::KeyUp);
  EXPECT_EQ(ev[4].a, -3);
  // A dropped path is the rest of the line; a relative one is made absolute
  // from the current folder.
  EXPECT_EQ(ev[5].kind, InputEvent::Drop);
  EXPECT_EQ(ev[5].path, "/games/my game/a.mjs");
  EXPECT_EQ(ev[6].path, (std::filesystem::current_path() / "sub/b.txt").string());
}

TEST(ScriptedInput, BadLinesAreRejectedWithTheirNumber) {
  const char* bad[] = {"x key_down 13", "10 key_down", "10 key_down 300", "10 press 13",
                       "10 button_down up", "10 mouse_move 1", "10 wheel 0", "-1 key_down 13",
                       "10 key_down 13 14", "10 drop", "10 drop   "};
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    std::vector<InputEvent> ev;
    std::string error;
    EXPECT_FALSE(ParseInputScript(std::string("0 key_down 65\n") + line + "\n", &ev, &error));
    EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
  }
}

}  // namespace
}  // namespace host

namespace host {
namespace {

struct Image {
  int w, h;
  std::vector<uint8_t> px;
  gfx::ScreenImage View() const { return gfx::ScreenImage{px.data(), w, h, w * 3}; }
};

Image Gradient(int w, int h) {
  Image im{w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 3))};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) im.px[static_cast<size_t>((y * w + x) * 3 + c)] = static_cast<uint8_t>(x * 8 + y * 2 + c);
  return im;
}

TEST(ScaledCopy, OneToOneIsTheImageAndScalingFillsEveryCell) {
  Image src = Gradient(16, 12);
  std::vector<uint8_t> same(src.px.size(), 0xEE);
  ScaleIntoCopy(src.View(), same.data(), 16, 12, 1000, 1000, 0, 0, 16, 12);
  EXPECT_EQ(same, src.px);
  // Twice the size: every pixel written (none left at the fill value), the
  // corners keep the corner colours, and values lie between neighbours.
  std::vector<uint8_t> big(32 * 24 * 3, 0xEE);
  ScaleIntoCopy(src.View(), big.data(), 32, 24, 2000, 2000, 0, 0, 32, 24);
  for (uint8_t v : big) ASSERT_NE(v, 0xEE);
  EXPECT_EQ(big[0], src.px[0]);
  EXPECT_EQ(big[(24 * 32 - 1) * 3], src.px[(12 * 16 - 1) * 3]);
  for (int x = 0; x + 1 < 32; ++x) EXPECT_LE(big[x * 3], big[(x + 1) * 3]);  // the gradient stays monotonic
  // Shrinking and unequal scales stay inside both images.
  std::vector<uint8_t> small(11 * 7 * 3);
  ScaleIntoCopy(src.View(), small.data(), 11, 7, 700, 600, 0, 0, 11, 7);
}

}  // namespace
}  // namespace host
