// start.mjs: the hello example. A blue sky, a message window, two pages of
// text that wait for a click, and the end.
func $init() {
  // Runs once when the game starts: {page} waits for a click from now on.
  hook_add_last(EV_PAGE_WAIT, $on_page_wait);
}

func $on_page_wait() {
  wait_button();            // until the player clicks
  msg clear;                // a new page
  message_skip_newline();   // without the line break that follows {page}
}

// The background: a page as large as the screen, shown by a sprite.
int _sky = page_create(640, 480);
grp_boxfill(_sky, 0, 0, 640, 480, 0xC08040);   // colours are 0x00BBGGRR
sprite_move(sprite_create(_sky), 0, 0);

// The message window: a dark page at the foot of the screen.
int _window = page_create(600, 140);
grp_boxfill(_window, 0, 0, 600, 140, 0x402010);
int _sprite = sprite_create(_window);
sprite_move(_sprite, 20, 320);
console_set(_window, 20, 20, 560, 100);
message_font("", 24);
message_color(0xFFFFFF);   // white text

太郎「こんにちは。」
花子「こんにちは、太郎。{wait 500}いい天気だね。」{page}
> (This line starts with ">" because it starts with a Latin letter.){page}

system_end();
