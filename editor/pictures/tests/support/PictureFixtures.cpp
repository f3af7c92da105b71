/*
 * Builds picture-file bytes for tests: BMP files from a file header, an info header and pixel rows
 * written by the little-endian Put16 and Put32, an icon that pairs a BMP entry with a PNG made by
 * Qt, and JPEGs compressed by libjpeg into memory. Every image is two flat halves, so a test can
 * check one pixel on each side. JpegClaiming starts from a real JPEG and rewrites the size in its
 * frame header.
 */
#include "PictureFixtures.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <cstdio>
#include <cstdlib>

#include <QBuffer>
#include <QByteArray>
#include <vector>

namespace fixtures {

namespace {

// Least significant byte first, as BMP and ICO store their fields.
void Put16(std::string& s, unsigned v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
void Put32(std::string& s, quint32 v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

}  // namespace

// Fourteen bytes: the "BM" signature, the file size, four reserved zero bytes, then the offset of
// the pixels from the start of the file.
std::string FileHeader(std::size_t total, std::size_t offset) {
  std::string s = "BM";
  Put32(s, quint32(total));
  Put32(s, 0);
  Put32(s, quint32(offset));
  return s;
}

// Forty bytes, the size its first field gives: width, height, one plane, bits per pixel,
// compression, an image size of 0, two resolutions, the colours used and 0 important colours.
std::string InfoHeader(int w, int h, int bits, int compression, int colours) {
  std::string s;
  Put32(s, 40);
  Put32(s, quint32(w));
  Put32(s, quint32(h));
  Put16(s, 1);
  Put16(s, unsigned(bits));
  Put32(s, quint32(compression));
  Put32(s, 0);
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, quint32(colours));
  Put32(s, 0);
  return s;
}

// w by h, left half `left`, right half `right` (BGR), bottom-up rows.
std::string Bmp24(int w, int h, QRgb left, QRgb right, bool os2) {
  std::string px;
  // Each row is padded to a multiple of four bytes: w=5 gives 15 bytes of pixels and a stride of
  // 16.
  const int stride = (w * 3 + 3) / 4 * 4;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const QRgb c = x < w / 2 ? left : right;
      px += char(qBlue(c));
      px += char(qGreen(c));
      px += char(qRed(c));
    }
    px.append(std::size_t(stride - w * 3), '\0');
  }
  std::string head;
  if (os2) {
    Put32(head, 12);
    Put16(head, unsigned(w));
    Put16(head, unsigned(h));
    Put16(head, 1);
    Put16(head, 24);
  } else {
    head = InfoHeader(w, h, 24, 0, 0);
  }
  // The pixels start right after the 14-byte file header and the info header.
  return FileHeader(14 + head.size() + px.size(), 14 + head.size()) + head + px;
}

// 8-bit: palette index 1 left, 2 right; RLE8 when asked.
std::string Bmp8(int w, int h, QRgb left, QRgb right, bool rle) {
  std::string palette;
  for (int i = 0; i < 256; ++i) {
    // A full 256-entry table of blue, green, red and a zero byte; only indices 1 and 2 are not
    // black.
    const QRgb c = i == 1 ? left : i == 2 ? right : qRgb(0, 0, 0);
    palette += char(qBlue(c));
    palette += char(qGreen(c));
    palette += char(qRed(c));
    palette += '\0';
  }
  std::string px;
  if (rle) {
    // Each row is two encoded runs, a count byte then an index: w=8 gives 04 01 04 02, then 00 00.
    for (int y = 0; y < h; ++y) {
      px += char(w / 2);
      px += char(1);
      px += char(w - w / 2);
      px += char(2);
      px += '\0';
      px += '\0';  // end of line
    }
    px += '\0';
    px += char(1);  // end of bitmap
  } else {
    const int stride = (w + 3) / 4 * 4;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) px += char(x < w / 2 ? 1 : 2);
      px.append(std::size_t(stride - w), '\0');
    }
  }
  // Compression 1 is RLE8; the colours-used count tells the reader the table is 256 entries long.
  const std::string head = InfoHeader(w, h, 8, rle ? 1 : 0, 256);
  return FileHeader(14 + head.size() + palette.size() + px.size(), 14 + head.size() + palette.size()) + head + palette +
         px;
}

std::string PngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// An icon of a 16 by 16 32-bit BMP entry (red) and a 32 by 32 PNG entry (green).
std::string Icon() {
  // An icon's BMP entry has twice the real height, for the colour rows and the AND mask rows
  // together.
  std::string bmp = InfoHeader(16, 32, 32, 0, 0);
  for (int i = 0; i < 16 * 16; ++i) {
    bmp += '\0';
    bmp += '\0';
    // Bytes in blue, green, red, alpha order: opaque red.
    bmp += char(255);
    bmp += char(255);
  }
  // The one-bit mask of 16 pixels pads to 4 bytes a row, for 16 rows; all zero bits keep every
  // pixel shown.
  bmp.append(16 * 4, '\0');  // the AND mask
  QImage green(32, 32, QImage::Format_ARGB32);
  green.fill(qRgb(0, 255, 0));
  const std::string png = PngOf(green);
  std::string ico;
  // Reserved 0, type 1 for an icon, then 2 entries.
  Put16(ico, 0);
  Put16(ico, 1);
  Put16(ico, 2);
  // The 6-byte header and two 16-byte directory entries come first, so the BMP data starts at 38
  // and the PNG right after it.
  const std::size_t first = 6 + 2 * 16;
  auto entry = [&](int size, int bits, std::size_t bytes, std::size_t at) {
    ico += char(size);
    ico += char(size);
    // Colour count 0 and a reserved byte.
    ico += '\0';
    ico += '\0';
    Put16(ico, 1);
    Put16(ico, unsigned(bits));
    Put32(ico, quint32(bytes));
    Put32(ico, quint32(at));
  };
  entry(16, 32, bmp.size(), first);
  // A bit count of 0 for the PNG entry.
  entry(32, 0, png.size(), first + bmp.size());
  return ico + bmp + png;
}

// A JPEG from libjpeg's compressor: left half `left`, right half `right`.
std::string Jpeg(int w, int h, JpegKind kind, QRgb left, QRgb right) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output buffer and sets out and size when compression finishes; the bytes
  // are copied before the compressor is destroyed, and the buffer is then released with free.
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = JDIMENSION(w);
  cinfo.image_height = JDIMENSION(h);
  const int comps = kind == JpegKind::Gray ? 1 : kind == JpegKind::Cmyk ? 4 : 3;
  cinfo.input_components = comps;
  // CMYK takes four components and gray one; Progressive keeps RGB and only changes the scan
  // script below.
  cinfo.in_color_space = kind == JpegKind::Gray ? JCS_GRAYSCALE : kind == JpegKind::Cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  if (kind == JpegKind::Progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // Every row is the same, so one buffer is filled and written per scan line until next_scanline
  // reaches the height.
  std::vector<unsigned char> row(std::size_t(w) * comps);
  while (cinfo.next_scanline < cinfo.image_height) {
    for (int x = 0; x < w; ++x) {
      const QRgb c = x < w / 2 ? left : right;
      unsigned char* p = &row[std::size_t(x) * comps];
      if (comps == 1) {
        p[0] = (unsigned char)qGray(c);
      } else if (comps == 3) {
        p[0] = (unsigned char)qRed(c), p[1] = (unsigned char)qGreen(c), p[2] = (unsigned char)qBlue(c);
      } else {
        // CMYK rows ignore the two colours: every channel is 100.
        p[0] = p[1] = p[2] = p[3] = 100;
      }
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::string bytes(reinterpret_cast<char*>(out), size);
  jpeg_destroy_compress(&cinfo);
  free(out);
  return bytes;
}

// The header of a baseline JPEG that claims w by h; no scan follows.
std::string JpegClaiming(int w, int h) {
  // The default compression writes a baseline SOF0 marker, which the find below is relied on to
  // locate.
  std::string j = Jpeg(16, 16, JpegKind::Rgb);
  // SOF0: FF C0, length, precision, height, width.
  const std::size_t sof = j.find("\xFF\xC0");
  // Both values are big-endian 16-bit, so w=1000 becomes 03 E8; sizes above 65535 keep only their
  // low 16 bits.
  j[sof + 5] = char(h >> 8), j[sof + 6] = char(h & 0xFF);
  j[sof + 7] = char(w >> 8), j[sof + 8] = char(w & 0xFF);
  return j;
}

}  // namespace fixtures
