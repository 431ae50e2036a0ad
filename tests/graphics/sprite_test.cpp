// Sprites and composition through their builtins, on the real screen page:
// timing runs on a script clock the tests set, frames are composed the way
// the interpreter loop composes them.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "graphics/compose.h"
#include "graphics/graphics.h"
#include "graphics/sprite.h"
#include "runtime/builtin.h"
#include <string>
#include "runtime/vm.h"
#include "test_util.h"

namespace {

using gfxtest::At;

// An argument for Call: an int, a float or a string.
struct Arg {
  // The implicit constructors let a brace list mix ints, doubles and strings; doubles are stored
  // as float cells.
  rt::Cell cell;
  Arg(int32_t v) : cell(rt::IntCell(v)) {}
  Arg(double v) : cell(rt::FloatCell(static_cast<float>(v))) {}
  Arg(const char* s) {
    cell = rt::IntCell(0);
    cell.kind = rt::kString;
    // A string cell starts from an int cell, then takes the string kind and a new string made from
    // s.
    cell.s = rt::NewStr(s);
  }
};

// Looks the name up linearly in the builtin list and resolves it through its hash; nullptr when no
// entry has that name.
rt::BuiltinFn Builtin(const char* name) {
  int n = 0;
  const rt::BuiltinListEntry* list = rt::BuiltinList(&n);
  for (int i = 0; i < n; ++i)
    if (std::string(list[i].name) == name) return rt::FindBuiltin(list[i].hash);
  return nullptr;
}

class Sprites : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::ResetMachine();
    // Registration runs once per process, while the machine is reset and the 64 x 48 screen
    // rebuilt for each test.
    static bool registered = false;
    if (!registered) {
      gfx::RegisterBuiltins();
      registered = true;
    }
    gfx::Init(64, 48);
    SetNow(1000);
  }
  void TearDown() override {
    gfx::Shutdown();
    rt::FreeAllThreads();
  }

  // Timing in every builtin follows this clock only, so tests step time by setting it.
  static void SetNow(int32_t t) { rt::g_vm.clock.now = t; }

  // Calls a builtin as the interpreter does; returns its result, or -999
  // when it asked to wait.
  static int32_t Call(const char* name, std::initializer_list<Arg> args) {
    rt::BuiltinFn fn = Builtin(name);
    EXPECT_NE(fn, nullptr) << name;
    std::vector<Arg> v(args);
    // Arguments go on in reverse, so the first one ends on top and the last sits at the base
    // handed to the builtin.
    for (auto it = v.rbegin(); it != v.rend(); ++it) *rt::PushSlot() = it->cell;
    rt::Frame* f = rt::CurFrame();
    const int argc = static_cast<int>(v.size());
    rt::Args a{argc, false, f->top - argc};
    rt::BuiltinStatus st = fn(a);
    int32_t result = -999;
    // Only a finished call leaves a result on top; popping down to the base then removes both the
    // arguments and the result.
    if (st == rt::kDone) result = rt::TopCell()->i;
    while (f->top > a.base) rt::PopCell();
    return result;
  }

  static void Frame() { gfx::ComposeFrame(); }
  static uint32_t Screen(int x, int y) { return At(gfx::ScreenPage(), x, y); }

  // A page of one colour.
  static int32_t Solid(int w, int h, uint32_t colour) {
    int32_t p = Call("page_create", {w, h});
    Call("grp_boxfill", {p, 0, 0, w, h, static_cast<int32_t>(colour)});
    return p;
  }
  // A full-screen black background sprite at the bottom, so every cell is
  // drawn from a known base.
  static int32_t Background() {
    int32_t s = Call("sprite_create", {Solid(64, 48, 0)});
    Call("sprite_move", {s, 0, 0});
    // Low priority puts the background at the tail, beneath every sprite created later.
    Call("sprite_priority_low", {s});
    return s;
  }
};

TEST_F(Sprites, NewSpritesAreOffPageUntilMoved) {
  Background();
  int32_t s = Call("sprite_create", {Solid(8, 8, 0x0000FF)});
  Frame();
  EXPECT_EQ(Screen(0, 0), 0u);
  // An 8 x 8 sprite at (10, 20) covers x 10 to 17 and y 20 to 27, which the screen checks below
  // bound.
  EXPECT_EQ(Call("sprite_get_pos_x", {s}), 0) << "never moved: the destination of no move";
  Call("sprite_move", {s, 10, 20});
  EXPECT_EQ(Call("sprite_get_pos_x", {s}), 10);
  EXPECT_EQ(Call("sprite_get_pos_y", {s}), 20);
  Frame();
  EXPECT_EQ(Screen(10, 20), 0x0000FFu);
  EXPECT_EQ(Screen(9, 20), 0u);
  EXPECT_EQ(Screen(17, 27), 0x0000FFu);
}

TEST_F(Sprites, MovesFollowTheirEasing) {
  struct Case {
    const char* what;
    uint32_t flags;
    double fraction_at_half;
  };
  // At half time the positions are 500 for linear, 1000 x 0.7071 = 707 for ease out and 1000 x
  // 0.2929 = 292 for ease in, the cast cutting off the fraction.
  const Case cases[] = {{"linear", 0, 0.5},
                        {"x ease out", 0x20000000, std::sin(3.1415926535 / 4)},
                        {"x ease in", 0x40000000, 1 - std::sin(3.1415926535 / 4)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t s = Call("sprite_create", {Solid(4, 4, 0xFFFFFF)});
    Call("sprite_move", {s, 0, 0});
    Frame();
    SetNow(2000);
    // The fourth argument adds the easing flag to the duration of 1000, so the move runs from 2000
    // to 3000.
    Call("sprite_move", {s, 1000, 0, static_cast<int32_t>(c.flags + 1000)});
    EXPECT_EQ(Call("is_sprite_move", {s}), 1);
    EXPECT_EQ(Call("sprite_move_wait", {s}), -999);
    SetNow(2500);
    Frame();
    EXPECT_EQ(Call("sprite_get_pos_x", {s}), static_cast<int32_t>(1000 * c.fraction_at_half));
    SetNow(3000);
    Frame();
    EXPECT_EQ(Call("sprite_get_pos_x", {s}), 1000);
    EXPECT_EQ(Call("is_sprite_move", {s}), 0);
    EXPECT_EQ(Call("sprite_move_wait", {s}), 0);
    Call("sprite_release", {s});
    // Resetting the clock lets the next case start at the same times.
    SetNow(1000);
  }
}

TEST_F(Sprites, CellAnimationHoldsLoopsAndCatchesUp) {
  // A sheet of four 4 x 4 cells in a row, colours 1..4.
  int32_t sheet = Call("page_create", {16, 4});
  for (int i = 0; i < 4; ++i) Call("grp_boxfill", {sheet, i * 4, 0, 4, 4, i + 1});
  int32_t s = Call("sprite_create", {sheet, 0, 0, 4, 4});
  Call("sprite_move", {s, 0, 0});
  // Pairs of cell and duration, then the cell to stop on; cell i has colour i + 1, so colours 1,
  // 2, then 3 at rest.
  Call("sprite_animate_define", {s, 0, 100, 1, 100, 2});  // final cell 2
  Frame();
  EXPECT_EQ(Screen(0, 0), 1u);
  SetNow(1100);
  Frame();
  EXPECT_EQ(Screen(0, 0), 2u);
  SetNow(1250);
  Frame();
  EXPECT_EQ(Screen(0, 0), 3u);
  EXPECT_EQ(Call("sprite_animate_wait", {s}), 0) << "stopped on the final cell";

  // Without a final cell the two 100 ms cells repeat, a loop of 200 ms.
  Call("sprite_animate_define", {s, 0, 100, 1, 100});  // loops
  Frame();
  EXPECT_EQ(Call("sprite_animate_wait", {s}), -999);
  SetNow(1450);
  Frame();
  EXPECT_EQ(Call("sprite_animate_wait", {s}), 0) << "the first pass is over";
  // After a pause of a second the animation catches up ten frames at once
  // (one frame at a time would show cell 1 now).
  SetNow(2500);
  Frame();
  EXPECT_EQ(Screen(0, 0), 1u);
  SetNow(2550);
  Frame();
  EXPECT_EQ(Screen(0, 0), 2u);
}

TEST_F(Sprites, TransparencyFadesAndStopsDrawingAtFull) {
  Background();
  int32_t s = Call("sprite_create", {Solid(4, 4, 0xFFFFFF)});
  Call("sprite_move", {s, 0, 0});
  Call("sprite_alfa_set", {s, 255, 500});
  Frame();
  SetNow(1250);
  Frame();
  // At 1250 the fade is halfway to 255, so 127; white over black gives (129 x 255) >> 8 = 128 per
  // channel.
  EXPECT_EQ(Screen(0, 0), static_cast<uint32_t>(((256 - 127) * 255) >> 8) * 0x010101u);
  EXPECT_EQ(Call("sprite_alfa_wait", {s}), -999);
  SetNow(1500);
  Frame();
  EXPECT_EQ(Screen(0, 0), 0u) << "transparency 255 is not drawn";
  EXPECT_EQ(Call("sprite_alfa_wait", {s}), 0);
}

TEST_F(Sprites, KeyframeTablesAreCutAtTheirSize) {
  int32_t s = Call("sprite_create", {Solid(4, 4, 0xFFFFFF)});
  std::vector<Arg> args = {Arg(s)};
  for (int i = 0; i < 80; ++i) args.push_back(Arg(i % 2 ? 10 : 200));
  // Through the builtin table with 81 arguments.
  rt::BuiltinFn fn = Builtin("sprite_alfa_define");
  // Call takes a fixed brace list only, so the 81 cells built at run time are pushed here the same
  // way Call pushes them.
  for (auto it = args.rbegin(); it != args.rend(); ++it) *rt::PushSlot() = it->cell;
  rt::Frame* f = rt::CurFrame();
  rt::Args a{81, false, f->top - 81};
  EXPECT_EQ(fn(a), rt::kDone);
  while (f->top > a.base) rt::PopCell();
  gfx::Sprite* sp = gfx::FindSprite(s);
  // The keyframe count stops at kMaxKeyframes and the last kept frame carries duration -1.
  EXPECT_EQ(sp->fade.count, gfx::kMaxKeyframes);
  EXPECT_EQ(sp->fade.frames[gfx::kMaxKeyframes - 1].duration, -1);
  fn = Builtin("sprite_xmodify_define");
  for (auto it = args.rbegin(); it != args.rend(); ++it) *rt::PushSlot() = it->cell;
  a = rt::Args{81, false, f->top - 81};
  fn(a);
  while (f->top > a.base) rt::PopCell();
  EXPECT_EQ(sp->xscale.count, gfx::kMaxKeyframes);
}

TEST_F(Sprites, PriorityPlacesAroundGroups) {
  int32_t a = Call("sprite_create", {Solid(1, 1, 1)});
  int32_t b = Call("sprite_create", {Solid(1, 1, 2)});
  int32_t c = Call("sprite_create", {Solid(1, 1, 3)});
  int32_t d = Call("sprite_create", {Solid(1, 1, 4)});
  // Make b, c a group below... order head to tail now: d c b a.
  Call("sprite_priority_low_single", {c, b});  // d b c a, c joins b's group
  Call("sprite_priority_high_single", {a, c});  // d b a c? a above c: d b a c, a joins the group
  auto order = [] {
    std::vector<int32_t> v;
    for (gfx::Sprite* s = gfx::FirstSprite(); s; s = s->next) v.push_back(s->handle);
    return v;
  };
  EXPECT_EQ(order(), (std::vector<int32_t>{d, b, a, c}));
  // d placed relative to c: above the whole run b, a, c.
  Call("sprite_priority_high", {d, c});
  EXPECT_EQ(order(), (std::vector<int32_t>{d, b, a, c}));
  // Placing d below b puts it under the whole group b, a, c, at the tail.
  Call("sprite_priority_low", {d, b});
  EXPECT_EQ(order(), (std::vector<int32_t>{b, a, c, d}));
  Call("sprite_priority_high", {d});
  EXPECT_EQ(order().front(), d);
  // Placing a sprite relative to itself returns 0.
  EXPECT_EQ(Call("sprite_priority_high", {d, d}), 0);
}

TEST_F(Sprites, PushAndPopCount) {
  Background();
  int32_t s = Call("sprite_create", {Solid(4, 4, 0x00FF00)});
  Call("sprite_move", {s, 0, 0});
  Call("sprite_push", {s});
  // Pushes are counted: after two pushes and one pop the sprite stays hidden until a second pop.
  Call("sprite_push", {s});
  Call("sprite_pop", {s});
  Frame();
  EXPECT_EQ(Screen(0, 0), 0u);
  Call("sprite_pop", {s});
  Frame();
  EXPECT_EQ(Screen(0, 0), 0x00FF00u);
  Call("sprite_pop", {s});
  Call("sprite_push", {});
  Call("invalidate_rect", {gfx::ScreenPage()->handle});
  Frame();
  EXPECT_EQ(Screen(0, 0), 0x00FF00u) << "hidden sprites are not drawn, but nothing redrew the cell below";
}

TEST_F(Sprites, SourceChangesRedrawOnTheTargetAndOrderDecidesOverlap) {
  Background();
  int32_t p = Solid(8, 8, 0x0000FF);
  int32_t under = Call("sprite_create", {p});
  int32_t over = Call("sprite_create", {Solid(8, 8, 0x00FF00)});
  Call("sprite_move", {under, 10, 10});
  Call("sprite_move", {over, 14, 14});
  Frame();
  EXPECT_EQ(Screen(12, 12), 0x0000FFu);
  EXPECT_EQ(Screen(15, 15), 0x00FF00u) << "the sprite nearer the head covers";
  // Changing the source page redraws only the part it covers on screen: the 2 x 2 corner at (10,
  // 10) turns to 0xFF0000 while (12, 12) keeps its colour.
  Call("grp_boxfill", {p, 0, 0, 2, 2, 0xFF0000});
  Frame();
  EXPECT_EQ(Screen(10, 10), 0xFF0000u);
  EXPECT_EQ(Screen(12, 12), 0x0000FFu);
  // While drawing is suspended changes are not marked.
  Call("draw_suspend", {});
  Call("grp_boxfill", {p, 0, 0, 2, 2, 0xFFFFFF});
  Call("draw_resume", {});
  Frame();
  EXPECT_EQ(Screen(10, 10), 0xFF0000u);
  // An explicit one-pixel invalidation at (10, 10) makes the next frame draw the suspended change.
  Call("invalidate_rect", {gfx::ScreenPage()->handle, 10, 10, 1, 1});
  Frame();
  EXPECT_EQ(Screen(10, 10), 0xFFFFFFu);
}

TEST_F(Sprites, AlphaPagesBlendOverTheBackground) {
  Background();
  int32_t p = Call("page_create_withalfa", {2, 1});
  Call("grp_boxfill", {p, 0, 0, 2, 1, 0xFFFFFF});
  int32_t alpha = Call("get_alfapage", {p});
  ASSERT_NE(alpha, 0);
  Call("grp_point_set", {alpha, 1, 0, 128});
  int32_t s = Call("sprite_create", {p});
  EXPECT_EQ(Call("get_alfapage", {s}), alpha);
  Call("sprite_move", {s, 0, 0});
  Frame();
  EXPECT_EQ(Screen(0, 0), 0xFFFFFFu);
  // An alpha value of 128 blends white over black to (128 x 255) >> 8 = 127 per channel.
  EXPECT_EQ(Screen(1, 0), static_cast<uint32_t>(((257 - 129) * 255) >> 8) * 0x010101u);
}

TEST_F(Sprites, RotatedSpritesUseTheirTransformCache) {
  Background();
  // With an alpha page (all opaque) the work area around the sprite stays
  // transparent; without one it would show the source's top-left colour.
  int32_t p = Call("page_create_withalfa", {8, 8});
  Call("grp_boxfill", {p, 0, 0, 8, 4, 0x0000FF});
  Call("grp_boxfill", {p, 0, 4, 8, 4, 0x00FF00});
  int32_t s = Call("ps_sprite_create", {p});
  Call("sprite_move", {s, 32, 24});
  Frame();
  // Centred on its position: the red half above, the green below.
  EXPECT_EQ(Screen(30, 21), 0x0000FFu);
  EXPECT_EQ(Screen(30, 26), 0x00FF00u);
  Call("sprite_rotate", {s, 180.0});
  Frame();
  EXPECT_EQ(Screen(30, 21), 0x00FF00u);
  EXPECT_EQ(Screen(30, 26), 0x0000FFu);
  // Doubling the x scale spans x 24 to 39, so (25, 21) is inside while (22, 21) shows the black
  // background.
  Call("sprite_xmodify_set", {s, 2.0});
  Call("sprite_rotate", {s, 0.0});
  Frame();
  EXPECT_EQ(Screen(25, 21), 0x0000FFu) << "twice as wide";
  EXPECT_EQ(Screen(22, 21), 0u);
}

TEST_F(Sprites, ResetKeepsWhatTheInitialiserMade) {
  int32_t kept_page = Solid(4, 4, 1);
  int32_t kept = Call("sprite_create", {kept_page});
  Call("sprite_move", {kept, 5, 5});
  gfx::ProtectInitialState();
  int32_t temp_page = Solid(4, 4, 2);
  int32_t temp = Call("sprite_create", {temp_page});
  // A page shown by a sprite is not released and returns 0; the protected sprite also outlives
  // sprite_release.
  EXPECT_EQ(Call("page_release", {kept_page}), 0);
  Call("sprite_release", {kept});
  EXPECT_EQ(Call("is_sprite", {kept}), 1);
  // BeginRun drops sprites and pages made after ProtectInitialState and moves kept sprites back to
  // kOffPage.
  gfx::BeginRun();
  EXPECT_EQ(Call("is_sprite", {kept}), 1);
  EXPECT_EQ(Call("is_page", {kept_page}), 1);
  EXPECT_EQ(Call("is_sprite", {temp}), 0);
  EXPECT_EQ(Call("is_page", {temp_page}), 0);
  EXPECT_EQ(gfx::FindSprite(kept)->x, gfx::kOffPage);
}

TEST_F(Sprites, FramesAreNotDueWhileDrawingIsSuspended) {
  EXPECT_TRUE(gfx::FrameDue(true)) << "a frame request overrides the rate limit";
  int32_t s = Call("sprite_create", {Solid(1, 1, 1)});
  Call("sprite_move", {s, 10, 10, 1000});
  EXPECT_EQ(Call("sprite_move_wait", {s}), -999);
  Call("draw_suspend", {});
  EXPECT_FALSE(gfx::FrameDue(true));
  EXPECT_EQ(Call("sprite_move_wait", {s}), 0) << "thread 0 does not wait while drawing is suspended";
  Call("draw_resume", {});
  EXPECT_TRUE(gfx::FrameDue(true));
}

TEST_F(Sprites, HandlesAreCheckedAndShared) {
  int32_t p = Solid(4, 4, 1);
  int32_t s = Call("sprite_create", {p});
  EXPECT_NE(p, s);
  EXPECT_EQ(Call("is_page", {s}), 0);
  EXPECT_EQ(Call("is_sprite", {p}), 0);
  EXPECT_EQ(Call("sprite_len_x", {p}), 0);
  EXPECT_EQ(Call("page_len_x", {s}), 0);
  EXPECT_EQ(Call("page_release", {p}), 0);
  EXPECT_EQ(Call("is_page", {p}), 1) << "shown by a sprite";
  Call("sprite_release", {s});
  Call("page_release", {p});
  EXPECT_EQ(Call("is_page", {p}), 0);
  EXPECT_EQ(Call("grp_point_get", {p, 0, 0}), 0) << "stale handle";
}

TEST_F(Sprites, PageBuiltins) {
  struct Case {
    int32_t w, h;
    int32_t want_w, want_h;
  };
  // Non-positive sizes become 1, so 0 x 50 gives 1 x 50 and -5 x -5 gives 1 x 1.
  for (const Case& c : {Case{0, 50, 1, 50}, Case{-5, -5, 1, 1}, Case{5, 3, 5, 3}}) {
    int32_t p = Call("page_create", {c.w, c.h});
    EXPECT_EQ(Call("page_len_x", {p}), c.want_w);
    EXPECT_EQ(Call("page_len_y", {p}), c.want_h);
  }
  // The third argument 0 makes the five-pixel row take stride 8 instead of 16.
  EXPECT_EQ(gfx::FindPage(Call("page_create", {5, 1}))->stride, 16);
  EXPECT_EQ(gfx::FindPage(Call("page_create", {5, 1, 0}))->stride, 8);
  // Channels are clamped to 0 to 255 with red in the low byte: 255, 0 and 128 pack to 0x8000FF.
  EXPECT_EQ(Call("rgb", {300, -4, 128}), 0x8000FF);
  EXPECT_EQ(Call("pic_len_x", {"no_such_image"}), 1) << "release mode: 1 without a message";
  EXPECT_EQ(Call("pic_exist", {"no_such_image"}), 0);
  // Alpha 400 clamps to 255, giving the top byte 0xFF above 3, 2, 1.
  EXPECT_EQ(Call("rgba", {1, 2, 3, 400}), static_cast<int32_t>(0xFF030201u));
  int32_t p = Call("page_create_withalfa", {4, 4});
  int32_t alpha = Call("get_alfapage", {p});
  // Setting the alpha link to 0 unlinks the page and releases the alpha page it owned.
  EXPECT_EQ(Call("page_set_antidata", {p, 0}), 0);
  EXPECT_EQ(Call("get_alfapage", {p}), 0);
  EXPECT_EQ(Call("is_page", {alpha}), 0) << "the owned alpha page went with the link";
  EXPECT_EQ(Call("grp_point_get", {p, -1, 0}), -1);
  int32_t p8 = Call("page_create", {2, 2, 0});
  Call("grp_point_set", {p8, 0, 0, 7});
  EXPECT_EQ(Call("grp_point_get", {p8, 0, 0}), 0x070707) << "the palette colour, not the index";
}

}  // namespace
