/*
 * Decodes the files that picture boxes show and puts the result, or the placeholder, into a
 * QLabel. LoadPictureFile picks a decoder by the file's kind. BMP and ICO go through Qt's readers
 * with the format given. JPEG goes through libjpeg straight into a QImage's rows. EMF and WMF are
 * played by the metafile player onto PainterCanvas, which turns each call into QPainter calls and
 * silently drops a path, text origin or bitmap target whose device coordinates are not finite or
 * pass kMaxDevice.
 */
#include "forms/Pictures.h"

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

#include "core/StdFunct.h"
#include "forms/Metafile.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace {

// fromRawData does not copy, so the string must outlive the returned array and every buffer or
// reader that uses it.
QByteArray Bytes(const std::string& s) { return QByteArray::fromRawData(s.data(), static_cast<qsizetype>(s.size())); }

// Qt's readers refuse to allocate more than this for one image.
void LimitQtReaders() { QImageReader::setAllocationLimit(static_cast<int>(kMaxPicturePixels >> 20)); }

QImage ReadWithQt(const QByteArray& data, const char* format, int index = 0) {
  // setAllocationLimit takes megabytes: kMaxPicturePixels >> 20 is 256, the same limit as the
  // bytes. It is a process-wide setting, set on each read.
  LimitQtReaders();
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  reader.setDecideFormatFromContent(false);
  if (index > 0 && !reader.jumpToImage(index)) return {};
  return reader.read();
}

// ---------------------------------------------------------------------------
// JPEG through libjpeg.

struct JpegError {
  // Must stay the first member: JpegErrorExit reaches `jump` by casting the error_mgr pointer that
  // libjpeg holds back to a JpegError.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// libjpeg calls this on any fatal error; the longjmp makes the setjmp in RunJpeg return 1, which
// destroys the decompressor and fails.
extern "C" void JpegErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
// Nothing is reported, and a warning (a file cut short) is no failure.
extern "C" void JpegEmitMessage(j_common_ptr, int) {}
extern "C" void JpegOutputMessage(j_common_ptr) {}

// What the decoder fills; it lives in the caller's frame.
struct JpegTarget {
  QImage image;
};

// Called once, after jpeg_start_decompress has fixed the output size and colour map. It makes the
// image that JpegRow hands rows of, and false stops the decode.
bool JpegBegin(JpegTarget* target, const jpeg_decompress_struct* cinfo) {
  const int w = static_cast<int>(cinfo->output_width), h = static_cast<int>(cinfo->output_height);
  // Grey input is quantized (RunJpeg asks for it), so each output byte is an index into a
  // one-component map; the table turns index i into the grey colormap[0][i].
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
    // Four components per pixel, in the byte order Format_RGB32 keeps in memory, so rows are
    // filled in place.
    target->image = QImage(w, h, QImage::Format_RGB32);
  }
  return !target->image.isNull();
}

// libjpeg writes to this pointer directly, so each scan line must be as wide as its output row:
// one byte per pixel for Indexed8, four for RGB32.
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
  jpeg_read_header(&cinfo, TRUE);
  // Four bytes per pixel against the byte limit. 8192 by 8192 gives 268435456, exactly
  // kMaxPicturePixels, and is still decoded; one more row is refused. The product is taken in 64
  // bits so that it cannot wrap.
  if (static_cast<qint64>(cinfo.image_width) * cinfo.image_height * 4 > kMaxPicturePixels) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.scale_num = 1;
  cinfo.scale_denom = 1;
  cinfo.do_block_smoothing = TRUE;
  if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
    cinfo.out_color_space = JCS_GRAYSCALE;
    // At most 236 shades, so the picture fits an Indexed8 image with a grey table.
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

class PainterCanvas : public metafile::MfCanvas {
 public:
  explicit PainterCanvas(QPainter& painter) : p_(painter) {}

  // The transform is also kept in xf_, because DrawText resets the painter's and the size checks
  // map through it. QTransform takes the same row-vector order as MfXform, so the six values carry
  // over unchanged.
  void SetTransform(const metafile::MfXform& x) override {
    xf_ = QTransform(x.m11, x.m12, x.m21, x.m22, x.dx, x.dy);
    p_.setTransform(xf_);
  }

  void DrawPath(const metafile::MfPath& ops, const metafile::MfPen* pen, const metafile::MfBrush* brush,
                bool winding) override {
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
    // A path with control points beyond 2^22 device pixels, or not finite, is skipped without
    // failing, so play goes on with the next record.
    if (!Reasonable(xf_.mapRect(path.controlPointRect()))) return;
    // A null pen or brush means that part is not drawn at all.
    p_.setPen(pen ? QtPen(*pen) : QPen(Qt::NoPen));
    p_.setBrush(brush ? QtBrush(*brush) : QBrush(Qt::NoBrush));
    p_.drawPath(path);
  }

  void DrawText(metafile::MfPoint at, const std::u16string& text, const metafile::MfFont& font, metafile::MfColor color,
                unsigned align, const metafile::MfColor* opaque) override {
    // Text stands upright whatever the mapping; its size follows the
    // vertical scale, its angle the escapement.
    const QPointF origin = xf_.map(QPointF(at.x, at.y));
    // The length of the mapped unit vertical vector. Under a scale of 0.5, a height of -20 gives
    // 10 pixels, while +20 gives 20 * 0.5 * 0.85 = 8.5, which rounds to 9.
    const double scale = std::hypot(xf_.m21(), xf_.m22());
    double pixels = std::fabs(font.height) * scale;
    if (font.height > 0) pixels *= 0.85;  // a cell height holds the internal leading
    if (font.height == 0) pixels = 12;
    // A NaN size fails the >= 1 test and is skipped like sizes below one pixel or above 4096.
    if (!Reasonable(QRectF(origin, QSizeF(1, 1))) || !(pixels >= 1) || pixels > 4096) return;
    QFont f(font.face.empty() ? QStringLiteral("Liberation Sans") : QString::fromStdU16String(font.face));
    f.setPixelSize(static_cast<int>(std::lround(pixels)));
    // A weight of 0 or less becomes the normal 400; other weights are held to 1..1000.
    f.setWeight(static_cast<QFont::Weight>(font.weight <= 0 ? 400 : std::clamp(font.weight, 1, 1000)));
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    const QString s = QString::fromStdU16String(text);
    const QFontMetricsF m(f);
    const double width = m.horizontalAdvance(s);
    double x = 0, y = 0;
    // kTaCenter's bits include kTaRight's, so the whole mask is tested first: 6 centres the text,
    // while 2 alone aligns it right.
    if ((align & metafile::kTaCenter) == metafile::kTaCenter)
      x = -width / 2;
    else if (align & metafile::kTaRight)
      x = -width;
    // The baseline bits likewise include the bottom bit. At the baseline y stays 0, at the bottom
    // the text rises by the descent, and otherwise the ascent puts the top of the text on the
    // point.
    if ((align & metafile::kTaBaseline) == metafile::kTaBaseline) {
    } else if (align & metafile::kTaBottom) {
      y = -m.descent();
    } else {
      y = m.ascent();
    }
    p_.save();
    // Only the origin went through the mapping; drawing in device pixels keeps a skewed or
    // mirrored transform from distorting the glyphs.
    p_.resetTransform();
    p_.translate(origin);
    // Escapement is counter-clockwise in tenths of a degree, while QPainter turns clockwise with y
    // down: 900 turns the text 90 degrees upward.
    p_.rotate(-font.escapement / 10);
    // The box runs from the top of the text (y less the ascent) over the full line height and the
    // text's width.
    if (opaque) p_.fillRect(QRectF(x, y - m.ascent(), width, m.height()), ToQColor(*opaque));
    p_.setFont(f);
    p_.setPen(ToQColor(color));
    p_.drawText(QPointF(x, y), s);
    p_.restore();
  }

  void DrawBitmap(const metafile::MfRect& target, const std::string& bmpFile, const metafile::MfRect& source) override {
    // The record's bitmap arrives as a whole BMP file and is decoded again on each call.
    const QImage image = ReadWithQt(Bytes(bmpFile), "bmp");
    if (image.isNull()) return;
    const double sw = source.right - source.left, sh = source.bottom - source.top;
    const double tw = target.right - target.left, th = target.bottom - target.top;
    // Zero widths or heights are skipped before the division; negative ones pass and mirror the
    // image through the scale.
    if (sw == 0 || sh == 0 || tw == 0 || th == 0) return;
    if (!Reasonable(xf_.mapRect(QRectF(QPointF(target.left, target.top), QPointF(target.right, target.bottom)))))
      return;
    p_.save();
    p_.translate(target.left, target.top);
    // Source pixels to target units: a 100-pixel-wide source in a 200-unit-wide target scales by
    // 2.
    p_.scale(tw / sw, th / sh);
    p_.drawImage(QPointF(0, 0), image, QRectF(source.left, source.top, sw, sh));
    p_.restore();
  }

 private:
  // Each edge must be finite and inside ±kMaxDevice (4194304); NaN fails isfinite and is refused.
  static bool Reasonable(const QRectF& r) {
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) && std::isfinite(r.bottom()) &&
           std::fabs(r.left()) < kMaxDevice && std::fabs(r.right()) < kMaxDevice && std::fabs(r.top()) < kMaxDevice &&
           std::fabs(r.bottom()) < kMaxDevice;
  }

  static QPen QtPen(const metafile::MfPen& pen) {
    QPen q(ToQColor(pen.color));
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

  static QBrush QtBrush(const metafile::MfBrush& brush) {
    if (brush.style != metafile::MfBrushStyle::Hatched) return QBrush(ToQColor(brush.color));
    static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::BDiagPattern,
                                             Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    // Out-of-range hatch codes take the nearest end of the table: 9 draws the diagonal cross, and
    // -1 draws horizontal lines.
    return QBrush(ToQColor(brush.color), hatches[std::clamp(brush.hatch, 0, 5)]);
  }

  // The painter belongs to the caller and must outlive the canvas.
  QPainter& p_;
  QTransform xf_;
};

}  // namespace

namespace pictures {

QImage DecodeBitmap(const std::string& bytes) { return ReadWithQt(Bytes(bytes), "bmp"); }

QImage DecodeIcon(const std::string& bytes) {
  // The 32 by 32 entry with the most colours, else the first.
  auto u8 = [&](size_t off) { return off < bytes.size() ? static_cast<unsigned char>(bytes[off]) : 0u; };
  // Little-endian reads from the icon data; any byte past the end reads as 0.
  auto u16 = [&](size_t off) { return u8(off) | (u8(off + 1) << 8); };
  auto u32 = [&](size_t off) { return static_cast<quint32>(u16(off) | (u16(off + 2) << 16)); };
  // The count is the 16-bit field at offset 4 of the six-byte header. Entries of 16 bytes follow,
  // and the loop stops at the first entry the data cannot hold whole.
  const unsigned count = bytes.size() >= 6 ? u16(4) : 0;
  int best = 0, bestBits = -1;
  for (unsigned i = 0; i < count && 6 + (i + 1) * 16 <= bytes.size(); ++i) {
    const size_t e = 6 + i * 16;
    // A width or height byte of 0 stands for 256.
    const unsigned w = u8(e) ? u8(e) : 256, h = u8(e + 1) ? u8(e + 1) : 256;
    if (w != 32 || h != 32) continue;
    int bits = static_cast<int>(u16(e + 6));
    const size_t at = u32(e + 12);
    // An entry whose directory gives no bit count is measured from its own image data, provided 32
    // bytes of that data are present.
    if (bits == 0 && at + 32 <= bytes.size()) {
      if (bytes.compare(at, 8, "\x89PNG\r\n\x1a\n") == 0) {
        // IHDR: bit depth and colour type.
        static const int channels[] = {1, 0, 3, 1, 2, 0, 4};
        // Depth times the channels of the colour type: type 6 at depth 8 gives 32, and type 3 at
        // depth 8 gives 8; unknown types count as one channel.
        const unsigned depth = u8(at + 24), type = u8(at + 25);
        bits = static_cast<int>(depth) * (type <= 6 ? channels[type] : 1);
      } else {
        bits = static_cast<int>(u16(at + 14));  // the BITMAPINFOHEADER's bit count
      }
    }
    // The test is strictly greater, so of two equal entries the first wins; with no 32 by 32
    // entry, best stays 0.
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

QImage RenderMetafile(const std::string& bytes, QSize box) {
  const QSize own = MetafileSize(bytes);
  if (!own.isValid() || box.isEmpty()) return {};
  // Where a centred picture of its own size stands in the box, as QLabel
  // places a pixmap; only the part inside the box is drawn.
  const int left = (box.width() - own.width()) / 2, top = (box.height() - own.height()) / 2;
  // In that example the visible part is (0, 25), sized 100 by 50, and only that part is drawn.
  const QRect visible = QRect(QPoint(left, top), own).intersected(QRect(QPoint(0, 0), box));
  if (visible.isEmpty()) return {};
  QImage image(visible.size(), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  PainterCanvas canvas(painter);
  // Shifts the picture's pixels into the visible image: dx = -100 - 0 and dy = 25 - 25, so the
  // middle 100 columns land in the image.
  const metafile::MfXform placed{1, 0, 0, 1, double(left - visible.left()), double(top - visible.top())};
  // A failed play discards whatever was drawn, so a partly drawn picture never shows.
  if (!metafile::Play(bytes.data(), bytes.size(), canvas, placed)) return {};
  painter.end();
  return image;
}

}  // namespace pictures

bool LoadPictureFile(const AnsiString& PictureFile, QLabel* Image, const QPixmap& Placeholder) {
  const TPictureKind kind = PictureKindOf(PictureFile);
  // A name of no known kind is no failure: the placeholder shows and the call succeeds.
  if (kind == pkOther) {
    if (Image) Image->setPixmap(Placeholder);
    return true;
  }
  try {
    std::string bytes;
    QImage picture;
    // A file that cannot be read leaves the picture null, which falls through to the placeholder.
    if (ReadFileBytes(ExpandAppPath(PictureFile), bytes)) {
      switch (kind) {
        case pkBitmap:
          picture = pictures::DecodeBitmap(bytes);
          break;
        case pkIcon:
          picture = pictures::DecodeIcon(bytes);
          break;
        case pkJpeg:
          picture = pictures::DecodeJpeg(bytes);
          break;
        case pkMetafile:
          // Without a label, the metafile is rendered into a 111 by 215 box.
          picture = pictures::RenderMetafile(bytes, Image ? Image->contentsRect().size() : QSize(111, 215));
          break;
        case pkOther:
          break;
      }
    }
    if (!picture.isNull()) {
      if (Image) Image->setPixmap(QPixmap::fromImage(std::move(picture)));
      return true;
    }
  } catch (...) {
  }
  if (Image) Image->setPixmap(Placeholder);
  return false;
}
