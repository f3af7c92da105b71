#pragma once

// Metafiles for tests and fuzz seeds, written with libuemf's own writer so
// that the tests do not rest on our reading of the formats alone.

#include <cstdint>
#include <string>

namespace fixtures {

// A few records of every kind the player draws, in an EMF of 96 by 64
// pixels (a reference device of 96 pixels per inch) or a WMF of
// 96 by 64 pixels (placeable header, 96 units per inch; or, without it,
// SetWindowExt 96 by 64).
struct MetafileParts {
  bool redRectangle = true;   // (8,8)-(40,32), red fill, black pen
  bool blueEllipse = false;   // (48,8)-(88,56), blue fill, no pen
  bool greenPolygon = false;  // triangle (8,40) (40,40) (24,60), green
  bool text = false;          // "Ab" at (50,20), 20 pixels, black
  bool dib = false;           // 4 by 4 yellow DIB stretched to (60,40)-(92,60)
  bool unknownRecord = false;
  bool comment = false;         // an EMF+ comment (EMF only)
  bool badSize = false;         // a polygon whose point count runs past its record
  bool worldTransform = false;  // EMF: everything drawn shifted by (4,0) through the world transform
};

std::string MakeEmf(const MetafileParts& parts);
std::string MakeWmf(const MetafileParts& parts, bool placeable = true);

}  // namespace fixtures
