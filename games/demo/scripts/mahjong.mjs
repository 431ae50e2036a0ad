// The mahjong table: one hand against three computer players, as a short
// example of the mahjong builtins. The builtins keep nothing the script
// cannot see: hands, discards, indicators and the result all live in the
// variables of mahjong.mjh, so the script draws the table straight from
// them. The player sits at index 3 (HUMAN), the computer players at 0..2,
// and turns go 0, 1, 2, 3 from the east seat.
//
// The player discards with the mouse or with the letter under a tile;
// W wins (tsumo or ron) when the bridge says the hand is complete, P calls
// pon on a discard, T calls chi on the discard of the seat to the left (1, 2
// or 3 then picks the sequence when there are several), and S (or a right
// click) lets a call pass. The keys of calls lie outside A-N, the letters of
// the hand, so that a key meant for a call never throws a tile.
//
// The script language evaluates both sides of && and ||: a builtin that
// changes the table (a call, a tenpai discard) is never put on either side.

include "common.mjh";
include "mahjong.mjh";

const TABLE_BG = 0x306020;       // the cloth (0x00BBGGRR)
const HAND_X = 120;
const HAND_Y = 520;
const DRAWN_GAP = 10;            // the drawn tile stands apart
const PICK_NONE = -1;
const PICK_WIN = 20;
const PICK_PON = 21;
const PICK_CHI = 22;
const PICK_PASS = 23;
const PICK_SEQ = 30;             // + 0, 1, 2: the sequences of a chi
// What a question offers (bits).
const ASK_TILES = 1;
const ASK_WIN = 2;
const ASK_PON = 4;
const ASK_CHI = 8;
const ASK_PASS = 16;
const VK_A = 0x41;
const VK_P = 0x50;
const VK_S = 0x53;
const VK_W = 0x57;
// The buttons of the choices other than a tile, right of the hand: two
// columns of three rows.
const CALL_X = 588;
const CALL_Y = 486;
const CALL_W = 102;
const CALL_H = 30;
const CALL_STEP = 38;
const WIN_BOX = 0x202020;        // the result's panel

int @mj_tiles;     // the tile sheet page
int @mj_page;      // the table page, drawn again after every move
int @mj_sprite;
int @mj_pick;      // what the player chose: a hand position or PICK_*
int @mj_winner;    // -1 until someone wins
int @mj_from;      // who dealt in (the winner itself on tsumo)

func $mj_reset() {
  int _r, _i;
  @M_my_score = 250;
  @M_my_pre_te# = int_array(14);
  for (_i = 0; _i < 14; _i++) @M_my_pre_te#[_i] = 600;
  @M_my_naki_flag# = int_array(14);
  @M_my_naki_flag2# = int_array(14);
  @M_my_sute# = int_array(40);
  for (_i = 0; _i < 40; _i++) @M_my_sute#[_i] = -1;
  @M_my_is_reach = 0;
  @M_my_reach_cyokugo = 0;
  @M_my_kaze = 0;
  @M_my_luck = 0;
  @M_my_unluck = 0;
  @M_maj_mode = 4;
  @M_tatioya = 0;
  @M_ba_mawari = 0;
  @M_ba_kaze = 0;
  @M_kan_kazu = 0;
  @M_dora# = int_array(12);
  for (_i = 0; _i < 12; _i++) @M_dora#[_i] = -1;
  @M_dora_ura# = int_array(12);
  for (_i = 0; _i < 12; _i++) @M_dora_ura#[_i] = -1;
  @M_pi_tumo_nokori = 0;
  @M_reach_sel_stat# = int_array(14);
  @M_last_sute = 0;
  @M_last_sute_pl = 0;
  @M_ba_100ten = 0;
  @M_ba_1000ten = 0;
  @O_is_tenho = 0;
  @O_is_haitei = 0;
  @O_is_tumo = 0;
  @O_is_kan_cyokugo = 0;
  @O_is_tumo_not_wait = 0;
  @O_is_quit = 0;
  @O_winner = 0;
  @O_is_kandora_akero = 0;
  @M_com_pre_te# = int_array(3, 14);
  for (_r = 0; _r < 3; _r++) for (_i = 0; _i < 14; _i++) @M_com_pre_te#[_r][_i] = 600;
  @M_com_naki_flag# = int_array(3, 14);
  @M_com_naki_flag2# = int_array(3, 14);
  @M_com_sute# = int_array(3, 40);
  for (_r = 0; _r < 3; _r++) for (_i = 0; _i < 40; _i++) @M_com_sute#[_r][_i] = -1;
  @M_com_score# = int_array(3);
  for (_i = 0; _i < 3; _i++) @M_com_score#[_i] = 250;
  @M_com_kaze# = int_array(3);
  @M_com_is_reach# = int_array(3);
  @M_com_reach_cyokugo# = int_array(3);
  @M_com_is_tenpai# = int_array(3);
  @M_com_end# = int_array(3, 14);
  for (_r = 0; _r < 3; _r++) for (_i = 0; _i < 14; _i++) @M_com_end#[_r][_i] = -1;
  @M_com_endnaki# = int_array(3, 14);
  @M_com_end2# = int_array(3, 14);
  for (_r = 0; _r < 3; _r++) for (_i = 0; _i < 14; _i++) @M_com_end2#[_r][_i] = 600;
  @M_com_endnaki2# = int_array(3, 14);
  @M_com_do_reach# = int_array(3);
  @M_com_do_naki# = int_array(3);
  @M_com_te_susunda# = int_array(3);
  @com_lvl# = int_array(3);
  for (_i = 0; _i < 3; _i++) @com_lvl#[_i] = 1;
  @com_tuyosa# = int_array(3);
  for (_i = 0; _i < 3; _i++) @com_tuyosa#[_i] = 1;
  @com_luck# = int_array(3);
  @com_unluck# = int_array(3);
  @M_com_yuusen = 0;
  @com_id# = int_array(3);
  @ply_luck_seed# = int_array(3);
  @ply_unluck_seed# = int_array(3);
  #kuitan@CONFIG = 0;
  #tumopin@CONFIG = 0;
  #uradora@CONFIG = 0;
  #kandora@CONFIG = 0;
  #akau@CONFIG = 0;
  #dobon@CONFIG = 0;
  #tonnan@CONFIG = 0;
  #syairi@CONFIG = 0;
  #oyanagare@CONFIG = 0;
  @ConEn = 0;
  @InSuv = 0;
  @M_yaku_no# = int_array(8);
  @M_yaku_han# = int_array(8);
  @M_yaku_fu_total = 0;
  @M_yaku_han_total = 0;
  @M_yaku_man_total = 0;
  @M_yaku_score = 0;
  @M_yaku_score_ko = 0;
  @M_yaku_score_oya = 0;
  @M_yaku_is_tumo = 0;
  @M_yaku_is_reach = 0;
  @M_yaku_my_kaze = 0;
}

// --- drawing ---

func $mj_tile(int _code, int _x, int _y) {
  int _kind = _code >= 0 && _code < EMPTY_TILE ? _code / 10 : 0;
  grp_copy(@mj_tiles, _kind * TILE_W, 0, TILE_W, TILE_H, @mj_page, _x, _y);
}

func $mj_text(int _x, int _y, int _w, string _text, int _size) {
  font_push();
  fontout_locate(@mj_page, _x, _y);
  fontout_font(GOTHIC, _size);
  fontout_color(WHITE, TEXT_EDGE);
  fontout(_text, _w, _size + 8, 0);
  font_pop();
}

func int $mj_hand_x(int _i) { return HAND_X + _i * TILE_W + (_i == 13 ? DRAWN_GAP : 0); }

func int $mj_discard_of(int _p, int _i) { return _p == HUMAN ? @M_my_sute#[_i] : @M_com_sute#[_p][_i]; }

// Player _p's discards (a list ended by -1), in rows of 20 that overlap.
func $mj_discards(int _p, int _x, int _y) {
  int _n = $mj_discard_count(_p);
  for (int _i = 0; _i < _n; _i++)
    $mj_tile($mj_discard_of(_p, _i), _x + (_i % 20) * (TILE_W - 4), _y + (_i / 20) * (TILE_H - 8));
}

func int $mj_discard_count(int _p) {
  int _n = 0;
  while (_n < 40) {
    if ($mj_discard_of(_p, _n) == -1) break;
    _n++;
  }
  return _n;
}

string[] @mj_wind_names;

func $mj_draw(string _prompt) {
  grp_boxfill(@mj_page, 0, 0, SCREEN_W, SCREEN_H, TABLE_BG);
  for (int _c = 0; _c < 3; _c++) {
    int _y = 16 + _c * 110;
    $mj_text(8, _y, 100, "COM" + string_from_int(_c + 1) + " " + @mj_wind_names[@M_com_kaze#[_c]], 18);
    // A computer hand shows its backs; a hand that waits is laid open.
    for (int _i = 0; _i < 13; _i++) {
      int _code = @M_com_naki_flag#[_c][_i] != 0 ? @M_com_pre_te#[_c][_i] : 0;
      $mj_tile(_code, 8 + _i * 16, _y + 26);
    }
    $mj_discards(_c, 230, _y);
  }
  $mj_text(8, 346, 100, "あなた " + @mj_wind_names[@M_my_kaze], 18);
  $mj_discards(HUMAN, 230, 340);
  $mj_text(8, 430, 200, "ドラ表示", 18);
  for (int _i = 0; _i < 12; _i++) {
    if (@M_dora#[_i] == -1) break;
    $mj_tile(@M_dora#[_i], 120 + _i * TILE_W, 420);
  }
  $mj_text(400, 430, 380, "残り " + string_from_int(@M_pi_tumo_nokori) + " 枚", 18);
  string _letters = "ABCDEFGHIJKLMN";
  for (int _i = 0; _i < 14; _i++) {
    if (@M_my_pre_te#[_i] == EMPTY_TILE) continue;
    int _lift = @M_my_naki_flag#[_i] != 0 ? 0 : -4;
    $mj_tile(@M_my_pre_te#[_i], $mj_hand_x(_i), HAND_Y + _lift);
    if (@M_my_naki_flag#[_i] == 0)
      $mj_text($mj_hand_x(_i), HAND_Y + TILE_H - 2, TILE_W, string_mid(_letters, _i, 1), 14);
  }
  $mj_text(0, 480, SCREEN_W, _prompt, 20);
}

// --- the player's choices: tiles by mouse or letter, W, P, C, S ---

func $mj_on_pick(int _id, int _x, int _y, int _w, int _h) { @mj_pick = _id; }
func $mj_on_right(int _x, int _y) { @mj_pick = PICK_PASS; }

// A button for a choice, in column _col (0, 1) and row _row (0-2).
func $mj_button(int _col, int _row, int _id, string _label) {
  int _x = CALL_X + _col * (CALL_W + 4);
  int _y = CALL_Y + _row * CALL_STEP;
  grp_boxfill(@mj_page, _x, _y, CALL_W, CALL_H, 0x204010);
  $mj_text(_x + 3, _y + 5, CALL_W - 3, _label, 16);
  hotarea_add(_id, _x, _y, CALL_W, CALL_H, 0, 0, $mj_on_pick);
}

func int $mj_down(int _vk) { return key_async(_vk) < 0; }

func int $mj_can_discard(int _i) {
  if (@M_my_pre_te#[_i] == EMPTY_TILE) return 0;
  return @M_my_naki_flag#[_i] == 0;
}

// The choice a key held now makes among those offered, or PICK_NONE; _seqs
// is how many sequences the keys 1, 2, 3 choose from.
func int $mj_key_pick(int _offer, int _seqs) {
  if (_offer & ASK_TILES) {
    for (int _i = 0; _i < 14; _i++)
      if ($mj_can_discard(_i)) {
        if ($mj_down(VK_A + _i)) return _i;
      }
  }
  for (int _i = 0; _i < _seqs; _i++)
    if ($mj_down(VK_1 + _i)) return PICK_SEQ + _i;
  if ((_offer & ASK_WIN) && $mj_down(VK_W)) return PICK_WIN;
  if ((_offer & ASK_PON) && $mj_down(VK_P)) return PICK_PON;
  if ((_offer & ASK_CHI) && $mj_down(VK_T)) return PICK_CHI;
  if ((_offer & ASK_PASS) && $mj_down(VK_S)) return PICK_PASS;
  return PICK_NONE;
}

// Whether any key that makes a choice is still held.
func int $mj_any_down() {
  for (int _i = 0; _i < 14; _i++)
    if ($mj_down(VK_A + _i)) return 1;
  for (int _i = 0; _i < 3; _i++)
    if ($mj_down(VK_1 + _i)) return 1;
  return $mj_down(VK_W) + $mj_down(VK_P) + $mj_down(VK_T) + $mj_down(VK_S) > 0;
}

string[] @mj_seq_labels;  // the sequences a chi may make, as the buttons name them

// Waits for one of the choices offered. The mouse goes through hot areas;
// the keys are read directly, each press once (a key still held from the
// last choice must be let go first). _seqs buttons 1-3 offer the sequences
// of a chi that @mj_seq_labels names.
func int $mj_ask(string _prompt, int _offer, int _seqs) {
  $mj_draw(_prompt);
  @mj_pick = PICK_NONE;
  hotarea_clear();
  if (_offer & ASK_TILES) {
    for (int _i = 0; _i < 14; _i++)
      if ($mj_can_discard(_i)) hotarea_add(_i, $mj_hand_x(_i), HAND_Y - 4, TILE_W, TILE_H, 0, 0, $mj_on_pick);
  }
  if (_offer & ASK_WIN) $mj_button(0, 0, PICK_WIN, (_offer & ASK_TILES) ? "ツモ［W］" : "ロン［W］");
  if (_offer & ASK_PON) $mj_button(0, 1, PICK_PON, "ポン［P］");
  if (_offer & ASK_CHI) $mj_button(0, 2, PICK_CHI, "チー［T］");
  for (int _i = 0; _i < _seqs; _i++)
    $mj_button(_i / 2, _i % 2, PICK_SEQ + _i, @mj_seq_labels[_i] + "［" + string_from_int(_i + 1) + "］");
  if (_offer & ASK_PASS) {
    $mj_button(1, 2, PICK_PASS, "見送る［S］");
    hotarea_handlers(0, $mj_on_right, 0, 0);
  }
  while ($mj_any_down()) wait(16);
  wait(1);  // the click that ended the last choice is not seen again
  while (@mj_pick == PICK_NONE) {
    hotarea_poll();
    if (@mj_pick == PICK_NONE) @mj_pick = $mj_key_pick(_offer, _seqs);
  }
  hotarea_clear();
  sound2("se_cursor");
  return @mj_pick;
}

// --- the turn ---

func $mj_set_discard(int _p, int _i, int _tile) {
  if (_p == HUMAN) @M_my_sute#[_i] = _tile;
  else @M_com_sute#[_p][_i] = _tile;
}

// The lists keep their last slot for the -1 that ends them.
func $mj_add_discard(int _p, int _tile) {
  $mj_set_discard(_p, min($mj_discard_count(_p), 39), _tile);
  @M_last_sute = _tile;
  @M_last_sute_pl = _p;
}

// A called discard leaves the discarder's row.
func $mj_take_back(int _p) {
  int _n = $mj_discard_count(_p);
  if (_n > 0) $mj_set_discard(_p, _n - 1, -1);
}

// Tries a computer player's win on a tile; the bridge scores the hand.
func int $mj_com_wins(int _c, int _tile, int _self_draw) {
  if (!@M_com_is_tenpai#[_c]) return 0;
  mahjong_com_show_hand(_c);
  @M_com_pre_te#[_c][13] = _tile;
  @O_is_tumo = _self_draw;
  if (mahjong_evaluate(_c) > 0) return 1;
  @M_com_pre_te#[_c][13] = EMPTY_TILE;
  return 0;
}

// The player discards from a hand of 14 (after a draw or a pon).
func int $mj_player_discard(string _prompt, int _can_win) {
  int _pick = $mj_ask(_prompt, ASK_TILES | (_can_win ? ASK_WIN : 0), 0);
  if (_pick == PICK_WIN) return -1;
  int _tile = @M_my_pre_te#[_pick];
  @M_my_pre_te#[_pick] = @M_my_pre_te#[13];
  @M_my_pre_te#[13] = EMPTY_TILE;
  mahjong_sort_hand(HUMAN);
  debugout("mj discard", _tile);
  return _tile;
}

// How many concealed tiles of kind _kind the player holds.
func int $mj_count_kind(int _kind) {
  int _n = 0;
  for (int _i = 0; _i < 13; _i++) {
    if (@M_my_naki_flag#[_i] != 0) continue;
    if (@M_my_pre_te#[_i] != EMPTY_TILE) {
      if (@M_my_pre_te#[_i] / 10 == _kind) _n++;
    }
  }
  return _n;
}

// Positions the player's melds take (from position 0).
func int $mj_meld_positions() {
  int _m = 0;
  while (_m < 14) {
    if (@M_my_naki_flag#[_m] == 0) break;
    _m++;
  }
  return _m;
}

int[] @mj_seq_lows;  // the lowest kind of each sequence a chi may make

// The sequences the player can make with a discard of kind _kind, holding
// the other two kinds concealed (a suit kind's sequence stays in its suit);
// fills @mj_seq_lows and @mj_seq_labels and gives how many there are.
func int $mj_chi_options(int _kind) {
  @mj_seq_lows = int_array(3);
  @mj_seq_labels = string_array(3);
  if (_kind <= 0 || _kind >= 30 || _kind % 10 == 0) return 0;
  string _suits = "萬筒索";
  int _n = 0;
  for (int _low = _kind - 2; _low <= _kind; _low++) {
    if (_low % 10 < 1 || _low % 10 > 7 || _low / 10 != _kind / 10) continue;
    int _held = 1;
    for (int _j = 0; _j < 3; _j++)
      if (_low + _j != _kind && $mj_count_kind(_low + _j) == 0) _held = 0;
    if (!_held) continue;
    @mj_seq_lows[_n] = _low;
    @mj_seq_labels[_n] = string_from_int(_low % 10) + string_from_int(_low % 10 + 1) +
                         string_from_int(_low % 10 + 2) + string_mid(_suits, _kind / 10, 1);
    _n++;
  }
  return _n;
}

// The player's meld of the call just made, for the log: its three codes and
// meld kinds.
func $mj_log_meld(string _what, int _tile, int _m) {
  debugout(_what, _tile, @M_my_pre_te#[_m], @M_my_pre_te#[_m + 1], @M_my_pre_te#[_m + 2],
           @M_my_naki_flag#[_m], @M_my_naki_flag#[_m + 1], @M_my_naki_flag#[_m + 2]);
}

// The player asked about a discard of another player: ron, pon, chi (from
// the seat to the left only) or pass. PICK_WIN, PICK_PASS, or the called
// meld made (PICK_PON, PICK_CHI).
func int $mj_offer_calls(int _tile, int _from_left) {
  @M_my_pre_te#[13] = _tile;
  @O_is_tumo = 0;
  int _offer = mahjong_can_win() ? ASK_WIN : 0;
  @M_my_pre_te#[13] = EMPTY_TILE;
  if ($mj_count_kind(_tile / 10) >= 2) _offer = _offer | ASK_PON;
  int _seqs = _from_left ? $mj_chi_options(_tile / 10) : 0;
  if (_seqs > 0) _offer = _offer | ASK_CHI;
  if (_offer == 0) return PICK_PASS;
  debugout("mj offer", _tile, _offer);
  int _pick = $mj_ask("鳴きますか？（右クリックで見送り）", _offer | ASK_PASS, 0);
  if (_pick == PICK_CHI && _seqs > 1) {
    _pick = $mj_ask("どの順子でチーしますか？", ASK_PASS, _seqs);
    if (_pick == PICK_PASS) return PICK_PASS;
    @mj_seq_lows[0] = @mj_seq_lows[_pick - PICK_SEQ];
    _pick = PICK_CHI;
  }
  int _m = $mj_meld_positions();
  if (_pick == PICK_PON) {
    mahjong_pon(HUMAN, _tile);
    $mj_log_meld("mj pon", _tile, _m);
  }
  if (_pick == PICK_CHI) {
    mahjong_chi(HUMAN, _tile, @mj_seq_lows[0]);
    $mj_log_meld("mj chi", _tile, _m);
  }
  return _pick;
}

// After player _p discarded _tile: wins, then calls. Gives the next player,
// or -1 when the hand ended.
func int $mj_after_discard(int _p, int _tile) {
  for (int _k = 1; _k < 4; _k++) {
    int _q = (_p + _k) % 4;
    if (_q != HUMAN) {
      if ($mj_com_wins(_q, _tile, 0)) {
        @mj_winner = _q;
        @mj_from = _p;
        return -1;
      }
      continue;
    }
    int _pick = $mj_offer_calls(_tile, _k == 1);
    if (_pick == PICK_WIN) {
      @M_my_pre_te#[13] = _tile;
      @O_is_tumo = 0;
      mahjong_evaluate(HUMAN);
      @mj_winner = HUMAN;
      @mj_from = _p;
      return -1;
    }
    if (_pick == PICK_PON || _pick == PICK_CHI) {
      $mj_take_back(_p);
      int _out = $mj_player_discard(_pick == PICK_PON ? "ポン！　捨てる牌を選んでください" : "チー！　捨てる牌を選んでください", 0);
      $mj_add_discard(HUMAN, _out);
      return $mj_after_discard(HUMAN, _out);
    }
  }
  // The computer players' calls: pon from anyone, chi from the left.
  for (int _k = 1; _k < 4; _k++) {
    int _q = (_p + _k) % 4;
    if (_q == HUMAN) continue;
    // One builtin at a time: each makes the call it answers yes to.
    if (!mahjong_com_pon(_q)) {
      if (_k != 1) continue;
      if (!mahjong_com_chi(_q)) continue;
    }
    $mj_take_back(_p);
    int _out = mahjong_com_draw(_q);
    if (_out < 0) return -1;
    $mj_add_discard(_q, _out);
    return $mj_after_discard(_q, _out);
  }
  return (_p + 1) % 4;
}

// One turn of player _p; the next player, or -1 when the hand ended.
func int $mj_turn(int _p) {
  if (@M_pi_tumo_nokori <= 0) return -1;
  @M_pi_tumo_nokori--;
  int _tile;
  if (_p == HUMAN) {
    _tile = mahjong_player_draw();
    if (_tile < 0) return -1;
    @M_my_pre_te#[13] = _tile;
    @O_is_tumo = 1;
    int _tsumo = mahjong_can_win();
    _tile = $mj_player_discard("捨てる牌を選んでください（クリックか文字キー）",
                               _tsumo);
    if (_tile < 0) {
      @O_is_tumo = 1;
      mahjong_evaluate(HUMAN);
      @mj_winner = HUMAN;
      @mj_from = HUMAN;
      return -1;
    }
  } else {
    _tile = mahjong_com_draw(_p);
    if (_tile < 0) return -1;
    if ($mj_com_wins(_p, _tile, 1)) {
      @mj_winner = _p;
      @mj_from = _p;
      return -1;
    }
    // It may start waiting once it has thrown the discards its plan asks for.
    // The call stands alone: `&&` evaluates both sides, and a try whose
    // answer is thrown away would still take the target's tiles off the wall.
    if (!@M_com_is_tenpai#[_p] && $mj_discard_count(_p) >= @M_com_te_susunda#[_p]) {
      if (mahjong_com_tenpai_discard(_p, _tile)) {
        debugout("mj tenpai", _p);
        @M_com_is_tenpai#[_p] = 1;
        mahjong_com_show_hand(_p);
      }
    }
    mahjong_com_discard_slot(_p);
    $mj_draw("");
    wait(250);
  }
  $mj_add_discard(_p, _tile);
  return $mj_after_discard(_p, _tile);
}

// --- the result ---

string[] @mj_yaku_names;
int[] @mj_before;  // every player's score before the payments

func int $mj_score(int _p) { return _p == HUMAN ? @M_my_score : @M_com_score#[_p]; }

func $mj_add_score(int _p, int _d) {
  if (_p == HUMAN) @M_my_score = @M_my_score + _d;
  else @M_com_score#[_p] = @M_com_score#[_p] + _d;
}

func int $mj_wind(int _p) { return _p == HUMAN ? @M_my_kaze : @M_com_kaze#[_p]; }

func string $mj_name(int _p) { return _p == HUMAN ? "あなた" : "COM" + string_from_int(_p + 1); }

// The winner's payments (scores are in hundreds): a ron is paid by the
// player who dealt in; on a tsumo the dealer pays the dealer's share and the
// others the others' share, or everyone the dealer's share when the dealer
// won.
func $mj_pay_win() {
  if (@mj_winner != @mj_from) {
    $mj_add_score(@mj_from, -@M_yaku_score);
    $mj_add_score(@mj_winner, @M_yaku_score);
    return;
  }
  for (int _q = 0; _q < 4; _q++) {
    if (_q == @mj_winner) continue;
    int _share = @M_yaku_score_ko;
    if ($mj_wind(_q) == 0 || $mj_wind(@mj_winner) == 0) _share = @M_yaku_score_oya;
    $mj_add_score(_q, -_share);
    $mj_add_score(@mj_winner, _share);
  }
}

// Each player's change of score, in points, on one line.
func $mj_show_payments(int _y) {
  string _line = "";
  for (int _q = 0; _q < 4; _q++) {
    int _d = ($mj_score(_q) - @mj_before[_q]) * 100;
    _line = _line + $mj_name(_q) + (_d > 0 ? " +" : " ") + string_from_int(_d) + "点　";
  }
  debugout("mj payments", ($mj_score(0) - @mj_before[0]) * 100, ($mj_score(1) - @mj_before[1]) * 100,
           ($mj_score(2) - @mj_before[2]) * 100, ($mj_score(HUMAN) - @mj_before[HUMAN]) * 100);
  $mj_text(110, _y, 590, _line, 18);
}

// The winning hand, position 13 (the winning tile) set apart.
func $mj_show_winning_hand(int _y) {
  for (int _i = 0; _i < 14; _i++) {
    int _code = @mj_winner == HUMAN ? @M_my_pre_te#[_i] : @M_com_pre_te#[@mj_winner][_i];
    if (_code != EMPTY_TILE) $mj_tile(_code, 170 + _i * TILE_W + (_i == 13 ? DRAWN_GAP : 0), _y);
  }
}

func $mj_result() {
  @mj_before = int_array(4);
  for (int _q = 0; _q < 4; _q++) @mj_before[_q] = $mj_score(_q);
  grp_boxfill(@mj_page, 100, 60, 600, 420, WIN_BOX);
  if (@mj_winner < 0) {
    int _payment = mahjong_exhaustive_draw();
    debugout("mj draw", _payment);
    $mj_text(100, 150, 600, "流局", 40);
  } else {
    mahjong_publish_result();
    debugout("mj win", @mj_winner, @mj_from, @M_yaku_han_total, @M_yaku_fu_total, @M_yaku_score);
    string _how = @mj_winner == @mj_from ? "のツモ" : "のロン（" + $mj_name(@mj_from) + "から）";
    $mj_text(100, 76, 600, $mj_name(@mj_winner) + _how, 30);
    // The yaku lines in two columns of four; -1 ends the list early.
    for (int _i = 0; _i < 8; _i++) {
      int _no = @M_yaku_no#[_i];
      if (_no < 0) break;
      string _name = _no < 63 ? @mj_yaku_names[_no] : "";
      debugout("mj yaku", _no, @M_yaku_han#[_i]);
      int _x = 140 + (_i / 4) * 280, _y = 126 + (_i % 4) * 32;
      $mj_text(_x, _y, 180, _name, 22);
      $mj_text(_x + 180, _y, 80, string_from_int(@M_yaku_han#[_i]) + "翻", 22);
    }
    $mj_show_winning_hand(262);
    string _pay = string_from_int(@M_yaku_fu_total) + "符 " + string_from_int(@M_yaku_han_total) + "翻　";
    if (@mj_winner == @mj_from)
      _pay = _pay + "子 " + string_from_int(@M_yaku_score_ko * 100) + "点 / 親 " +
             string_from_int(@M_yaku_score_oya * 100) + "点";
    else
      _pay = _pay + string_from_int(@M_yaku_score * 100) + "点";
    $mj_text(100, 322, 600, _pay, 24);
    $mj_pay_win();
  }
  $mj_show_payments(372);
  $mj_text(100, 440, 600, "クリックでタイトルへ", 18);
  wait(1);
  wait_button();
}

// --- the scene ---

func $mj_names() {
  @mj_yaku_names = string_array(63);
  @mj_wind_names = string_array(4);
  @mj_yaku_names[0] = "その他";
  @mj_yaku_names[1] = "天和";
  @mj_yaku_names[2] = "地和";
  @mj_yaku_names[3] = "人和";
  @mj_yaku_names[4] = "九連宝燈";
  @mj_yaku_names[5] = "緑一色";
  @mj_yaku_names[6] = "大車輪";
  @mj_yaku_names[7] = "字一色";
  @mj_yaku_names[8] = "大三元";
  @mj_yaku_names[9] = "百万石";
  @mj_yaku_names[10] = "四槓子";
  @mj_yaku_names[11] = "四連刻";
  @mj_yaku_names[12] = "清老頭";
  @mj_yaku_names[13] = "大四喜";
  @mj_yaku_names[14] = "小四喜";
  @mj_yaku_names[15] = "四暗刻単騎";
  @mj_yaku_names[16] = "四暗刻";
  @mj_yaku_names[17] = "国士無双";
  @mj_yaku_names[18] = "清一色";
  @mj_yaku_names[19] = "混一色";
  @mj_yaku_names[20] = "混老頭";
  @mj_yaku_names[21] = "二盃口";
  @mj_yaku_names[22] = "ジュンチャン";
  @mj_yaku_names[23] = "三槓子";
  @mj_yaku_names[24] = "小三元";
  @mj_yaku_names[25] = "三暗刻";
  @mj_yaku_names[26] = "三連刻";
  @mj_yaku_names[27] = "対々和";
  @mj_yaku_names[28] = "七対子";
  @mj_yaku_names[29] = "一気通貫";
  @mj_yaku_names[30] = "三色同刻";
  @mj_yaku_names[31] = "三色同順";
  @mj_yaku_names[32] = "チャンタ";
  @mj_yaku_names[33] = "ダブル立直";
  @mj_yaku_names[34] = "ハイテイ";
  @mj_yaku_names[35] = "嶺上開花";
  @mj_yaku_names[36] = "タンヤオ";
  @mj_yaku_names[37] = "平和";
  @mj_yaku_names[38] = "一盃口";
  @mj_yaku_names[39] = "立直";
  @mj_yaku_names[40] = "一発";
  @mj_yaku_names[41] = "自摸";
  @mj_yaku_names[42] = "ダブ東";
  @mj_yaku_names[43] = "ダブ南";
  @mj_yaku_names[44] = "ダブ西";
  @mj_yaku_names[45] = "ダブ北";
  @mj_yaku_names[46] = "東";
  @mj_yaku_names[47] = "南";
  @mj_yaku_names[48] = "西";
  @mj_yaku_names[49] = "北";
  @mj_yaku_names[50] = "白";
  @mj_yaku_names[51] = "発";
  @mj_yaku_names[52] = "中";
  @mj_yaku_names[53] = "ドラドラ";
  @mj_yaku_names[54] = "ドラ３";
  @mj_yaku_names[55] = "ドラ４";
  @mj_yaku_names[56] = "ドラ５";
  @mj_yaku_names[57] = "ドラ６";
  @mj_yaku_names[58] = "ドラ７";
  @mj_yaku_names[59] = "ドラ８";
  @mj_yaku_names[60] = "ドラ爆";
  @mj_yaku_names[61] = "ドラ";
  @mj_yaku_names[62] = "役牌";
  @mj_wind_names[0] = "東";
  @mj_wind_names[1] = "南";
  @mj_wind_names[2] = "西";
  @mj_wind_names[3] = "北";
}

func $mahjong() {
  debugout("mahjong");
  $mj_names();
  $mj_reset();
  @mj_winner = -1;
  @mj_from = -1;
  @mj_tiles = page_create_file("mjtiles");
  @mj_page = page_create(SCREEN_W, SCREEN_H);
  @mj_sprite = sprite_create(@mj_page);
  sprite_move(@mj_sprite, 0, 0);
  sprite_priority_high(@mj_sprite);
  // A fresh hand: the wall, the seats, the deal, the computer players'
  // plans and the first dora indicator.
  mahjong_new_wall();
  mahjong_seat_winds();
  mahjong_deal();
  mahjong_com_plan();
  mahjong_add_dora();
  // The progress counters the plan gave (they follow the difficulty setting).
  debugout("mj plan", @M_com_te_susunda#[0], @M_com_te_susunda#[1], @M_com_te_susunda#[2]);
  for (int _c = 0; _c < 3; _c++) mahjong_com_show_hand(_c);
  mahjong_sort_hand(HUMAN);
  int _p = HUMAN;
  for (int _c = 0; _c < 3; _c++)
    if (@M_com_kaze#[_c] == 0) _p = _c;
  while (_p >= 0) _p = $mj_turn(_p);
  $mj_draw("");
  $mj_result();
  sprite_release(@mj_sprite);
  page_release(@mj_page);
  page_release(@mj_tiles);
  debugout("mahjong end");
}

$mahjong();
