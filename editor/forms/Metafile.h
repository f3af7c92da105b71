#pragma once

// Enhanced and Windows metafiles: the records are read by libuemf and played
// here onto a small drawing surface, so the player can run without Qt (its
// fuzz target does). Only what simple pictures use is drawn; other records
// are passed over by their size.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace metafile {

struct MfPoint {
  double x = 0, y = 0;
};

struct MfRect {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// Row-vector affine map, as GDI's XFORM: x' = x*m11 + y*m21 + dx.
struct MfXform {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  MfPoint Map(MfPoint p) const { return {p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy}; }
};
MfXform operator*(const MfXform& first, const MfXform& then);  // `first` applied first

struct MfColor {
  std::uint8_t r = 0, g = 0, b = 0;
};

enum class MfPenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Null };
struct MfPen {
  MfPenStyle style = MfPenStyle::Solid;
  double width = 0;  // logical units; 0 is one device pixel
  MfColor color;
};

enum class MfBrushStyle { Solid, Hatched, Null };
struct MfBrush {
  MfBrushStyle style = MfBrushStyle::Solid;
  int hatch = 0;  // HS_HORIZONTAL ... HS_DIAGCROSS
  MfColor color{255, 255, 255};
};

struct MfFont {
  std::u16string face;
  double height = 0;  // logical units; < 0 is the character height, > 0 the cell height, 0 the default
  double width = 0;
  int weight = 400;
  bool italic = false, underline = false, strikeOut = false;
  double escapement = 0;  // tenths of a degree, counter-clockwise
};

// A figure in logical units. Arcs follow QPainterPath: angles in degrees,
// counter-clockwise with y pointing down, 0 at three o'clock.
struct MfPathOp {
  enum Kind { Move, Line, Cubic, ArcMove, Arc, Close } kind = Move;
  MfPoint p[3];
  MfRect box;
  double start = 0, sweep = 0;
};
using MfPath = std::vector<MfPathOp>;

// Text alignment bits of the records (TA_*).
enum : unsigned { kTaUpdateCp = 1, kTaRight = 2, kTaCenter = 6, kTaBottom = 8, kTaBaseline = 24 };

// What the player draws on. Every call is in logical units under the last
// transform set; pictures arrive as whole BMP files to be read as such.
class MfCanvas {
 public:
  virtual ~MfCanvas() = default;
  virtual void SetTransform(const MfXform& toDevice) = 0;
  // Fill: true for the winding rule, false for alternate.
  virtual void DrawPath(const MfPath& path, const MfPen* pen, const MfBrush* brush, bool winding) = 0;
  virtual void DrawText(MfPoint at, const std::u16string& text, const MfFont& font, MfColor color, unsigned align,
                        const MfColor* opaqueBackground) = 0;
  // `source` is the part of the bitmap to show (pixels, top-down).
  virtual void DrawBitmap(const MfRect& target, const std::string& bmpFile, const MfRect& source) = 0;
};

struct MfInfo {
  bool enhanced = false;
  int width = 0, height = 0;  // own size in pixels
};

// Reads the header and the picture's own size: EMF by its frame at 96 pixels
// per inch, WMF by the placeable header's box and units per inch, else its
// first window extent in pixels. False for data that is no metafile of
// either kind or has no usable size.
bool ReadInfo(const char* data, std::size_t size, MfInfo& info);

// Plays the records onto `canvas` so that the picture fills its own size in
// pixels, then `placed` maps those pixels onto the canvas's device. False at
// the first record that fails libuemf's checks or ours (the canvas may have
// been drawn on in part by then).
bool Play(const char* data, std::size_t size, MfCanvas& canvas, const MfXform& placed = {});

}  // namespace metafile
