/*
 * Turns picture files into QImages: bitmaps and icons go through Qt's image readers, JPEG through
 * libjpeg with a setjmp-based error exit, and metafiles are played by the metafile player onto a
 * PainterCanvas that turns each drawing call into QPainter work. LoadPicture reads the file and
 * dispatches on the kind PictureKindOf gives from the extension. PainterCanvas keeps the current
 * mapping and clip itself, because text, tiled brushes, clips and raster operations are worked out
 * in device pixels with the painter's transform reset and then restored. Regions it returns are
 * QtRegion objects kept inside Bounds(), and a null region stands for all of Bounds().
 */
#include "pictures/Pictures.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <QBuffer>
#include <QByteArray>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "pictures/Metafile.h"
#include "platform/CaseRules.h"
#include "platform/Files.h"
#include "platform/StrUtils.h"

namespace {

// Wraps the string's buffer without copying it, so the string must outlive the returned array and
// everything read from it.
QByteArray Bytes(const std::string& s) { return QByteArray::fromRawData(s.data(), static_cast<qsizetype>(s.size())); }

// Qt's readers refuse to allocate more than this for one image.
void LimitQtReaders() { QImageReader::setAllocationLimit(static_cast<int>(kMaxPicturePixels >> 20)); }

// Decodes `data` strictly as `format`. `index` picks a later image in a multi-image file such as
// an icon; a failed jump yields a null image.
QImage ReadWithQt(const QByteArray& data, const char* format, int index = 0) {
  LimitQtReaders();
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // The named format decides, not content sniffing, so a file with the wrong extension fails
  // rather than being read as something else.
  reader.setDecideFormatFromContent(false);
  if (index > 0 && !reader.jumpToImage(index)) return {};
  return reader.read();
}

// ---------------------------------------------------------------------------
// JPEG through libjpeg.

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// libjpeg calls this on a fatal error; the longjmp lands at the setjmp in RunJpeg, which destroys
// the decompressor and returns false.
extern "C" void JpegErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
// Nothing is reported, and a warning (a file cut short) is no failure.
extern "C" void JpegEmitMessage(j_common_ptr, int) {}
extern "C" void JpegOutputMessage(j_common_ptr) {}

// What the decoder fills; it lives in the caller's frame.
struct JpegTarget {
  QImage image;
};

// Sizes the target image from the decompressor's output after jpeg_start_decompress. Greyscale
// output comes quantized, so it becomes an indexed image whose colour table repeats each map entry
// as a grey. Returns false when the image cannot be allocated.
bool JpegBegin(JpegTarget* target, const jpeg_decompress_struct* cinfo) {
  const int w = static_cast<int>(cinfo->output_width), h = static_cast<int>(cinfo->output_height);
  if (cinfo->quantize_colors) {
    target->image = QImage(w, h, QImage::Format_Indexed8);
    if (target->image.isNull()) return false;
    QList<QRgb> table;
    for (int i = 0; i < cinfo->actual_number_of_colors; ++i) {
      const int g = cinfo->colormap[0][i];
      table.push_back(qRgb(g, g, g));
    }
    target->image.setColorTable(table);
  } else {
    // 24-bit colour, laid out as the pixmap wants it, so nothing is converted afterwards.
    if (cinfo->output_components != 4) return false;
    target->image = QImage(w, h, QImage::Format_RGB32);
  }
  return !target->image.isNull();
}

// libjpeg writes each output row straight into the image's scan line; this works because the
// output colour space matches the image format byte for byte.
JSAMPROW JpegRow(JpegTarget* target, unsigned y) { return target->image.scanLine(static_cast<int>(y)); }

// error_exit jumps back into this function: it holds no object with a
// destructor, and everything it builds lives in `target`.
bool RunJpeg(const unsigned char* data, unsigned long size, JpegTarget* target) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.mgr.emit_message = JpegEmitMessage;
  err.mgr.output_message = JpegOutputMessage;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, size);
  // Only the header is read first, so the size check below runs before any pixel memory is
  // allocated.
  jpeg_read_header(&cinfo, TRUE);
  // Four bytes a pixel, computed in 64 bits: 8192 by 8192 gives exactly 256 << 20 and passes,
  // while one more row or column is refused.
  if (static_cast<qint64>(cinfo.image_width) * cinfo.image_height * 4 > kMaxPicturePixels) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.scale_num = 1;
  cinfo.scale_denom = 1;
  cinfo.do_block_smoothing = TRUE;
  // Greyscale is quantized to at most 236 levels, which JpegBegin turns into an 8-bit indexed
  // image.
  if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
    cinfo.out_color_space = JCS_GRAYSCALE;
    cinfo.quantize_colors = TRUE;
    cinfo.desired_number_of_colors = 236;
  } else {
    // CMYK and YCCK cannot be given as RGB: the start fails.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    cinfo.out_color_space = JCS_EXT_BGRX;
#else
    cinfo.out_color_space = JCS_EXT_XRGB;
#endif
  }
  jpeg_start_decompress(&cinfo);
  if (!JpegBegin(target, &cinfo)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // One scan line per call; output_scanline advances after each read, which ends the loop.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = JpegRow(target, cinfo.output_scanline);
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// ---------------------------------------------------------------------------
// Metafiles onto QPainter.

QColor ToQColor(metafile::MfColor c) { return QColor(c.r, c.g, c.b); }

// Device coordinates beyond this are no drawing anybody meant; the
// rasterizer is spared them.
constexpr double kMaxDevice = 1 << 22;

// True only when all four edges are finite and each lies within 4194304 device pixels of the
// origin; a NaN fails isfinite.
bool Reasonable(const QRectF& r) {
  return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) && std::isfinite(r.bottom()) &&
         std::fabs(r.left()) < kMaxDevice && std::fabs(r.right()) < kMaxDevice && std::fabs(r.top()) < kMaxDevice &&
         std::fabs(r.bottom()) < kMaxDevice;
}

// Converts the player's path operations one by one; the box is only used by the two arc
// operations, whose angles pass to Qt as they are.
QPainterPath ToPath(const metafile::MfPath& ops, bool winding) {
  QPainterPath path;
  path.setFillRule(winding ? Qt::WindingFill : Qt::OddEvenFill);
  for (const metafile::MfPathOp& op : ops) {
    const QRectF box(QPointF(op.box.left, op.box.top), QPointF(op.box.right, op.box.bottom));
    switch (op.kind) {
      case metafile::MfPathOp::Move:
        path.moveTo(op.p[0].x, op.p[0].y);
        break;
      case metafile::MfPathOp::Line:
        path.lineTo(op.p[0].x, op.p[0].y);
        break;
      case metafile::MfPathOp::Cubic:
        path.cubicTo(op.p[0].x, op.p[0].y, op.p[1].x, op.p[1].y, op.p[2].x, op.p[2].y);
        break;
      case metafile::MfPathOp::ArcMove:
        path.arcMoveTo(box, op.start);
        break;
      case metafile::MfPathOp::Arc:
        path.arcTo(box, op.start, op.sweep);
        break;
      case metafile::MfPathOp::Close:
        path.closeSubpath();
        break;
    }
  }
  return path;
}

QTransform ToQTransform(const metafile::MfXform& x) { return QTransform(x.m11, x.m12, x.m21, x.m22, x.dx, x.dy); }

// The pixels of a decoded bitmap, not copied: its alpha is 0 or 255 and
// its transparent pixels are 0, so they are premultiplied already.
QImage ImageOf(const metafile::MfBitmap& b) {
  return QImage(reinterpret_cast<const uchar*>(b.pixels.data()), b.width, b.height, b.width * 4,
                QImage::Format_ARGB32_Premultiplied);
}

// A hatch cell or a pattern tile, to be laid out from the brush origin in
// device pixels.
QBrush TileBrush(const metafile::MfBrush& brush) {
  // A pattern brush without a bitmap falls back to a hatch cell built from its colour.
  if (brush.style == metafile::MfBrushStyle::Pattern && brush.pattern) return QBrush(ImageOf(*brush.pattern));
  QImage cell(8, 8, QImage::Format_ARGB32_Premultiplied);
  const QRgb line = ToQColor(brush.color).rgb();
  // Without a background colour the gaps between hatch lines are fully transparent, so what lies
  // beneath shows through.
  const QRgb gap = brush.background ? ToQColor(*brush.background).rgb() : 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) cell.setPixel(x, y, metafile::HatchPixel(brush.hatch, x, y) ? line : gap);
  return QBrush(cell);
}

// The brush origin rounded to the nearest device pixel, e.g. 3.5 becomes 4; a non-finite or
// far-out origin falls back to (0, 0).
QPointF OriginOf(const metafile::MfBrush& brush) {
  const double x = brush.origin.x, y = brush.origin.y;
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kMaxDevice || std::fabs(y) > kMaxDevice) return {};
  return QPointF(std::floor(x + 0.5), std::floor(y + 0.5));
}

bool Tiled(const metafile::MfBrush& brush) {
  return brush.style == metafile::MfBrushStyle::Hatched || brush.style == metafile::MfBrushStyle::Pattern;
}

// The canvas's concrete region; Of() casts every region it is given back to this type.
struct QtRegion final : metafile::MfRegion {
  explicit QtRegion(QRegion r) : region(std::move(r)) {}
  QRegion region;
};

// Unites rectangles in halves, so that many of them cost n log n, not n².
QRegion Unite(const std::vector<QRect>& rects, std::size_t lo, std::size_t hi) {
  // An empty range gives an empty region. Otherwise each half is united separately and the two
  // results are joined.
  if (hi - lo == 0) return {};
  if (hi - lo == 1) return QRegion(rects[lo]);
  const std::size_t mid = lo + (hi - lo) / 2;
  return Unite(rects, lo, mid).united(Unite(rects, mid, hi));
}

// Carries out the metafile player's drawing, text, blit, region and clip calls on a QPainter over
// the image it paints.
class PainterCanvas : public metafile::MfCanvas {
 public:
  // `surface` is what `painter` paints on; raster operations read it, and
  // see `paper` where nothing has been drawn yet.
  PainterCanvas(QPainter& painter, const QImage& surface, QColor paper)
      : p_(painter), surface_(surface), paper_(paper.rgb()) {}

  // Keeps its own copy of the mapping because several calls reset the painter's transform and must
  // restore or reapply it.
  void SetTransform(const metafile::MfXform& x) override {
    xf_ = ToQTransform(x);
    p_.setTransform(xf_);
  }

  void DrawPath(const metafile::MfPath& ops, const metafile::MfPen* pen, const metafile::MfBrush* brush,
                bool winding) override {
    Draw(ToPath(ops, winding), pen, brush);
  }

  void DrawText(metafile::MfPoint at, const std::u16string& text, const metafile::MfFont& font, metafile::MfColor color,
                unsigned align, const metafile::MfColor* opaque) override {
    // Text stands upright whatever the mapping; its size follows the
    // vertical scale, its angle the escapement.
    const QPointF origin = xf_.map(QPointF(at.x, at.y));
    // The length of the mapped vertical unit vector, so a rotation does not shrink the text.
    const double scale = std::hypot(xf_.m21(), xf_.m22());
    double pixels = std::fabs(font.height) * scale;
    // A positive height is a cell height and a negative one the character height: -20 at scale 1
    // gives 20 pixels, 20 gives 17.
    if (font.height > 0) pixels *= 0.85;  // a cell height holds the internal leading
    if (font.height == 0) pixels = 12;
    // Also rejects a NaN size, since it fails the >= comparison.
    if (!Reasonable(QRectF(origin, QSizeF(1, 1))) || !(pixels >= 1) || pixels > 4096) return;
    QFont f(font.face.empty() ? QStringLiteral("Liberation Sans") : QString::fromStdU16String(font.face));
    f.setPixelSize(static_cast<int>(std::lround(pixels)));
    f.setWeight(static_cast<QFont::Weight>(font.weight <= 0 ? 400 : std::clamp(font.weight, 1, 1000)));
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    const QString s = QString::fromStdU16String(text);
    const QFontMetricsF m(f);
    const double width = m.horizontalAdvance(s);
    double x = 0, y = 0;
    // kTaCenter is tested first and with all its bits, so a value carrying every centre bit
    // centres even if it also holds kTaRight's bits.
    if ((align & metafile::kTaCenter) == metafile::kTaCenter)
      x = -width / 2;
    else if (align & metafile::kTaRight)
      x = -width;
    // On the baseline y stays 0, because drawText places the baseline at the given point; top
    // alignment moves the baseline down by the ascent.
    if ((align & metafile::kTaBaseline) == metafile::kTaBaseline) {
    } else if (align & metafile::kTaBottom) {
      y = -m.descent();
    } else {
      y = m.ascent();
    }
    p_.save();
    p_.resetTransform();
    p_.translate(origin);
    p_.rotate(-font.escapement / 10);
    // The opaque background covers the whole line box, from the ascent above the baseline down
    // through the descent.
    if (opaque) p_.fillRect(QRectF(x, y - m.ascent(), width, m.height()), ToQColor(*opaque));
    p_.setFont(f);
    p_.setPen(ToQColor(color));
    p_.drawText(QPointF(x, y), s);
    p_.restore();
  }

  void Blit(const metafile::MfRect& target, const metafile::MfBitmap* source, const metafile::MfRect& from,
            unsigned rop, const metafile::MfBrush* brush) override {
    // Normalized so a target given right to left or bottom to top still covers a positive area.
    const QRectF logical = QRectF(QPointF(target.left, target.top), QPointF(target.right, target.bottom)).normalized();
    if (logical.isEmpty()) return;
    const QRectF device = xf_.mapRect(logical);
    if (!Reasonable(device)) return;
    QTransform sourceToDevice;
    if (source) {
      const double sw = from.right - from.left, sh = from.bottom - from.top;
      if (!(sw > 0 && sh > 0)) return;
      // Maps source pixels to the target rectangle's logical coordinates, then on through the
      // current mapping to device pixels.
      sourceToDevice = QTransform::fromTranslate(-from.left, -from.top) *
                       QTransform::fromScale((target.right - target.left) / sw, (target.bottom - target.top) / sh) *
                       QTransform::fromTranslate(target.left, target.top) * xf_;
    }
    const QRectF sourceRect(QPointF(from.left, from.top), QPointF(from.right, from.bottom));
    if (rop == 0xCC) {
      // A plain copy; the skipped pixels of a run-length bitmap leave the
      // surface as it is.
      p_.save();
      p_.setTransform(sourceToDevice);
      p_.drawImage(sourceRect, ImageOf(*source), sourceRect);
      p_.restore();
      return;
    }
    // A pattern copy with a brush is drawn as an ordinary filled rectangle.
    if (rop == 0xF0 && brush) {
      QPainterPath rect;
      rect.addRect(logical);
      Draw(rect, nullptr, brush);
      return;
    }
    // Any other operation pixel by pixel, on what the target covers.
    QRect area = device.toAlignedRect() & surface_.rect();
    if (clipped_) area &= clip_.boundingRect();
    if (area.isEmpty()) return;
    const QTransform toArea = QTransform::fromTranslate(-area.x(), -area.y());
    auto layer = [&] {
      QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
      image.fill(0);
      return image;
    };
    // The mask marks, in area coordinates, the pixels the mapped target rectangle covers inside
    // the clip.
    QImage mask = layer();
    {
      QPainter mp(&mask);
      if (clipped_) mp.setClipRegion(clip_.translated(-area.topLeft()));
      mp.setTransform(xf_ * toArea);
      mp.fillRect(logical, Qt::white);
    }
    QImage src, pat;
    if (source) {
      src = layer();
      QPainter sp(&src);
      sp.setTransform(sourceToDevice * toArea);
      sp.drawImage(sourceRect, ImageOf(*source), sourceRect);
    }
    if (brush) {
      pat = layer();
      QPainter pp(&pat);
      if (Tiled(*brush)) {
        // The pattern layer's pixel (0, 0) is the area's top-left, so the brush origin is shifted
        // by it to keep tiles aligned with the device grid.
        pp.setBrushOrigin(OriginOf(*brush) - QPointF(area.topLeft()));
        pp.fillRect(pat.rect(), TileBrush(*brush));
      } else {
        pp.fillRect(pat.rect(), ToQColor(brush->color));
      }
    }
    QImage out = layer();
    for (int y = 0; y < area.height(); ++y) {
      const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
      const auto* s = source ? reinterpret_cast<const QRgb*>(src.constScanLine(y)) : nullptr;
      const auto* pt = brush ? reinterpret_cast<const QRgb*>(pat.constScanLine(y)) : nullptr;
      // The surface is read directly at the same device pixels the output will be painted over.
      const auto* d = reinterpret_cast<const QRgb*>(surface_.constScanLine(area.y() + y)) + area.x();
      auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < area.width(); ++x) {
        // Where the source or the pattern has no pixel the surface stays.
        if (!qAlpha(m[x]) || (s && !qAlpha(s[x])) || (pt && !qAlpha(pt[x]))) continue;
        // The raster operation combines pattern, source and destination RGB values, and its result
        // is always painted fully opaque; a missing source or pattern enters as 0.
        o[x] = 0xFF000000u | (metafile::Rop3(rop, pt ? pt[x] : 0, s ? s[x] : 0, OnPaper(d[x])) & 0xFFFFFF);
      }
    }
    p_.save();
    p_.resetTransform();
    // Output pixels left at 0 are fully transparent, so drawing the layer leaves the surface
    // unchanged there.
    p_.drawImage(area.topLeft(), out);
    p_.restore();
  }

  // Each rectangle is clamped to Bounds() and rounded to whole pixels; rectangles that end up
  // empty are dropped. Bounds().right() is inclusive, hence the + 1 on the far edges. With a 100
  // by 50 surface, a left edge of -500 clamps to -100.
  metafile::MfRegionRef RectRegion(const std::vector<metafile::MfRect>& rects) override {
    const QRect b = Bounds();
    std::vector<QRect> cut;
    cut.reserve(rects.size());
    for (const metafile::MfRect& r : rects) {
      // NaN fails every comparison and falls to the bounds' edges.
      const double l = r.left > b.left() ? r.left : b.left(), t = r.top > b.top() ? r.top : b.top();
      const double rr = r.right < b.right() + 1 ? r.right : b.right() + 1,
                   bb = r.bottom < b.bottom() + 1 ? r.bottom : b.bottom() + 1;
      const int L = int(std::lround(l)), T = int(std::lround(t)), R = int(std::lround(rr)), B = int(std::lround(bb));
      if (R > L && B > T) cut.emplace_back(L, T, R - L, B - T);
    }
    // Several rectangles are united in halves through Unite.
    return std::make_shared<QtRegion>(Unite(cut, 0, cut.size()));
  }

  metafile::MfRegionRef PathRegion(const metafile::MfPath& ops, const metafile::MfXform& toDevice,
                                   bool winding) override {
    // The path is mapped to device pixels here, with the given mapping rather than the canvas's
    // current one.
    QPainterPath path = ToQTransform(toDevice).map(ToPath(ops, winding));
    const QRectF r = path.controlPointRect();
    if (!std::isfinite(r.left()) || !std::isfinite(r.top()) || !std::isfinite(r.right()) || !std::isfinite(r.bottom()))
      return std::make_shared<QtRegion>(QRegion());
    // A path reaching too far is first cut to Bounds(), so the polygon handed to QRegion stays
    // within range.
    if (!Reasonable(r)) {
      QPainterPath bounds;
      bounds.addRect(Bounds());
      path = path.intersected(bounds);
    }
    const QRegion region(path.toFillPolygon().toPolygon(), winding ? Qt::WindingFill : Qt::OddEvenFill);
    return std::make_shared<QtRegion>(region & Bounds());
  }

  metafile::MfRegionRef Combine(const metafile::MfRegionRef& a, const metafile::MfRegionRef& b,
                                metafile::MfRegionMode mode) override {
    // Copy hands back the second region itself, shared, not a new one.
    if (mode == metafile::MfRegionMode::Copy) return b;
    const QRegion ra = Of(a), rb = Of(b);
    switch (mode) {
      case metafile::MfRegionMode::And:
        return std::make_shared<QtRegion>(ra.intersected(rb));
      case metafile::MfRegionMode::Or:
        return std::make_shared<QtRegion>(ra.united(rb));
      case metafile::MfRegionMode::Xor:
        return std::make_shared<QtRegion>(ra.xored(rb));
      default:
        // Every mode not named above subtracts the second region from the first.
        return std::make_shared<QtRegion>(ra.subtracted(rb));
    }
  }

  metafile::MfRegionRef Offset(const metafile::MfRegionRef& region, metafile::MfPoint by) override {
    // A null region stands for all of Bounds() and is returned unchanged, as is any region with a
    // non-finite offset.
    if (!region || !std::isfinite(by.x) || !std::isfinite(by.y)) return region;
    // Beyond the bounds' size every pixel leaves them.
    const double far = 3.0 * std::max(surface_.width(), surface_.height()) + 1;
    // Clamping keeps the rounded offset within int range; Bounds() is three surface sizes wide, so
    // a shift of 3 × max + 1 already moves every pixel out of it.
    const int dx = int(std::lround(std::clamp(by.x, -far, far))), dy = int(std::lround(std::clamp(by.y, -far, far)));
    return std::make_shared<QtRegion>(Of(region).translated(dx, dy) & Bounds());
  }

  void SetClip(const metafile::MfRegionRef& clip) override {
    // A null clip means no clip at all.
    clipped_ = bool(clip);
    if (!clipped_) {
      // Not setClipping(false): the raster engine keeps the clip it owns
      // switched off then, and a region set after it would cut nothing.
      p_.setClipRegion(QRegion(), Qt::NoClip);
      return;
    }
    clip_ = Of(clip);
    // Clip regions are kept in device pixels, so the transform is cleared while the clip is set
    // and reapplied afterwards.
    p_.resetTransform();
    if (clip_.isEmpty())
      p_.setClipRect(QRect(Bounds().topLeft() - QPoint(2, 2), QSize(1, 1)));  // an empty clip would clip nothing
    else
      p_.setClipRegion(clip_);
    p_.setTransform(xf_);
  }

 private:
  // Regions are kept to the surface and as much again on every side: what
  // lies further out could only come back by an offset larger than the
  // surface, and a region of many pieces stays bounded by it.
  QRect Bounds() const {
    // For a 100 by 50 surface this spans from (-100, -50) to (199, 99).
    const QRect s = surface_.rect();
    return s.adjusted(-s.width(), -s.height(), s.width(), s.height());
  }
  QRegion Of(const metafile::MfRegionRef& r) const {
    // A null region reads as all of Bounds().
    return r ? static_cast<const QtRegion&>(*r).region : QRegion(Bounds());
  }

  void Draw(const QPainterPath& path, const metafile::MfPen* pen, const metafile::MfBrush* brush) {
    // A path whose device bounds are not Reasonable is skipped entirely.
    if (!Reasonable(xf_.mapRect(path.controlPointRect()))) return;
    const bool tiled = brush && Tiled(*brush);
    if (tiled) {
      // Hatches and patterns keep their device pixels whatever the mapping.
      p_.save();
      p_.resetTransform();
      p_.setPen(Qt::NoPen);
      p_.setBrush(TileBrush(*brush));
      p_.setBrushOrigin(OriginOf(*brush));
      p_.drawPath(xf_.map(path));
      p_.restore();
    }
    // The second pass is needed only for a pen or a solid brush; that pass draws under the current
    // mapping.
    if (!pen && (!brush || tiled)) return;
    p_.setPen(pen ? QtPen(*pen) : QPen(Qt::NoPen));
    p_.setBrush(brush && !tiled ? QBrush(ToQColor(brush->color)) : QBrush(Qt::NoBrush));
    p_.drawPath(path);
  }

  // A surface pixel as the raster operations see it: over the paper.
  QRgb OnPaper(QRgb d) const {
    // Premultiplied colours over the paper: at alpha 128 a red of 100 over a paper red of 255
    // gives 100 + 255 × 127 / 255 = 227, and alpha 0 gives the paper itself.
    const unsigned a = qAlpha(d);
    if (a == 255) return d;
    auto mix = [&](unsigned c, unsigned paper) { return std::min(255u, c + paper * (255 - a) / 255); };
    return qRgb(int(mix(qRed(d), qRed(paper_))), int(mix(qGreen(d), qGreen(paper_))),
                int(mix(qBlue(d), qBlue(paper_))));
  }

  static QPen QtPen(const metafile::MfPen& pen) {
    QPen q(ToQColor(pen.color));
    // A width of 0 gives Qt's cosmetic pen, one device pixel whatever the mapping.
    q.setWidthF(pen.width);  // 0: one device pixel
    switch (pen.style) {
      case metafile::MfPenStyle::Dash:
        q.setStyle(Qt::DashLine);
        break;
      case metafile::MfPenStyle::Dot:
        q.setStyle(Qt::DotLine);
        break;
      case metafile::MfPenStyle::DashDot:
        q.setStyle(Qt::DashDotLine);
        break;
      case metafile::MfPenStyle::DashDotDot:
        q.setStyle(Qt::DashDotDotLine);
        break;
      default:
        q.setStyle(Qt::SolidLine);
        break;
    }
    q.setJoinStyle(Qt::MiterJoin);
    return q;
  }

  // The painter, the surface it paints on, and the paper colour given to the constructor; the
  // canvas holds references, so the painter and the image must outlive it.
  QPainter& p_;
  const QImage& surface_;
  QRgb paper_;
  // The current mapping from logical to device coordinates, set by SetTransform.
  QTransform xf_;
  // Whether a clip is set; clip_ holds it in device pixels.
  bool clipped_ = false;
  QRegion clip_;
};

}  // namespace

// The extension is lowercased first, so ".JPG" and ".jpg" both give pkJpeg; anything unmatched is
// pkOther.
TPictureKind PictureKindOf(std::string_view PictureFile) {
  const AnsiString ext = AsciiLowerCase(ExtractFileExt(PictureFile));
  if (ext == ".bmp") return pkBitmap;
  if (ext == ".ico") return pkIcon;
  if (ext == ".emf" || ext == ".wmf") return pkMetafile;
  if (ext == ".jpg" || ext == ".jpeg") return pkJpeg;
  return pkOther;
}

namespace pictures {

QImage DecodeBitmap(const std::string& bytes) { return ReadWithQt(Bytes(bytes), "bmp"); }

// u8 reads 0 past the end, so the directory is read without bounds faults; the loop also stops at
// the first entry that does not fit.
QImage DecodeIcon(const std::string& bytes) {
  // The 32 by 32 entry with the most colours, else the first.
  auto u8 = [&](size_t off) { return off < bytes.size() ? static_cast<unsigned char>(bytes[off]) : 0u; };
  auto u16 = [&](size_t off) { return u8(off) | (u8(off + 1) << 8); };
  auto u32 = [&](size_t off) { return static_cast<quint32>(u16(off) | (u16(off + 2) << 16)); };
  const unsigned count = bytes.size() >= 6 ? u16(4) : 0;
  int best = 0, bestBits = -1;
  for (unsigned i = 0; i < count && 6 + (i + 1) * 16 <= bytes.size(); ++i) {
    const size_t e = 6 + i * 16;
    // A stored width or height of 0 means 256.
    const unsigned w = u8(e) ? u8(e) : 256, h = u8(e + 1) ? u8(e + 1) : 256;
    if (w != 32 || h != 32) continue;
    int bits = static_cast<int>(u16(e + 6));
    const size_t at = u32(e + 12);
    // A bit count of 0 in the directory is taken from the image data itself, a PNG header or a
    // bitmap header.
    if (bits == 0 && at + 32 <= bytes.size()) {
      if (bytes.compare(at, 8, "\x89PNG\r\n\x1a\n") == 0) {
        // IHDR: bit depth and colour type.
        static const int channels[] = {1, 0, 3, 1, 2, 0, 4};
        const unsigned depth = u8(at + 24), type = u8(at + 25);
        // Bit depth times the colour type's channels: depth 8 with type 6 gives 32 bits, type 3
        // counts one channel.
        bits = static_cast<int>(depth) * (type <= 6 ? channels[type] : 1);
      } else {
        bits = static_cast<int>(u16(at + 14));  // the BITMAPINFOHEADER's bit count
      }
    }
    // Strictly greater, so among equal counts the earliest entry wins; with no 32 by 32 entry,
    // index 0 is read.
    if (bits > bestBits) {
      bestBits = bits;
      best = static_cast<int>(i);
    }
  }
  return ReadWithQt(Bytes(bytes), "ico", best);
}

QImage DecodeJpeg(const std::string& bytes) {
  JpegTarget target;
  if (!RunJpeg(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), &target))
    return {};
  return std::move(target.image);
}

QSize MetafileSize(const std::string& bytes) {
  metafile::MfInfo info;
  if (!metafile::ReadInfo(bytes.data(), bytes.size(), info)) return {};
  return QSize(info.width, info.height);
}

QImage RenderMetafile(const std::string& bytes, QSize box, QColor paper) {
  // Fails when the bytes are no metafile or the box is empty.
  const QSize own = MetafileSize(bytes);
  if (!own.isValid() || box.isEmpty()) return {};
  // Where a centred picture of its own size stands in the box, as QLabel
  // places a pixmap; only the part inside the box is drawn.
  const int left = (box.width() - own.width()) / 2, top = (box.height() - own.height()) / 2;
  const QRect visible = QRect(QPoint(left, top), own).intersected(QRect(QPoint(0, 0), box));
  if (visible.isEmpty()) return {};
  QImage image(visible.size(), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // The canvas reads `image` for raster operations while the painter draws on it.
  PainterCanvas canvas(painter, image, paper);
  const metafile::MfXform placed{1, 0, 0, 1, double(left - visible.left()), double(top - visible.top())};
  // A failed playback discards whatever was drawn so far.
  if (!metafile::Play(bytes.data(), bytes.size(), canvas, placed)) return {};
  painter.end();
  return image;
}

QImage LoadPicture(const AnsiString& path, TPictureKind kind, QSize box, QColor paper) {
  if (kind == pkOther) return {};
  try {
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return {};
    switch (kind) {
      case pkBitmap:
        return DecodeBitmap(bytes);
      case pkIcon:
        return DecodeIcon(bytes);
      case pkJpeg:
        return DecodeJpeg(bytes);
      case pkMetafile:
        return RenderMetafile(bytes, box, paper);
      case pkOther:
        break;
    }
  } catch (...) {
  }
  return {};
}

}  // namespace pictures
