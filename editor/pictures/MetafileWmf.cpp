// The WMF player: the records of a Windows metafile read into the shared
// device context and drawing.

#include <uemf.h>
#include <uwmf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pictures/MetafilePlayer.h"

namespace metafile::detail {

namespace {

// libuemf's WMF getters trust the counts inside a record: every extent they
// read is checked against the record's size here first. The records read
// field by field below need no entry.
void CheckWmfExtent(const Rec& r, unsigned type) {
  std::size_t need = 6;
  auto u16 = [&](std::size_t off) { return std::size_t(r.U16(off)); };
  switch (type) {
    case U_WMR_SAVEDC:
      break;
    case U_WMR_SETBKMODE:
    case U_WMR_SETPOLYFILLMODE:
    case U_WMR_SETTEXTALIGN:
    case U_WMR_SETMAPMODE:
    case U_WMR_RESTOREDC:
    case U_WMR_SELECTOBJECT:
    case U_WMR_DELETEOBJECT:
    case U_WMR_SELECTCLIPREGION:
      need += 2;
      break;
    case U_WMR_SETWINDOWORG:
    case U_WMR_SETWINDOWEXT:
    case U_WMR_OFFSETWINDOWORG:
    case U_WMR_SETVIEWPORTORG:
    case U_WMR_SETVIEWPORTEXT:
    case U_WMR_OFFSETVIEWPORTORG:
    case U_WMR_OFFSETCLIPRGN:
    case U_WMR_SETBKCOLOR:
    case U_WMR_SETTEXTCOLOR:
    case U_WMR_MOVETO:
    case U_WMR_LINETO:
      need += 4;
      break;
    case U_WMR_SCALEWINDOWEXT:
    case U_WMR_SCALEVIEWPORTEXT:
    case U_WMR_INTERSECTCLIPRECT:
    case U_WMR_EXCLUDECLIPRECT:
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
      r.At(8, polys * 2);
      std::size_t points = 0;
      for (std::size_t i = 0; i < polys; ++i) points += u16(8 + i * 2);
      need += 2 + polys * 2 + points * 4;
      break;
    }
    case U_WMR_TEXTOUT:
      need += 2 + ((u16(6) + 1) & ~std::size_t(1)) + 4;
      break;
    case U_WMR_EXTTEXTOUT: {
      const std::size_t opts = u16(12);
      need += 8 + ((opts & (U_ETO_OPAQUE | U_ETO_CLIPPED)) ? 8 : 0) + u16(10);
      break;
    }
    default:
      return;  // not read by a getter
  }
  r.At(0, need);
}

// The first window extent of a WMF without placeable header.
std::optional<MfPoint> FirstWindowExt(const char* data, std::size_t size, std::size_t off) {
  // Walks the records by the same rules as PlayWmf's loop: a size under 6 or past the data stops
  // the search, so each step moves forward at least 6 bytes.
  const char* limit = data + size;
  while (off < size && size - off >= 6) {
    const char* rec = data + off;
    const std::size_t n = U_WMRRECSAFE_get(rec, limit);
    if (n < 6 || n > size - off) return std::nullopt;
    const unsigned type = std::uint8_t(rec[4]);
    if (type == U_WMR_EOF) return std::nullopt;
    if (type == U_WMR_SETWINDOWEXT) {
      // The record must hold its 6 header bytes and the two 16-bit extents after them before the
      // getter reads them.
      if (n < 10) return std::nullopt;
      U_POINT16 ext{};
      if (U_WMRSETWINDOWEXT_get(rec, &ext) <= 0) return std::nullopt;
      // The extent is returned with its sign; PlayWmf takes its magnitude and makes each side at
      // least 1.
      return MfPoint{double(ext.x), double(ext.y)};
    }
    off += n;
  }
  return std::nullopt;
}

// What each record played below does; every other one is only passed over.
RecordKind WmfKind(unsigned t) {
  // PlayWmf uses this to set drawn_ after a Draws record and, when a Creates record fails, to
  // still fill a slot.
  switch (t) {
    case U_WMR_LINETO:
    case U_WMR_RECTANGLE:
    case U_WMR_ROUNDRECT:
    case U_WMR_ELLIPSE:
    case U_WMR_ARC:
    case U_WMR_PIE:
    case U_WMR_CHORD:
    case U_WMR_POLYGON:
    case U_WMR_POLYLINE:
    case U_WMR_POLYPOLYGON:
    case U_WMR_TEXTOUT:
    case U_WMR_EXTTEXTOUT:
    case U_WMR_PATBLT:
    case U_WMR_BITBLT:
    case U_WMR_STRETCHBLT:
    case U_WMR_DIBBITBLT:
    case U_WMR_DIBSTRETCHBLT:
    case U_WMR_STRETCHDIB:
    case U_WMR_SETDIBTODEV:
      return RecordKind::Draws;
    case U_WMR_CREATEPENINDIRECT:
    case U_WMR_CREATEBRUSHINDIRECT:
    case U_WMR_CREATEFONTINDIRECT:
    case U_WMR_CREATEPATTERNBRUSH:
    case U_WMR_DIBCREATEPATTERNBRUSH:
    case U_WMR_CREATEREGION:
    // Palettes and device bitmaps are held only as Other objects, but they take slots so that the
    // numbering of later objects stays right.
    case U_WMR_CREATEPALETTE:
    case U_WMR_CREATEBITMAPINDIRECT:
    case U_WMR_CREATEBITMAP:
      return RecordKind::Creates;
    default:
      return RecordKind::Sets;
  }
}

// A surface that keeps only the bounds, in device pixels, of what is drawn
// on it, clipping left aside.
class BoundsCanvas final : public MfCanvas {
 public:
  // Empty until some point of a drawing lands within kFar of the device origin.
  const std::optional<MfRect>& Drawn() const { return drawn_; }

  // Every point mapped afterwards uses this transform, so the bounds follow the Player's window,
  // viewport and world state as Apply sets it.
  void SetTransform(const MfXform& toDevice) override { xf_ = toDevice; }
  // Pen and fill flags do not matter here; only the path's points, mapped to device pixels, are
  // gathered. For a cubic, the curve lies inside its control points, so those points are enough.
  void DrawPath(const MfPath& path, const MfPen* pen, const MfBrush*, bool) override {
    std::optional<MfRect> shape;
    for (const MfPathOp& op : path) {
      switch (op.kind) {
        case MfPathOp::Close:
          break;
        case MfPathOp::ArcMove:
        case MfPathOp::Arc: {
          // Points along the arc, close enough for a picture's edge.
          if (!Finite(op.sweep) || !Finite(op.start)) break;
          // One point every 10 degrees or less. A sweep of 90 gives 10 steps, so 11 points 9
          // degrees apart; the clamp keeps a huge sweep to 400 steps.
          const int steps = std::clamp(int(std::fabs(op.sweep) / 10) + 1, 1, 400);
          for (int i = 0; i <= steps; ++i) Add(shape, PointOn(op.box, op.start + op.sweep * i / steps));
          break;
        }
        case MfPathOp::Cubic:
          for (const MfPoint& p : op.p) Add(shape, p);
          break;
        default:
          // Moves and lines carry their point in p[0].
          Add(shape, op.p[0]);
          break;
      }
    }
    if (!shape) return;
    // What a wide pen adds beyond the one pixel that a line covers.
    const double pad = pen ? std::max(0.0, pen->width * std::hypot(xf_.m11, xf_.m12) - 1) / 2 : 0;
    Extend({shape->left - pad, shape->top - pad, shape->right + pad, shape->bottom + pad});
  }
  // The metrics of the font are the surface's: a cell as high as the font
  // and half as wide per character stands for the text.
  void DrawText(MfPoint at, const std::u16string& text, const MfFont& font, MfColor, unsigned align,
                const MfColor*) override {
    const MfPoint o = xf_.Map(at);
    // A height of 0 stands for 12 device pixels. Otherwise the height's magnitude is scaled by the
    // length of the mapped y axis, so a negative height counts the same as a positive one.
    const double h = (font.height == 0 ? 12 : std::fabs(font.height) * std::hypot(xf_.m21, xf_.m22));
    // For example, h = 20 and 6 characters give a cell 60 pixels wide.
    const double w = h * double(text.size()) / 2;
    double x = o.x, y = o.y;
    // Centre is tested with all its bits before right, so a value holding every centre bit is
    // centred rather than right-aligned.
    if ((align & kTaCenter) == kTaCenter)
      x -= w / 2;
    else if (align & kTaRight)
      x -= w;
    // The baseline is taken as 80% of the cell down: with h = 20 the cell starts 16 pixels above
    // the point.
    if ((align & kTaBaseline) == kTaBaseline)
      y -= h * 0.8;
    else if (align & kTaBottom)
      y -= h;
    Extend({x, y, x + w, y + h});
  }
  // Taking the bounds of the four corners keeps a target with negative width or height ordered.
  // The bitmap, the raster operation and the brush play no part.
  void Blit(const MfRect& target, const MfBitmap*, const MfRect&, unsigned, const MfBrush*) override {
    std::optional<MfRect> box;
    for (const MfPoint& p : {MfPoint{target.left, target.top}, MfPoint{target.right, target.top},
                             MfPoint{target.left, target.bottom}, MfPoint{target.right, target.bottom}})
      Add(box, p);
    if (box) Extend(*box);
  }
  // No region is ever made and Combine gives null too, so the probe's clip state stays empty.
  MfRegionRef RectRegion(const std::vector<MfRect>&) override { return nullptr; }
  MfRegionRef PathRegion(const MfPath&, const MfXform&, bool) override { return nullptr; }
  MfRegionRef Combine(const MfRegionRef&, const MfRegionRef&, MfRegionMode) override { return nullptr; }
  MfRegionRef Offset(const MfRegionRef&, MfPoint) override { return nullptr; }
  void SetClip(const MfRegionRef&) override {}

 private:
  // Sides this far out are no drawing anybody meant to show.
  static constexpr double kFar = 1 << 24;

  // A point that maps to a non-finite value, or past kFar, is dropped rather than stretching the
  // box.
  void Add(std::optional<MfRect>& box, MfPoint logical) const {
    const MfPoint p = xf_.Map(logical);
    if (!Finite(p) || std::fabs(p.x) > kFar || std::fabs(p.y) > kFar) return;
    // The first kept point starts the box as a rectangle of zero size.
    if (!box) box = MfRect{p.x, p.y, p.x, p.y};
    box->left = std::min(box->left, p.x), box->top = std::min(box->top, p.y);
    box->right = std::max(box->right, p.x), box->bottom = std::max(box->bottom, p.y);
  }
  void Extend(const MfRect& r) {
    // A side that is not finite drops the whole rectangle.
    if (!Finite(r.left) || !Finite(r.top) || !Finite(r.right) || !Finite(r.bottom)) return;
    if (!drawn_) {
      drawn_ = r;
      return;
    }
    drawn_->left = std::min(drawn_->left, r.left), drawn_->top = std::min(drawn_->top, r.top);
    drawn_->right = std::max(drawn_->right, r.right), drawn_->bottom = std::max(drawn_->bottom, r.bottom);
  }

  MfXform xf_;
  std::optional<MfRect> drawn_;
};

}  // namespace

// objects_ is ordered by key, so walking up from 0 stops at the first gap. With slots 0, 1 and 3
// taken, the result is 2. If every slot from 0 to 0xFFFF is taken, slot reaches 0x10000 and none
// is returned, since the WMF records name objects by 16-bit indices.
std::optional<std::uint32_t> Player::FreeWmfSlot() const {
  std::uint32_t slot = 0;
  for (const auto& [index, object] : objects_) {
    if (index != slot) break;
    ++slot;
  }
  if (slot > 0xFFFF) return std::nullopt;
  return slot;
}

std::uint32_t Player::WmfSlot() const {
  const std::optional<std::uint32_t> slot = FreeWmfSlot();
  // A create record with no free slot fails as BadRecord. PlayWmf's catch then finds no slot
  // either, so nothing is stored.
  if (!slot) throw BadRecord{};
  return *slot;
}

std::optional<Dib> Player::WmfDib(const Rec& r, std::size_t at, unsigned usage, Bits1 bits1, int rows) {
  // A DIB offset at or past the record's end gives no DIB. Otherwise the rest of the record is
  // read as one packed DIB.
  if (at >= r.Size()) return std::nullopt;
  return ReadDib(r.At(at, r.Size() - at), r.Size() - at, nullptr, 0, usage, bits1, rows);
}

// PATBLT, and the BITBLT, STRETCHBLT and DIB forms of them, with their
// bitmap or without it (then one field more and no bitmap: the record's
// size tells).
void Player::WmfBlit(const Rec& r, unsigned type) {
  // The raster operation is 32 bits at offset 6; its byte at bits 16 to 23 says whether a source
  // bitmap is read.
  const std::uint32_t rop = r.U32(6);
  const bool usesSource = RopUsesSource((rop >> 16) & 0xFF);
  if (type == U_WMR_PATBLT) {
    // PATBLT's fields run height, width, y, x. Height 10, width 20, y 5, x 3 give the target {3,
    // 5, 23, 15}.
    const double h = r.I16(10), w = r.I16(12), y = r.I16(14), x = r.I16(16);
    return Raster({x, y, x + w, y + h}, nullptr, {}, rop);
  }
  // Byte 5 is the high byte of the 16-bit field that holds the type. For example, 9 there makes 24
  // bytes the bare size, which fits a BITBLT whose target fields end at offset 24.
  const bool bare = r.Size() == (std::size_t(r.U8(5)) + 3) * 2;
  const bool stretch = type == U_WMR_STRETCHBLT || type == U_WMR_DIBSTRETCHBLT;
  double sw = 0, sh = 0, sy = 0, sx = 0;
  // The bare form has one 16-bit field more before the target, which moves the target 2 bytes on.
  std::size_t at;  // the target's fields
  if (stretch) {
    // The source's height, width, y and x sit at 10, 12, 14 and 16.
    sh = r.I16(10), sw = r.I16(12), sy = r.I16(14), sx = r.I16(16);
    at = bare ? 20 : 18;
  } else {
    sy = r.I16(10), sx = r.I16(12);
    at = bare ? 16 : 14;
  }
  const double h = r.I16(at), w = r.I16(at + 2), y = r.I16(at + 4), x = r.I16(at + 6);
  // A plain BITBLT copies a source as big as its target.
  if (!stretch) sw = w, sh = h;
  // Both rectangles are origin plus size, and negative sizes are kept as given.
  const MfRect target{x, y, x + w, y + h}, from{sx, sy, sx + sw, sy + sh};
  // No bitmap is decoded when there is none or the operation does not use it; Raster gets a null
  // source.
  if (bare || !usesSource) return Raster(target, nullptr, from, rop);
  // The bitmap follows the 8 bytes of the target's four fields.
  const std::size_t bitmapAt = at + 8;
  if (type == U_WMR_DIBBITBLT || type == U_WMR_DIBSTRETCHBLT) {
    // The DIB forms hold a packed DIB in RGB colours, and a one-bit DIB uses its own colour table.
    const std::optional<Dib> dib = WmfDib(r, bitmapAt, U_DIB_RGB_COLORS, Bits1::Table);
    if (dib) Raster(target, &dib->bitmap, from, rop);
    return;
  }
  // A one-bit device bitmap takes the text and background colours.
  bool mono = false;
  // Pixels start 10 bytes after the bitmap's header fields; `mono` comes back true for a one-bit
  // bitmap.
  std::optional<MfBitmap> bitmap = ReadBitmap16(r, bitmapAt, bitmapAt + 10, mono);
  if (!bitmap) return;
  if (mono) {
    const MfBitmapRef coloured = Recoloured(std::make_shared<const MfBitmap>(std::move(*bitmap)));
    Raster(target, coloured.get(), from, rop);
  } else {
    Raster(target, &*bitmap, from, rop);
  }
}

// A region object: nextInChain, ObjectType, ObjectCount (4 bytes),
// RegionSize, ScanCount, MaxScan, the bounds, then the scans, each a count
// of x coordinates, top, bottom, the left-right pairs and the count again.
std::optional<std::vector<MfRect>> Player::WmfRegionRects(const Rec& r) const {
  // Only ObjectType 6 is read as a region. Any other type gives nullopt, and CREATEREGION then
  // stores an object that selects nothing.
  const std::size_t at = 6;
  if (r.U16(at + 2) != 6) return std::nullopt;
  // ScanCount lies at 10, after nextInChain, ObjectType, the 4-byte ObjectCount and RegionSize.
  // The scans start at 22, after MaxScan and the 8-byte bounds.
  const std::size_t scans = r.U16(at + 10);
  std::size_t p = at + 22;
  std::vector<MfRect> rects;
  for (std::size_t s = 0; s < scans; ++s) {
    const std::size_t count = r.U16(p);
    // The x coordinates come in left-right pairs, so an odd count cannot be read.
    if (count % 2) return std::nullopt;
    const double top = r.I16(p + 2), bottom = r.I16(p + 4);
    // One check covers the pairs and the trailing count word, before any pair is read.
    r.At(p + 6, count * 2 + 2);
    for (std::size_t k = 0; k < count; k += 2)
      rects.push_back({double(r.I16(p + 6 + k * 2)), top, double(r.I16(p + 8 + k * 2)), bottom});
    // A scan takes 2 bytes for the count, 2 for top, 2 for bottom, the pairs, then 2 for the count
    // again. A count of 4 takes 16 bytes.
    p += 8 + count * 2;
  }
  return rects;
}

MfPoint P16(const U_POINT16& p) { return {double(p.x), double(p.y)}; }
MfRect R16(const U_RECT16& r) { return {double(r.left), double(r.top), double(r.right), double(r.bottom)}; }

// `r` bounds every read this player makes itself; `rec` is the same bytes, handed to libuemf's
// getters.
void Player::WmfRecord(const Rec& r, const char* rec) {
  const unsigned type = std::uint8_t(rec[4]);
  U_POINT16 p1{}, p2{};
  U_RECT16 rc{};
  uint16_t u1 = 0;
  int16_t s1 = 0, s2 = 0;
  U_COLORREF color{};
  const char* data = nullptr;
  // Any getter result that is not positive passes over the record as BadRecord.
  auto need = [](int got) {
    if (got <= 0) throw BadRecord{};
  };
  // Turns a getter's pointer back into an offset, so that all n * 4 bytes of points are checked
  // against the record's end before being read.
  auto points = [&](const char* p, std::size_t n) {
    const std::size_t at = std::size_t(p - rec);
    r.At(at, n * 4);
    std::vector<MfPoint> pts(n);
    for (std::size_t i = 0; i < n; ++i) pts[i] = r.Point16(at + i * 4);
    return pts;
  };
  // This runs before any getter, so a getter never reads past the record.
  CheckWmfExtent(r, type);
  switch (type) {
    case U_WMR_SETMAPMODE:
      need(U_WMRSETMAPMODE_get(rec, &u1));
      SetMapMode(u1);
      break;
    case U_WMR_SETWINDOWORG:
      need(U_WMRSETWINDOWORG_get(rec, &p1));
      SetOrigin(dc_.winOrg, P16(p1));
      break;
    case U_WMR_SETVIEWPORTORG:
      need(U_WMRSETVIEWPORTORG_get(rec, &p1));
      // A framed picture's viewport is the whole picture, so its own viewport records are ignored
      // here and in the extent and offset cases.
      if (!framed_) SetOrigin(dc_.vpOrg, P16(p1));
      break;
    case U_WMR_SETWINDOWEXT:
      need(U_WMRSETWINDOWEXT_get(rec, &p1));
      SetExtent(dc_.winExt, P16(p1));
      break;
    case U_WMR_SETVIEWPORTEXT:
      need(U_WMRSETVIEWPORTEXT_get(rec, &p1));
      if (!framed_) SetExtent(dc_.vpExt, P16(p1));
      break;
    case U_WMR_OFFSETWINDOWORG:
      need(U_WMROFFSETWINDOWORG_get(rec, &p1));
      // The offset is added to the current origin; SetOrigin ignores a result that is not finite.
      SetOrigin(dc_.winOrg, {dc_.winOrg.x + p1.x, dc_.winOrg.y + p1.y});
      break;
    case U_WMR_OFFSETVIEWPORTORG:
      need(U_WMROFFSETVIEWPORTORG_get(rec, &p1));
      if (!framed_) SetOrigin(dc_.vpOrg, {dc_.vpOrg.x + p1.x, dc_.vpOrg.y + p1.y});
      break;
    case U_WMR_SCALEWINDOWEXT:
    case U_WMR_SCALEVIEWPORTEXT:
      // yDenom, yNum, xDenom, xNum; read here, libuemf's getters mix them up.
      if (type == U_WMR_SCALEVIEWPORTEXT && framed_) break;
      // The fields are at 6 (yDenom), 8 (yNum), 10 (xDenom) and 12 (xNum), and are passed in the
      // order x numerator, x denominator, y numerator, y denominator.
      ScaleExtent(type == U_WMR_SCALEWINDOWEXT ? dc_.winExt : dc_.vpExt, r.I16(12), r.I16(10), r.I16(8), r.I16(6));
      break;
    case U_WMR_INTERSECTCLIPRECT:
      need(U_WMRINTERSECTCLIPRECT_get(rec, &rc));
      ClipWith(LogicalRectRegion(R16(rc)), MfRegionMode::And);
      break;
    case U_WMR_EXCLUDECLIPRECT:
      need(U_WMREXCLUDECLIPRECT_get(rec, &rc));
      ClipWith(LogicalRectRegion(R16(rc)), MfRegionMode::Diff);
      break;
    case U_WMR_OFFSETCLIPRGN:
      need(U_WMROFFSETCLIPRGN_get(rec, &p1));
      OffsetClip(P16(p1));
      break;
    case U_WMR_SELECTCLIPREGION: {
      need(U_WMRSELECTCLIPREGION_get(rec, &u1));
      // Only a region object sets the clip; any other kind, or an empty slot, leaves the clip as
      // it is.
      if (auto it = objects_.find(u1); it != objects_.end() && it->second.kind == ObjKind::Region) Select(it->second);
      break;
    }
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
      // Any mode other than opaque draws text and hatches with a transparent background.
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
      // The count array's offset comes from the getter's pointer and is checked again against the
      // record's end.
      const std::size_t at = std::size_t(reinterpret_cast<const char*>(counts16) - rec);
      r.At(at, std::size_t(u1) * 2);
      std::vector<std::uint32_t> counts(u1);
      std::size_t total = 0;
      // The counts are summed in size_t, and `points` then checks total * 4 bytes.
      for (std::size_t i = 0; i < u1; ++i) total += counts[i] = r.U16(at + i * 2);
      PolyPoly(points(data, total), counts, true);
      break;
    }
    case U_WMR_TEXTOUT: {
      need(U_WMRTEXTOUT_get(rec, &p1, &s1, &data));
      // A negative length is refused before it is widened to size_t, where it would become huge.
      if (s1 < 0) throw BadRecord{};
      r.At(std::size_t(data - rec), std::size_t(s1));
      Text8(P16(p1), std::string_view(data, std::size_t(s1)), 0, nullptr);
      break;
    }
    case U_WMR_EXTTEXTOUT: {
      const int16_t* dx = nullptr;
      need(U_WMREXTTEXTOUT_get(rec, &p1, &s1, &u1, &data, &dx, &rc));
      if (s1 < 0) throw BadRecord{};
      r.At(std::size_t(data - rec), std::size_t(s1));
      const MfRect box = R16(rc);
      // The rectangle only counts when one of these options is set; otherwise `rc` is ignored.
      const bool hasBox = u1 & (U_ETO_OPAQUE | U_ETO_CLIPPED);
      Text8(P16(p1), std::string_view(data, std::size_t(s1)), u1, hasBox ? &box : nullptr);
      break;
    }
    case U_WMR_SELECTOBJECT: {
      need(U_WMRSELECTOBJECT_get(rec, &u1));
      if (auto it = objects_.find(u1); it != objects_.end()) Select(it->second);
      break;
    }
    case U_WMR_DELETEOBJECT:
      need(U_WMRDELETEOBJECT_get(rec, &u1));
      // Erasing frees the slot, and the next create takes the lowest free one.
      objects_.erase(u1);
      break;
    case U_WMR_CREATEPENINDIRECT: {
      U_PEN pen{};
      need(U_WMRCREATEPENINDIRECT_get(rec, &pen));
      Object o;
      o.kind = ObjKind::Pen;
      // The first word of the width is read as a signed 16-bit pen width.
      o.pen = PenOf(pen.Style, std::int16_t(pen.Widthw[0]), ColorOf(pen.Color));
      objects_[WmfSlot()] = o;
      break;
    }
    case U_WMR_CREATEBRUSHINDIRECT: {
      need(U_WMRCREATEBRUSHINDIRECT_get(rec, &data));
      const std::size_t at = std::size_t(data - rec);
      // Style at the start, a 4-byte colour at +2, and the hatch at +6.
      objects_[WmfSlot()] = BrushObject(r.U16(at), r.Color(at + 2), r.U16(at + 6));
      break;
    }
    case U_WMR_CREATEFONTINDIRECT: {
      need(U_WMRCREATEFONTINDIRECT_get(rec, &data));
      const std::size_t at = std::size_t(data - rec);
      Object o;
      o.kind = ObjKind::Font;
      // Height, width, escapement at +0, +2, +4; the field at +6 is skipped and the weight is read
      // at +8.
      o.font.height = r.I16(at);
      o.font.width = r.I16(at + 2);
      o.font.escapement = r.I16(at + 4);
      o.font.weight = r.I16(at + 8);
      o.font.italic = r.Get<std::uint8_t>(at + 10) != 0;
      o.font.underline = r.Get<std::uint8_t>(at + 11) != 0;
      o.font.strikeOut = r.Get<std::uint8_t>(at + 12) != 0;
      // This byte decides how Text8 decodes this font's text.
      o.font.charset = r.U8(at + 13);
      std::string face;
      // The face name starts at +18 and ends at a zero byte, after 32 bytes, or at the record's
      // end, whichever comes first.
      for (std::size_t i = at + 18; i < r.Size() && face.size() < 32; ++i) {
        const char c = r.Get<char>(i);
        if (c == 0) break;
        face += c;
      }
      o.font.face = FromCodePage(face.data(), face.size());
      objects_[WmfSlot()] = o;
      break;
    }
    case U_WMR_CREATEPATTERNBRUSH: {
      // A device bitmap's header (14 bytes, the last 4 unused), 18 bytes
      // reserved, then its pixels.
      const std::uint32_t slot = WmfSlot();
      bool mono = false;
      std::optional<MfBitmap> bitmap = ReadBitmap16(r, 6, 38, mono);
      const std::optional<Object> o = PatternBrush(std::move(bitmap), mono);
      // A pattern that cannot be made still takes its slot, as an object that selects nothing.
      objects_[slot] = o ? *o : Object{ObjKind::Other, {}, {}, {}, {}};
      break;
    }
    case U_WMR_DIBCREATEPATTERNBRUSH: {
      // Style, ColorUsage, the DIB. BS_PATTERN stands for a pattern brush
      // made of a bitmap: its colours are RGB, and a one-bit bitmap takes the
      // text and background colours as CreatePatternBrush gives them.
      const std::uint32_t slot = WmfSlot();
      const bool pattern = r.U16(6) == U_BS_PATTERN;
      // Other styles take ColorUsage from offset 8, and a one-bit DIB uses its own colour table.
      const std::optional<Object> o =
          PatternBrush(WmfDib(r, 10, pattern ? U_DIB_RGB_COLORS : r.U16(8), pattern ? Bits1::Mono : Bits1::Table));
      objects_[slot] = o ? *o : Object{ObjKind::Other, {}, {}, {}, {}};
      break;
    }
    case U_WMR_CREATEREGION: {
      const std::uint32_t slot = WmfSlot();
      Object o{ObjKind::Other, {}, {}, {}, {}};
      if (std::optional<std::vector<MfRect>> rects = WmfRegionRects(r)) {
        o.kind = ObjKind::Region;
        o.region = std::move(*rects);
      }
      objects_[slot] = std::move(o);
      break;
    }
    case U_WMR_CREATEPALETTE:
    case U_WMR_CREATEBITMAPINDIRECT:
    case U_WMR_CREATEBITMAP:
      objects_[WmfSlot()] = Object{ObjKind::Other, {}, {}, {}, {}};
      break;
    case U_WMR_PATBLT:
    case U_WMR_BITBLT:
    case U_WMR_STRETCHBLT:
    case U_WMR_DIBBITBLT:
    case U_WMR_DIBSTRETCHBLT:
      WmfBlit(r, type);
      break;
    case U_WMR_STRETCHDIB: {
      // rop, ColorUsage, the source's height, width, y, x, the target's.
      const std::uint32_t rop = r.U32(6);
      // The source's height is at 12, width at 14, y at 16 and x at 18; the target's height,
      // width, y and x follow at 20 to 26, and the DIB at 28.
      const MfPoint srcSize{double(r.I16(14)), double(r.I16(12))}, src{double(r.I16(18)), double(r.I16(16))};
      const double h = r.I16(20), w = r.I16(22), y = r.I16(24), x = r.I16(26);
      const MfRect target{x, y, x + w, y + h};
      // An operation without a source draws with no DIB decoded.
      if (!RopUsesSource((rop >> 16) & 0xFF)) {
        Raster(target, nullptr, {}, rop);
        break;
      }
      const std::optional<Dib> dib = WmfDib(r, 28, r.U16(10), Bits1::Table);
      if (dib) Raster(target, &dib->bitmap, DibSource(*dib, src, srcSize), rop);
      break;
    }
    case U_WMR_SETDIBTODEV: {
      // ColorUsage, ScanCount, StartScan, the source's y and x, height,
      // width, the target's y and x, the DIB.
      const unsigned scans = r.U16(8), first = r.U16(10);
      const MfPoint src{double(r.I16(14)), double(r.I16(12))}, size{double(r.I16(18)), double(r.I16(16))};
      const double y = r.I16(20), x = r.I16(22);
      // With no scans there is nothing to draw, so no DIB is read.
      if (scans == 0) break;
      const std::optional<Dib> dib = WmfDib(r, 24, r.U16(6), Bits1::Table, int(scans));
      // The target is as big as the source, always copied with SRCCOPY; DibSource places the band
      // from `first` on.
      if (dib) Raster({x, y, x + size.x, y + size.y}, &dib->bitmap, DibSource(*dib, src, size, int(first)), U_SRCCOPY);
      break;
    }
    default:
      break;
  }
}

bool Player::PlayWmf(const char* data, std::size_t size, const MfInfo& info, MfPoint origin) {
  const char* limit = data + size;
  U_WMRPLACEABLE placeable{};
  U_WMRHEADER header{};
  // headSize counts the header bytes that come before the first record.
  const int headSize = wmfheader_get(data, limit, &placeable, &header);
  if (headSize <= 0) return false;
  // Anisotropic mapping lets the window and viewport scale x and y on their own.
  dc_.mapMode = U_MM_ANISOTROPIC;
  if (placeable.Key == 0x9AC6CDD7) {
    // Played into its frame: the device is the picture at 96 pixels per
    // inch, the window the placeable header's box and the viewport the
    // whole picture. The file's own viewport records are passed over, so
    // that they cannot move the drawing out of its frame.
    devPx_ = {double(info.width), double(info.height)};
    // Normal orders the box, so a box given right to left still gives a positive extent.
    const MfRect box = Normal(R16(placeable.Dst));
    dc_.winOrg = {box.left, box.top};
    dc_.winExt = {box.right - box.left, box.bottom - box.top};
    // For example, a box 1440 units wide in a picture 96 pixels wide maps 1440 window units onto
    // 96 device pixels.
    dc_.vpExt = devPx_;
    framed_ = true;
  } else {
    // A unit of the first window is a pixel; the picture is what the
    // records draw, from `origin` on.
    devPx_ = FirstWindowExt(data, size, std::size_t(headSize)).value_or(MfPoint{1, 1});
    // A first window extent of (-200, 0) becomes a device of 200 by 1 pixels.
    devPx_ = {std::max(1.0, std::fabs(devPx_.x)), std::max(1.0, std::fabs(devPx_.y))};
    dc_.winExt = dc_.vpExt = devPx_;
    // The device pixel `origin` moves to the picture's (0,0): an origin of (-10, 5) shifts
    // everything by (10, -5).
    deviceToPicture_ = MfXform{1, 0, 0, 1, -origin.x, -origin.y};
  }
  // At 96 pixels per inch, 96 pixels are 25.4 millimetres.
  devMm_ = {devPx_.x * 25.4 / 96, devPx_.y * 25.4 / 96};
  // The canvas gets the starting transform before any record is drawn.
  Apply();

  std::size_t off = std::size_t(headSize);
  try {
    // The loop stops when fewer than 6 bytes, one record header, remain.
    while (size - off >= 6) {
      const char* rec = data + off;
      const std::size_t nSize = U_WMRRECSAFE_get(rec, limit);
      // A size that leads nowhere ends the walk; what came before stays drawn.
      if (nSize < 6 || nSize > size - off) break;
      const unsigned type = std::uint8_t(rec[4]);
      if (type == U_WMR_EOF) break;
      try {
        WmfRecord(Rec(rec, nSize), rec);
        // drawn_ is set only when a drawing record returns without throwing.
        if (WmfKind(type) == RecordKind::Draws) drawn_ = true;
      } catch (const BadRecord&) {
        // The object still takes its slot, so that the later objects keep
        // their numbers, and selects nothing.
        if (WmfKind(type) == RecordKind::Creates) {
          if (const std::optional<std::uint32_t> slot = FreeWmfSlot())
            objects_[*slot] = Object{ObjKind::Other, {}, {}, {}, {}};
        }
      }
      // The walk moves on by the record's size after a failed record too.
      off += nSize;
    }
  } catch (const OverBudget&) {
    // Running over the bitmap budget ends the whole play as false, whatever was drawn before.
    return false;
  }
  // A file of only settings and creates counts as holding nothing drawable.
  return drawn_;
}

bool ReadWmfInfo(const char* data, std::size_t size, MfInfo& info, MfPoint& origin) {
  U_WMRPLACEABLE placeable{};
  U_WMRHEADER header{};
  // At least 18 bytes are needed before the header is read; a header whose iType is not 1 is
  // refused.
  const int headSize = size >= 18 ? wmfheader_get(data, data + size, &placeable, &header) : 0;
  if (headSize <= 0 || header.iType != 1) return false;
  if (placeable.Key == 0x9AC6CDD7) {
    // A zero Inch would make a division by zero below.
    if (placeable.Inch == 0) return false;
    const MfRect box = Normal(R16(placeable.Dst));
    // A box 1440 units wide with Inch 1440 gives 96 pixels.
    return SizeOk((box.right - box.left) * 96 / placeable.Inch, (box.bottom - box.top) * 96 / placeable.Inch, info);
  }
  // Without a frame the picture is the bounds of what its records draw.
  BoundsCanvas bounds;
  // The probe plays the whole file onto BoundsCanvas with no placement and origin (0,0), so its
  // device pixels are the bounds' units.
  Player probe(bounds, {});
  if (!probe.PlayWmf(data, size, info, {}) || !bounds.Drawn()) return false;
  const MfRect drawn = *bounds.Drawn();
  // The bounds are widened to whole pixels: a left of 3.4 gives origin 3.
  origin = {std::floor(drawn.left), std::floor(drawn.top)};
  // A right of 10.2 with origin 3 gives ceil(10.2) - 3 = 8 pixels; a drawing with no width or
  // height still gets 1.
  return SizeOk(std::max(1.0, std::ceil(drawn.right) - origin.x), std::max(1.0, std::ceil(drawn.bottom) - origin.y),
                info);
}

}  // namespace metafile::detail
