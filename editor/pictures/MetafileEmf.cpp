// The EMF player: the records of an enhanced metafile read into the shared
// device context and drawing.

#include <uemf.h>
#include <uemf_safe.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "pictures/MetafilePlayer.h"

namespace metafile::detail {

namespace {

// The mode that replaces the world transform outright; a SETWORLDTRANSFORM record is played as if
// it carried this mode.
constexpr std::uint32_t kMwtSet = 4;  // MWT_SET, which libuemf does not name

}  // namespace

// Reads a 32-bit count at countOff, then that many 8-byte point pairs from at; the whole array is
// reached over before the vector is made, so a count larger than the record fails without a large
// allocation.
std::vector<MfPoint> Player::Points32(const Rec& r, std::size_t countOff, std::size_t at) const {
  const std::uint32_t n = r.U32(countOff);
  r.At(at, std::size_t(n) * 8);
  std::vector<MfPoint> pts(n);
  for (std::uint32_t i = 0; i < n; ++i) pts[i] = r.PointL(at + std::size_t(i) * 8);
  return pts;
}

// The same as Points32 for 16-bit point pairs, four bytes per point.
std::vector<MfPoint> Player::Points16(const Rec& r, std::size_t countOff, std::size_t at) const {
  const std::uint32_t n = r.U32(countOff);
  r.At(at, std::size_t(n) * 4);
  std::vector<MfPoint> pts(n);
  for (std::uint32_t i = 0; i < n; ++i) pts[i] = r.Point16(at + std::size_t(i) * 4);
  return pts;
}

// wide selects 32-bit points. The per-polygon counts and the total count are read separately and
// handed to PolyPoly without being checked against each other here.
void Player::EmfPolyPoly(const Rec& r, bool wide, bool closed) {
  // rclBounds, nPolys, count of points, the counts, the points.
  const std::uint32_t polys = r.U32(24);
  const std::uint32_t count = r.U32(28);
  r.At(32, std::size_t(polys) * 4);
  std::vector<std::uint32_t> counts(polys);
  for (std::uint32_t i = 0; i < polys; ++i) counts[i] = r.U32(32 + std::size_t(i) * 4);
  // The points follow the counts array, so 2 polygons put them at byte 40.
  const std::size_t at = 32 + std::size_t(polys) * 4;
  const std::size_t step = wide ? 8 : 4;
  r.At(at, std::size_t(count) * step);
  std::vector<MfPoint> pts(count);
  for (std::uint32_t i = 0; i < count; ++i)
    pts[i] = wide ? r.PointL(at + std::size_t(i) * 8) : r.Point16(at + std::size_t(i) * 4);
  PolyPoly(pts, counts, closed);
}

// Reads the four offset and size fields starting at fields and reaches over both spans inside the
// record before ReadDib takes them; a record with a zero-size header has no bitmap.
std::optional<Dib> Player::EmfDib(const Rec& r, std::size_t fields, unsigned usage, Bits1 bits1, int rows) {
  // offBmi, cbBmi, offBits, cbBits.
  const std::uint32_t offBmi = r.U32(fields), cbBmi = r.U32(fields + 4);
  const std::uint32_t offBits = r.U32(fields + 8), cbBits = r.U32(fields + 12);
  if (cbBmi == 0) return std::nullopt;
  const char* bmi = r.At(offBmi, cbBmi);
  const char* bits = r.At(offBits, cbBits);
  return ReadDib(bmi, cbBmi, bits, cbBits, usage, bits1, rows);
}

// BITBLT and STRETCHBLT share their layout up to the bitmap fields; only STRETCHBLT has a source
// size at 100, otherwise the source is as large as the target.
void Player::EmfBlit(const Rec& r, bool stretch) {
  // rclBounds, the target, dwRop, the source's origin, its transform and
  // background, iUsage, the bitmap's offsets and sizes (and the source's
  // size when stretched).
  const MfPoint dest = r.PointL(24), size = r.PointL(32);
  const std::uint32_t rop = r.U32(40);
  const MfRect target{dest.x, dest.y, dest.x + size.x, dest.y + size.y};
  // Bits 16 to 23 of dwRop hold the ternary operation. One that ignores the source is drawn
  // without reading any bitmap: PATCOPY's 0xF0 gives (0x3C ^ 0xF0) & 0x33 = 0.
  if (!RopUsesSource((rop >> 16) & 0xFF)) return Raster(target, nullptr, {}, rop);
  // Offset 80 holds iUsageSrc; the bitmap fields start at 84.
  const std::optional<Dib> dib = EmfDib(r, 84, r.U32(80), Bits1::Table);
  if (!dib) return;
  const MfPoint src = r.PointL(44), srcSize = stretch ? r.PointL(100) : size;
  // The source's coordinates are the source device context's, mapped to
  // its bitmap by its transform.
  MfXform xs{r.F32(52), r.F32(56), r.F32(60), r.F32(64), r.F32(68), r.F32(72)};
  // Only a finite scale-and-offset transform is kept; a rotation, a shear or a zero scale falls
  // back to identity, so the source stays an upright rectangle with area.
  if (!Finite(xs) || xs.m12 != 0 || xs.m21 != 0 || xs.m11 == 0 || xs.m22 == 0) xs = MfXform{};
  // A transform scaling by 2, with src (10,5) and size (20,10), gives the bitmap rectangle
  // (20,10)-(60,30).
  const MfPoint a = xs.Map(src), b = xs.Map({src.x + srcSize.x, src.y + srcSize.y});
  Raster(target, &dib->bitmap, {a.x, a.y, b.x, b.y}, rop);
}

// Reads an RGNDATA block of size bytes into device-space rectangles. A header under 32 bytes or
// past the block, or more rectangles than fit behind it, gives none: size 64 with head 32 allows
// at most 2.
std::optional<std::vector<MfRect>> Player::EmfRegionRects(const Rec& r, std::size_t at, std::size_t size) const {
  // RGNDATAHEADER: dwSize, iType, nCount, nRgnSize, rcBound; then the rectangles.
  r.At(at, size);
  if (size < 32) return std::nullopt;
  const std::uint32_t head = r.U32(at), count = r.U32(at + 8);
  if (head < 32 || head > size || count > (size - head) / 16) return std::nullopt;
  std::vector<MfRect> rects(count);
  for (std::uint32_t i = 0; i < count; ++i) rects[i] = r.RectL(at + head + std::size_t(i) * 16);
  return rects;
}

// Plays one record whose size libuemf has checked; a read past the record throws BadRecord, which
// EmfRecordChecked catches.
void Player::EmfRecord(const Rec& r, std::uint32_t type) {
  switch (type) {
    case U_EMR_POLYBEZIER:
      // Count at 24 after the 16-byte bounds rectangle, points from 28.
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
      // The TO variants draw onward from the current position, one LineTo per point.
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
      SetExtent(dc_.winExt, r.PointL(8));
      break;
    case U_EMR_SETWINDOWORGEX:
      SetOrigin(dc_.winOrg, r.PointL(8));
      break;
    case U_EMR_SETVIEWPORTEXTEX:
      SetExtent(dc_.vpExt, r.PointL(8));
      break;
    case U_EMR_SETVIEWPORTORGEX:
      SetOrigin(dc_.vpOrg, r.PointL(8));
      break;
    case U_EMR_SCALEVIEWPORTEXTEX:
    case U_EMR_SCALEWINDOWEXTEX:
      // Scale records carry numerator and denominator for x, then for y.
      ScaleExtent(type == U_EMR_SCALEVIEWPORTEXTEX ? dc_.vpExt : dc_.winExt, r.I32(8), r.I32(12), r.I32(16), r.I32(20));
      break;
    case U_EMR_SETMAPMODE:
      SetMapMode(int(r.U32(8)));
      break;
    case U_EMR_SETBRUSHORGEX:
      dc_.brushOrg = r.PointL(8);
      break;
    case U_EMR_SETBKMODE:
      // Any mode but OPAQUE counts as transparent.
      dc_.opaque = r.U32(8) == U_OPAQUE;
      break;
    case U_EMR_SETPOLYFILLMODE:
      // Any mode but WINDING counts as alternate.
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
      // Inside a path bracket a move also starts a new figure in the path.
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
      // Six floats in MfXform's order; a non-finite one is ignored entirely, even with the
      // identity mode.
      const MfXform x{r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28)};
      if (!Finite(x)) break;
      // SETWORLDTRANSFORM has no mode field and always replaces; MODIFYWORLDTRANSFORM reads its
      // mode at 32.
      const std::uint32_t mode = type == U_EMR_SETWORLDTRANSFORM ? kMwtSet : r.U32(32);
      // Left multiply applies x before the current world transform, right multiply after it; an
      // unknown mode leaves the world unchanged but Apply still runs.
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
    case U_EMR_INTERSECTCLIPRECT:
    case U_EMR_EXCLUDECLIPRECT:
      // The rectangle is in logical units; intersect keeps only its inside, exclude cuts it out of
      // the clip.
      ClipWith(LogicalRectRegion(r.RectL(8)), type == U_EMR_INTERSECTCLIPRECT ? MfRegionMode::And : MfRegionMode::Diff);
      break;
    case U_EMR_OFFSETCLIPRGN:
      OffsetClip(r.PointL(8));
      break;
    case U_EMR_SETMETARGN:
      SetMetaRegion();
      break;
    case U_EMR_EXTSELECTCLIPRGN: {
      // cbRgnData, iMode, the region in device units.
      const std::uint32_t size = r.U32(8), mode = r.U32(12);
      // Modes outside 1 to 5 are ignored; the rest map straight onto MfRegionMode, whose values
      // match.
      if (mode < U_RGN_AND || mode > U_RGN_COPY) break;
      if (size == 0) {
        // No region: only a copy of it means anything, the default clipping.
        if (mode == U_RGN_COPY) SetClipRegion(nullptr);
        break;
      }
      // The region data starts at 16 and is cbRgnData long; data that does not parse leaves the
      // clip as it was.
      const std::optional<std::vector<MfRect>> rects = EmfRegionRects(r, 16, size);
      if (rects) ClipWith(DeviceRectsRegion(*rects), MfRegionMode(mode));
      break;
    }
    case U_EMR_SELECTCLIPPATH: {
      const std::uint32_t mode = r.U32(8);
      // Only a closed path can become a region; it is used up either way.
      if (inPath_ || path_.empty() || mode < U_RGN_AND || mode > U_RGN_COPY) break;
      // Regions are in device pixels, so the path goes through the full transform to the device.
      ClipWith(canvas_.PathRegion(path_, ToDevice(), dc_.winding), MfRegionMode(mode));
      path_.clear();
      break;
    }
    case U_EMR_SELECTOBJECT: {
      const std::uint32_t ih = r.U32(8);
      // Handles with the stock bit name GDI's stock objects, not the table; an unknown handle
      // selects nothing.
      if (ih & U_STOCK_OBJECT) {
        SelectStock(ih);
      } else if (auto it = objects_.find(ih); it != objects_.end()) {
        Select(it->second);
      }
      break;
    }
    case U_EMR_DELETEOBJECT:
      // Only the table entry is removed; a later create may reuse the handle number.
      objects_.erase(r.U32(8));
      break;
    case U_EMR_CREATEPEN: {
      Object o;
      o.kind = ObjKind::Pen;
      // Style at 12, then a width point whose x alone is read at 16, and the colour at 24.
      o.pen = PenOf(r.U32(12), r.I32(16), r.Color(24));
      objects_[r.U32(8)] = o;
      break;
    }
    case U_EMR_EXTCREATEPEN: {
      // ihPen, offBmi, cbBmi, offBits, cbBits, then the EXTLOGPEN.
      Object o;
      o.kind = ObjKind::Pen;
      const std::uint32_t style = r.U32(28);
      // Only geometric pens keep their width; cosmetic ones get 0, which MfPen draws one device
      // pixel wide.
      const bool geometric = (style & U_PS_TYPE_MASK) == U_PS_GEOMETRIC;
      o.pen = PenOf(style, geometric ? double(r.U32(32)) : 0.0, r.Color(40));
      // A pen whose brush style at 36 is BS_NULL draws nothing, whatever its line style.
      if (r.U32(36) == U_BS_NULL) o.pen.style = MfPenStyle::Null;
      objects_[r.U32(8)] = o;
      break;
    }
    case U_EMR_CREATEBRUSHINDIRECT:
      // Style, colour and hatch follow the handle.
      objects_[r.U32(8)] = BrushObject(r.U32(12), r.Color(16), r.U32(20));
      break;
    case U_EMR_CREATEMONOBRUSH:
    case U_EMR_CREATEDIBPATTERNBRUSHPT: {
      // ihBrush, iUsage, then the bitmap's offsets and sizes.
      const Bits1 bits1 = type == U_EMR_CREATEMONOBRUSH ? Bits1::Mono : Bits1::Table;
      const std::optional<Object> o = PatternBrush(EmfDib(r, 16, r.U32(12), bits1));
      // A bitmap brush that cannot be decoded still takes its handle, as an Other object.
      objects_[r.U32(8)] = o ? *o : Object{ObjKind::Other, {}, {}, {}, {}};
      break;
    }
    case U_EMR_EXTCREATEFONTINDIRECTW: {
      Object o;
      o.kind = ObjKind::Font;
      // Height, width and escapement; orientation at 12 is skipped; then weight, the italic,
      // underline, strike-out and charset bytes, and the face name at 28.
      const std::size_t lf = 12;  // the LOGFONTW
      o.font.height = r.I32(lf);
      o.font.width = r.I32(lf + 4);
      o.font.escapement = r.I32(lf + 8);
      o.font.weight = r.I32(lf + 16);
      o.font.italic = r.Get<std::uint8_t>(lf + 20) != 0;
      o.font.underline = r.Get<std::uint8_t>(lf + 21) != 0;
      o.font.strikeOut = r.Get<std::uint8_t>(lf + 22) != 0;
      o.font.charset = r.U8(lf + 23);
      // The face name stops at its first NUL or after LF_FACESIZE characters.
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
      // Palettes and colour spaces are not drawn, but they are kept as Other objects so later
      // records naming the handle find it.
      objects_[r.U32(8)] = Object{ObjKind::Other, {}, {}, {}, {}};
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
      const double a = AngleOn(box, r.PointL(24)), b = AngleOn(box, r.PointL(32));
      // The sweep is forced into the arc direction: start 30 and end 90 give 60 counter-clockwise,
      // and 60 - 360 = -300 clockwise. Equal ends give a full turn either way.
      double sweep = b - a;
      if (dc_.clockwise) {
        while (sweep >= 0) sweep -= 360;
      } else {
        while (sweep <= 0) sweep += 360;
      }
      MfPath p{ArcOp(MfPathOp::Arc, box, a, sweep)};
      // Outside a path the shape starts at the current position, so the line to the arc's start is
      // drawn as well.
      if (!inPath_) p.insert(p.begin(), Op(MfPathOp::Move, dc_.cur));
      Shape(std::move(p), true, false);
      // The current position moves to the arc's end point.
      dc_.cur = PointOn(box, a + sweep);
      break;
    }
    case U_EMR_ANGLEARC: {
      const MfPoint c = r.PointL(8);
      // Centre, radius, start angle and sweep in degrees.
      const double radius = r.U32(16), start = r.F32(20), sweep = r.F32(24);
      if (!Finite(start) || !Finite(sweep)) break;
      const MfRect box{c.x - radius, c.y - radius, c.x + radius, c.y + radius};
      // The sweep is clamped to ten turns either way, so a huge float cannot ask for an arc of
      // millions of turns.
      MfPath p{ArcOp(MfPathOp::Arc, box, start, std::clamp(sweep, -3600.0, 3600.0))};
      if (!inPath_) p.insert(p.begin(), Op(MfPathOp::Move, dc_.cur));
      Shape(std::move(p), true, false);
      dc_.cur = PointOn(box, start + sweep);
      break;
    }
    case U_EMR_BEGINPATH:
      inPath_ = true;
      path_.clear();
      // A new path starts at the current position, so a figure drawn without a MOVETOEX still has
      // a start.
      path_.push_back(Op(MfPathOp::Move, dc_.cur));
      break;
    case U_EMR_ENDPATH:
      inPath_ = false;
      break;
    case U_EMR_ABORTPATH:
      inPath_ = false;
      path_.clear();
      break;
    case U_EMR_CLOSEFIGURE:
      // A close outside a path bracket is ignored.
      if (inPath_) path_.push_back(Op(MfPathOp::Close));
      break;
    case U_EMR_FILLPATH:
    case U_EMR_STROKEPATH:
    case U_EMR_STROKEANDFILLPATH:
      // Inside an open bracket the record is ignored and the path kept; otherwise the path is
      // moved out and cleared, so each path is drawn once.
      if (!inPath_) {
        MfPath p = std::move(path_);
        path_.clear();
        // STROKEPATH only strokes, FILLPATH only fills, and STROKEANDFILLPATH does both.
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
      // When the options mark it absent, the rectangle is not read and Text gets none.
      if (!(options & U_ETO_NO_RECT)) box = r.RectL(t + 20);
      if (type == U_EMR_EXTTEXTOUTW) {
        // Wide text counts UTF-16 units at two bytes each; the span is reached over before it is
        // copied byte for byte.
        const char* s = r.At(offString, std::size_t(chars) * 2);
        std::u16string text(chars, u'\0');
        std::memcpy(text.data(), s, std::size_t(chars) * 2);
        Text(at, text, options, box ? &*box : nullptr, dc_.font);
      } else {
        // 8-bit text goes to Text8 along with its options and rectangle.
        Text8(at, std::string_view(r.At(offString, chars), chars), options, box ? &*box : nullptr);
      }
      break;
    }
    case U_EMR_BITBLT:
    case U_EMR_STRETCHBLT:
      EmfBlit(r, type == U_EMR_STRETCHBLT);
      break;
    case U_EMR_STRETCHDIBITS: {
      // rclBounds, the target's origin, the source, offsets and sizes of the
      // bitmap, iUsage, dwRop, the target's size.
      const MfPoint dest = r.PointL(24), size = r.PointL(72);
      const std::uint32_t rop = r.U32(68);
      const MfRect target{dest.x, dest.y, dest.x + size.x, dest.y + size.y};
      if (!RopUsesSource((rop >> 16) & 0xFF)) {
        Raster(target, nullptr, {}, rop);
        break;
      }
      const std::optional<Dib> dib = EmfDib(r, 48, r.U32(64), Bits1::Table);
      if (dib) Raster(target, &dib->bitmap, DibSource(*dib, r.PointL(32), r.PointL(40)), rop);
      break;
    }
    case U_EMR_SETDIBITSTODEVICE: {
      // rclBounds, the target's origin, the source, offsets and sizes of the
      // bitmap, iUsage, the first scan line and the number of them.
      const MfPoint dest = r.PointL(24), src = r.PointL(32), size = r.PointL(40);
      const std::uint32_t first = r.U32(68), scans = r.U32(72);
      // A zero count, or a count or start line above INT_MAX, is ignored before either is turned
      // into an int.
      if (scans == 0 || scans > std::uint32_t(std::numeric_limits<int>::max()) ||
          first > std::uint32_t(std::numeric_limits<int>::max()))
        break;
      // Only scans rows are decoded, since the record may hold just a band of a taller bitmap that
      // begins at line first.
      const std::optional<Dib> dib = EmfDib(r, 48, r.U32(64), Bits1::Table, int(scans));
      if (dib)
        Raster({dest.x, dest.y, dest.x + size.x, dest.y + size.y}, &dib->bitmap, DibSource(*dib, src, size, int(first)),
               U_SRCCOPY);
      break;
    }
    default:
      break;
  }
}

namespace {

// What each record played above does; every other one is only passed over.
RecordKind EmfKind(std::uint32_t t) {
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
    case U_EMR_LINETO:
    case U_EMR_RECTANGLE:
    case U_EMR_ROUNDRECT:
    case U_EMR_ELLIPSE:
    case U_EMR_ARC:
    case U_EMR_CHORD:
    case U_EMR_PIE:
    case U_EMR_ARCTO:
    case U_EMR_ANGLEARC:
    case U_EMR_FILLPATH:
    case U_EMR_STROKEPATH:
    case U_EMR_STROKEANDFILLPATH:
    case U_EMR_EXTTEXTOUTA:
    case U_EMR_EXTTEXTOUTW:
    case U_EMR_BITBLT:
    case U_EMR_STRETCHBLT:
    case U_EMR_STRETCHDIBITS:
    case U_EMR_SETDIBITSTODEVICE:
      // A record of this kind that plays sets drawn_, which becomes the player's result.
      return RecordKind::Draws;
    case U_EMR_CREATEPEN:
    case U_EMR_EXTCREATEPEN:
    case U_EMR_CREATEBRUSHINDIRECT:
    case U_EMR_CREATEMONOBRUSH:
    case U_EMR_CREATEDIBPATTERNBRUSHPT:
    case U_EMR_EXTCREATEFONTINDIRECTW:
    case U_EMR_CREATEPALETTE:
    case U_EMR_CREATECOLORSPACE:
    case U_EMR_CREATECOLORSPACEW:
      // A create that fails its checks still takes its handle, as an Other object.
      return RecordKind::Creates;
    case U_EMR_SETWINDOWEXTEX:
    case U_EMR_SETWINDOWORGEX:
    case U_EMR_SETVIEWPORTEXTEX:
    case U_EMR_SETVIEWPORTORGEX:
    case U_EMR_SCALEVIEWPORTEXTEX:
    case U_EMR_SCALEWINDOWEXTEX:
    case U_EMR_SETMAPMODE:
    case U_EMR_SETBRUSHORGEX:
    case U_EMR_SETBKMODE:
    case U_EMR_SETPOLYFILLMODE:
    case U_EMR_SETTEXTALIGN:
    case U_EMR_SETTEXTCOLOR:
    case U_EMR_SETBKCOLOR:
    case U_EMR_SETARCDIRECTION:
    case U_EMR_MOVETOEX:
    case U_EMR_SAVEDC:
    case U_EMR_RESTOREDC:
    case U_EMR_SETWORLDTRANSFORM:
    case U_EMR_MODIFYWORLDTRANSFORM:
    case U_EMR_INTERSECTCLIPRECT:
    case U_EMR_EXCLUDECLIPRECT:
    case U_EMR_OFFSETCLIPRGN:
    case U_EMR_SETMETARGN:
    case U_EMR_EXTSELECTCLIPRGN:
    case U_EMR_SELECTCLIPPATH:
    case U_EMR_SELECTOBJECT:
    case U_EMR_DELETEOBJECT:
    case U_EMR_BEGINPATH:
    case U_EMR_ENDPATH:
    case U_EMR_ABORTPATH:
    case U_EMR_CLOSEFIGURE:
      // These change only the device context, the path or the object table.
      return RecordKind::Sets;
    default:
      // Passed records are skipped by their size without any check.
      return RecordKind::Passed;
  }
}

// The records read here field by field whose contents the reader checks
// itself: libuemf's check refuses every bitmap it cannot decode, run-length
// ones among them, and a text without its spacing array (offDx 0, when the
// font spaces it) whose characters would not fit the record as spacings.
bool CheckedHere(std::uint32_t t) {
  switch (t) {
    case U_EMR_EXTTEXTOUTA:
    case U_EMR_EXTTEXTOUTW:
    case U_EMR_BITBLT:
    case U_EMR_STRETCHBLT:
    case U_EMR_STRETCHDIBITS:
    case U_EMR_SETDIBITSTODEVICE:
    case U_EMR_CREATEMONOBRUSH:
    case U_EMR_CREATEDIBPATTERNBRUSHPT:
      // These still go through libuemf's size check, only not its content check.
      return true;
    default:
      return false;
  }
}

}  // namespace

// Builds the device-to-picture map from the header, then walks the records by their own sizes
// until EOF or a size that cannot be right.
bool Player::PlayEmf(const char* data, std::size_t size, const MfInfo& info) {
  const char* limit = data + size;
  // Header reads go no further than the minimum header plus 64 bytes, or the data's end if that
  // comes first.
  const Rec header(data, std::min<std::size_t>(size, U_SIZE_EMRHEADER_MIN + 64));
  const MfRect frame = header.RectL(24);  // 0.01 mm
  const double devW = header.I32(72), devH = header.I32(76), mmW = header.I32(80), mmH = header.I32(84);
  // The reference device's size in pixels and in millimetres; when any of the four is not
  // positive, the picture's own size at 96 pixels per inch is used.
  if (devW > 0 && devH > 0 && mmW > 0 && mmH > 0) {
    devPx_ = {devW, devH};
    devMm_ = {mmW, mmH};
  } else {
    devPx_ = {double(info.width), double(info.height)};
    devMm_ = {info.width * 25.4 / 96, info.height * 25.4 / 96};
  }
  const double pxPerMmX = devPx_.x / devMm_.x, pxPerMmY = devPx_.y / devMm_.y;
  // The reference device's pixels of the frame become the picture's own pixels.
  const double fx = frame.left / 100 * pxPerMmX, fy = frame.top / 100 * pxPerMmY;
  const double fw = (frame.right - frame.left) / 100 * pxPerMmX, fh = (frame.bottom - frame.top) / 100 * pxPerMmY;
  // Scales reference pixels to the picture's own: a 96-pixel frame for a 192-pixel picture gives
  // kx 2, and an empty frame leaves 1. The frame's top-left corner becomes the picture's origin.
  const double kx = fw != 0 ? info.width / fw : 1, ky = fh != 0 ? info.height / fh : 1;
  deviceToPicture_ = MfXform{kx, 0, 0, ky, -fx * kx, -fy * ky};
  Apply();

  std::size_t off = 0;
  try {
    // Each record needs at least its type and size.
    while (size - off >= 8) {
      const char* rec = data + off;
      std::uint32_t type, nSize;
      std::memcpy(&type, rec, 4);
      std::memcpy(&nSize, rec + 4, 4);
      // A size that leads nowhere ends the walk; what came before stays drawn.
      if (nSize < 8 || nSize % 4 != 0 || nSize > size - off) break;
      if (EmfKind(type) != RecordKind::Passed) EmfRecordChecked(rec, nSize, type, limit);
      off += nSize;
      // EOF ends the walk even when bytes follow it.
      if (type == U_EMR_EOF) break;
    }
  } catch (const OverBudget&) {
    // Bitmaps that cost too much stop the whole picture, even after some records drew.
    return false;
  }
  // True only when at least one drawing record played through its checks.
  return drawn_;
}

// A record must pass libuemf's size check and, unless CheckedHere names it, libuemf's content
// check before it is played.
void Player::EmfRecordChecked(const char* rec, std::size_t size, std::uint32_t type, const char* limit) {
  const Rec r(rec, size);
  std::uint32_t n = 0, t = 0;
  bool ok =
      U_emf_record_sizeok(rec, limit, &n, &t, U_BYTE_SWAP ? 0 : 1) && (CheckedHere(type) || U_emf_record_safe(rec));
  if (ok) {
    try {
      EmfRecord(r, type);
    } catch (const BadRecord&) {
      // A read past the record counts as a failed check; device context changes made before the
      // throw stay.
      ok = false;
    }
  }
  if (ok) {
    // Only a drawing record that played marks the picture as drawn.
    if (EmfKind(type) == RecordKind::Draws) drawn_ = true;
  } else if (EmfKind(type) == RecordKind::Creates && size >= 12) {
    // The object still holds its handle and selects nothing.
    objects_[r.U32(8)] = Object{ObjKind::Other, {}, {}, {}, {}};
  }
}

// Data under 88 bytes is refused before anything is read; an EMF starts with a header record that
// carries the enhanced-metafile signature at byte 40.
bool IsEmf(const char* data, std::size_t size) {
  if (size < 88) return false;
  std::uint32_t type, signature;
  std::memcpy(&type, data, 4);
  std::memcpy(&signature, data + 40, 4);
  return type == U_EMR_HEADER && signature == U_ENHMETA_SIGNATURE;
}

// Called only after IsEmf, so the size field at 4 lies inside the data. A header that claims more
// bytes than exist is refused before libuemf sees it. The size comes from the frame at 96 per
// 2540: a frame of 2540 by 1270 gives 96 by 48, and SizeOk decides whether that is usable.
bool ReadEmfInfo(const char* data, std::size_t size, MfInfo& info) {
  std::uint32_t nSize;
  std::memcpy(&nSize, data + 4, 4);
  std::uint32_t n = 0, t = 0;
  if (nSize > size || !U_emf_record_sizeok(data, data + size, &n, &t, U_BYTE_SWAP ? 0 : 1) || !U_emf_record_safe(data))
    return false;
  info.enhanced = true;
  const Rec header(data, nSize);
  const MfRect frame = header.RectL(24);
  return SizeOk((frame.right - frame.left) * 96 / 2540, (frame.bottom - frame.top) * 96 / 2540, info);
}

}  // namespace metafile::detail
