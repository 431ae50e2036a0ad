// The yaku name table, in UTF-8 here and converted once to CP932.
#include "mahjong/yaku_names.h"

#include <string>

#include "platform/cp932.h"

namespace mj {
namespace {

constexpr const char* kNames[kYakuCount] = {
    "その他", "天和", "地和", "人和", "九連宝燈", "緑一色", "大車輪", "字一色",
    "大三元", "百万石", "四槓子", "四連刻", "清老頭", "大四喜", "小四喜",
    "四暗刻単騎", "四暗刻", "国士無双", "清一色", "混一色", "混老頭", "二盃口",
    "ジュンチャン", "三槓子", "小三元", "三暗刻", "三連刻", "対々和", "七対子",
    "一気通貫", "三色同刻", "三色同順", "チャンタ", "ダブル立直", "ハイテイ",
    "嶺上開花", "タンヤオ", "平和", "一盃口", "立直", "一発", "自摸",
    "ダブ東", "ダブ南", "ダブ西", "ダブ北", "東", "南", "西", "北", "白", "発", "中",
    "ドラドラ", "ドラ３", "ドラ４", "ドラ５", "ドラ６", "ドラ７", "ドラ８", "ドラ爆",
    "ドラ", "役牌",
};

struct Cp932Names {
  std::string text[kYakuCount];
  Cp932Names() {
    for (int i = 0; i < kYakuCount; ++i) {
      // Every name is plain CP932 text; a failed conversion would be a typo here.
      if (!plat::Cp932FromUtf8(kNames[i], &text[i])) text[i].clear();
    }
  }
};

}  // namespace

const char* YakuNameUtf8(int id) { return id >= 0 && id < kYakuCount ? kNames[id] : ""; }

const char* YakuName(int id) {
  static const Cp932Names names;  // built once, on first use
  return id >= 0 && id < kYakuCount ? names.text[id].c_str() : "";
}

}  // namespace mj
