// The demo's start object: the message window and its event handlers, the
// stage (backgrounds, the heroine, effects), choices, saving and loading, the
// backlog, the title screen and the ending. The story itself is in scene1
// and scene2.
//
// This object holds no story text, so it keeps no read marks of its own and
// the read flag seen by the handlers is always that of the scene's line.

include "common.mjh";
include "mahjong.mjh";

// --- the user interface, made again at every start and after every load ---
int @curtain;          // a black sprite over everything, for fades
int @window_sprite;    // the window frame (msgwin.png)
int @text_page;        // the message console's page
int @text_alpha;
int @text_sprite;
int @name_base;        // the empty name plate
int @name_page;
int @name_sprite;
int @name_shown;       // the plate shows the speaker of this page
int @cursor;           // the blinking click-wait mark
int @button_lit;       // the highlight over a window button
int @toast_page;       // a short notice ("セーブしました")
int @log_label;        // shown while the backlog is open
int @toast;
int @work_page;        // one line of text, while it is revealed
int @bg;               // the background sprite, 0 for none
int @shade;            // a shade over the background, 0 for none
int @chara;            // the heroine's sprite, 0 for none
int @action;           // what the page-wait loop was asked to do
int @replaying;        // 1 while the backlog replays a page
int[] @choice_sprites;
int @choice;
int[] @title_sparkles;

func $init() {
  pic_set_key(SCRAMBLE_KEY);
  hook_add_last(EV_START, $on_start);
  hook_add_last(EV_WINDOW_OPEN, $on_window_open);
  hook_add_last(EV_WINDOW_CLOSE, $on_window_close);
  hook_add_last(EV_SPEAKER, $on_speaker);
  hook_add_last(EV_LINE_DRAWN, $on_line);
  hook_add_last(EV_PAGE_CLEAR, $on_page_clear);
  hook_add_last(EV_PAGE_WAIT, $on_page_wait);
}

// The game begins, restarts, or a save was loaded.
func $on_start(int _loaded, string _text, int _text_state) {
  $setup_ui();
  if (_loaded) {
    $restore_stage();
    debugout("loaded", @place);
  }
}

// A page with an alpha page that is transparent everywhere.
func int $clear_page(int _w, int _h) {
  int _p = page_create_withalfa(_w, _h);
  grp_boxfill(get_alfapage(_p), 0, 0, _w, _h, 255);
  return _p;
}

// A sprite showing the whole page at (x, y), hidden until faded in.
func int $sprite_at(int _page, int _x, int _y, int _transparency) {
  int _s = sprite_create(_page);
  sprite_move(_s, _x, _y);
  sprite_alfa_set(_s, _transparency);
  return _s;
}

// Text into a page, centred in a box.
func $text_box(int _page, int _x, int _y, int _w, int _h, string _text, string _face, int _size, int _colour, int _edge) {
  font_push();
  fontout_locate(_page, _x, _y);
  fontout_font(_face, _size);
  fontout_color(_colour, _edge);
  fontout(_text, _w, _h, 0);
  font_pop();
}

func $setup_ui() {
  // Sprites are drawn newest on top: window, text, name, mark, notice, curtain.
  int _window = page_create_file_withalfa("msgwin");
  string _names[3];
  _names[0] = "セーブ";
  _names[1] = "ロード";
  _names[2] = "ログ";
  for (int _i = 0; _i < 3; _i++)
    $text_box(_window, BUTTON_X - WINDOW_X + _i * BUTTON_STEP, BUTTON_Y - WINDOW_Y, BUTTON_W, BUTTON_H, _names[_i], GOTHIC,
              16, WHITE, -1);
  @window_sprite = $sprite_at(_window, WINDOW_X, WINDOW_Y, 255);
  @text_page = $clear_page(TEXT_W, TEXT_H);
  @text_alpha = get_alfapage(@text_page);
  @text_sprite = $sprite_at(@text_page, TEXT_X, TEXT_Y, 255);
  @name_base = page_create_file_withalfa("namebox");
  @name_page = page_create_withalfa(NAME_W, NAME_H);
  @name_sprite = $sprite_at(@name_page, NAME_X, NAME_Y, 255);
  int _mark = $clear_page(24, 24);
  $text_box(_mark, 0, 0, 24, 24, "▼", GOTHIC, 18, 0x80E0FF, TEXT_EDGE);
  @cursor = $sprite_at(_mark, CURSOR_X, CURSOR_Y, 255);
  int _lit = page_create(BUTTON_W, BUTTON_H);
  grp_boxfill(_lit, 0, 0, BUTTON_W, BUTTON_H, WHITE);
  @button_lit = $sprite_at(_lit, 0, 0, 255);
  @toast_page = $clear_page(240, 40);
  @toast = $sprite_at(@toast_page, SCREEN_W - 260, 20, 255);
  int _label = $clear_page(SCREEN_W, 32);
  grp_boxfill(_label, 0, 0, SCREEN_W, 32, 0x402818);
  grp_boxfill(get_alfapage(_label), 0, 0, SCREEN_W, 32, 80);
  $text_box(_label, 0, 0, SCREEN_W, 32, "ログ　　↑↓・ホイール：前後のページ　　クリック：戻る　　台詞をクリック：声をもう一度",
            GOTHIC, 16, WHITE, TEXT_EDGE);
  @log_label = $sprite_at(_label, 0, 0, 255);
  int _black = page_create(SCREEN_W, SCREEN_H);
  @curtain = $sprite_at(_black, 0, 0, 255);
  @work_page = page_create_withalfa(TEXT_W, FONT_SIZE + 8);
  @bg = 0;
  @shade = 0;
  @chara = 0;
  @replaying = 0;

  console_set(@text_page, 0, 0, TEXT_W, TEXT_H);
  message_font(GOTHIC, FONT_SIZE, FONT_SIZE / 2, LINE_PITCH);
  message_color(WHITE, TEXT_EDGE);
  message_clear();
}

// --- fades ---

func $fade_out(int _ms) {
  sprite_priority_high(@curtain);
  sprite_alfa_set(@curtain, 0, _ms);
  sprite_alfa_wait(@curtain);
}

func $fade_in(int _ms) {
  sprite_alfa_set(@curtain, 255, _ms);
  sprite_alfa_wait(@curtain);
}

func $show_window(int _transparency, int _ms) {
  sprite_alfa_set(@window_sprite, _transparency, _ms);
  sprite_alfa_set(@text_sprite, _transparency, _ms);
  if (_transparency == 255) sprite_alfa_set(@name_sprite, 255, _ms);
  if (_ms > 0) sprite_alfa_wait(@text_sprite);
}

// --- the message console's events ---

func $on_window_open(int _a, int _b) { $show_window(0, 200); }
func $on_window_close(int _a, int _b) { $show_window(255, 200); }

func $on_page_clear() {
  grp_boxfill(@text_page, 0, 0, TEXT_W, TEXT_H, 0);
  grp_boxfill(@text_alpha, 0, 0, TEXT_W, TEXT_H, 255);
  sprite_alfa_set(@name_sprite, 255);
  @name_shown = 0;
}

// A line names its speaker: the name goes on the plate.
func $on_speaker(string _name) {
  grp_copy(@name_base, 0, 0, NAME_W, NAME_H, @name_page, 0, 0);
  $text_box(@name_page, 0, 0, NAME_W, NAME_H, _name, GOTHIC, 22, WHITE, TEXT_EDGE);
  sprite_alfa_set(@name_sprite, 0);
  @name_shown = 1;
}

// A line was drawn: text read before turns pale blue, and new text appears
// from left to right, half a character at a time (a click shows it all).
func $on_line(int _page, int _x, int _y, int _w, int _h, int _no_wait) {
  if (_page != @text_page) return;
  if (!@replaying && line_is_read()) grp_mulboxfill(_page, _x, _y, _w, _h, READ_TINT);
  if (_no_wait || is_skipping()) return;
  grp_copy(_page, _x, _y, _w, _h, @work_page, 0, 0);
  grp_boxfill(_page, _x, _y, _w, _h, 0);
  grp_boxfill(@text_alpha, _x, _y, _w, _h, 255);
  until click {
    for (int _i = 0; _i < _w; _i += FONT_SIZE / 2) {
      grp_copy(@work_page, _i, 0, min(FONT_SIZE / 2, _w - _i), _h, _page, _x + _i, _y);
      wait(16);
    }
  }
  grp_copy(@work_page, 0, 0, _w, _h, _page, _x, _y);
}

// {page}: wait for the player, then start a new page.
func $on_page_wait() {
  @page_no++;
  debugout("page", @page_no, @place);
  $page_wait_loop();
  msg clear;
  message_skip_newline();
}

// --- the page wait: a click, Enter or Space goes on; the window's buttons
// save, load and open the backlog (they have no keys, so that keyboard
// navigation never takes the focus from the text); the wheel, Page Up or the
// up key open the backlog too; a right click or Esc hides the window.

func $on_advance(int _x, int _y) { @action = ACT_NEXT; }
func $on_right_click(int _x, int _y) { @action = ACT_HIDE; }
func $on_wheel(int _x, int _y, int _bits) {
  if (_bits & (1 | 8)) @action = ACT_LOG;
  else if (_bits & 4) @action = ACT_HIDE;
}
func $on_button_enter(int _id, int _x, int _y, int _w, int _h) {
  sprite_move(@button_lit, _x, _y);
  sprite_alfa_set(@button_lit, 190);
  sound2("se_cursor");
}
func $on_button_leave(int _id, int _x, int _y, int _w, int _h) { sprite_alfa_set(@button_lit, 255); }
func $on_button_click(int _id, int _x, int _y, int _w, int _h) { @action = _id; }

func $page_wait_loop() {
  if (is_skipping()) {
    wait(30);
    return;
  }
  sprite_alfa_define(@cursor, 0, 450, 200, 450);
  while (1) {
    // A new pass of the engine first, so that the input that started what
    // just ended is not seen again.
    wait(1);
    @action = ACT_NONE;
    // (Hot areas live while the function that added them runs: they are
    // added here, where they are polled.)
    hotarea_clear();
    hotarea_add(ACT_SAVE, BUTTON_X, BUTTON_Y, BUTTON_W, BUTTON_H, $on_button_enter, $on_button_leave, $on_button_click);
    hotarea_add(ACT_LOAD, BUTTON_X + BUTTON_STEP, BUTTON_Y, BUTTON_W, BUTTON_H, $on_button_enter, $on_button_leave,
                $on_button_click);
    hotarea_add(ACT_LOG, BUTTON_X + 2 * BUTTON_STEP, BUTTON_Y, BUTTON_W, BUTTON_H, $on_button_enter, $on_button_leave,
                $on_button_click);
    hotarea_handlers($on_advance, $on_right_click, $on_advance, $on_wheel);
    int _since = get_time();
    while (@action == ACT_NONE) {
      hotarea_poll();
      // Auto mode goes on by itself once the voice has finished.
      if (is_auto() && voice_stat() != 1 && get_time() - _since > 1500) @action = ACT_NEXT;
      if (is_skipping()) @action = ACT_NEXT;
    }
    hotarea_clear();
    sprite_alfa_set(@button_lit, 255);
    if (@action == ACT_NEXT) break;
    if (@action == ACT_SAVE) $save_game();
    else if (@action == ACT_LOAD) $load_game();
    else if (@action == ACT_LOG) $backlog();
    else if (@action == ACT_HIDE) $hide_window();
  }
  sprite_alfa_set(@cursor, 255);
}

func $hide_window() {
  $show_window(255, 150);
  sprite_alfa_set(@cursor, 255);
  wait_button();
  $show_window(0, 150);
  if (@name_shown) sprite_alfa_set(@name_sprite, 0);
  sprite_alfa_define(@cursor, 0, 450, 200, 450);
}

// A notice in the top right corner for a moment.
func $toast(string _text) {
  grp_boxfill(@toast_page, 0, 0, 240, 40, 0x402818);
  grp_boxfill(get_alfapage(@toast_page), 0, 0, 240, 40, 60);
  $text_box(@toast_page, 0, 0, 240, 40, _text, GOTHIC, 20, WHITE, TEXT_EDGE);
  sprite_alfa_set(@toast, 0, 150);
  until click { wait(900); }
  sprite_alfa_set(@toast, 255, 300);
}

// --- saving and loading: the snapshot of the last save point goes to slot 1
// with a thumbnail of the screen as it is now.

func $save_game() {
  thumbnail_capture(160, 120);
  save_write(SAVE_SLOT);
  sound3("se_save");
  debugout("saved", @place);
  $toast("セーブしました");
}

func $load_game() {
  if (slot_comment(SAVE_SLOT) == "") {
    debugout("no save");
    $toast("セーブデータがありません");
    return;
  }
  debugout("load", slot_comment(SAVE_SLOT));
  sound3("se_decide");
  $fade_out(300);
  // The run ends here and the game resumes at the save point.
  if (load_slot(SAVE_SLOT) < 0) $fade_in(300);
}

// After a load the pictures are gone: set the stage again from the variables
// the save kept. The music comes back by itself.
func $restore_stage() {
  if (@bg_name != "") $set_bg(@bg_name);
  if (@chara_face >= 0) {
    $make_chara(@chara_face);
    sprite_move(@chara, CHARA_CENTRE, CHARA_Y);
  }
  if (message_window_shown()) $show_window(0, 0);
}

func $story_point(string _place) {
  @place = _place;
  save_point(_place);
}

// --- the backlog: earlier pages are replayed into the window from the
// message history; up and the wheel go back, down goes forward, a click or a
// right click returns. Clicking a spoken line plays its voice again.

const LOG_BACK = 1;
const LOG_OLDER = 2;
const LOG_NEWER = 3;

func $on_log_click(int _x, int _y) { @action = LOG_BACK; }
func $on_log_key(int _x, int _y, int _bits) {
  if (_bits & (1 | 8)) @action = LOG_OLDER;
  else if (_bits & (2 | 16)) @action = LOG_NEWER;
}
func $on_log_voice(int _id, int _x, int _y, int _w, int _h) { voice_direct(speech_voice(_id)); }

func $backlog() {
  int _current = history_page_back(1);
  int _pos = history_prev(_current);
  if (_pos == _current) return;  // nothing before this page
  debugout("backlog");
  @replaying = 1;
  sprite_alfa_set(@cursor, 255);
  sprite_alfa_set(@log_label, 0);
  while (1) {
    history_replay_nowait(_pos);
    wait(1);  // as in the page wait: the last input is not seen again
    hotarea_clear();
    for (int _i = 0; _i < speech_count(); _i++)
      hotarea_add(_i, TEXT_X, TEXT_Y + speech_top(_i), TEXT_W, speech_height(_i), 0, 0, $on_log_voice);
    hotarea_handlers($on_log_click, $on_log_click, 0, $on_log_key);
    @action = ACT_NONE;
    while (@action == ACT_NONE) hotarea_poll();
    hotarea_clear();
    if (@action == LOG_BACK) break;
    int _next = @action == LOG_OLDER ? history_prev(_pos) : history_next(_pos);
    if (_next == _pos || _next == _current) break;
    _pos = _next;
  }
  history_replay_nowait(_current);  // the page the player was reading
  sprite_alfa_set(@log_label, 255);
  @replaying = 0;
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
    @shade = $sprite_at(_p, 0, 0, 0);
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
  $fade_out(_ms / 2);
  if (@chara) {
    sprite_release(@chara);
    @chara = 0;
  }
  @chara_face = -1;
  $set_bg(_name);
  $fade_in(_ms / 2);
}

func $make_chara(int _face) {
  @chara = sprite_create_file("chara", 0, 0, CHARA_W, CHARA_H);
  sprite_priority_low_single(@chara, @window_sprite);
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
    sprite_priority_low_single(_stars[_i], @window_sprite);
    if (@chara) sprite_priority_low_single(_stars[_i], @chara);
    sprite_animate_define(_stars[_i], 0, 80, 1, 80, 2, 80, 3, 80);
    sprite_move(_stars[_i], 760 - _i * 120, -40 + _i * 30);
    sprite_move(_stars[_i], 300 - _i * 150, 220 + _i * 40, EASE_IN_OUT | (900 + _i * 200));
  }
  sprite_move_wait(_stars[3]);
  for (int _i = 0; _i < 4; _i++) sprite_release(_stars[_i]);
}

// --- choices: two buttons; the mouse or the arrow keys pick one, a click,
// Enter or the keys 1 and 2 decide.

func $on_choice_enter(int _id, int _x, int _y, int _w, int _h) {
  sprite_animate_define(@choice_sprites[_id], 1);
  sound2("se_cursor");
}
func $on_choice_leave(int _id, int _x, int _y, int _w, int _h) { sprite_animate_define(@choice_sprites[_id], 0); }
func $on_choice_click(int _id, int _x, int _y, int _w, int _h) { @choice = _id; }

// A button page: both cells with the label.
func int $make_button(string _label) {
  int _p = page_create_file_withalfa("choice");
  $text_box(_p, 0, 0, CHOICE_W, CHOICE_H, _label, GOTHIC, 24, BUTTON_TEXT, -1);
  $text_box(_p, 0, CHOICE_H, CHOICE_W, CHOICE_H, _label, GOTHIC, 24, BUTTON_TEXT_LIT, -1);
  return _p;
}

func int $choose(string _first, string _second) {
  debugout("choice", _first, _second);
  string _labels[2];
  _labels[0] = _first;
  _labels[1] = _second;
  @choice_sprites = int_array(2);
  for (int _i = 0; _i < 2; _i++) {
    int _s = sprite_create($make_button(_labels[_i]), 0, 0, CHOICE_W, CHOICE_H);
    sprite_page_auto_release(_s);
    sprite_move(_s, CHOICE_X, CHOICE_Y + _i * CHOICE_STEP);
    sprite_alfa_set(_s, 255);
    sprite_alfa_set(_s, 0, 250);
    @choice_sprites[_i] = _s;
  }
  @choice = -1;
  hotarea_clear();
  hotarea_add(0, CHOICE_X, CHOICE_Y, CHOICE_W, CHOICE_H, $on_choice_enter, $on_choice_leave, $on_choice_click, VK_1);
  hotarea_add(1, CHOICE_X, CHOICE_Y + CHOICE_STEP, CHOICE_W, CHOICE_H, $on_choice_enter, $on_choice_leave,
              $on_choice_click, VK_2);
  while (@choice < 0) hotarea_poll();
  hotarea_clear();
  sound2("se_decide");
  sprite_animate_define(@choice_sprites[@choice], 1);
  wait(300);
  for (int _i = 0; _i < 2; _i++) sprite_alfa_set(@choice_sprites[_i], 255, 250);
  sprite_alfa_wait(@choice_sprites[0]);
  for (int _i = 0; _i < 2; _i++) sprite_release(@choice_sprites[_i]);
  debugout("chose", @choice);
  return @choice;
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
  $fade_out(0);
  int _bg = sprite_create_file("title");
  sprite_move(_bg, 0, 0);
  int _words = $clear_page(SCREEN_W, SCREEN_H);
  $text_box(_words, 0, 110, SCREEN_W, 80, "星降る丘の約束", MINCHO, 60, WHITE, TITLE_EDGE);
  $text_box(_words, 0, 196, SCREEN_W, 30, "― Velnor demo ―", MINCHO, 22, 0xF0E0D0, TITLE_EDGE);
  int _has_save = slot_comment(SAVE_SLOT) != "";
  if (_has_save) {
    debugout("title", "continue:", slot_comment(SAVE_SLOT));
    $text_box(_words, 0, 470, 620, 30, "右クリック・Esc：つづきから（" + slot_comment(SAVE_SLOT) + "）", GOTHIC, 18, WHITE,
              TITLE_EDGE);
  } else {
    debugout("title");
  }
  $text_box(_words, 0, 505, SCREEN_W, 30, "M：麻雀を一局", GOTHIC, 18, WHITE, TITLE_EDGE);
  int _text = $sprite_at(_words, 0, 0, 0);
  int _press_page = $clear_page(SCREEN_W, 40);
  $text_box(_press_page, 0, 0, SCREEN_W, 40, "クリックしてスタート", GOTHIC, 28, WHITE, TITLE_EDGE);
  int _press = $sprite_at(_press_page, 0, 410, 0);
  sprite_alfa_define(_press, 0, 600, 180, 700, 0, 700);
  int _thumb = 0;
  if (_has_save) {
    int _tp = page_create(160, 120);
    if (thumbnail_load(SAVE_SLOT, _tp, 0, 0) == 0) _thumb = $sprite_at(_tp, SCREEN_W - 176, 424, 0);
  }
  @title_sparkles = int_array(5);
  for (int _i = 0; _i < 5; _i++) {
    int _s = sprite_create_file("sparkle", 0, 0, SPARKLE, SPARKLE);
    sprite_animate_define_sync(_s, _i % 4, 140, (_i + 1) % 4, 140, (_i + 2) % 4, 140, (_i + 3) % 4, 140);
    sprite_move(_s, 120 + _i * 130, 80 + (_i % 3) * 70);
    @title_sparkles[_i] = _s;
  }
  int _drift = thread_create($drift_sparkles);
  sprite_priority_high(@curtain);
  $fade_in(900);

  int _load = 0;
  while (1) {
    // M plays a hand of mahjong (mahjong.mjs) and comes back here.
    if (key_async(VK_M) < 0) {
      call("mahjong");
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
  $fade_out(800);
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
  $fade_in(0);
  debugout("new game");
}

// --- the ending: a picture, the ending's name, and a way back ---

func $on_end_click(int _id, int _x, int _y, int _w, int _h) { @choice = _id; }

func $ending(int _route) {
  string _name = _route == 0 ? "星降る丘の約束" : "窓辺の流れ星";
  debugout("ending", _route, _name);
  message_window_close();
  music_fadeout(1000);
  $fade_out(1000);
  if (@chara) sprite_release(@chara);
  @chara = 0;
  @chara_face = -1;
  $set_bg("ending");
  music("bgm_end");
  int _words = $clear_page(SCREEN_W, 300);
  $text_box(_words, 0, 40, SCREEN_W, 40, _route == 0 ? "ENDING A" : "ENDING B", MINCHO, 26, 0xF0E0D0, TITLE_EDGE);
  $text_box(_words, 0, 90, SCREEN_W, 64, "「" + _name + "」", MINCHO, 44, WHITE, TITLE_EDGE);
  $text_box(_words, 0, 170, SCREEN_W, 40, "〜 おしまい 〜", MINCHO, 28, WHITE, TITLE_EDGE);
  $text_box(_words, 0, 220, SCREEN_W, 30, "遊んでくれてありがとう！", GOTHIC, 20, 0xE0F0FF, TITLE_EDGE);
  int _text = $sprite_at(_words, 0, 40, 0);
  @choice_sprites = int_array(2);
  string _labels[2];
  _labels[0] = "タイトルへ　［T］";
  _labels[1] = "おわる　［Q］";
  for (int _i = 0; _i < 2; _i++) {
    int _s = sprite_create($make_button(_labels[_i]), 0, 0, CHOICE_W, CHOICE_H);
    sprite_page_auto_release(_s);
    sprite_move(_s, CHOICE_X, 380 + _i * CHOICE_STEP);
    @choice_sprites[_i] = _s;
  }
  $fade_in(1200);
  @choice = -1;
  hotarea_clear();
  hotarea_add(0, CHOICE_X, 380, CHOICE_W, CHOICE_H, $on_choice_enter, $on_choice_leave, $on_end_click, VK_T);
  hotarea_add(1, CHOICE_X, 380 + CHOICE_STEP, CHOICE_W, CHOICE_H, $on_choice_enter, $on_choice_leave, $on_end_click,
              VK_Q);
  while (@choice < 0) hotarea_poll();
  hotarea_clear();
  sound2("se_decide");
  music_fadeout(800);
  $fade_out(800);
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
$title();
save_enable();   // from here on the save points take snapshots
snapshot_arm();
call("scene1");
call("scene2");
$ending(@route);
