// The demo's start object: the stage (backgrounds, the heroine, effects),
// the title screen and the ending. The message window, the name plate, the
// page wait, choices, saving, loading and the backlog are the standard user
// interface (std/ui.mjh) with the demo's pictures, fonts and sounds. The
// story itself is in scene1 and scene2.
//
// This object holds no story text, so it keeps no read marks of its own and
// the read flag seen by the handlers is always that of the scene's line.

include "common.mjh";
include "std/ui.mjh";
include "mahjong.mjh";

int @bg;               // the background sprite, 0 for none
int @shade;            // a shade over the background, 0 for none
int @chara;            // the heroine's sprite, 0 for none
int @choice;
int[] @title_sparkles;

func $on_start(int _loaded, string _text, int _text_state);
func $on_page_counted();
func $on_saved();
func $on_loading(string _place);
func $on_no_save();
func $on_backlog();
func $set_bg(string _name);
func $make_chara(int _face);

// The demo's look: the standard interface's settings the demo changes,
// applied at every start after their defaults.
func $look() {
  @ui_window_picture = "msgwin";
  @ui_window_x = WINDOW_X;
  @ui_window_y = WINDOW_Y;
  @ui_text_x = TEXT_X;
  @ui_text_y = TEXT_Y;
  @ui_text_w = TEXT_W;
  @ui_text_h = TEXT_H;
  @ui_font = GOTHIC;
  @ui_font_size = FONT_SIZE;
  @ui_line_pitch = LINE_PITCH;
  @ui_text_colour = WHITE;
  @ui_text_edge = TEXT_EDGE;
  @ui_read_tint = READ_TINT;
  @ui_name_picture = "namebox";
  @ui_name_x = NAME_X;
  @ui_name_y = NAME_Y;
  @ui_name_w = NAME_W;
  @ui_name_h = NAME_H;
  @ui_mark_x = CURSOR_X;
  @ui_mark_y = CURSOR_Y;
  @ui_button_x = BUTTON_X;
  @ui_button_y = BUTTON_Y;
  @ui_button_w = BUTTON_W;
  @ui_button_h = BUTTON_H;
  @ui_button_step = BUTTON_STEP;
  @ui_choice_picture = "choice";
  @ui_choice_x = CHOICE_X;
  @ui_choice_y = CHOICE_Y;
  @ui_choice_w = CHOICE_W;
  @ui_choice_h = CHOICE_H;
  @ui_choice_step = CHOICE_STEP;
  @ui_choice_text = BUTTON_TEXT;
  @ui_choice_text_lit = BUTTON_TEXT_LIT;
  @ui_sound_cursor = "se_cursor";
  @ui_sound_decide = "se_decide";
  @ui_sound_save = "se_save";
  @ui_save_slot = SAVE_SLOT;
  @ui_log_title = "ログ　　↑↓・ホイール：前後のページ　　クリック：戻る　　台詞をクリック：声をもう一度";
}

// The standard interface with the demo's look.
func $init() {
  pic_set_key(SCRAMBLE_KEY);
  hook_add_last("ui_settings", $look);
  // The handlers of one event run newest first: the stage is set again after
  // the interface ($on_start added before it), and each page is counted
  // before the interface waits for the click ($on_page_counted added after).
  hook_add_last(EV_START, $on_start);
  $ui_install();
  hook_add_last(EV_PAGE_WAIT, $on_page_counted);
  hook_add_last("ui_saved", $on_saved);
  hook_add_last("ui_loading", $on_loading);
  hook_add_last("ui_no_save", $on_no_save);
  hook_add_last("ui_backlog", $on_backlog);
}

// The game begins, restarts, or a save was loaded (the interface is set up
// again by then).
func $on_start(int _loaded, string _text, int _text_state) {
  @bg = 0;
  @shade = 0;
  @chara = 0;
  if (_loaded) {
    $restore_stage();
    debugout("loaded", @place);
  }
}

// What the log shows of the interface's work.
func $on_page_counted() {
  @page_no++;
  debugout("page", @page_no, @place);
}
func $on_saved() { debugout("saved", @place); }
func $on_loading(string _place) { debugout("load", _place); }
func $on_no_save() { debugout("no save"); }
func $on_backlog() { debugout("backlog"); }

// After a load the pictures are gone: set the stage again from the variables
// the save kept. The music comes back by itself.
func $restore_stage() {
  if (@bg_name != "") $set_bg(@bg_name);
  if (@chara_face >= 0) {
    $make_chara(@chara_face);
    sprite_move(@chara, CHARA_CENTRE, CHARA_Y);
  }
  if (message_window_shown()) $ui_show_window(0, 0);
}

func $story_point(string _place) {
  @place = _place;
  save_point(_place);
}

// --- the stage ---

// A background. The night room lies under a bluish shade: a page of one
// colour that multiplies what lies below it (draw mode 3).
func $set_bg(string _name) {
  if (@bg) sprite_release(@bg);
  if (@shade) sprite_release(@shade);
  @shade = 0;
  if (_name == "room_night") {
    int _p = page_create(SCREEN_W, SCREEN_H);
    grp_boxfill(_p, 0, 0, SCREEN_W, SCREEN_H, NIGHT_SHADE);
    page_drawmode(_p, 3);
    @shade = $ui_sprite_at(_p, 0, 0, 0);
    sprite_page_auto_release(@shade);
    sprite_priority_low(@shade);
  }
  @bg = sprite_create_file(_name);
  sprite_move(@bg, 0, 0);
  sprite_priority_low(@bg);
  @bg_name = _name;
}

// A new scene: the window closes, the screen fades to black and back.
func $scene_bg(string _name, int _ms) {
  message_window_close();
  msg clear;
  $ui_fade_out(_ms / 2);
  if (@chara) {
    sprite_release(@chara);
    @chara = 0;
  }
  @chara_face = -1;
  $set_bg(_name);
  $ui_fade_in(_ms / 2);
}

func $make_chara(int _face) {
  @chara = sprite_create_file("chara", 0, 0, CHARA_W, CHARA_H);
  sprite_priority_low_single(@chara, @ui_window_sprite);
  $chara_face(_face);
}

// The heroine's face: the normal face blinks now and then.
func $chara_face(int _face) {
  @chara_face = _face;
  if (_face == FACE_NORMAL) sprite_animate_define(@chara, FACE_NORMAL, 2600, FACE_BLINK, 140);
  else sprite_animate_define(@chara, _face);
}

// She comes in from the right, fading in.
func $chara_in(int _face) {
  if (@chara) sprite_release(@chara);
  $make_chara(_face);
  sprite_move(@chara, CHARA_CENTRE + 60, CHARA_Y);
  sprite_alfa_set(@chara, 255);
  sprite_move(@chara, CHARA_CENTRE, CHARA_Y, EASE_OUT | 500);
  sprite_alfa_set(@chara, 0, 500);
  sprite_move_wait(@chara);
}

func $chara_out() {
  if (!@chara) return;
  sprite_move(@chara, CHARA_CENTRE - 60, CHARA_Y, EASE_OUT | 500);
  sprite_alfa_set(@chara, 255, 500);
  sprite_alfa_wait(@chara);
  sprite_release(@chara);
  @chara = 0;
  @chara_face = -1;
}

// Falling stars across the sky, drawn by twinkling sparkles.
func $shooting_stars() {
  sound("se_star");
  int _stars[4];
  for (int _i = 0; _i < 4; _i++) {
    _stars[_i] = sprite_create_file("sparkle", 0, 0, SPARKLE, SPARKLE);
    sprite_priority_low_single(_stars[_i], @ui_window_sprite);
    if (@chara) sprite_priority_low_single(_stars[_i], @chara);
    sprite_animate_define(_stars[_i], 0, 80, 1, 80, 2, 80, 3, 80);
    sprite_move(_stars[_i], 760 - _i * 120, -40 + _i * 30);
    sprite_move(_stars[_i], 300 - _i * 150, 220 + _i * 40, EASE_IN_OUT | (900 + _i * 200));
  }
  sprite_move_wait(_stars[3]);
  for (int _i = 0; _i < 4; _i++) sprite_release(_stars[_i]);
}

// --- choices: the standard menu, with the demo's log lines ---

func int $choose(string _first, string _second) {
  debugout("choice", _first, _second);
  int _chosen = $ui_choose2(_first, _second);
  debugout("chose", _chosen);
  return _chosen;
}

// --- the title screen ---

// The sparkles drift to new places every few seconds (a thread of its own).
func $drift_sparkles() {
  while (1) {
    for (int _i = 0; _i < 5; _i++)
      sprite_move(@title_sparkles[_i], 90 + rand(600), 50 + rand(290), EASE_IN_OUT | 2800);
    wait(3000);
  }
}

func $title() {
  music_loopfile("bgm_title_a", "bgm_title_b");
  $ui_fade_out(0);
  int _bg = sprite_create_file("title");
  sprite_move(_bg, 0, 0);
  int _words = $ui_clear_page(SCREEN_W, SCREEN_H);
  $ui_text_box(_words, 0, 110, SCREEN_W, 80, "星降る丘の約束", MINCHO, 60, WHITE, TITLE_EDGE);
  $ui_text_box(_words, 0, 196, SCREEN_W, 30, "― Velnor demo ―", MINCHO, 22, 0xF0E0D0, TITLE_EDGE);
  int _has_save = slot_comment(SAVE_SLOT) != "";
  if (_has_save) {
    debugout("title", "continue:", slot_comment(SAVE_SLOT));
    $ui_text_box(_words, 0, 470, 620, 30, "右クリック・Esc：つづきから（" + slot_comment(SAVE_SLOT) + "）", GOTHIC, 18, WHITE,
              TITLE_EDGE);
  } else {
    debugout("title");
  }
  $ui_text_box(_words, 0, 505, SCREEN_W, 30, "M：麻雀を一局", GOTHIC, 18, WHITE, TITLE_EDGE);
  int _text = $ui_sprite_at(_words, 0, 0, 0);
  int _press_page = $ui_clear_page(SCREEN_W, 40);
  $ui_text_box(_press_page, 0, 0, SCREEN_W, 40, "クリックしてスタート", GOTHIC, 28, WHITE, TITLE_EDGE);
  int _press = $ui_sprite_at(_press_page, 0, 410, 0);
  sprite_alfa_define(_press, 0, 600, 180, 700, 0, 700);
  int _thumb = 0;
  if (_has_save) {
    int _tp = page_create(160, 120);
    if (thumbnail_load(SAVE_SLOT, _tp, 0, 0) == 0) _thumb = $ui_sprite_at(_tp, SCREEN_W - 176, 424, 0);
  }
  @title_sparkles = int_array(5);
  for (int _i = 0; _i < 5; _i++) {
    int _s = sprite_create_file("sparkle", 0, 0, SPARKLE, SPARKLE);
    sprite_animate_define_sync(_s, _i % 4, 140, (_i + 1) % 4, 140, (_i + 2) % 4, 140, (_i + 3) % 4, 140);
    sprite_move(_s, 120 + _i * 130, 80 + (_i % 3) * 70);
    @title_sparkles[_i] = _s;
  }
  int _drift = thread_create($drift_sparkles);
  sprite_priority_high(@ui_curtain);
  $ui_fade_in(900);

  int _load = 0;
  while (1) {
    // M plays a hand of mahjong (mahjong.mjs) and comes back here. The
    // sparkles rest meanwhile: the table draws from the same random numbers,
    // and a run started with --seed deals the same hand every time.
    if (key_async(VK_M) < 0) {
      thread_end(_drift);
      call("mahjong");
      _drift = thread_create($drift_sparkles);
      while (key_async(VK_M) < 0) wait(16);
      continue;
    }
    if (!(input_clicks() & 3)) {
      wait(16);
      continue;
    }
    int _b = wait_button();
    if (_b & 1) break;
    if ((_b & 2) && _has_save) {
      _load = 1;
      break;
    }
  }
  sound2("se_decide");
  thread_end(_drift);
  music_fadeout(800);
  $ui_fade_out(800);
  if (_load) {
    debugout("load", slot_comment(SAVE_SLOT));
    load_slot(SAVE_SLOT);  // the run ends here
  }
  for (int _i = 0; _i < 5; _i++) sprite_release(@title_sparkles[_i]);
  sprite_release(_bg);
  sprite_release(_text);
  sprite_release(_press);
  if (_thumb) sprite_release(_thumb);
  page_release(_words);
  page_release(_press_page);
  $ui_fade_in(0);
  debugout("new game");
}

// --- the ending: a picture, the ending's name, and a way back ---

func $on_end_click(int _id, int _x, int _y, int _w, int _h) { @choice = _id; }

func $ending(int _route) {
  string _name = _route == 0 ? "星降る丘の約束" : "窓辺の流れ星";
  debugout("ending", _route, _name);
  message_window_close();
  music_fadeout(1000);
  $ui_fade_out(1000);
  if (@chara) sprite_release(@chara);
  @chara = 0;
  @chara_face = -1;
  $set_bg("ending");
  music("bgm_end");
  int _words = $ui_clear_page(SCREEN_W, 300);
  $ui_text_box(_words, 0, 40, SCREEN_W, 40, _route == 0 ? "ENDING A" : "ENDING B", MINCHO, 26, 0xF0E0D0, TITLE_EDGE);
  $ui_text_box(_words, 0, 90, SCREEN_W, 64, "「" + _name + "」", MINCHO, 44, WHITE, TITLE_EDGE);
  $ui_text_box(_words, 0, 170, SCREEN_W, 40, "〜 おしまい 〜", MINCHO, 28, WHITE, TITLE_EDGE);
  $ui_text_box(_words, 0, 220, SCREEN_W, 30, "遊んでくれてありがとう！", GOTHIC, 20, 0xE0F0FF, TITLE_EDGE);
  int _text = $ui_sprite_at(_words, 0, 40, 0);
  @ui_choice_sprites = int_array(2);
  string _labels[2];
  _labels[0] = "タイトルへ　［T］";
  _labels[1] = "おわる　［Q］";
  for (int _i = 0; _i < 2; _i++) {
    int _s = sprite_create($ui_button_page(_labels[_i]), 0, 0, CHOICE_W, CHOICE_H);
    sprite_page_auto_release(_s);
    sprite_move(_s, CHOICE_X, 380 + _i * CHOICE_STEP);
    @ui_choice_sprites[_i] = _s;
  }
  $ui_fade_in(1200);
  @choice = -1;
  hotarea_clear();
  hotarea_add(0, CHOICE_X, 380, CHOICE_W, CHOICE_H, $ui_on_choice_enter, $ui_on_choice_leave, $on_end_click, VK_T);
  hotarea_add(1, CHOICE_X, 380 + CHOICE_STEP, CHOICE_W, CHOICE_H, $ui_on_choice_enter, $ui_on_choice_leave, $on_end_click,
              VK_Q);
  while (@choice < 0) hotarea_poll();
  hotarea_clear();
  sound2("se_decide");
  music_fadeout(800);
  $ui_fade_out(800);
  if (@choice == 1) {
    debugout("quit");
    system_end();
  }
  debugout("to title");
}

// --- the game: title, story, ending; when the entry ends the runtime starts
// it again from the title.

@chara_face = -1;
@bg_name = "";
@place = "";
@page_no = 0;
call("opening");
$title();
save_enable();   // from here on the save points take snapshots
snapshot_arm();
call("scene1");
call("scene2");
$ending(@route);
