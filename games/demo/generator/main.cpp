// demo-assets OUT_DIR: draws the demo's pictures into PNG files and
// synthesises its sounds into WAV files in OUT_DIR. The build then converts
// the pictures with velnor-image and packs everything with velnor-arc.
//
// Written files: title.png room.png room_night.png hill.png ending.png
// chara.png sparkle.png msgwin.png namebox.png choice.png mjtiles.png, and
// <name>.wav for every sound of sounds.h.
#include <cstdio>
#include <string>

#include "games/demo/generator/pictures.h"
#include "games/demo/generator/sounds.h"
#include "games/demo/generator/tiles.h"
#include "platform/file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo-assets OUT_DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  if (!plat::MakeFolders(dir)) {
    std::fprintf(stderr, "demo-assets: cannot create %s\n", dir.c_str());
    return 1;
  }
  struct Picture {
    const char* name;
    demo::Canvas (*draw)();
  };
  const Picture pictures[] = {
      {"title", demo::TitlePicture},
      {"room", [] { return demo::RoomPicture(false); }},
      {"room_night", [] { return demo::RoomPicture(true); }},
      {"hill", demo::HillPicture},
      {"ending", demo::EndingPicture},
      {"chara", demo::CharacterSheet},
      {"sparkle", demo::SparkleSheet},
      {"msgwin", demo::MessageWindow},
      {"namebox", demo::NamePlate},
      {"choice", demo::ChoiceButton},
      {"mjtiles", demo::TileSheet},
  };
  bool ok = true;
  for (const Picture& p : pictures) ok = demo::WritePng(p.draw(), dir + "/" + p.name + ".png") && ok;
  for (const auto& group : {demo::Music(), demo::Effects(), demo::Voices()})
    for (const demo::Sound& s : group) ok = demo::WriteWav(s.track, dir + "/" + s.name + ".wav") && ok;
  return ok ? 0 : 1;
}
