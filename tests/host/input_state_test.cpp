// The input state driven by window messages, with the script clock set by
// hand: slots and press times, edges and held flags, the skip keys, click
// suppression, the key table and the game-area rule for the mouse.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/input.h"
#include "host/presentation.h"
#include "host/window_chain.h"
#include "platform/window.h"
#include "platform/winmsg.h"
#include "runtime/vm.h"

namespace host {
namespace {

using namespace plat;

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowChain();
    ResetPresentation();
    SetScreenSize(640, 480);
    rt::g_vm.skip = rt::SkipState{};
    At(1000);
    InitInput();
  }
  static void At(int32_t ms) { rt::g_vm.clock.now = ms; }
  static void Key(int vk, bool down) {
    SendWindowMessage(down ? WM_KEYDOWN : WM_KEYUP, static_cast<uintptr_t>(vk), down ? 1 : (1 | kKeyPreviousDown));
  }
  static void Mouse(uint32_t msg, int x, int y) { SendWindowMessage(msg, 0, MakeLparam(x, y)); }
  static void Click(int x = 10, int y = 10) {
    Mouse(WM_LBUTTONDOWN, x, y);
    Mouse(WM_LBUTTONUP, x, y);
  }
};

TEST_F(InputTest, PressBetweenCyclesGivesOneEdgeAndAShortHeld) {
  Key(VK_RETURN, true);
  Key(VK_RETURN, false);
  InputSnapshot();
  At(1010);
  EXPECT_TRUE(InputHeld(kDecide));  // up already, but pressed 10 ms ago
  EXPECT_EQ(InputEdge(kDecide), 1000);
  InputSnapshot();
  EXPECT_EQ(InputEdge(kDecide), 0);  // consumed
  At(1015);
  EXPECT_FALSE(InputHeld(kDecide));
}

TEST_F(InputTest, EdgeExpiresAfterSixtyMilliseconds) {
  Key(VK_SPACE, true);
  InputSnapshot();
  At(1060);
  EXPECT_EQ(InputEdge(kDecide), 0);
  EXPECT_TRUE(InputHeld(kDecide));  // still down
}

TEST_F(InputTest, KeyTableFoldsKeysIntoLogicalButtons) {
  struct Case {
    int vk;
    int slot;
  };
  const Case cases[] = {
      {VK_RETURN, kDecide}, {'X', kDecide},           {VK_SPACE, kDecide},      {VK_ESCAPE, kCancel},
      {'Z', kCancel},       {VK_NUMPAD0, kCancel},    {VK_INSERT, kCancel},     {VK_UP, kUp},
      {VK_NUMPAD8, kUp},    {VK_DOWN, kDown},         {VK_NUMPAD2, kDown},      {VK_RIGHT, kRight},
      {VK_NUMPAD4, kRight}, {VK_LEFT, kLeft},         {VK_NUMPAD6, kLeft},      {VK_PRIOR, kPageUp},
      {VK_NEXT, kPageDown}, {VK_CONTROL, kSkip},      {'A', 'A'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vk);
    InputReset();
    Key(c.vk, true);
    InputSnapshot();
    EXPECT_TRUE(InputHeld(c.slot));
    Key(c.vk, false);
    InputSnapshot();
    At(rt::VmNow() + 20);
    EXPECT_FALSE(InputHeld(c.slot));
    rt::SetSkipMode(0);
  }
}

TEST_F(InputTest, TabAndShiftTabSetNavigationSlots) {
  Key(VK_TAB, true);
  InputSnapshot();
  EXPECT_TRUE(InputHeld(kNext));
  EXPECT_TRUE(InputHeld(kLeft));
  EXPECT_FALSE(InputHeld(kPrevious));
  Key(VK_TAB, false);
  Key(VK_SHIFT, true);
  Key(VK_TAB, true);
  InputSnapshot();
  EXPECT_TRUE(InputHeld(kPrevious));
  EXPECT_TRUE(InputHeld(kRight));
  Key(VK_TAB, false);
  InputSnapshot();
  At(1100);
  EXPECT_FALSE(InputHeld(kNext) || InputHeld(kPrevious) || InputHeld(kLeft) || InputHeld(kRight));
}

TEST_F(InputTest, SpaceHidesTheWindowWhenItErases) {
  SetSpaceErases(true);
  Key(VK_SPACE, true);
  InputSnapshot();
  EXPECT_TRUE(InputHeld(kHideWindow));
  EXPECT_FALSE(InputHeld(kDecide));
  SetSpaceErases(false);
}

TEST_F(InputTest, ShiftSelectsReadSkipAndReleaseReturnsToAuto) {
  rt::SetSkipMode(3);
  Key(VK_SHIFT, true);
  EXPECT_TRUE(rt::g_vm.skip.read);
  EXPECT_FALSE(rt::g_vm.skip.auto_play);
  Key(VK_SHIFT, false);
  EXPECT_TRUE(rt::g_vm.skip.auto_play);
  EXPECT_FALSE(rt::g_vm.skip.read);
  // Without auto play before, release returns to no skipping.
  Key(VK_SHIFT, true);
  Key(VK_SHIFT, false);
  Key(VK_SHIFT, true);
  Key(VK_SHIFT, false);
  EXPECT_TRUE(rt::g_vm.skip.auto_play);
  rt::SetSkipMode(0);
  Key(VK_CONTROL, true);
  EXPECT_TRUE(rt::g_vm.skip.forced);
  Key(VK_CONTROL, false);
  EXPECT_FALSE(rt::g_vm.skip.forced || rt::g_vm.skip.auto_play);
}

TEST_F(InputTest, SkipKeysLeaveALockedSkipModeAlone) {
  rt::g_vm.skip.suppress = 1;
  Key(VK_CONTROL, true);
  EXPECT_FALSE(rt::g_vm.skip.forced);
  Key(VK_CONTROL, false);
  rt::g_vm.skip.suppress = 0;
}

TEST_F(InputTest, ClickSuppressionSwallowsQuickClicksAsTheCountAllows) {
  ArmClickSuppression(1);
  int before = EventCount();
  At(1100);
  Click();  // quick: swallowed (count 3 -> 2)
  EXPECT_EQ(EventCount(), before);
  At(1200);
  Click();  // quick, count drops to 1: disarmed, counts
  EXPECT_EQ(EventCount(), before + 1);
  At(1300);
  Click();
  EXPECT_EQ(EventCount(), before + 2);
  // A click 400 ms after arming counts at once.
  ArmClickSuppression(1);
  At(1700);
  Click();
  EXPECT_EQ(EventCount(), before + 3);
  // Other buttons are not masked.
  ArmClickSuppression(1);
  At(1750);
  Mouse(WM_RBUTTONDOWN, 10, 10);
  EXPECT_EQ(EventCount(), before + 4);
}

TEST_F(InputTest, MouseOutsideTheGameAreaReleasesTheButtons) {
  Mouse(WM_MOUSEMOVE, 100, 100);
  Mouse(WM_LBUTTONDOWN, 100, 100);
  InputSnapshot();
  EXPECT_TRUE(InputHeld(kDecide));
  EXPECT_TRUE(MouseInside());
  Mouse(WM_MOUSEMOVE, 100, 500);
  InputSnapshot();
  At(1100);
  EXPECT_FALSE(InputHeld(kDecide));
  EXPECT_FALSE(MouseInside());
  // The release outside still ends the button's press (no drag goes on).
  EXPECT_TRUE(MouseButton(0)->down);
  Mouse(WM_LBUTTONUP, 100, 500);
  EXPECT_FALSE(MouseButton(0)->down);
  // A press outside does not decide.
  Mouse(WM_LBUTTONDOWN, 700, 10);
  InputSnapshot();
  EXPECT_EQ(InputEdge(kDecide), 0);
}

TEST_F(InputTest, MousePositionIsReadInGameCoordinates) {
  SetDisplayScale(2000, 2000);
  Mouse(WM_MOUSEMOVE, 300, 200);
  InputSnapshot();
  EXPECT_EQ(MouseX(), 150);
  EXPECT_EQ(MouseY(), 100);
  SetLogicalMouse(5, 6);
  EXPECT_EQ(MouseX(), 5);
  SetLogicalMouse(-10000, 0);
  EXPECT_EQ(MouseX(), 150);
}

TEST_F(InputTest, KeyboardOffAndInputLockSilenceTheKeys) {
  SetKeyboardOff(true);
  Key(VK_RETURN, true);
  InputSnapshot();
  EXPECT_FALSE(InputHeld(kDecide));
  SetKeyboardOff(false);
  Key(VK_RETURN, true);
  SetInputLock(true);
  InputSnapshot();
  EXPECT_FALSE(InputHeld(kDecide));
  EXPECT_EQ(InputEdge(kDecide), 0);
  SetInputLock(false);
  InputSnapshot();
  EXPECT_TRUE(InputHeld(kDecide));
}

TEST_F(InputTest, WheelSetsPressTimesOnly) {
  SendWindowMessage(WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(-240)) << 16, 0);
  InputSnapshot();
  EXPECT_EQ(InputEdge(kPageDown), 1000);
  At(1020);
  EXPECT_FALSE(InputHeld(kPageDown));
}

}  // namespace
}  // namespace host

namespace host {
namespace {

plat::JoyState g_sticks[2];
bool g_stick_present[2] = {true, true};
bool ReadFake(int i, plat::JoyState* out) {
  *out = g_sticks[i];
  return g_stick_present[i];
}
bool Focused() { return true; }

class JoystickTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    // SetJoystickUse stores "JoyUse": keep it away from the user's settings.
    static char folder[] = "/tmp/velnor-joystick-XXXXXX";
    static bool made = mkdtemp(folder) != nullptr;
    if (made) setenv("XDG_CONFIG_HOME", folder, 1);
    SetJoystickSource({ReadFake, Focused});
    g_sticks[0] = g_sticks[1] = plat::JoyState{};
    g_stick_present[0] = g_stick_present[1] = true;
  }
  void TearDown() override {
    SetJoystickUse(0);
    SetJoystickSource({plat::ReadJoystick, plat::WindowHasFocus});
  }
  // One poll, then whether the slot is held in the snapshot.
  static bool After(int slot) {
    SetJoystickSource({ReadFake, Focused});  // polls at once
    PollJoystick();
    InputSnapshot();
    return InputHeld(slot);
  }
};

TEST_F(JoystickTest, MappingOneTurnsButtonsAndStickIntoKeys) {
  SetJoystickUse(1);
  g_sticks[0].buttons = 1;  // button 1: Escape
  EXPECT_TRUE(After(kCancel));
  g_sticks[0].buttons = 4;  // button 3 folds into button 1: no change
  EXPECT_TRUE(After(kCancel));
  g_sticks[0].buttons = 8;  // button 4: Return
  EXPECT_TRUE(After(kDecide));
  g_sticks[0].buttons = 0;
  g_sticks[0].x = 0x1000;  // stick left
  EXPECT_TRUE(After(kLeft));
  At(1100);
  EXPECT_FALSE(After(kDecide));  // released with the button
  g_sticks[0].x = 0xE000;
  EXPECT_TRUE(After(kRight));
  At(1200);
  EXPECT_FALSE(After(kLeft));
}

TEST_F(JoystickTest, MappingTwoGivesEachJoystickItsKeys) {
  SetJoystickUse(2);
  SetJoystickMapping(2);
  g_sticks[0].buttons = 2;  // first joystick, button 2: X (decide)
  EXPECT_TRUE(After(kDecide));
  g_sticks[0].buttons = 0;
  g_sticks[1].y = 0x1000;  // second joystick up: numeric pad 8 (up)
  EXPECT_TRUE(After(kUp));
  g_sticks[1].buttons = 1;  // second joystick button 1: Right
  EXPECT_TRUE(After(kRight));
}

TEST_F(JoystickTest, AJoystickThatCannotBeReadSwitchesTheJoystickOff) {
  SetJoystickUse(2);
  g_stick_present[1] = false;
  PollJoystick();
  EXPECT_EQ(JoystickUse(), 0);
}

}  // namespace
}  // namespace host
