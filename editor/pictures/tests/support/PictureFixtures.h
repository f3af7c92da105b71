#pragma once

// Picture files for tests: BMP, ICO and JPEG bytes made here, the JPEG ones
// by libjpeg's own compressor.

#include <QImage>
#include <QRgb>
#include <cstddef>
#include <cstdlib>
#include <string>

namespace fixtures {

// The two headers of a BMP file: the file header of `total` bytes with the
// pixels at `offset`, and a BITMAPINFOHEADER.
std::string FileHeader(std::size_t total, std::size_t offset);
std::string InfoHeader(int w, int h, int bits, int compression, int colours);

// w by h at 24 bits, left half `left`, right half `right`, bottom-up rows;
// `os2`: with the 12-byte header of OS/2.
std::string Bmp24(int w, int h, QRgb left, QRgb right, bool os2 = false);
// 8-bit: palette index 1 left, 2 right; RLE8 when asked.
std::string Bmp8(int w, int h, QRgb left, QRgb right, bool rle);

std::string PngOf(const QImage& image);

// An icon of a 16 by 16 32-bit BMP entry (red) and a 32 by 32 PNG entry (green).
std::string Icon();

enum class JpegKind { Rgb, Progressive, Gray, Cmyk };

// A JPEG from libjpeg's compressor: left half `left`, right half `right`.
std::string Jpeg(int w, int h, JpegKind kind, QRgb left = qRgb(255, 0, 0), QRgb right = qRgb(0, 0, 255));

// The header of a baseline JPEG that claims w by h; no scan follows.
std::string JpegClaiming(int w, int h);

// Each channel of `a` within `tolerance` of `b`'s.
inline bool Near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

}  // namespace fixtures
