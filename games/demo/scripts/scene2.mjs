// Scene 2: the evening, on one of two routes. On the hill the two watch the
// meteor shower together; in the club room the player watches it alone.
include "common.mjh";

debugout("scene2", @route);
if (@route == 0) {
  $scene_bg("hill", 1600);
  $chara_in(FACE_SMILE);

  $story_point("第二話　夕暮れの丘");
  夕暮れの丘。街の灯りがひとつ、またひとつと灯っていく。
  ひかり{voice "v_h05"}「わあ……！　見て見て、一番星！」{page}

  $story_point("第二話　流れ星");
  $shooting_stars();
  その時、夜空を一筋の光が横切った。
  ひかり{voice "v_h06"}「流れた！　ね、願いごと、した？」{page}

  $story_point("第二話　約束");
  僕は答える代わりに、黙って空を見上げた。
  ひかり{voice "v_h07"}「ふふ。来年も、またここで見ようね。{wait 500}{color HIGHLIGHT, TEXT_EDGE}約束{color WHITE, TEXT_EDGE}だよ。」{page}
} else {
  $story_point("第二話　断り");
  僕「ごめん、今日はちょっと用事があるんだ。」
  $chara_face(FACE_NORMAL);
  ひかり{voice "v_h08"}「そっか……。{wait 500}うん、じゃあまた明日ね。」{page}
  $chara_out();

  $scene_bg("room_night", 1600);
  $story_point("第二話　夜の部室");
  夜。ひとりきりの部室で、窓の外を眺める。
  空には、いくつもの流れ星が光っていた。{page}

  $story_point("第二話　明日");
  ……明日、ちゃんと謝ろう。{wait 400}そして今度は、僕から誘ってみよう。{page}
}
message_window_close();
