/*
 * Reads the picture size of EMF and WMF metafiles and plays their records onto an MfCanvas.
 * ReadInfo and Play both work on a zero-padded copy of the data, and Play first runs the same
 * header check that ReadInfo uses. A Player then walks the records in order. It keeps a Dc with
 * the pen, brush, font, colours, mapping and current point, a table of created objects, and an
 * open path. Every field read goes through Rec, which throws BadRecord past the record's end; the
 * player turns that into a false result, and whatever was already drawn stays on the canvas.
 */
#include "forms/Metafile.h"

#include <uemf.h>
#include <uemf_safe.h>
#include <uwmf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>

#include "platform/AnsiString.h"

namespace metafile {

// Composes two transforms with row vectors: a point is mapped by a first, then by b. For example,
// take a as a shift with dx 10 and b as a scale by 2. r gets m11 = 2 and dx = 10·2 = 20, so x = 1
// goes to 2 + 20 = 22, which equals (1 + 10)·2.
MfXform operator*(const MfXform& a, const MfXform& b) {
  MfXform r;
  r.m11 = a.m11 * b.m11 + a.m12 * b.m21;
  r.m12 = a.m11 * b.m12 + a.m12 * b.m22;
  r.m21 = a.m21 * b.m11 + a.m22 * b.m21;
  r.m22 = a.m21 * b.m12 + a.m22 * b.m22;
  r.dx = a.dx * b.m11 + a.dy * b.m21 + b.dx;
  r.dy = a.dx * b.m12 + a.dy * b.m22 + b.dy;
  return r;
}

namespace {

constexpr std::uint32_t kMwtSet = 4;  // MWT_SET, which libuemf does not name

// A record that fails a check; ends the playing with False.
struct BadRecord {};

// The bytes of one record; every read is checked against its end, whatever
// libuemf has checked before.
class Rec {
 public:
  // Rec does not own the bytes. Every Rec here points into the padded copy that ReadInfo or Play
  // keeps alive for the whole call.
  Rec(const char* p, std::size_t size) : p_(p), size_(size) {}
  std::size_t Size() const { return size_; }
  const char* At(std::size_t off, std::size_t len) const {
    // The check is written as len > size_ - off after confirming off <= size_, so off + len cannot
    // overflow. At(off, 0) with off == size_ is allowed and returns the end pointer.
    if (off > size_ || len > size_ - off) throw BadRecord{};
    return p_ + off;
  }
  template <class T>
  T Get(std::size_t off) const {
    T v;
    std::memcpy(&v, At(off, sizeof(T)), sizeof(T));
    return v;
  }
  std::int32_t I32(std::size_t off) const { return Get<std::int32_t>(off); }
  std::uint32_t U32(std::size_t off) const { return Get<std::uint32_t>(off); }
  std::int16_t I16(std::size_t off) const { return Get<std::int16_t>(off); }
  std::uint16_t U16(std::size_t off) const { return Get<std::uint16_t>(off); }
  // The stored value is a 32-bit float, widened here to double.
  double F32(std::size_t off) const { return Get<float>(off); }
  MfPoint PointL(std::size_t off) const { return {double(I32(off)), double(I32(off + 4))}; }
  MfPoint Point16(std::size_t off) const { return {double(I16(off)), double(I16(off + 2))}; }
  MfRect RectL(std::size_t off) const {
    return {double(I32(off)), double(I32(off + 4)), double(I32(off + 8)), double(I32(off + 12))};
  }
  // The first three bytes are taken in order as red, green and blue; the fourth byte is not read.
  MfColor Color(std::size_t off) const {
    const char* c = At(off, 4);
    return {std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2])};
  }

 private:
  const char* p_;
  std::size_t size_;
};

MfColor ColorOf(const U_COLORREF& c) { return {c.Red, c.Green, c.Blue}; }

// Swaps edges so that left ≤ right and top ≤ bottom. For example, {10, 5, 2, 8} becomes {2, 5, 10,
// 8}. Every shape and arc below normalises its box this way before building a path.
MfRect Normal(MfRect r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

bool Finite(double v) { return std::isfinite(v); }

// The angle of `p` on the ellipse of `box`, as QPainterPath counts it.
double AngleOn(const MfRect& box, MfPoint p) {
  const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  const double rx = (box.right - box.left) / 2, ry = (box.bottom - box.top) / 2;
  // A box of zero width or height has no angle to give, so 0 is returned instead of dividing by
  // zero.
  if (rx == 0 || ry == 0) return 0;
  // The point is divided by the radii, so the angle is measured on the ellipse and not on a
  // circle. y is negated because device y grows downward. For example, with box {0, 0, 200, 100}
  // and point (100, 0): cx = 100, cy = 50, ry = 50, and atan2(1, 0) gives 90°.
  return std::atan2(-(p.y - cy) / ry, (p.x - cx) / rx) * 180 / M_PI;
}

// The inverse of AngleOn. The same box at 90° gives (100, 50 − 50·1) = (100, 0).
MfPoint PointOn(const MfRect& box, double degrees) {
  const double a = degrees * M_PI / 180;
  return {(box.left + box.right) / 2 + (box.right - box.left) / 2 * std::cos(a),
          (box.top + box.bottom) / 2 - (box.bottom - box.top) / 2 * std::sin(a)};
}

// Converts the code-page bytes of a WMF or an ANSI EMF text.
std::u16string FromCodePage(const char* p, std::size_t n) { return AnsiToUtf16(std::string_view(p, n)); }

// Other marks objects that take a handle or slot but change nothing when selected: palettes,
// colour spaces, regions and bitmaps.
enum class ObjKind { None, Pen, Brush, Font, Other };
// Only the member that matches kind carries meaning; the other two stay at their defaults.
struct Object {
  ObjKind kind = ObjKind::None;
  MfPen pen;
  MfBrush brush;
  MfFont font;
};

// The whole drawing state that SAVEDC copies and RESTOREDC brings back, including the world
// transform and the current point. It starts as black text on an opaque white background, with
// alternate fill, U_MM_TEXT and unit extents.
struct Dc {
  MfPen pen;
  MfBrush brush;
  MfFont font;
  MfColor textColor{0, 0, 0};
  MfColor bkColor{255, 255, 255};
  bool opaque = true;
  bool winding = false;
  unsigned textAlign = 0;
  int mapMode = U_MM_TEXT;
  MfPoint winOrg, vpOrg;
  MfPoint winExt{1, 1}, vpExt{1, 1};
  MfXform world;
  MfPoint cur;
  bool clockwise = false;
};

// Only the bits under U_PS_STYLE_MASK choose the dash, and any value not listed draws solid.
// Taking fabs means a negative width draws at its magnitude.
MfPen PenOf(std::uint32_t style, double width, MfColor color) {
  MfPen pen;
  switch (style & U_PS_STYLE_MASK) {
    case U_PS_DASH:
      pen.style = MfPenStyle::Dash;
      break;
    case U_PS_DOT:
      pen.style = MfPenStyle::Dot;
      break;
    case U_PS_DASHDOT:
      pen.style = MfPenStyle::DashDot;
      break;
    case U_PS_DASHDOTDOT:
      pen.style = MfPenStyle::DashDotDot;
      break;
    case U_PS_NULL:
      pen.style = MfPenStyle::Null;
      break;
    default:
      pen.style = MfPenStyle::Solid;
      break;
  }
  pen.width = std::fabs(width);
  pen.color = color;
  return pen;
}

MfBrush BrushOf(std::uint32_t style, MfColor color, std::uint32_t hatch) {
  MfBrush brush;
  brush.color = color;
  switch (style) {
    case U_BS_NULL:
      brush.style = MfBrushStyle::Null;
      break;
    case U_BS_HATCHED:
      brush.style = MfBrushStyle::Hatched;
      // Hatch indexes above U_HS_DIAGCROSS are clamped to it, so the canvas only ever receives a
      // hatch up to that value.
      brush.hatch = hatch <= U_HS_DIAGCROSS ? int(hatch) : U_HS_DIAGCROSS;
      break;
    case U_BS_SOLID:
      brush.style = MfBrushStyle::Solid;
      break;
    default:  // pattern brushes: a middle grey stands in for the pattern
      brush.style = MfBrushStyle::Solid;
      brush.color = {128, 128, 128};
      break;
  }
  return brush;
}

// A BMP file made of a DIB's header and colours and its pixels.
std::string BmpFile(const char* bmi, std::size_t bmiSize, const char* bits, std::size_t bitsSize) {
  // Only the 14-byte file header is added here: 'BM', the total size at offset 2 and the pixel
  // offset at 10, with the reserved words left zero. For example, a 40-byte header with no colours
  // and 100 pixel bytes gives a size of 154 and a pixel offset of 54.
  std::string file(14, '\0');
  auto put32 = [&](std::size_t off, std::uint32_t v) { std::memcpy(&file[off], &v, 4); };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, std::uint32_t(14 + bmiSize + bitsSize));
  put32(10, std::uint32_t(14 + bmiSize));
  file.append(bmi, bmiSize);
  file.append(bits, bitsSize);
  return file;
}

// Header and colour table of a packed DIB (header, colours, pixels in one run).
std::optional<std::size_t> PackedDibHeaderSize(const Rec& r, std::size_t off) {
  // Returns the bytes from the header start to the first pixel, or nullopt for a header size it
  // does not accept. Reads go through r, so a header cut short by the record throws BadRecord.
  const std::uint32_t hs = r.U32(off);
  // A 12-byte header stores its bit count at offset 10 and uses 3-byte colours. For example, 8
  // bits gives 12 + 256·3 = 780 bytes.
  if (hs == 12) {
    const unsigned bits = r.U16(off + 10);
    return 12 + (bits <= 8 ? (std::size_t(1) << bits) * 3 : 0);
  }
  // Info headers are accepted only between 40 and 1024 bytes.
  if (hs < 40 || hs > 1024) return std::nullopt;
  const unsigned bits = r.U16(off + 14);
  const std::uint32_t compression = r.U32(off + 16);
  std::uint32_t colours = r.U32(off + 32);
  // A zero colour count at 8 bits or fewer means the full table, so 4 bits gives 16 entries. At
  // those depths, counts above 256 are cut to 256.
  if (colours == 0 && bits <= 8) colours = 1u << bits;
  if (colours > 256 && bits <= 8) colours = 256;
  if (bits > 8 && colours > 65536) return std::nullopt;
  // For example, an 8-bit image with a 40-byte header and a colour count of 0 gives 40 + 256·4 =
  // 1064 bytes.
  std::size_t size = hs + std::size_t(colours) * 4;
  // Masks are added only for a 40-byte header: 12 bytes for U_BI_BITFIELDS, and 16 for the other
  // compression value tested here.
  if (hs == 40 && (compression == U_BI_BITFIELDS || compression == 6)) size += compression == 6 ? 16 : 12;
  return size;
}

// Plays one metafile. PlayEmf or PlayWmf is called once on a fresh Player, and all drawing goes to
// canvas_ under the transform that Apply builds.
class Player {
 public:
  Player(MfCanvas& canvas, const MfXform& placed) : canvas_(canvas), placed_(placed) {}

  bool PlayEmf(const char* data, std::size_t size, const MfInfo& info);
  bool PlayWmf(const char* data, std::size_t size, const MfInfo& info);

 private:
  // --- state and mapping
  MfXform PageXform() const;
  // A point passes through the factors from left to right: world transform, then
  // window-to-viewport page mapping, then device-to-picture, then placed_. Every record that
  // changes one of these calls Apply, so later records see the new mapping.
  void Apply() { canvas_.SetTransform(dc_.world * PageXform() * deviceToPicture_ * placed_); }
  // Saves beyond kMaxSaved are counted in depth_ but not stored. A later RestoreDC therefore still
  // lands on the right level, and restoring to one of the unstored levels leaves dc_ as it is.
  void Save() {
    if (stack_.size() < kMaxSaved) stack_.push_back(dc_);
    ++depth_;
  }
  void Restore(int relative);

  // --- drawing
  void Shape(MfPath path, bool stroke, bool fill);
  void Rectangle(MfRect r);
  void RoundRect(MfRect r, double w, double h);
  void Ellipse(MfRect r);
  enum class ArcKind { Arc, Chord, Pie };
  void ArcShape(ArcKind kind, MfRect box, MfPoint start, MfPoint end);
  void Poly(const std::vector<MfPoint>& pts, bool closed);
  void PolyPoly(const std::vector<MfPoint>& pts, const std::vector<std::uint32_t>& counts, bool closed);
  void Bezier(const std::vector<MfPoint>& pts, bool fromCurrent);
  void LineTo(MfPoint p);
  void Text(MfPoint at, const std::u16string& text, std::uint32_t options, const MfRect* box);
  void Bitmap(const MfRect& target, const std::string& bmp, const MfRect& source) {
    canvas_.DrawBitmap(target, bmp, source);
  }

  // --- objects
  void Select(const Object& o);
  void SelectStock(std::uint32_t index);

  // --- EMF
  void EmfRecord(const Rec& r, std::uint32_t type);
  std::vector<MfPoint> Points32(const Rec& r, std::size_t countOff, std::size_t at) const;
  std::vector<MfPoint> Points16(const Rec& r, std::size_t countOff, std::size_t at) const;
  void EmfPolyPoly(const Rec& r, bool wide, bool closed);
  void EmfDib(const Rec& r, MfRect target, MfPoint src, MfPoint srcSize, std::uint32_t offBmi, std::uint32_t cbBmi,
              std::uint32_t offBits, std::uint32_t cbBits, std::uint32_t usage);

  // --- WMF
  void WmfRecord(const Rec& r, const char* rec, const char* limit);
  int WmfSlot();
  void WmfDib(const Rec& r, const char* dib, MfRect target, MfPoint src, MfPoint srcSize);

  // Bounds the saved states at 1024 Dc copies.
  static constexpr std::size_t kMaxSaved = 1024;

  MfCanvas& canvas_;
  // The caller's transform from picture to canvas. It is always the last factor in Apply.
  MfXform placed_;
  // Maps the reference-device pixels of an EMF's frame onto the picture's own size. It is left at
  // its default for WMF, whose window PageXform maps straight onto the picture.
  MfXform deviceToPicture_;
  bool enhanced_ = true;
  // 96 dpi expressed as pixels per mm (≈ 3.78). PlayEmf replaces it when all four header sizes are
  // positive.
  double pxPerMmX_ = 96 / 25.4, pxPerMmY_ = 96 / 25.4;
  // The picture size from the ReadInfo check. WMF window mapping and EMF frame scaling both fit to
  // it.
  double picW_ = 0, picH_ = 0;
  Dc dc_;
  std::vector<Dc> stack_;
  // depth_ counts every save, while stack_ holds at most kMaxSaved of them.
  std::size_t depth_ = 0;
  // EMF records name their own handles. WMF objects take the lowest free slot from WmfSlot, which
  // relies on this map's key order.
  std::map<std::uint32_t, Object> objects_;  // EMF handles, WMF slots
  // While inPath_ is true, shapes and lines only extend path_. After ENDPATH, path_ waits until a
  // fill or stroke record takes it.
  bool inPath_ = false;
  MfPath path_;
};

MfXform Player::PageXform() const {
  double sx = 1, sy = 1;
  // A Windows metafile's window origin goes to 0 and its extent spans the picture. For example, a
  // 1000×500 window on a 200×100 picture gives sx = sy = 0.2, and a window origin of (100, 50)
  // shifts by (−20, −10). A zero extent keeps a scale of 1.
  if (!enhanced_) {
    // A Windows metafile's window is mapped onto the whole picture.
    sx = dc_.winExt.x != 0 ? picW_ / dc_.winExt.x : 1;
    sy = dc_.winExt.y != 0 ? picH_ / dc_.winExt.y : 1;
    return MfXform{sx, 0, 0, sy, -dc_.winOrg.x * sx, -dc_.winOrg.y * sy};
  }
  // For EMF, the fixed map modes turn logical units into reference pixels through pxPerMm, with y
  // negated. For example, HIMETRIC at 96 dpi gives 0.01 mm × 3.78 px/mm ≈ 0.0378 px per unit.
  switch (dc_.mapMode) {
    case U_MM_LOMETRIC:
      sx = 0.1 * pxPerMmX_, sy = -0.1 * pxPerMmY_;
      break;
    case U_MM_HIMETRIC:
      sx = 0.01 * pxPerMmX_, sy = -0.01 * pxPerMmY_;
      break;
    case U_MM_LOENGLISH:
      sx = 0.254 * pxPerMmX_, sy = -0.254 * pxPerMmY_;
      break;
    case U_MM_HIENGLISH:
      sx = 0.0254 * pxPerMmX_, sy = -0.0254 * pxPerMmY_;
      break;
    case U_MM_TWIPS:
      sx = 25.4 / 1440 * pxPerMmX_, sy = -25.4 / 1440 * pxPerMmY_;
      break;
    case U_MM_ISOTROPIC:
    case U_MM_ANISOTROPIC:
      sx = dc_.winExt.x != 0 ? dc_.vpExt.x / dc_.winExt.x : 1;
      sy = dc_.winExt.y != 0 ? dc_.vpExt.y / dc_.winExt.y : 1;
      // Isotropic mode uses the smaller magnitude on both axes and keeps each sign. For example,
      // sx 2 and sy −0.5 become 0.5 and −0.5.
      if (dc_.mapMode == U_MM_ISOTROPIC) {
        const double m = std::min(std::fabs(sx), std::fabs(sy));
        sx = std::copysign(m, sx);
        sy = std::copysign(m, sy);
      }
      break;
    // U_MM_TEXT and any unknown mode keep a scale of 1, so one logical unit is one reference
    // pixel.
    default:
      break;
  }
  // The window origin lands on the viewport origin: x' = vpOrg.x + (x − winOrg.x)·sx.
  return MfXform{sx, 0, 0, sy, dc_.vpOrg.x - dc_.winOrg.x * sx, dc_.vpOrg.y - dc_.winOrg.y * sy};
}

// A negative argument goes back that many levels from the current depth. A positive one is an
// absolute level, counted from 1. For example, at depth 3, Restore(-1) goes to level 2 and
// Restore(1) goes to level 0, the state saved by the first SAVEDC. Zero, or a level beyond the
// current depth, is ignored.
void Player::Restore(int relative) {
  std::size_t level;  // the depth to go back to
  if (relative < 0) {
    // Negating through int64 keeps INT_MIN from overflowing.
    const std::size_t back = std::size_t(-std::int64_t(relative));
    if (back > depth_) return;
    level = depth_ - back;
  } else {
    if (std::size_t(relative) > depth_ || relative == 0) return;
    level = std::size_t(relative) - 1;
  }
  while (depth_ > level) {
    --depth_;
    if (depth_ < stack_.size()) {
      dc_ = stack_[depth_];
      stack_.resize(depth_);
    }
  }
  // The restored Dc may carry a different mapping and world transform, so the canvas transform has
  // to be rebuilt.
  Apply();
}

// Inside a path bracket, the figure is only appended to path_, and neither pen nor brush is
// consulted yet. Outside a bracket, a Null pen drops the outline and a Null brush drops the fill;
// when both are Null, nothing reaches the canvas.
void Player::Shape(MfPath path, bool stroke, bool fill) {
  if (path.empty()) return;
  if (inPath_) {
    path_.insert(path_.end(), path.begin(), path.end());
    return;
  }
  const MfPen* pen = stroke && dc_.pen.style != MfPenStyle::Null ? &dc_.pen : nullptr;
  const MfBrush* brush = fill && dc_.brush.style != MfBrushStyle::Null ? &dc_.brush : nullptr;
  if (pen || brush) canvas_.DrawPath(path, pen, brush, dc_.winding);
}

// Move and Line use p[0], and Cubic uses all three points. Unused points stay at their defaults.
MfPathOp Op(MfPathOp::Kind kind, MfPoint a = {}, MfPoint b = {}, MfPoint c = {}) {
  MfPathOp op;
  op.kind = kind;
  op.p[0] = a;
  op.p[1] = b;
  op.p[2] = c;
  return op;
}

// Arc operations carry the ellipse box and angles in degrees instead of points. Every ArcMove
// built in this file has a sweep of 0.
MfPathOp ArcOp(MfPathOp::Kind kind, const MfRect& box, double start, double sweep) {
  MfPathOp op;
  op.kind = kind;
  op.box = box;
  op.start = start;
  op.sweep = sweep;
  return op;
}

void Player::Rectangle(MfRect r) {
  r = Normal(r);
  Shape({Op(MfPathOp::Move, {r.left, r.top}), Op(MfPathOp::Line, {r.right, r.top}),
         Op(MfPathOp::Line, {r.right, r.bottom}), Op(MfPathOp::Line, {r.left, r.bottom}), Op(MfPathOp::Close)},
        true, true);
}

// w and h are the full width and height of the corner ellipse, capped at the rectangle's own size.
// A zero corner falls back to a plain rectangle. The path starts in the top-right corner box at 0°
// and turns 90° per corner: top-right, top-left, bottom-left, bottom-right. For example, with r
// {0, 0, 100, 50} and w = h = 20, tr is {80, 0, 100, 20}.
void Player::RoundRect(MfRect r, double w, double h) {
  r = Normal(r);
  w = std::min(std::fabs(w), r.right - r.left);
  h = std::min(std::fabs(h), r.bottom - r.top);
  if (w <= 0 || h <= 0) return Rectangle(r);
  const MfRect tl{r.left, r.top, r.left + w, r.top + h}, tr{r.right - w, r.top, r.right, r.top + h};
  const MfRect br{r.right - w, r.bottom - h, r.right, r.bottom}, bl{r.left, r.bottom - h, r.left + w, r.bottom};
  Shape({ArcOp(MfPathOp::ArcMove, tr, 0, 0), ArcOp(MfPathOp::Arc, tr, 0, 90), ArcOp(MfPathOp::Arc, tl, 90, 90),
         ArcOp(MfPathOp::Arc, bl, 180, 90), ArcOp(MfPathOp::Arc, br, 270, 90), Op(MfPathOp::Close)},
        true, true);
}

void Player::Ellipse(MfRect r) {
  r = Normal(r);
  Shape({ArcOp(MfPathOp::ArcMove, r, 0, 0), ArcOp(MfPathOp::Arc, r, 0, 360), Op(MfPathOp::Close)}, true, true);
}

void Player::ArcShape(ArcKind kind, MfRect box, MfPoint start, MfPoint end) {
  box = Normal(box);
  // The sweep is forced into (0, 360] counter-clockwise or [−360, 0) clockwise, so equal start and
  // end points give a full turn. For example, a = 90 and b = 0 counter-clockwise: −90 becomes 270.
  const double a = AngleOn(box, start), b = AngleOn(box, end);
  double sweep = b - a;
  if (dc_.clockwise) {
    while (sweep >= 0) sweep -= 360;
  } else {
    while (sweep <= 0) sweep += 360;
  }
  MfPath path;
  // A pie starts at the centre, so its close returns there. Arcs and chords start on the ellipse.
  // Only chords and pies are filled; an arc is stroked only.
  if (kind == ArcKind::Pie)
    path.push_back(Op(MfPathOp::Move, {(box.left + box.right) / 2, (box.top + box.bottom) / 2}));
  else
    path.push_back(ArcOp(MfPathOp::ArcMove, box, a, 0));
  path.push_back(ArcOp(MfPathOp::Arc, box, a, sweep));
  if (kind != ArcKind::Arc) path.push_back(Op(MfPathOp::Close));
  Shape(std::move(path), true, kind != ArcKind::Arc);
}

// Only closed polygons are filled; polylines are stroked only. An empty point list draws nothing.
void Player::Poly(const std::vector<MfPoint>& pts, bool closed) {
  if (pts.empty()) return;
  MfPath path;
  path.reserve(pts.size() + 1);
  path.push_back(Op(MfPathOp::Move, pts[0]));
  for (std::size_t i = 1; i < pts.size(); ++i) path.push_back(Op(MfPathOp::Line, pts[i]));
  if (closed) path.push_back(Op(MfPathOp::Close));
  Shape(std::move(path), true, closed);
}

// counts split pts into consecutive figures within one path, so the fill mode applies across all
// of them. A count larger than the points left makes the record bad, and a zero count is skipped.
// For example, counts {3, 0, 2} on 5 points give pts[0..2] and pts[3..4].
void Player::PolyPoly(const std::vector<MfPoint>& pts, const std::vector<std::uint32_t>& counts, bool closed) {
  MfPath path;
  std::size_t at = 0;
  for (std::uint32_t n : counts) {
    if (n > pts.size() - at) throw BadRecord{};
    if (n == 0) continue;
    path.push_back(Op(MfPathOp::Move, pts[at]));
    for (std::size_t i = 1; i < n; ++i) path.push_back(Op(MfPathOp::Line, pts[at + i]));
    if (closed) path.push_back(Op(MfPathOp::Close));
    at += n;
  }
  Shape(std::move(path), true, closed);
}

// After the starting point, points come in triples: two control points and an end. Points past the
// last full triple are ignored. For example, 7 points without fromCurrent give a start at pts[0]
// and cubics (1, 2, 3) and (4, 5, 6). With fromCurrent, the current point moves to the last end.
void Player::Bezier(const std::vector<MfPoint>& pts, bool fromCurrent) {
  MfPath path;
  std::size_t i = 0;
  if (fromCurrent) {
    path.push_back(Op(MfPathOp::Move, dc_.cur));
  } else {
    if (pts.empty()) return;
    path.push_back(Op(MfPathOp::Move, pts[0]));
    i = 1;
  }
  for (; i + 3 <= pts.size(); i += 3) path.push_back(Op(MfPathOp::Cubic, pts[i], pts[i + 1], pts[i + 2]));
  if (fromCurrent && !pts.empty()) dc_.cur = path.back().kind == MfPathOp::Cubic ? path.back().p[2] : dc_.cur;
  if (inPath_ && fromCurrent) path.erase(path.begin());  // the figure goes on from where it stands
  Shape(std::move(path), true, false);
}

// Inside a path, the segment extends path_ from wherever it stands. Outside, it draws from the
// current point. Either way the current point moves to p.
void Player::LineTo(MfPoint p) {
  if (inPath_) {
    path_.push_back(Op(MfPathOp::Line, p));
  } else {
    Shape({Op(MfPathOp::Move, dc_.cur), Op(MfPathOp::Line, p)}, true, false);
  }
  dc_.cur = p;
}

// Text is dropped while a path is open. With U_ETO_OPAQUE and a box, the box is filled with the
// background colour first, even for an empty string. With kTaUpdateCp, the current point replaces
// at. The background colour goes to DrawText only in opaque mode.
void Player::Text(MfPoint at, const std::u16string& text, std::uint32_t options, const MfRect* box) {
  if (inPath_) return;
  if (box && (options & U_ETO_OPAQUE)) {
    MfBrush bk;
    bk.color = dc_.bkColor;
    const MfRect r = Normal(*box);
    canvas_.DrawPath(
        {Op(MfPathOp::Move, {r.left, r.top}), Op(MfPathOp::Line, {r.right, r.top}),
         Op(MfPathOp::Line, {r.right, r.bottom}), Op(MfPathOp::Line, {r.left, r.bottom}), Op(MfPathOp::Close)},
        nullptr, &bk, false);
  }
  if (text.empty()) return;
  if (dc_.textAlign & kTaUpdateCp) at = dc_.cur;
  canvas_.DrawText(at, text, dc_.font, dc_.textColor, dc_.textAlign, dc_.opaque ? &dc_.bkColor : nullptr);
}

// Selection copies the values into dc_, so a later DELETEOBJECT does not change what is drawn.
// Other and None select nothing.
void Player::Select(const Object& o) {
  switch (o.kind) {
    case ObjKind::Pen:
      dc_.pen = o.pen;
      break;
    case ObjKind::Brush:
      dc_.brush = o.brush;
      break;
    case ObjKind::Font:
      dc_.font = o.font;
      break;
    default:
      break;
  }
}

// The high bit marks a stock object and is masked off before the index is read. Indexes 1 to 3 are
// greys of falling brightness and 4 is black. The font indexes listed reset the font to a default
// MfFont. Any index not listed changes nothing.
void Player::SelectStock(std::uint32_t index) {
  MfBrush brush;
  switch (index & 0x7FFFFFFF) {
    case 0:  // WHITE_BRUSH
      brush.color = {255, 255, 255};
      dc_.brush = brush;
      break;
    case 1:
      brush.color = {192, 192, 192};
      dc_.brush = brush;
      break;
    case 2:
      brush.color = {128, 128, 128};
      dc_.brush = brush;
      break;
    case 3:
      brush.color = {64, 64, 64};
      dc_.brush = brush;
      break;
    case 4:
      brush.color = {0, 0, 0};
      dc_.brush = brush;
      break;
    case 5:  // NULL_BRUSH
      brush.style = MfBrushStyle::Null;
      dc_.brush = brush;
      break;
    case 6:  // WHITE_PEN
      dc_.pen = PenOf(U_PS_SOLID, 0, {255, 255, 255});
      break;
    case 7:
      dc_.pen = PenOf(U_PS_SOLID, 0, {0, 0, 0});
      break;
    case 8:
      dc_.pen = PenOf(U_PS_NULL, 0, {0, 0, 0});
      break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 17:
      dc_.font = MfFont{};
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// EMF

std::vector<MfPoint> Player::Points32(const Rec& r, std::size_t countOff, std::size_t at) const {
  // The whole run is checked with one At call before the vector is sized, so a huge count fails as
  // BadRecord before any allocation. For example, n = 3 at offset 28 needs bytes 28 to 51.
  const std::uint32_t n = r.U32(countOff);
  r.At(at, std::size_t(n) * 8);
  std::vector<MfPoint> pts(n);
  for (std::uint32_t i = 0; i < n; ++i) pts[i] = r.PointL(at + std::size_t(i) * 8);
  return pts;
}

// The same as Points32, with 4-byte points made of two int16 values.
std::vector<MfPoint> Player::Points16(const Rec& r, std::size_t countOff, std::size_t at) const {
  const std::uint32_t n = r.U32(countOff);
  r.At(at, std::size_t(n) * 4);
  std::vector<MfPoint> pts(n);
  for (std::uint32_t i = 0; i < n; ++i) pts[i] = r.Point16(at + std::size_t(i) * 4);
  return pts;
}

void Player::EmfPolyPoly(const Rec& r, bool wide, bool closed) {
  // rclBounds, nPolys, count of points, the counts, the points.
  const std::uint32_t polys = r.U32(24);
  const std::uint32_t count = r.U32(28);
  // The count block is checked before it is read, and the point block right after it. Whether each
  // count fits the points is left to PolyPoly.
  r.At(32, std::size_t(polys) * 4);
  std::vector<std::uint32_t> counts(polys);
  for (std::uint32_t i = 0; i < polys; ++i) counts[i] = r.U32(32 + std::size_t(i) * 4);
  const std::size_t at = 32 + std::size_t(polys) * 4;
  // wide picks 8-byte points with 32-bit coordinates; otherwise the points are 4 bytes with 16-bit
  // coordinates.
  const std::size_t step = wide ? 8 : 4;
  r.At(at, std::size_t(count) * step);
  std::vector<MfPoint> pts(count);
  for (std::uint32_t i = 0; i < count; ++i)
    pts[i] = wide ? r.PointL(at + std::size_t(i) * 8) : r.Point16(at + std::size_t(i) * 4);
  PolyPoly(pts, counts, closed);
}

void Player::EmfDib(const Rec& r, MfRect target, MfPoint src, MfPoint srcSize, std::uint32_t offBmi,
                    std::uint32_t cbBmi, std::uint32_t offBits, std::uint32_t cbBits, std::uint32_t usage) {
  // Only DIBs with RGB colours are drawn. Other usages, an empty header and an open path all skip
  // the record.
  if (cbBmi == 0 || usage != U_DIB_RGB_COLORS || inPath_) return;
  const char* bmi = r.At(offBmi, cbBmi);
  const char* bits = r.At(offBits, cbBits);
  // Header and pixels are each checked against the record, then wrapped as a BMP file for the
  // canvas. The source rectangle runs from src over srcSize.
  Bitmap(target, BmpFile(bmi, cbBmi, bits, cbBits), MfRect{src.x, src.y, src.x + srcSize.x, src.y + srcSize.y});
}

// Offsets count from the record start, and type and size fill the first 8 bytes. Fields from 24
// onward sit after the 16-byte bounds rectangle. Every read goes through r, so a field past the
// record's end ends playing.
void Player::EmfRecord(const Rec& r, std::uint32_t type) {
  switch (type) {
    case U_EMR_POLYBEZIER:
      Bezier(Points32(r, 24, 28), false);
      break;
    case U_EMR_POLYGON:
      Poly(Points32(r, 24, 28), true);
      break;
    case U_EMR_POLYLINE:
      Poly(Points32(r, 24, 28), false);
      break;
    case U_EMR_POLYBEZIERTO:
      Bezier(Points32(r, 24, 28), true);
      break;
    case U_EMR_POLYLINETO:
      for (const MfPoint& p : Points32(r, 24, 28)) LineTo(p);
      break;
    case U_EMR_POLYPOLYLINE:
      EmfPolyPoly(r, true, false);
      break;
    case U_EMR_POLYPOLYGON:
      EmfPolyPoly(r, true, true);
      break;
    case U_EMR_POLYBEZIER16:
      Bezier(Points16(r, 24, 28), false);
      break;
    case U_EMR_POLYGON16:
      Poly(Points16(r, 24, 28), true);
      break;
    case U_EMR_POLYLINE16:
      Poly(Points16(r, 24, 28), false);
      break;
    case U_EMR_POLYBEZIERTO16:
      Bezier(Points16(r, 24, 28), true);
      break;
    case U_EMR_POLYLINETO16:
      for (const MfPoint& p : Points16(r, 24, 28)) LineTo(p);
      break;
    case U_EMR_POLYPOLYLINE16:
      EmfPolyPoly(r, false, false);
      break;
    case U_EMR_POLYPOLYGON16:
      EmfPolyPoly(r, false, true);
      break;
    case U_EMR_SETWINDOWEXTEX:
      dc_.winExt = r.PointL(8);
      Apply();
      break;
    case U_EMR_SETWINDOWORGEX:
      dc_.winOrg = r.PointL(8);
      Apply();
      break;
    case U_EMR_SETVIEWPORTEXTEX:
      dc_.vpExt = r.PointL(8);
      Apply();
      break;
    case U_EMR_SETVIEWPORTORGEX:
      dc_.vpOrg = r.PointL(8);
      Apply();
      break;
    case U_EMR_SCALEVIEWPORTEXTEX:
    case U_EMR_SCALEWINDOWEXTEX: {
      // Each extent is scaled by num/den per axis; for example, a window extent of 1000 with 1/2
      // becomes 500. A zero denominator makes the record ignored.
      const double xNum = r.I32(8), xDen = r.I32(12), yNum = r.I32(16), yDen = r.I32(20);
      if (xDen == 0 || yDen == 0) break;
      MfPoint& ext = type == U_EMR_SCALEVIEWPORTEXTEX ? dc_.vpExt : dc_.winExt;
      ext.x = ext.x * xNum / xDen;
      ext.y = ext.y * yNum / yDen;
      Apply();
      break;
    }
    case U_EMR_SETMAPMODE:
      // The value is stored as it stands. An unknown mode takes PageXform's default branch.
      dc_.mapMode = int(r.U32(8));
      Apply();
      break;
    case U_EMR_SETBKMODE:
      dc_.opaque = r.U32(8) == U_OPAQUE;
      break;
    case U_EMR_SETPOLYFILLMODE:
      dc_.winding = r.U32(8) == U_WINDING;
      break;
    case U_EMR_SETTEXTALIGN:
      dc_.textAlign = r.U32(8);
      break;
    case U_EMR_SETTEXTCOLOR:
      dc_.textColor = r.Color(8);
      break;
    case U_EMR_SETBKCOLOR:
      dc_.bkColor = r.Color(8);
      break;
    case U_EMR_SETARCDIRECTION:
      dc_.clockwise = r.U32(8) == U_AD_CLOCKWISE;
      break;
    case U_EMR_MOVETOEX:
      dc_.cur = r.PointL(8);
      // Inside a path, a move starts a new figure; outside, it only moves the current point.
      if (inPath_) path_.push_back(Op(MfPathOp::Move, dc_.cur));
      break;
    case U_EMR_LINETO:
      LineTo(r.PointL(8));
      break;
    case U_EMR_SAVEDC:
      Save();
      break;
    case U_EMR_RESTOREDC:
      Restore(r.I32(8));
      break;
    case U_EMR_SETWORLDTRANSFORM:
    case U_EMR_MODIFYWORLDTRANSFORM: {
      const MfXform x{r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28)};
      // The six floats follow the 8-byte record head. A non-finite entry makes the whole record
      // ignored.
      if (!Finite(x.m11) || !Finite(x.m12) || !Finite(x.m21) || !Finite(x.m22) || !Finite(x.dx) || !Finite(x.dy)) break;
      // SETWORLDTRANSFORM has no mode field and is treated as kMwtSet. A mode not listed leaves
      // world unchanged but still calls Apply.
      const std::uint32_t mode = type == U_EMR_SETWORLDTRANSFORM ? kMwtSet : r.U32(32);
      if (mode == U_MWT_IDENTITY)
        dc_.world = MfXform{};
      else if (mode == U_MWT_LEFTMULTIPLY)
        dc_.world = x * dc_.world;
      else if (mode == U_MWT_RIGHTMULTIPLY)
        dc_.world = dc_.world * x;
      else if (mode == kMwtSet)
        dc_.world = x;
      Apply();
      break;
    }
    case U_EMR_SELECTOBJECT: {
      const std::uint32_t ih = r.U32(8);
      // Handles with the stock bit never come from objects_. An unknown ordinary handle is
      // ignored.
      if (ih & U_STOCK_OBJECT) {
        SelectStock(ih);
      } else if (auto it = objects_.find(ih); it != objects_.end()) {
        Select(it->second);
      }
      break;
    }
    case U_EMR_DELETEOBJECT:
      objects_.erase(r.U32(8));
      break;
    case U_EMR_CREATEPEN: {
      Object o;
      o.kind = ObjKind::Pen;
      // The handle is at 8, the style at 12 and the x width at 16. The y width at 20 is skipped,
      // and the colour is at 24.
      o.pen = PenOf(r.U32(12), r.I32(16), r.Color(24));
      objects_[r.U32(8)] = o;
      break;
    }
    case U_EMR_EXTCREATEPEN: {
      // ihPen, offBmi, cbBmi, offBits, cbBits, then the EXTLOGPEN.
      Object o;
      o.kind = ObjKind::Pen;
      const std::uint32_t style = r.U32(28);
      const bool geometric = (style & U_PS_TYPE_MASK) == U_PS_GEOMETRIC;
      // Only geometric pens keep their width; cosmetic pens get 0. A U_BS_NULL brush style inside
      // the pen turns it into a Null pen.
      o.pen = PenOf(style, geometric ? double(r.U32(32)) : 0.0, r.Color(40));
      if (r.U32(36) == U_BS_NULL) o.pen.style = MfPenStyle::Null;
      objects_[r.U32(8)] = o;
      break;
    }
    case U_EMR_CREATEBRUSHINDIRECT: {
      Object o;
      o.kind = ObjKind::Brush;
      o.brush = BrushOf(r.U32(12), r.Color(16), r.U32(20));
      objects_[r.U32(8)] = o;
      break;
    }
    case U_EMR_CREATEMONOBRUSH:
    case U_EMR_CREATEDIBPATTERNBRUSHPT: {
      Object o;
      o.kind = ObjKind::Brush;
      // Pattern brushes go through BrushOf's default case and become solid mid grey.
      o.brush = BrushOf(U_BS_DIBPATTERNPT, {}, 0);
      objects_[r.U32(8)] = o;
      break;
    }
    case U_EMR_EXTCREATEFONTINDIRECTW: {
      Object o;
      o.kind = ObjKind::Font;
      // Inside the LOGFONTW, orientation at +12 is skipped and weight is at +16. The italic,
      // underline and strike-out bytes are at +20 to +22. The face starts at +28: up to
      // U_LF_FACESIZE UTF-16 units, ending at the first zero.
      const std::size_t lf = 12;  // the LOGFONTW
      o.font.height = r.I32(lf);
      o.font.width = r.I32(lf + 4);
      o.font.escapement = r.I32(lf + 8);
      o.font.weight = r.I32(lf + 16);
      o.font.italic = r.Get<std::uint8_t>(lf + 20) != 0;
      o.font.underline = r.Get<std::uint8_t>(lf + 21) != 0;
      o.font.strikeOut = r.Get<std::uint8_t>(lf + 22) != 0;
      for (std::size_t i = 0; i < U_LF_FACESIZE; ++i) {
        const char16_t c = r.U16(lf + 28 + i * 2);
        if (c == 0) break;
        o.font.face += c;
      }
      objects_[r.U32(8)] = o;
      break;
    }
    case U_EMR_CREATEPALETTE:
    case U_EMR_CREATECOLORSPACE:
    case U_EMR_CREATECOLORSPACEW: {
      // Placeholder objects keep their handle occupied, so a later SELECTOBJECT on it finds an
      // entry and changes nothing.
      objects_[r.U32(8)] = Object{ObjKind::Other, {}, {}, {}};
      break;
    }
    case U_EMR_RECTANGLE:
      Rectangle(r.RectL(8));
      break;
    case U_EMR_ROUNDRECT:
      RoundRect(r.RectL(8), r.I32(24), r.I32(28));
      break;
    case U_EMR_ELLIPSE:
      Ellipse(r.RectL(8));
      break;
    case U_EMR_ARC:
      ArcShape(ArcKind::Arc, r.RectL(8), r.PointL(24), r.PointL(32));
      break;
    case U_EMR_CHORD:
      ArcShape(ArcKind::Chord, r.RectL(8), r.PointL(24), r.PointL(32));
      break;
    case U_EMR_PIE:
      ArcShape(ArcKind::Pie, r.RectL(8), r.PointL(24), r.PointL(32));
      break;
    case U_EMR_ARCTO: {
      const MfRect box = Normal(r.RectL(8));
      // Uses the same sweep rule as ArcShape. The arc is placed after a Move to dc_.cur outside a
      // path, and inside a path it continues the figure. Afterwards the current point moves to the
      // arc's end, found with PointOn.
      const double a = AngleOn(box, r.PointL(24)), b = AngleOn(box, r.PointL(32));
      double sweep = b - a;
      if (dc_.clockwise) {
        while (sweep >= 0) sweep -= 360;
      } else {
        while (sweep <= 0) sweep += 360;
      }
      MfPath p{ArcOp(MfPathOp::Arc, box, a, sweep)};
      if (!inPath_) p.insert(p.begin(), Op(MfPathOp::Move, dc_.cur));
      Shape(std::move(p), true, false);
      dc_.cur = PointOn(box, a + sweep);
      break;
    }
    case U_EMR_ANGLEARC: {
      const MfPoint c = r.PointL(8);
      const double radius = r.U32(16), start = r.F32(20), sweep = r.F32(24);
      if (!Finite(start) || !Finite(sweep)) break;
      const MfRect box{c.x - radius, c.y - radius, c.x + radius, c.y + radius};
      // The drawn sweep is clamped to ten turns either way; for example, 5000° is drawn as 3600°.
      MfPath p{ArcOp(MfPathOp::Arc, box, start, std::clamp(sweep, -3600.0, 3600.0))};
      if (!inPath_) p.insert(p.begin(), Op(MfPathOp::Move, dc_.cur));
      Shape(std::move(p), true, false);
      dc_.cur = PointOn(box, start + sweep);
      break;
    }
    case U_EMR_BEGINPATH:
      inPath_ = true;
      path_.clear();
      // The path starts at the current point, so the first LineTo or arc inside it continues from
      // there.
      path_.push_back(Op(MfPathOp::Move, dc_.cur));
      break;
    case U_EMR_ENDPATH:
      // path_ is kept for the fill and stroke records that follow.
      inPath_ = false;
      break;
    case U_EMR_ABORTPATH:
      inPath_ = false;
      path_.clear();
      break;
    case U_EMR_CLOSEFIGURE:
      if (inPath_) path_.push_back(Op(MfPathOp::Close));
      break;
    case U_EMR_FILLPATH:
    case U_EMR_STROKEPATH:
    case U_EMR_STROKEANDFILLPATH:
      // These records act only once the bracket is closed. The path is moved out, so it is used
      // once. FILLPATH fills only, STROKEPATH strokes only, and the third does both.
      if (!inPath_) {
        MfPath p = std::move(path_);
        path_.clear();
        Shape(std::move(p), type != U_EMR_FILLPATH, type != U_EMR_STROKEPATH);
      }
      break;
    case U_EMR_EXTTEXTOUTA:
    case U_EMR_EXTTEXTOUTW: {
      // rclBounds, iGraphicsMode, exScale, eyScale, then the EMRTEXT.
      const std::size_t t = 36;
      const MfPoint at = r.PointL(t);
      const std::uint32_t chars = r.U32(t + 8);
      const std::uint32_t offString = r.U32(t + 12);
      const std::uint32_t options = r.U32(t + 16);
      std::optional<MfRect> box;
      // Without U_ETO_NO_RECT, a rectangle follows the options; Text uses it only for an opaque
      // fill.
      if (!(options & U_ETO_NO_RECT)) box = r.RectL(t + 20);
      std::u16string text;
      if (type == U_EMR_EXTTEXTOUTW) {
        // W text is copied as the UTF-16 units it holds. A text goes through the code page.
        // offString counts from the record start and is checked together with the byte count.
        const char* s = r.At(offString, std::size_t(chars) * 2);
        text.resize(chars);
        std::memcpy(text.data(), s, std::size_t(chars) * 2);
      } else {
        text = FromCodePage(r.At(offString, chars), chars);
      }
      Text(at, text, options, box ? &*box : nullptr);
      break;
    }
    case U_EMR_BITBLT:
    case U_EMR_STRETCHBLT: {
      const MfPoint dest = r.PointL(24), size = r.PointL(32);
      const MfRect target{dest.x, dest.y, dest.x + size.x, dest.y + size.y};
      const std::uint32_t cbBmi = r.U32(88);
      if (cbBmi == 0) {
        // No picture: a fill of the target with the brush (PATCOPY and the like).
        if (!inPath_)
          Shape({Op(MfPathOp::Move, {target.left, target.top}), Op(MfPathOp::Line, {target.right, target.top}),
                 Op(MfPathOp::Line, {target.right, target.bottom}), Op(MfPathOp::Line, {target.left, target.bottom}),
                 Op(MfPathOp::Close)},
                false, true);
        break;
      }
      // BITBLT has no source size, so it reuses the destination size.
      const MfPoint srcSize = type == U_EMR_STRETCHBLT ? r.PointL(100) : size;
      // The DIB fields follow the source fields: usage at 80, header offset and size at 84 and 88,
      // pixel offset and size at 92 and 96.
      EmfDib(r, target, r.PointL(44), srcSize, r.U32(84), cbBmi, r.U32(92), r.U32(96), r.U32(80));
      break;
    }
    case U_EMR_STRETCHDIBITS: {
      const MfPoint dest = r.PointL(24), size = r.PointL(72);
      EmfDib(r, {dest.x, dest.y, dest.x + size.x, dest.y + size.y}, r.PointL(32), r.PointL(40), r.U32(48), r.U32(52),
             r.U32(56), r.U32(60), r.U32(64));
      break;
    }
    case U_EMR_SETDIBITSTODEVICE: {
      const MfPoint dest = r.PointL(24), size = r.PointL(40);
      EmfDib(r, {dest.x, dest.y, dest.x + size.x, dest.y + size.y}, r.PointL(32), size, r.U32(48), r.U32(52), r.U32(56),
             r.U32(60), r.U32(64));
      break;
    }
    default:
      break;
  }
}

// The records drawn above; every other one is only passed over.
bool EmfPlayed(std::uint32_t t) {
  // This list must match EmfRecord's cases. Only these types pass U_emf_record_safe and get
  // played, so a case added to EmfRecord but not here is never reached.
  switch (t) {
    case U_EMR_POLYBEZIER:
    case U_EMR_POLYGON:
    case U_EMR_POLYLINE:
    case U_EMR_POLYBEZIERTO:
    case U_EMR_POLYLINETO:
    case U_EMR_POLYPOLYLINE:
    case U_EMR_POLYPOLYGON:
    case U_EMR_POLYBEZIER16:
    case U_EMR_POLYGON16:
    case U_EMR_POLYLINE16:
    case U_EMR_POLYBEZIERTO16:
    case U_EMR_POLYLINETO16:
    case U_EMR_POLYPOLYLINE16:
    case U_EMR_POLYPOLYGON16:
    case U_EMR_SETWINDOWEXTEX:
    case U_EMR_SETWINDOWORGEX:
    case U_EMR_SETVIEWPORTEXTEX:
    case U_EMR_SETVIEWPORTORGEX:
    case U_EMR_SCALEVIEWPORTEXTEX:
    case U_EMR_SCALEWINDOWEXTEX:
    case U_EMR_SETMAPMODE:
    case U_EMR_SETBKMODE:
    case U_EMR_SETPOLYFILLMODE:
    case U_EMR_SETTEXTALIGN:
    case U_EMR_SETTEXTCOLOR:
    case U_EMR_SETBKCOLOR:
    case U_EMR_SETARCDIRECTION:
    case U_EMR_MOVETOEX:
    case U_EMR_LINETO:
    case U_EMR_SAVEDC:
    case U_EMR_RESTOREDC:
    case U_EMR_SETWORLDTRANSFORM:
    case U_EMR_MODIFYWORLDTRANSFORM:
    case U_EMR_SELECTOBJECT:
    case U_EMR_DELETEOBJECT:
    case U_EMR_CREATEPEN:
    case U_EMR_EXTCREATEPEN:
    case U_EMR_CREATEBRUSHINDIRECT:
    case U_EMR_CREATEMONOBRUSH:
    case U_EMR_CREATEDIBPATTERNBRUSHPT:
    case U_EMR_EXTCREATEFONTINDIRECTW:
    case U_EMR_CREATEPALETTE:
    case U_EMR_CREATECOLORSPACE:
    case U_EMR_CREATECOLORSPACEW:
    case U_EMR_RECTANGLE:
    case U_EMR_ROUNDRECT:
    case U_EMR_ELLIPSE:
    case U_EMR_ARC:
    case U_EMR_CHORD:
    case U_EMR_PIE:
    case U_EMR_ARCTO:
    case U_EMR_ANGLEARC:
    case U_EMR_BEGINPATH:
    case U_EMR_ENDPATH:
    case U_EMR_ABORTPATH:
    case U_EMR_CLOSEFIGURE:
    case U_EMR_FILLPATH:
    case U_EMR_STROKEPATH:
    case U_EMR_STROKEANDFILLPATH:
    case U_EMR_EXTTEXTOUTA:
    case U_EMR_EXTTEXTOUTW:
    case U_EMR_BITBLT:
    case U_EMR_STRETCHBLT:
    case U_EMR_STRETCHDIBITS:
    case U_EMR_SETDIBITSTODEVICE:
      return true;
    default:
      return false;
  }
}

// Fits the EMF frame to the picture, then walks the records by their own sizes until U_EMR_EOF or
// the end of the data. Any size error, failed libuemf check or BadRecord returns false.
bool Player::PlayEmf(const char* data, std::size_t size, const MfInfo& info) {
  enhanced_ = true;
  const char* limit = data + size;
  // The header view covers at most U_SIZE_EMRHEADER_MIN + 64 bytes. That reaches the device and
  // millimetre sizes read at 72 to 87.
  const Rec header(data, std::min<std::size_t>(size, U_SIZE_EMRHEADER_MIN + 64));
  const MfRect frame = header.RectL(24);  // 0.01 mm
  const double devW = header.I32(72), devH = header.I32(76), mmW = header.I32(80), mmH = header.I32(84);
  // Reference pixels per mm are the device size over its size in mm; for example, 1920 px over 508
  // mm ≈ 3.78. A non-positive value keeps 96 dpi.
  if (devW > 0 && devH > 0 && mmW > 0 && mmH > 0) {
    pxPerMmX_ = devW / mmW;
    pxPerMmY_ = devH / mmH;
  }
  // The reference device's pixels of the frame become the picture's own pixels.
  const double fx = frame.left / 100 * pxPerMmX_, fy = frame.top / 100 * pxPerMmY_;
  const double fw = (frame.right - frame.left) / 100 * pxPerMmX_, fh = (frame.bottom - frame.top) / 100 * pxPerMmY_;
  // The frame is in 0.01 mm, so /100 gives mm and × pxPerMm gives reference pixels. For example, a
  // frame 5080 units wide at 3.78 px/mm is 192 px, and a 96-px-wide picture gives kx = 0.5. The
  // −fx·kx term moves the frame's left edge to 0.
  const double kx = fw != 0 ? info.width / fw : 1, ky = fh != 0 ? info.height / fh : 1;
  deviceToPicture_ = MfXform{kx, 0, 0, ky, -fx * kx, -fy * ky};
  picW_ = info.width;
  picH_ = info.height;
  // The mapping is applied before any record, so the first drawing already lands in picture
  // coordinates.
  Apply();

  std::size_t off = 0;
  while (off < size) {
    const char* rec = data + off;
    // Every record needs at least its type and size. nSize must be at least 8, a multiple of 4 and
    // within what is left, or the file is rejected.
    if (size - off < 8) return false;
    std::uint32_t type, nSize;
    std::memcpy(&type, rec, 4);
    std::memcpy(&nSize, rec + 4, 4);
    if (nSize < 8 || nSize % 4 != 0 || nSize > size - off) return false;
    // Only types inside libuemf's range get its size check. Types outside it are never played and
    // are only stepped over.
    if (type >= U_EMR_MIN && type <= U_EMR_MAX) {
      std::uint32_t n = 0, t = 0;
      if (!U_emf_record_sizeok(rec, limit, &n, &t, U_BYTE_SWAP ? 0 : 1)) return false;
    }
    if (EmfPlayed(type)) {
      if (!U_emf_record_safe(rec)) return false;
      try {
        // The Rec is cut to nSize, so no read crosses into the next record.
        EmfRecord(Rec(rec, nSize), type);
      } catch (const BadRecord&) {
        return false;
      }
    }
    off += nSize;
    // EOF stops the walk after its own record; any bytes behind it are ignored.
    if (type == U_EMR_EOF) break;
  }
  return true;
}

// ---------------------------------------------------------------------------
// WMF

int Player::WmfSlot() {
  // A new object takes the lowest free slot.
  int slot = 0;
  // objects_ is ordered, so walking it from the start finds the first gap; for example, slots {0,
  // 1, 3} give 2. Slots above 0xFFFF fail because WMF records name objects with 16 bits.
  for (const auto& [index, object] : objects_) {
    if (index != std::uint32_t(slot)) break;
    ++slot;
  }
  if (slot > 0xFFFF) throw BadRecord{};
  return slot;
}

void Player::WmfDib(const Rec& r, const char* dib, MfRect target, MfPoint src, MfPoint srcSize) {
  if (!dib || inPath_) return;
  // At(0, 0) gives the record start, turning the getter's pointer into an offset checked through
  // r.
  const std::size_t at = std::size_t(dib - r.At(0, 0));
  const std::optional<std::size_t> head = PackedDibHeaderSize(r, at);
  if (!head || *head > r.Size() - at) return;
  const char* bmi = r.At(at, *head);
  // Every byte from the end of the header to the record's end is taken as pixels.
  const std::size_t bitsSize = r.Size() - at - *head;
  Bitmap(target, BmpFile(bmi, *head, bmi + *head, bitsSize),
         MfRect{src.x, src.y, src.x + srcSize.x, src.y + srcSize.y});
}

MfPoint P16(const U_POINT16& p) { return {double(p.x), double(p.y)}; }
MfRect R16(const U_RECT16& r) { return {double(r.left), double(r.top), double(r.right), double(r.bottom)}; }

// libuemf's WMF getters trust the counts inside a record: every extent they
// read is checked against the record's size here first.
void CheckWmfExtent(const Rec& r, unsigned type) {
  // need starts at 6 for the size and function words, and each case adds its fields. For example,
  // POLYLINE with 5 points needs 6 + 2 + 5·4 = 28 bytes.
  std::size_t need = 6;
  auto u16 = [&](std::size_t off) { return std::size_t(r.U16(off)); };
  switch (type) {
    case U_WMR_SAVEDC:
      break;
    case U_WMR_SETBKMODE:
    case U_WMR_SETPOLYFILLMODE:
    case U_WMR_SETTEXTALIGN:
    case U_WMR_RESTOREDC:
    case U_WMR_SELECTOBJECT:
    case U_WMR_DELETEOBJECT:
      need += 2;
      break;
    case U_WMR_SETWINDOWORG:
    case U_WMR_SETWINDOWEXT:
    case U_WMR_OFFSETWINDOWORG:
    case U_WMR_SETBKCOLOR:
    case U_WMR_SETTEXTCOLOR:
    case U_WMR_MOVETO:
    case U_WMR_LINETO:
      need += 4;
      break;
    case U_WMR_SCALEWINDOWEXT:
    case U_WMR_RECTANGLE:
    case U_WMR_ELLIPSE:
    case U_WMR_CREATEBRUSHINDIRECT:
      need += 8;
      break;
    case U_WMR_CREATEPENINDIRECT:
      need += 10;
      break;
    case U_WMR_ROUNDRECT:
      need += 12;
      break;
    case U_WMR_ARC:
    case U_WMR_PIE:
    case U_WMR_CHORD:
      need += 16;
      break;
    case U_WMR_CREATEFONTINDIRECT:
      need += 18;
      break;
    case U_WMR_POLYGON:
    case U_WMR_POLYLINE:
      need += 2 + 4 * u16(6);
      break;
    case U_WMR_POLYPOLYGON: {
      const std::size_t polys = u16(6);
      // The count block is checked before the counts are summed.
      r.At(8, polys * 2);
      std::size_t points = 0;
      for (std::size_t i = 0; i < polys; ++i) points += u16(8 + i * 2);
      need += 2 + polys * 2 + points * 4;
      break;
    }
    case U_WMR_TEXTOUT:
      // The string is padded to an even length, and two coordinates follow. For example, 3
      // characters need 6 + 2 + 4 + 4 = 16 bytes.
      need += 2 + ((u16(6) + 1) & ~std::size_t(1)) + 4;
      break;
    case U_WMR_EXTTEXTOUT: {
      const std::size_t opts = u16(12);
      // The fixed fields take 8 bytes, a rectangle adds 8 only when opaque or clipped, then the
      // string bytes follow. For example, 5 characters clipped need 6 + 8 + 8 + 5 = 27.
      need += 8 + ((opts & (U_ETO_OPAQUE | U_ETO_CLIPPED)) ? 8 : 0) + u16(10);
      break;
    }
    case U_WMR_STRETCHDIB:
      // The DIB records need their fixed fields plus at least a 40-byte header.
      need += 22 + 40;
      break;
    case U_WMR_DIBSTRETCHBLT:
      need += 20 + 40;
      break;
    case U_WMR_DIBBITBLT:
      need += 16 + 40;
      break;
    case U_WMR_SETDIBTODEV:
      need += 18 + 40;
      break;
    default:
      // Types that WmfRecord does not read skip the check.
      return;  // not read
  }
  // One At call checks the whole extent, throwing BadRecord if the record is too short.
  r.At(0, need);
}

// Each case first calls the libuemf getter, and need() turns its non-positive result into
// BadRecord. Arrays the getters point at are checked again through r before they are read.
void Player::WmfRecord(const Rec& r, const char* rec, const char* limit) {
  (void)limit;
  // Only the low byte of the function word picks the case.
  const unsigned type = std::uint8_t(rec[4]);
  U_POINT16 p1{}, p2{}, p3{}, p4{};
  U_RECT16 rc{};
  uint16_t u1 = 0;
  int16_t s1 = 0, s2 = 0;
  U_COLORREF color{};
  const char* data = nullptr;
  auto need = [](int got) {
    if (got <= 0) throw BadRecord{};
  };
  // Turns the getter's pointer into an offset and checks n 4-byte points before reading them.
  auto points = [&](const char* p, std::size_t n) {
    const std::size_t at = std::size_t(p - rec);
    r.At(at, n * 4);
    std::vector<MfPoint> pts(n);
    for (std::size_t i = 0; i < n; ++i) pts[i] = r.Point16(at + i * 4);
    return pts;
  };
  CheckWmfExtent(r, type);
  switch (type) {
    case U_WMR_SETWINDOWORG:
      need(U_WMRSETWINDOWORG_get(rec, &p1));
      dc_.winOrg = P16(p1);
      Apply();
      break;
    case U_WMR_SETWINDOWEXT:
      need(U_WMRSETWINDOWEXT_get(rec, &p1));
      dc_.winExt = P16(p1);
      Apply();
      break;
    case U_WMR_OFFSETWINDOWORG:
      need(U_WMROFFSETWINDOWORG_get(rec, &p1));
      dc_.winOrg.x += p1.x;
      dc_.winOrg.y += p1.y;
      Apply();
      break;
    case U_WMR_SCALEWINDOWEXT:
      need(U_WMRSCALEWINDOWEXT_get(rec, &p1, &p2));
      // p2 holds the numerators and p1 the denominators; a zero denominator makes the record
      // ignored.
      if (p1.x == 0 || p1.y == 0) break;
      dc_.winExt.x = dc_.winExt.x * p2.x / p1.x;
      dc_.winExt.y = dc_.winExt.y * p2.y / p1.y;
      Apply();
      break;
    case U_WMR_SETBKCOLOR:
      need(U_WMRSETBKCOLOR_get(rec, &color));
      dc_.bkColor = ColorOf(color);
      break;
    case U_WMR_SETTEXTCOLOR:
      need(U_WMRSETTEXTCOLOR_get(rec, &color));
      dc_.textColor = ColorOf(color);
      break;
    case U_WMR_SETBKMODE:
      need(U_WMRSETBKMODE_get(rec, &u1));
      dc_.opaque = u1 == U_OPAQUE;
      break;
    case U_WMR_SETPOLYFILLMODE:
      need(U_WMRSETPOLYFILLMODE_get(rec, &u1));
      dc_.winding = u1 == U_WINDING;
      break;
    case U_WMR_SETTEXTALIGN:
      need(U_WMRSETTEXTALIGN_get(rec, &u1));
      dc_.textAlign = u1;
      break;
    case U_WMR_MOVETO:
      need(U_WMRMOVETO_get(rec, &p1));
      // inPath_ stays false during WMF playing, so every shape here is drawn at once.
      dc_.cur = P16(p1);
      break;
    case U_WMR_LINETO:
      need(U_WMRLINETO_get(rec, &p1));
      LineTo(P16(p1));
      break;
    case U_WMR_SAVEDC:
      Save();
      break;
    case U_WMR_RESTOREDC:
      need(U_WMRRESTOREDC_get(rec, &s1));
      Restore(s1);
      break;
    case U_WMR_RECTANGLE:
      need(U_WMRRECTANGLE_get(rec, &rc));
      Rectangle(R16(rc));
      break;
    case U_WMR_ROUNDRECT:
      need(U_WMRROUNDRECT_get(rec, &s1, &s2, &rc));
      RoundRect(R16(rc), s1, s2);
      break;
    case U_WMR_ELLIPSE:
      need(U_WMRELLIPSE_get(rec, &rc));
      Ellipse(R16(rc));
      break;
    case U_WMR_ARC:
      need(U_WMRARC_get(rec, &p1, &p2, &rc));
      ArcShape(ArcKind::Arc, R16(rc), P16(p1), P16(p2));
      break;
    case U_WMR_PIE:
      need(U_WMRPIE_get(rec, &p1, &p2, &rc));
      ArcShape(ArcKind::Pie, R16(rc), P16(p1), P16(p2));
      break;
    case U_WMR_CHORD:
      need(U_WMRCHORD_get(rec, &p1, &p2, &rc));
      ArcShape(ArcKind::Chord, R16(rc), P16(p1), P16(p2));
      break;
    case U_WMR_POLYGON:
    case U_WMR_POLYLINE:
      need(type == U_WMR_POLYGON ? U_WMRPOLYGON_get(rec, &u1, &data) : U_WMRPOLYLINE_get(rec, &u1, &data));
      Poly(points(data, u1), type == U_WMR_POLYGON);
      break;
    case U_WMR_POLYPOLYGON: {
      const uint16_t* counts16 = nullptr;
      need(U_WMRPOLYPOLYGON_get(rec, &u1, &counts16, &data));
      const std::size_t at = std::size_t(reinterpret_cast<const char*>(counts16) - rec);
      r.At(at, std::size_t(u1) * 2);
      std::vector<std::uint32_t> counts(u1);
      std::size_t total = 0;
      // total is the sum of all counts, and points() then checks that many points.
      for (std::size_t i = 0; i < u1; ++i) total += counts[i] = r.U16(at + i * 2);
      PolyPoly(points(data, total), counts, true);
      break;
    }
    case U_WMR_TEXTOUT: {
      need(U_WMRTEXTOUT_get(rec, &p1, &s1, &data));
      // A negative length is a bad record; the string bytes are checked before they are converted.
      if (s1 < 0) throw BadRecord{};
      r.At(std::size_t(data - rec), std::size_t(s1));
      Text(P16(p1), FromCodePage(data, std::size_t(s1)), 0, nullptr);
      break;
    }
    case U_WMR_EXTTEXTOUT: {
      const int16_t* dx = nullptr;
      need(U_WMREXTTEXTOUT_get(rec, &p1, &s1, &u1, &data, &dx, &rc));
      if (s1 < 0) throw BadRecord{};
      r.At(std::size_t(data - rec), std::size_t(s1));
      const MfRect box = R16(rc);
      // The rectangle is passed on only when opaque or clipped is set.
      const bool hasBox = u1 & (U_ETO_OPAQUE | U_ETO_CLIPPED);
      Text(P16(p1), FromCodePage(data, std::size_t(s1)), u1, hasBox ? &box : nullptr);
      break;
    }
    case U_WMR_SELECTOBJECT: {
      need(U_WMRSELECTOBJECT_get(rec, &u1));
      // WMF selects by slot, with no stock bit; an empty slot is ignored.
      if (auto it = objects_.find(u1); it != objects_.end()) Select(it->second);
      break;
    }
    case U_WMR_DELETEOBJECT:
      need(U_WMRDELETEOBJECT_get(rec, &u1));
      objects_.erase(u1);
      break;
    case U_WMR_CREATEPENINDIRECT: {
      U_PEN pen{};
      need(U_WMRCREATEPENINDIRECT_get(rec, &pen));
      Object o;
      o.kind = ObjKind::Pen;
      // Only the x width of the pen's point is used, read as signed.
      o.pen = PenOf(pen.Style, std::int16_t(pen.Widthw[0]), ColorOf(pen.Color));
      objects_[std::uint32_t(WmfSlot())] = o;
      break;
    }
    case U_WMR_CREATEBRUSHINDIRECT: {
      need(U_WMRCREATEBRUSHINDIRECT_get(rec, &data));
      const std::size_t at = std::size_t(data - rec);
      Object o;
      o.kind = ObjKind::Brush;
      // The LOGBRUSH16 holds a 2-byte style, then a 4-byte colour, then a 2-byte hatch.
      o.brush = BrushOf(r.U16(at), r.Color(at + 2), r.U16(at + 6));
      objects_[std::uint32_t(WmfSlot())] = o;
      break;
    }
    case U_WMR_CREATEFONTINDIRECT: {
      need(U_WMRCREATEFONTINDIRECT_get(rec, &data));
      const std::size_t at = std::size_t(data - rec);
      Object o;
      o.kind = ObjKind::Font;
      o.font.height = r.I16(at);
      o.font.width = r.I16(at + 2);
      o.font.escapement = r.I16(at + 4);
      // Weight sits at +8 after orientation at +6. The face starts at +18 and runs up to 32 bytes,
      // ending at a zero or at the record's end.
      o.font.weight = r.I16(at + 8);
      o.font.italic = r.Get<std::uint8_t>(at + 10) != 0;
      o.font.underline = r.Get<std::uint8_t>(at + 11) != 0;
      o.font.strikeOut = r.Get<std::uint8_t>(at + 12) != 0;
      std::string face;
      for (std::size_t i = at + 18; i < r.Size() && face.size() < 32; ++i) {
        const char c = r.Get<char>(i);
        if (c == 0) break;
        face += c;
      }
      o.font.face = FromCodePage(face.data(), face.size());
      objects_[std::uint32_t(WmfSlot())] = o;
      break;
    }
    case U_WMR_CREATEPATTERNBRUSH:
    case U_WMR_DIBCREATEPATTERNBRUSH: {
      Object o;
      o.kind = ObjKind::Brush;
      o.brush = BrushOf(U_BS_DIBPATTERNPT, {}, 0);
      objects_[std::uint32_t(WmfSlot())] = o;
      break;
    }
    case U_WMR_CREATEPALETTE:
    case U_WMR_CREATEREGION:
    case U_WMR_CREATEBITMAPINDIRECT:
    case U_WMR_CREATEBITMAP:
      // Placeholders take a slot, so the slot numbers of later objects match the file's.
      objects_[std::uint32_t(WmfSlot())] = Object{ObjKind::Other, {}, {}, {}};
      break;
    case U_WMR_STRETCHDIB: {
      uint32_t rop = 0;
      need(U_WMRSTRETCHDIB_get(rec, &p1, &p2, &p3, &p4, &u1, &rop, &data));
      if (u1 != U_DIB_RGB_COLORS) break;
      WmfDib(r, data, {double(p1.x), double(p1.y), double(p1.x + p2.x), double(p1.y + p2.y)}, P16(p3), P16(p4));
      break;
    }
    case U_WMR_DIBSTRETCHBLT: {
      uint32_t rop = 0;
      need(U_WMRDIBSTRETCHBLT_get(rec, &p1, &p2, &p3, &p4, &rop, &data));
      WmfDib(r, data, {double(p1.x), double(p1.y), double(p1.x + p2.x), double(p1.y + p2.y)}, P16(p3), P16(p4));
      break;
    }
    case U_WMR_DIBBITBLT: {
      uint32_t rop = 0;
      need(U_WMRDIBBITBLT_get(rec, &p1, &p2, &p3, &rop, &data));
      // DIBBITBLT has no source size, so the destination size p2 stands for it.
      WmfDib(r, data, {double(p1.x), double(p1.y), double(p1.x + p2.x), double(p1.y + p2.y)}, P16(p3), P16(p2));
      break;
    }
    case U_WMR_SETDIBTODEV: {
      uint16_t scans = 0, start = 0;
      need(U_WMRSETDIBTODEV_get(rec, &p1, &p2, &p3, &u1, &scans, &start, &data));
      if (u1 != U_DIB_RGB_COLORS) break;
      // SETDIBTODEV likewise uses the destination size as the source size.
      WmfDib(r, data, {double(p1.x), double(p1.y), double(p1.x + p2.x), double(p1.y + p2.y)}, P16(p3), P16(p2));
      break;
    }
    default:
      break;
  }
}

// Sets the starting window, then plays records until EOF or the end of the data. A short or
// oversized record, a failed getter or a BadRecord returns false.
bool Player::PlayWmf(const char* data, std::size_t size, const MfInfo& info) {
  enhanced_ = false;
  const char* limit = data + size;
  U_WMRPLACEABLE placeable{};
  U_WMRHEADER header{};
  const int headSize = wmfheader_get(data, limit, &placeable, &header);
  if (headSize <= 0) return false;
  picW_ = info.width;
  picH_ = info.height;
  // When the placeable key matches, the header's Dst box becomes the window, so its corner maps to
  // the picture's corner. Otherwise the window is the picture itself until a SETWINDOWEXT record
  // replaces it.
  if (placeable.Key == 0x9AC6CDD7) {
    const MfRect box = Normal(R16(placeable.Dst));
    dc_.winOrg = {box.left, box.top};
    dc_.winExt = {box.right - box.left, box.bottom - box.top};
  } else {
    dc_.winExt = {picW_, picH_};
  }
  Apply();

  std::size_t off = std::size_t(headSize);
  while (off < size) {
    const char* rec = data + off;
    if (size - off < 6) return false;
    const std::size_t nSize = U_WMRRECSAFE_get(rec, limit);
    if (nSize < 6 || nSize > size - off) return false;
    const unsigned type = std::uint8_t(rec[4]);
    if (type == U_WMR_EOF) break;
    try {
      WmfRecord(Rec(rec, nSize), rec, rec + nSize);
    } catch (const BadRecord&) {
      return false;
    }
    off += nSize;
  }
  return true;
}

// The first window extent of a WMF without placeable header.
std::optional<MfPoint> FirstWindowExt(const char* data, std::size_t size, std::size_t off) {
  const char* limit = data + size;
  while (off < size && size - off >= 6) {
    const char* rec = data + off;
    const std::size_t n = U_WMRRECSAFE_get(rec, limit);
    if (n < 6 || n > size - off) return std::nullopt;
    const unsigned type = std::uint8_t(rec[4]);
    if (type == U_WMR_EOF) return std::nullopt;
    if (type == U_WMR_SETWINDOWEXT) {
      // The record must hold 10 bytes before the getter reads the extent. Only the first such
      // record counts.
      if (n < 10) return std::nullopt;
      U_POINT16 ext{};
      if (U_WMRSETWINDOWEXT_get(rec, &ext) <= 0) return std::nullopt;
      return MfPoint{double(ext.x), double(ext.y)};
    }
    off += n;
  }
  return std::nullopt;
}

// Sizes beyond this are no picture anybody meant to show.
constexpr double kMaxSide = 1 << 20;

// Sizes under half a pixel or over kMaxSide (1,048,576) are refused, and NaN fails the same test.
// The rest are rounded, with 1 as the floor; for example, 0.6 becomes 1 and 191.5 becomes 192.
bool SizeOk(double w, double h, MfInfo& info) {
  if (!(w >= 0.5 && h >= 0.5 && w <= kMaxSide && h <= kMaxSide)) return false;
  info.width = std::max(1, int(std::lround(w)));
  info.height = std::max(1, int(std::lround(h)));
  return true;
}

// A copy with zero bytes behind it: libuemf reads a few bytes ahead of some
// of its checks, and the records are then aligned for its structures.
std::vector<char> Padded(const char* data, std::size_t size) {
  // 64 zero bytes follow the data. Callers pass the original size on, so the padding is never
  // played as records.
  std::vector<char> copy(size + 64, '\0');
  if (size) std::memcpy(copy.data(), data, size);
  return copy;
}

// An EMF is recognised by its header type and the signature at offset 40. Its frame in 0.01 mm
// becomes pixels at 96 dpi, so 2540 units give 96 px. Anything else is tried as a WMF with iType
// 1.
bool ReadInfoPadded(const char* data, std::size_t size, MfInfo& info) {
  info = MfInfo{};
  if (size >= 88) {
    std::uint32_t type, nSize, signature;
    std::memcpy(&type, data, 4);
    std::memcpy(&nSize, data + 4, 4);
    std::memcpy(&signature, data + 40, 4);
    if (type == U_EMR_HEADER && signature == U_ENHMETA_SIGNATURE) {
      std::uint32_t n = 0, t = 0;
      if (nSize > size || !U_emf_record_sizeok(data, data + size, &n, &t, U_BYTE_SWAP ? 0 : 1) ||
          !U_emf_record_safe(data))
        return false;
      info.enhanced = true;
      const Rec header(data, nSize);
      const MfRect frame = header.RectL(24);
      return SizeOk((frame.right - frame.left) * 96 / 2540, (frame.bottom - frame.top) * 96 / 2540, info);
    }
  }
  U_WMRPLACEABLE placeable{};
  U_WMRHEADER header{};
  const int headSize = size >= 18 ? wmfheader_get(data, data + size, &placeable, &header) : 0;
  if (headSize <= 0 || header.iType != 1) return false;
  if (placeable.Key == 0x9AC6CDD7) {
    // A zero Inch is refused before dividing by it. For example, a box 1440 units wide with Inch
    // 1440 gives 96 px.
    if (placeable.Inch == 0) return false;
    const MfRect box = Normal(R16(placeable.Dst));
    return SizeOk((box.right - box.left) * 96 / placeable.Inch, (box.bottom - box.top) * 96 / placeable.Inch, info);
  }
  const std::optional<MfPoint> ext = FirstWindowExt(data, size, std::size_t(headSize));
  // Extents may be negative, so their magnitudes are sized.
  return ext && SizeOk(std::fabs(ext->x), std::fabs(ext->y), info);
}

}  // namespace

// Fills info from the headers only; no record is drawn.
bool ReadInfo(const char* data, std::size_t size, MfInfo& info) {
  const std::vector<char> copy = Padded(data, size);
  return ReadInfoPadded(copy.data(), size, info);
}

// Plays only what ReadInfo would accept. The size found by that check is what the EMF frame and
// the WMF window are fitted to, and placed then maps the picture onto the canvas.
bool Play(const char* data, std::size_t size, MfCanvas& canvas, const MfXform& placed) {
  const std::vector<char> copy = Padded(data, size);
  MfInfo info;
  if (!ReadInfoPadded(copy.data(), size, info)) return false;
  Player player(canvas, placed);
  return info.enhanced ? player.PlayEmf(copy.data(), size, info) : player.PlayWmf(copy.data(), size, info);
}

}  // namespace metafile
