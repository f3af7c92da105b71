// Writes seed metafiles for the fuzz target into the folder given.

#include <fstream>
#include <string>

#include "MetafileFixtures.h"

int main(int argc, char** argv) {
  // Without a target folder nothing is written and the exit status is 1.
  if (argc < 2) return 1;
  const std::string dir = argv[1];
  fixtures::MetafileParts all;
  // `all` turns on every part named here, `world` adds the world transform on top of them, and
  // `{}` leaves all of them off.
  all.blueEllipse = all.greenPolygon = all.text = all.dib = all.unknownRecord = all.comment = true;
  fixtures::MetafileParts world = all;
  world.worldTransform = true;
  const struct {
    const char* name;
    std::string bytes;
  } seeds[] = {{"all.emf", fixtures::MakeEmf(all)},         {"world.emf", fixtures::MakeEmf(world)},
               {"rect.emf", fixtures::MakeEmf({})},         {"all.wmf", fixtures::MakeWmf(all)},
               {"bare.wmf", fixtures::MakeWmf(all, false)}, {"rect.wmf", fixtures::MakeWmf({})}};
  // Each seed is written as raw bytes to dir/name.
  for (const auto& s : seeds) {
    std::ofstream out(dir + "/" + s.name, std::ios::binary);
    out << s.bytes;
  }
  return 0;
}
