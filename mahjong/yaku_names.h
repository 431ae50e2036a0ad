// The yaku name table: 63 names in a fixed order. Scripts know yaku by their
// number in this table (the bridge publishes a line's number by finding the
// first entry whose text is a prefix of the line's name), and the scorer
// writes every name it uses from here, so the two can never drift apart.
#pragma once

namespace mj {

enum YakuId {
  kOther,  // "その他": the eighth line once more yaku than lines are found
  kTenhou, kChiihou, kRenhou, kChuuren, kRyuuiisou, kDaisharin, kTsuuiisou,
  kDaisangen, kHyakumangoku, kSuukantsu, kSuurenkou, kChinroutou, kDaisuushii,
  kShousuushii, kSuuankouTanki, kSuuankou, kKokushi, kChinitsu, kHonitsu,
  kHonroutou, kRyanpeikou, kJunchan, kSankantsu, kShousangen, kSanankou,
  kSanrenkou, kToitoi, kChiitoitsu, kIttsuu, kSanshokuDoukou, kSanshokuDoujun,
  kChanta, kDoubleRiichi, kHaitei, kRinshan, kTanyao, kPinfu, kIipeikou,
  kRiichi, kIppatsu, kTsumo,
  kDoubleEast, kDoubleSouth, kDoubleWest, kDoubleNorth,  // seat wind = round wind
  kEast, kSouth, kWest, kNorth,
  kHaku, kHatsu, kChun,
  kDora2, kDora3, kDora4, kDora5, kDora6, kDora7, kDora8, kDoraBomb, kDora1,
  kYakuhai,
  kYakuCount  // 63
};

// The name in UTF-8, as written in the sources.
const char* YakuNameUtf8(int id);
// The name in CP932, as scripts and the hand record hold it ("" for ids
// outside the table). Converted once, on first use; thread-safe.
const char* YakuName(int id);

}  // namespace mj
