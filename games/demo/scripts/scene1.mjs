// Scene 1: after school in the literature club room. Hikari brings news of
// tonight's meteor shower, and the player decides whether to go with her.
include "common.mjh";

debugout("scene1");
music("bgm_story");
$scene_bg("room", 1200);

$story_point("第一話　放課後の部室");
// The first line is one character too long for a line; as "。" may not
// begin a line, "す" moves down with it.
放課後の文芸部室。窓から差し込む午後の光が、本の背を照らす。
今日も部員は僕ひとり……の、はずだった。{page}

$story_point("第一話　ノックの音");
sound("se_door");
（コン、コン。{wait 500}ドアを叩く軽い音。）
$chara_in(FACE_NORMAL);
ひかり{voice "v_h01"}「失礼しまーす！　あ、やっぱりここにいた。」{page}

$story_point("第一話　流れ星の噂");
ひかり{voice "v_h02"}「ねえねえ、聞いた？　今夜、流れ星がたくさん見えるんだって。」{page}

$story_point("第一話　百年に一度");
彼女は星野ひかり。同じクラスで、なぜかよくこの部室に遊びに来る。
$chara_face(FACE_SMILE);
ひかり{voice "v_h03"}「しかも今年は{color HIGHLIGHT, TEXT_EDGE}百年に一度{color WHITE, TEXT_EDGE}の大出現なんだよ。{wait 600}……たぶん。」{page}

$story_point("第一話　丘の上の公園");
$chara_face(FACE_NORMAL);
「たぶん」という言葉は、聞かなかったことにした。
ひかり{voice "v_h04"}「だからね、丘の上の公園で、一緒に見ようよ。{wait 400}ね？」{page}

$story_point("第一話　選択");
（……どうしよう？）
@route = $choose("一緒に見に行く", "今日はやめておく");
msg clear;
