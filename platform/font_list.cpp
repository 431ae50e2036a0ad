/*
 * Queries fontconfig for scalable fonts that support Japanese and reduces the faces to one entry
 * per family name. Fontconfig is acquired for the call and released at its end, and the pattern,
 * language set, object set and font set are destroyed before returning. Families are gathered in a
 * std::map, so the vector comes out ordered by the bytes of the UTF-8 names.
 */
#include "platform/font_list.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>

#include "platform/fontconfig.h"

namespace plat {

std::vector<FontFamily> JapaneseFontFamilies() {
  std::vector<FontFamily> out;
  if (!AcquireFontconfig()) return out;
  FcPattern* pat = FcPatternCreate();
  FcLangSet* ja = FcLangSetCreate();
  FcLangSetAdd(ja, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddLangSet(pat, FC_LANG, ja);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_SPACING, FC_STYLE, nullptr);
  FcFontSet* set = FcFontList(nullptr, pat, os);
  std::map<std::string, FontFamily> families;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcPattern* f = set->fonts[i];
    FcChar8* family = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetString(f, FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
    FontFamily ff;
    ff.name = reinterpret_cast<char*>(family);
    if (FcPatternGetString(f, FC_FILE, 0, &file) == FcResultMatch && file) ff.file = reinterpret_cast<char*>(file);
    // Spacing stays proportional when a face does not state it.
    int spacing = FC_PROPORTIONAL;
    FcPatternGetInteger(f, FC_SPACING, 0, &spacing);
    // Japanese "fixed" faces are dual width: half-width Latin, full-width kana.
    ff.fixed_pitch = spacing == FC_MONO || spacing == FC_DUAL || spacing == FC_CHARCELL;
    auto it = families.find(ff.name);
    // When several faces list the same family, the first face seen supplies the file and pitch.
    if (it == families.end()) families.emplace(ff.name, ff);
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(os);
  FcLangSetDestroy(ja);
  FcPatternDestroy(pat);
  ReleaseFontconfig();
  for (auto& [name, f] : families) out.push_back(f);
  return out;
}

}  // namespace plat
