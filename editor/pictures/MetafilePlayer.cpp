/*
 * Turns decoded metafile records into drawing calls on a canvas, keeping a GDI-like device context
 * in dc_ that holds the mapping, clip regions, current position, pen, brush, font and colours.
 * Geometry is built as MfPath lists of move, line, cubic and arc ops by the free helpers, then
 * goes through Shape, which appends it to path_ while a path is being recorded (inPath_) or
 * strokes and fills it otherwise. Clip changes always end in ClipChanged or a direct SetClip, so
 * the canvas clip follows dc_.effective. Bitmap readers check sizes against the record and call
 * Charge with a pixel count before they allocate.
 */
#include "pictures/MetafilePlayer.h"

#include <algorithm>
#include <cmath>

#include "platform/AnsiString.h"

namespace metafile::detail {

// Returns the angle in degrees of p seen from the box centre, with both axes scaled to the unit
// circle and y negated so angles grow counterclockwise on a y-down page. For box 0,0,100,100, the
// point (100,50) gives 0 and (50,0) gives atan2(1,0) = 90. A box of zero width or height gives 0.
double AngleOn(const MfRect& box, MfPoint p) {
  const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  const double rx = (box.right - box.left) / 2, ry = (box.bottom - box.top) / 2;
  if (rx == 0 || ry == 0) return 0;
  return std::atan2(-(p.y - cy) / ry, (p.x - cx) / rx) * 180 / M_PI;
}

// The inverse of AngleOn: PointOn(0,0,100,100 box, 90) gives (50,0), the top middle.
MfPoint PointOn(const MfRect& box, double degrees) {
  const double a = degrees * M_PI / 180;
  return {(box.left + box.right) / 2 + (box.right - box.left) / 2 * std::cos(a),
          (box.top + box.bottom) / 2 - (box.bottom - box.top) / 2 * std::sin(a)};
}

// Decodes n bytes at p without relying on a terminating zero.
std::u16string FromCodePage(const char* p, std::size_t n) { return AnsiToUtf16(std::string_view(p, n)); }

MfPathOp Op(MfPathOp::Kind kind, MfPoint a, MfPoint b, MfPoint c) {
  MfPathOp op;
  op.kind = kind;
  op.p[0] = a;
  op.p[1] = b;
  op.p[2] = c;
  return op;
}

MfPathOp ArcOp(MfPathOp::Kind kind, const MfRect& box, double start, double sweep) {
  MfPathOp op;
  op.kind = kind;
  op.box = box;
  op.start = start;
  op.sweep = sweep;
  return op;
}

// A closed outline going clockwise on screen from the top-left corner. It is used for both filled
// rectangles and rectangular regions.
MfPath RectPath(const MfRect& r) {
  return {Op(MfPathOp::Move, {r.left, r.top}), Op(MfPathOp::Line, {r.right, r.top}),
          Op(MfPathOp::Line, {r.right, r.bottom}), Op(MfPathOp::Line, {r.left, r.bottom}), Op(MfPathOp::Close)};
}

// Unknown style bits fall back to solid. A negative width is made positive.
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

// Unknown brush styles yield ObjKind::Other. Its brush colour is still set, but Select ignores it.
Object BrushObject(std::uint32_t style, MfColor color, std::uint32_t hatch) {
  Object o;
  o.kind = ObjKind::Brush;
  o.brush.color = color;
  switch (style) {
    case U_BS_NULL:
      o.brush.style = MfBrushStyle::Null;
      break;
    case U_BS_HATCHED:
      // The styles past HS_DIAGCROSS are solid fills of the brush colour.
      o.brush.style = hatch <= U_HS_DIAGCROSS ? MfBrushStyle::Hatched : MfBrushStyle::Solid;
      // Out-of-range hatch numbers are clamped, so brush.hatch always stays within the hatched
      // range.
      o.brush.hatch = int(std::min<std::uint32_t>(hatch, U_HS_DIAGCROSS));
      break;
    case U_BS_SOLID:
      o.brush.style = MfBrushStyle::Solid;
      break;
    default:
      o.kind = ObjKind::Other;
      break;
  }
  return o;
}

// ---------------------------------------------------------------------------
// Mapping, as GDI keeps it: the window is mapped onto the viewport, fixed
// map modes by the device's size, extents only in the scalable modes.

MfXform Player::PageXform() const {
  // Maps winOrg onto vpOrg with scale vpExt/winExt on each axis. With winOrg.x 100, vpOrg.x 0 and
  // sx 2, logical x 100 lands on 0 and 110 on 20. SetExtent refuses zero extents, so the division
  // has a non-zero divisor whenever the extents came from there.
  const double sx = dc_.vpExt.x / dc_.winExt.x, sy = dc_.vpExt.y / dc_.winExt.y;
  return MfXform{sx, 0, 0, sy, dc_.vpOrg.x - dc_.winOrg.x * sx, dc_.vpOrg.y - dc_.winOrg.y * sy};
}

void Player::SetMapMode(int mode) {
  // Out-of-range modes and re-selecting the current mode leave every extent as it is.
  if (mode < U_MM_MIN || mode > U_MM_MAX || mode == dc_.mapMode) return;
  double unitsPerMm = 0;
  switch (mode) {
    case U_MM_LOMETRIC:
      unitsPerMm = 10;
      break;
    case U_MM_HIMETRIC:
      unitsPerMm = 100;
      break;
    case U_MM_LOENGLISH:
      unitsPerMm = 100 / 25.4;
      break;
    case U_MM_HIENGLISH:
      unitsPerMm = 1000 / 25.4;
      break;
    case U_MM_TWIPS:
      unitsPerMm = 1440 / 25.4;
      break;
    default:
      break;
  }
  dc_.mapMode = mode;
  if (mode == U_MM_TEXT) {
    // In the text mode one logical unit is one device unit.
    dc_.winExt = dc_.vpExt = {1, 1};
  } else if (unitsPerMm > 0) {
    // y grows upwards in the metric and English modes.
    dc_.winExt = {devMm_.x * unitsPerMm, devMm_.y * unitsPerMm};
    // Example in the high metric mode: a device 200 mm and 800 px wide gets winExt.x 20000 and
    // vpExt.x 800, which is 0.04 px per unit, and y is flipped by the negative vpExt.y.
    dc_.vpExt = {devPx_.x, -devPx_.y};
  } else {
    AdjustIsotropic();  // the scalable modes start from the extents the last mode left
  }
  Apply();
}

// A zero or non-finite extent is dropped instead of stored, which keeps the divisions in PageXform
// and AdjustIsotropic away from zero and NaN.
void Player::SetExtent(MfPoint& ext, MfPoint value) {
  if (!Scalable() || value.x == 0 || value.y == 0 || !Finite(value)) return;
  ext = value;
  AdjustIsotropic();
  Apply();
}

void Player::ScaleExtent(MfPoint& ext, double xNum, double xDen, double yNum, double yDen) {
  if (!Scalable() || xDen == 0 || yDen == 0) return;
  // Going through SetExtent means a product that comes out zero or non-finite is rejected as well.
  const MfPoint value{ext.x * xNum / xDen, ext.y * yNum / yDen};
  SetExtent(ext, value);
}

// In the isotropic mode a unit is as long on both axes: the viewport extent
// that would make it longer on one axis is shortened to match the other.
void Player::AdjustIsotropic() {
  if (dc_.mapMode != U_MM_ISOTROPIC) return;
  // Compares device units per logical unit on each axis and shrinks the larger one. With winExt
  // (100,100) and vpExt (400,-200), xs 4 is larger than ys 2, so vpExt.x becomes 200 and keeps its
  // sign.
  const double xs = std::fabs(dc_.vpExt.x / dc_.winExt.x), ys = std::fabs(dc_.vpExt.y / dc_.winExt.y);
  if (xs > ys)
    dc_.vpExt.x = std::copysign(std::fabs(dc_.winExt.x) * ys, dc_.vpExt.x);
  else if (ys > xs)
    dc_.vpExt.y = std::copysign(std::fabs(dc_.winExt.y) * xs, dc_.vpExt.y);
}

// A negative relative goes back that many saved levels, and a positive one goes to that absolute
// level. With depth_ 3, -1 gives level 2 and 1 gives level 0. A value of 0, or one deeper than
// depth_, does nothing.
void Player::Restore(int relative) {
  std::size_t level;  // the depth to go back to
  if (relative < 0) {
    const std::size_t back = std::size_t(-std::int64_t(relative));
    if (back > depth_) return;
    level = depth_ - back;
  } else {
    if (std::size_t(relative) > depth_ || relative == 0) return;
    level = std::size_t(relative) - 1;
  }
  while (depth_ > level) {
    --depth_;
    // A level whose snapshot is not in stack_ just lowers the depth. Each level that has one
    // copies it into dc_ and truncates the stack, so the deepest one reached wins.
    if (depth_ < stack_.size()) {
      dc_ = stack_[depth_];
      stack_.resize(depth_);
    }
  }
  Apply();
  // The restored context carries its own effective clip, which is pushed to the canvas here.
  canvas_.SetClip(dc_.effective);
}

// ---------------------------------------------------------------------------
// Clipping: regions in device units, rectangles in logical units mapped the
// moment they are given, as GDI keeps them.

MfRegionRef Player::LogicalRectRegion(MfRect r) { return LogicalRectsRegion({Normal(r)}); }

MfRegionRef Player::LogicalRectsRegion(const std::vector<MfRect>& rects) {
  const MfXform x = ToDevice();
  // Without rotation or shear, a rectangle stays a rectangle in device units, so only its two
  // corners are mapped and reordered. Otherwise the outlines go to the canvas as one path together
  // with the transform.
  if (x.m12 == 0 && x.m21 == 0) {
    std::vector<MfRect> device;
    device.reserve(rects.size());
    for (const MfRect& r : rects) {
      const MfPoint a = x.Map({r.left, r.top}), b = x.Map({r.right, r.bottom});
      device.push_back(Normal({a.x, a.y, b.x, b.y}));
    }
    return canvas_.RectRegion(device);
  }
  MfPath path;
  for (const MfRect& r : rects) {
    const MfPath one = RectPath(r);
    path.insert(path.end(), one.begin(), one.end());
  }
  return canvas_.PathRegion(path, x, true);
}

MfRegionRef Player::DeviceRectsRegion(std::vector<MfRect> rects) {
  // The rectangles already count in device units. Because this transform only scales and moves,
  // mapping two corners suffices.
  const MfXform x = DeviceXform();  // scales and moves only
  for (MfRect& r : rects) {
    const MfPoint a = x.Map({r.left, r.top}), b = x.Map({r.right, r.bottom});
    r = Normal({a.x, a.y, b.x, b.y});
  }
  return canvas_.RectRegion(rects);
}

void Player::OffsetClip(MfPoint logical) {
  if (!dc_.clip || !Finite(logical)) return;
  const MfXform x = ToDevice();
  // An offset is a displacement, so only the linear part of the transform is applied and its
  // translation is left out. With a uniform scale of 2, logical (5,0) moves the region by 10
  // device units.
  dc_.clip = canvas_.Offset(dc_.clip, {logical.x * x.m11 + logical.y * x.m21, logical.x * x.m12 + logical.y * x.m22});
  ClipChanged();
}

// The effective clip is the intersection of the meta region and the clip region, or whichever of
// the two exists. With neither, it is empty and no clip is set.
void Player::ClipChanged() {
  if (!dc_.meta)
    dc_.effective = dc_.clip;
  else if (!dc_.clip)
    dc_.effective = dc_.meta;
  else
    dc_.effective = canvas_.Combine(dc_.meta, dc_.clip, MfRegionMode::And);
  canvas_.SetClip(dc_.effective);
}

// ---------------------------------------------------------------------------
// Drawing.

MfBrush Player::BrushToDraw() {
  const Brush& b = dc_.brush;
  MfBrush out;
  out.style = b.style;
  out.color = b.color;
  out.hatch = b.hatch;
  // The brush origin is kept in logical units and mapped only when the brush is used, so it
  // follows the current mapping.
  out.origin = DeviceXform().Map(dc_.brushOrg);
  // The gaps between hatch lines are painted only in the opaque background mode.
  if (b.style == MfBrushStyle::Hatched && dc_.opaque) out.background = dc_.bkColor;
  if (b.style == MfBrushStyle::Pattern) out.pattern = b.mono ? Recoloured(b.pattern) : b.pattern;
  return out;
}

// A one-bit pattern or bitmap in the text colour (its 0 bits) and the
// background colour (its 1 bits).
MfBitmapRef Player::Recoloured(const MfBitmapRef& mask) {
  // Caches the last result, keyed by the mask and both colours, so a pattern brush used over and
  // over is recoloured once until a colour or the mask changes.
  if (mono_.mask == mask && mono_.fore == dc_.textColor && mono_.back == dc_.bkColor) return mono_.result;
  // The work is charged before the copy is allocated.
  Charge(mask->pixels.size());
  auto out = std::make_shared<MfBitmap>(*mask);
  const std::uint32_t fore = Argb(dc_.textColor), back = Argb(dc_.bkColor);
  // Every pixel that is not exactly opaque black takes the background colour.
  for (std::uint32_t& p : out->pixels) p = p == kOpaqueBlack ? fore : back;
  mono_ = {mask, out, dc_.textColor, dc_.bkColor};
  return out;
}

void Player::Shape(MfPath path, bool stroke, bool fill) {
  if (path.empty()) return;
  // While a path is being recorded, the shape joins path_ and nothing is drawn.
  if (inPath_) {
    path_.insert(path_.end(), path.begin(), path.end());
    return;
  }
  // A null pen or a null brush is skipped on its own side, and a shape with neither draws nothing.
  const MfPen* pen = stroke && dc_.pen.style != MfPenStyle::Null ? &dc_.pen : nullptr;
  std::optional<MfBrush> brush;
  if (fill && dc_.brush.style != MfBrushStyle::Null) brush = BrushToDraw();
  if (pen || brush) canvas_.DrawPath(path, pen, brush ? &*brush : nullptr, dc_.winding);
}

void Player::Rectangle(MfRect r) { Shape(RectPath(Normal(r)), true, true); }

void Player::RoundRect(MfRect r, double w, double h) {
  r = Normal(r);
  // The corner sizes are the full width and height of each corner ellipse, so they are clamped to
  // the rectangle's size. A zero size leaves square corners.
  w = std::min(std::fabs(w), r.right - r.left);
  h = std::min(std::fabs(h), r.bottom - r.top);
  if (w <= 0 || h <= 0) return Rectangle(r);
  const MfRect tl{r.left, r.top, r.left + w, r.top + h}, tr{r.right - w, r.top, r.right, r.top + h};
  const MfRect br{r.right - w, r.bottom - h, r.right, r.bottom}, bl{r.left, r.bottom - h, r.left + w, r.bottom};
  // The outline starts on the right edge at angle 0 of the top-right corner box. It then runs
  // counterclockwise through the top-left, bottom-left and bottom-right corners in 90-degree
  // steps.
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
  const double a = AngleOn(box, start), b = AngleOn(box, end);
  double sweep = b - a;
  // Equal start and end angles make a full turn: the sweep lands in -360..0 exclusive of 0 when
  // clockwise and in 0..360 exclusive of 0 otherwise. Counterclockwise from 90 to 0 gives -90,
  // which becomes 270.
  if (dc_.clockwise) {
    while (sweep >= 0) sweep -= 360;
  } else {
    while (sweep <= 0) sweep += 360;
  }
  MfPath path;
  // A pie starts at the centre, so closing it draws both radii. A chord starts on the ellipse, so
  // closing it draws the straight chord. A plain arc is neither closed nor filled.
  if (kind == ArcKind::Pie)
    path.push_back(Op(MfPathOp::Move, {(box.left + box.right) / 2, (box.top + box.bottom) / 2}));
  else
    path.push_back(ArcOp(MfPathOp::ArcMove, box, a, 0));
  path.push_back(ArcOp(MfPathOp::Arc, box, a, sweep));
  if (kind != ArcKind::Arc) path.push_back(Op(MfPathOp::Close));
  Shape(std::move(path), true, kind != ArcKind::Arc);
}

void Player::Poly(const std::vector<MfPoint>& pts, bool closed) {
  if (pts.empty()) return;
  MfPath path;
  path.reserve(pts.size() + 1);
  path.push_back(Op(MfPathOp::Move, pts[0]));
  for (std::size_t i = 1; i < pts.size(); ++i) path.push_back(Op(MfPathOp::Line, pts[i]));
  if (closed) path.push_back(Op(MfPathOp::Close));
  // Only closed shapes are filled, so polylines are stroked only.
  Shape(std::move(path), true, closed);
}

void Player::PolyPoly(const std::vector<MfPoint>& pts, const std::vector<std::uint32_t>& counts, bool closed) {
  MfPath path;
  std::size_t at = 0;
  for (std::uint32_t n : counts) {
    // Each count must fit in the points left over. Because at never passes pts.size(), the
    // subtraction cannot wrap around.
    if (n > pts.size() - at) throw BadRecord{};
    if (n == 0) continue;
    path.push_back(Op(MfPathOp::Move, pts[at]));
    for (std::size_t i = 1; i < n; ++i) path.push_back(Op(MfPathOp::Line, pts[at + i]));
    if (closed) path.push_back(Op(MfPathOp::Close));
    at += n;
  }
  Shape(std::move(path), true, closed);
}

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
  // Every three points make one cubic. One or two points left over at the end are dropped.
  for (; i + 3 <= pts.size(); i += 3) path.push_back(Op(MfPathOp::Cubic, pts[i], pts[i + 1], pts[i + 2]));
  // The current position moves to the end of the last whole curve, and stays where it is if none
  // fitted.
  if (fromCurrent && !pts.empty()) dc_.cur = path.back().kind == MfPathOp::Cubic ? path.back().p[2] : dc_.cur;
  // Dropping the leading move keeps the recorded figure connected to its previous segment instead
  // of starting a new subpath.
  if (inPath_ && fromCurrent) path.erase(path.begin());  // the figure goes on from where it stands
  Shape(std::move(path), true, false);
}

void Player::LineTo(MfPoint p) {
  if (inPath_) {
    // In path mode the line continues the figure being recorded, without a move of its own.
    path_.push_back(Op(MfPathOp::Line, p));
  } else {
    Shape({Op(MfPathOp::Move, dc_.cur), Op(MfPathOp::Line, p)}, true, false);
  }
  dc_.cur = p;
}

void Player::Text(MfPoint at, const std::u16string& text, std::uint32_t options, const MfRect* box,
                  const MfFont& font) {
  if (inPath_) return;
  const bool clipped = box && (options & U_ETO_CLIPPED);
  // Clipping to the box is temporary: it is intersected with the effective clip here and undone
  // after drawing, and dc_ is left unchanged.
  if (clipped) canvas_.SetClip(canvas_.Combine(dc_.effective, LogicalRectRegion(*box), MfRegionMode::And));
  // The opaque box is filled with the background colour even when the string is empty.
  if (box && (options & U_ETO_OPAQUE)) {
    MfBrush bk;
    bk.color = dc_.bkColor;
    canvas_.DrawPath(RectPath(Normal(*box)), nullptr, &bk, false);
  }
  if (!text.empty()) {
    // With the update-current-position alignment the record's own position is ignored and the text
    // starts at dc_.cur.
    if (dc_.textAlign & kTaUpdateCp) at = dc_.cur;
    canvas_.DrawText(at, text, font, dc_.textColor, dc_.textAlign, dc_.opaque ? &dc_.bkColor : nullptr);
  }
  if (clipped) canvas_.SetClip(dc_.effective);
}

void Player::Text8(MfPoint at, std::string_view bytes, std::uint32_t options, const MfRect* box) {
  MfFont font = dc_.font;
  font.face = FaceToDraw(font.charset, font.face);
  // The bytes are decoded with the font's own charset and face. Only the drawing uses the face
  // that FaceToDraw returns.
  Text(at, DecodeText(bytes, dc_.font.charset, dc_.font.face), options, box, font);
}

// A block transfer. An operation on a source that the record does not
// carry, or on the pattern of the null brush, draws nothing.
void Player::Raster(MfRect target, const MfBitmap* source, MfRect from, std::uint32_t rop32) {
  if (inPath_) return;
  // Takes the ternary operation code from bits 16 to 23 of the 32-bit code, so 0x00CC0020 gives
  // 0xCC.
  const unsigned rop = (rop32 >> 16) & 0xFF;
  if (RopUsesSource(rop) && !source) return;
  std::optional<MfBrush> brush;
  if (RopUsesPattern(rop)) {
    if (dc_.brush.style == MfBrushStyle::Null) return;
    brush = BrushToDraw();
  }
  // A mirrored source becomes a mirrored target, so the canvas sees
  // ordered source rectangles only.
  if (from.left > from.right) {
    std::swap(from.left, from.right);
    std::swap(target.left, target.right);
  }
  if (from.top > from.bottom) {
    std::swap(from.top, from.bottom);
    std::swap(target.top, target.bottom);
  }
  canvas_.Blit(target, RopUsesSource(rop) ? source : nullptr, from, rop, brush ? &*brush : nullptr);
}

// ---------------------------------------------------------------------------
// Bitmaps.

std::optional<Dib> Player::ReadDib(const char* head, std::size_t headSize, const char* bits, std::size_t bitsSize,
                                   unsigned usage, Bits1 bits1, int rows) {
  // When the pixels are not given separately, they follow the header within the same buffer.
  const std::optional<DibHeader> h = ReadDibHeader(head, headSize, usage, bits1);
  if (!h) return std::nullopt;
  if (!bits) {
    bits = head + h->size;
    bitsSize = headSize - h->size;
  }
  // Only the rows actually decoded are charged: width times rows when rows is positive and smaller
  // than the height, the full height otherwise.
  Charge(std::uint64_t(h->width) * std::uint64_t(rows > 0 ? std::min(rows, h->height) : h->height));
  std::optional<MfBitmap> bitmap = DecodeDib(*h, bits, bitsSize, rows);
  if (!bitmap) return std::nullopt;
  return Dib{std::move(*bitmap), h->height, h->topDown, h->mono};
}

// A device-dependent bitmap of a Windows metafile (header at `at`, pixels at
// `bitsAt`): one bit in black (0) and white (1), or 24 and 32 bits.
std::optional<MfBitmap> Player::ReadBitmap16(const Rec& r, std::size_t at, std::size_t bitsAt, bool& mono) {
  // The header is read as 16-bit width, height and bytes per row, then an 8-bit plane count and an
  // 8-bit bit count.
  const std::int64_t w = r.I16(at + 2), h = r.I16(at + 4), widthBytes = r.I16(at + 6);
  const unsigned planes = r.U8(at + 8), bits = r.U8(at + 9);
  if (w <= 0 || h <= 0 || planes != 1 || (bits != 1 && bits != 24 && bits != 32)) return std::nullopt;
  if (std::uint64_t(w * h) > kMaxBitmapPixels) return std::nullopt;
  // Rows are padded to 16 bits. A 10-pixel 1-bit row needs 2 bytes, and a 3-pixel 24-bit row needs
  // (72 + 15) / 16 * 2 = 10.
  if (widthBytes < (w * bits + 15) / 16 * 2) return std::nullopt;
  // Both checks run before At, and the subtraction is done only once bitsAt is known to lie within
  // the record.
  if (bitsAt > r.Size() || std::uint64_t(widthBytes) * std::uint64_t(h) > r.Size() - bitsAt) return std::nullopt;
  const char* p = r.At(bitsAt, std::size_t(widthBytes * h));
  Charge(std::uint64_t(w * h));
  MfBitmap out;
  out.width = int(w);
  out.height = int(h);
  out.pixels.resize(std::size_t(w * h));
  for (std::int64_t y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint8_t*>(p + y * widthBytes);
    for (std::int64_t x = 0; x < w; ++x) {
      std::uint32_t px;
      if (bits == 1) {
        // The leftmost pixel is the high bit of each byte.
        px = (row[x / 8] >> (7 - x % 8)) & 1 ? kOpaqueWhite : kOpaqueBlack;
      } else {
        px = Bgr(row + x * (bits / 8));
      }
      out.pixels[std::size_t(y * w + x)] = px;
    }
  }
  mono = bits == 1;
  return out;
}

std::optional<Object> Player::PatternBrush(std::optional<Dib> dib) {
  if (!dib) return std::nullopt;
  return PatternBrush(std::move(dib->bitmap), dib->mono);
}

std::optional<Object> Player::PatternBrush(std::optional<MfBitmap> bitmap, bool mono) {
  if (!bitmap) return std::nullopt;
  Object o;
  o.kind = ObjKind::Brush;
  o.brush.style = MfBrushStyle::Pattern;
  // The pattern is shared immutably between the object and every brush copied from it.
  o.brush.pattern = std::make_shared<const MfBitmap>(std::move(*bitmap));
  o.brush.mono = mono;
  return o;
}

MfRect Player::DibSource(const Dib& dib, MfPoint src, MfPoint size, int firstScan) {
  const int band = dib.bitmap.height;
  // The band's top row within the whole bitmap, counted from its top.
  const double bandTop = dib.topDown ? firstScan : double(dib.fullHeight) - firstScan - band;
  const double top = dib.topDown ? src.y : dib.fullHeight - src.y - size.y;
  // The source rectangle is made relative to the band. Continuing the example, src.y 0 and size.y
  // 30 give top 70 and a band-relative range of 0 to 30.
  return {src.x, top - bandTop, src.x + size.x, top - bandTop + size.y};
}

// ---------------------------------------------------------------------------
// Objects.

void Player::Select(const Object& o) {
  // A palette or any other kind of object changes nothing here.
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
    case ObjKind::Region:
      // Selecting a region makes it the clipping region.
      SetClipRegion(LogicalRectsRegion(o.region));
      break;
    default:
      break;
  }
}

void Player::SelectStock(std::uint32_t index) {
  Brush brush;
  // The high bit of the index is masked off before matching. Indices 0 to 4 are solid brushes from
  // white to black, and 5 is the null brush.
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
      // The stock pens have width 0.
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
      // Each handled font index resets the font to its default. Indices with no case, such as 9
      // and 15, leave the context as it is.
      dc_.font = MfFont{};
      break;
    default:
      break;
  }
}

// Sizes beyond this are no picture anybody meant to show.
constexpr double kMaxSide = 1 << 20;

bool SizeOk(double w, double h, MfInfo& info) {
  // The negated test also rejects NaN. A size of 0.6 passes and rounds to 1, while 0.4 or anything
  // over 1048576 fails and leaves info as it was.
  if (!(w >= 0.5 && h >= 0.5 && w <= kMaxSide && h <= kMaxSide)) return false;
  info.width = std::max(1, int(std::lround(w)));
  info.height = std::max(1, int(std::lround(h)));
  return true;
}

}  // namespace metafile::detail
