#pragma once

// Enhanced and Windows metafiles: the records are read by libuemf and played
// here onto a small drawing surface, so the player can run without Qt (its
// fuzz target does). The player keeps the device context as GDI keeps it
// (mapping, objects, clipping, saved states) and hands the surface finished
// shapes, brushes, bitmaps and regions; records it does not draw are passed
// over by their size.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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
  bool operator==(const MfColor&) const = default;
};

// A bitmap as the player decodes it: top-down rows of 0xAARRGGBB pixels,
// alpha 255 where the bitmap has a pixel and 0 (all bits 0) where it leaves
// the surface as it is (the skipped runs of a run-length bitmap).
struct MfBitmap {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};
using MfBitmapRef = std::shared_ptr<const MfBitmap>;

enum class MfPenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Null };
struct MfPen {
  MfPenStyle style = MfPenStyle::Solid;
  double width = 0;  // logical units; 0 is one device pixel
  MfColor color;
};

// A brush as it is drawn, with the colours the device context gives it at
// that moment. Hatches and patterns are laid out in device pixels, never
// scaled by the mapping, cells and tiles counted from `origin`.
enum class MfBrushStyle { Solid, Hatched, Pattern, Null };
struct MfBrush {
  MfBrushStyle style = MfBrushStyle::Solid;
  MfColor color{255, 255, 255};       // Solid; the lines of Hatched
  int hatch = 0;                      // HS_HORIZONTAL ... HS_DIAGCROSS
  std::optional<MfColor> background;  // Hatched: between the lines; none in the transparent background mode
  MfBitmapRef pattern;                // Pattern: one tile
  MfPoint origin;                     // device pixel where the first cell or tile starts
};

// Whether pixel (x, y) of a hatch's 8 by 8 cell, counted from the brush
// origin, is a line pixel.
bool HatchPixel(int hatch, int x, int y);

// The ternary raster operation `rop` (bits 16 to 23 of a ROP3 code: the
// truth table over pattern 0xF0, source 0xCC and destination 0xAA) applied
// bit by bit.
std::uint32_t Rop3(unsigned rop, std::uint32_t pattern, std::uint32_t source, std::uint32_t dest);
inline bool RopUsesSource(unsigned rop) { return ((rop >> 2) ^ rop) & 0x33; }
inline bool RopUsesPattern(unsigned rop) { return ((rop >> 4) ^ rop) & 0x0F; }

struct MfFont {
  std::u16string face;
  double height = 0;  // logical units; < 0 is the character height, > 0 the cell height, 0 the default
  double width = 0;
  int weight = 400;
  bool italic = false, underline = false, strikeOut = false;
  double escapement = 0;  // tenths of a degree, counter-clockwise
  int charset = 1;        // lfCharSet, which decides how its 8-bit texts are read (DEFAULT_CHARSET)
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

// How a region is combined with the clipping region (RGN_AND ... RGN_COPY).
enum class MfRegionMode { And = 1, Or = 2, Xor = 3, Diff = 4, Copy = 5 };

// A region as the surface keeps it, in its device pixels. A null reference
// is no clipping at all: the whole surface.
class MfRegion {
 public:
  virtual ~MfRegion() = default;
};
using MfRegionRef = std::shared_ptr<const MfRegion>;

// What the player draws on. Drawing calls are in logical units under the
// last transform set; regions are in device pixels.
class MfCanvas {
 public:
  virtual ~MfCanvas() = default;
  virtual void SetTransform(const MfXform& toDevice) = 0;
  // Fill: true for the winding rule, false for alternate.
  virtual void DrawPath(const MfPath& path, const MfPen* pen, const MfBrush* brush, bool winding) = 0;
  virtual void DrawText(MfPoint at, const std::u16string& text, const MfFont& font, MfColor color, unsigned align,
                        const MfColor* opaqueBackground) = 0;
  // A block transfer onto `target`: the raster operation `rop` of the
  // brush's pattern, the part `from` (pixels) of `source` stretched over the
  // target, and what the surface holds there. `source` is null when `rop`
  // uses none, `brush` when it uses no pattern.
  virtual void Blit(const MfRect& target, const MfBitmap* source, const MfRect& from, unsigned rop,
                    const MfBrush* brush) = 0;

  virtual MfRegionRef RectRegion(const std::vector<MfRect>& deviceRects) = 0;
  // The area `path` fills once `toDevice` has mapped it.
  virtual MfRegionRef PathRegion(const MfPath& path, const MfXform& toDevice, bool winding) = 0;
  virtual MfRegionRef Combine(const MfRegionRef& a, const MfRegionRef& b, MfRegionMode mode) = 0;
  virtual MfRegionRef Offset(const MfRegionRef& region, MfPoint by) = 0;
  // Drawing is cut to `clip` until the next call; null cuts nothing.
  virtual void SetClip(const MfRegionRef& clip) = 0;
};

struct MfInfo {
  bool enhanced = false;
  int width = 0, height = 0;  // own size in pixels
};

// Reads the header and the picture's own size: EMF by its frame at 96 pixels
// per inch, WMF by the placeable header's box and units per inch, else by
// the bounds of what its records draw, a unit of its first window a pixel.
// False for data that is no metafile of either kind or has no usable size.
bool ReadInfo(const char* data, std::size_t size, MfInfo& info);

// Plays the records onto `canvas` so that the picture fills its own size in
// pixels, then `placed` maps those pixels onto the canvas's device. A record
// that fails libuemf's checks or ours is passed over. False when no record
// that draws could be played, or once the bitmaps have cost more than a
// picture may (the canvas may have been drawn on in part by then).
bool Play(const char* data, std::size_t size, MfCanvas& canvas, const MfXform& placed = {});

// Most pixels one bitmap of a record may have, and all bitmaps of one
// picture together (decoded and recoloured).
inline constexpr std::uint64_t kMaxBitmapPixels = std::uint64_t(1) << 24;
inline constexpr std::uint64_t kMaxBitmapWork = std::uint64_t(1) << 26;

}  // namespace metafile
