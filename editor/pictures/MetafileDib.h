#pragma once

// The bitmaps inside metafile records (DIBs): their headers, colour tables
// and pixels, run-length ones among them.

#include <uemf.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "pictures/Metafile.h"

namespace metafile::detail {

// How the colours of a one-bit bitmap are taken: from its colour table, or
// left black (0) and white (1) for the device context's text and background
// colours to replace.
enum class Bits1 { Table, Mono };

// A DIB's header, bit-field masks and colour table.
struct DibHeader {
  int width = 0, height = 0;
  bool topDown = false;
  unsigned bits = 0, compression = U_BI_RGB;
  bool mono = false;     // one bit, coloured later by the device context
  std::size_t size = 0;  // header, masks and colour table
  std::uint32_t masks[3] = {0xFF0000, 0xFF00, 0xFF};
  std::vector<std::uint32_t> table;  // indexed bitmaps: every index's colour
};

// Reads the header of a DIB that has `avail` bytes at `p` for header, masks
// and colours; none for a DIB we cannot draw (GDI refuses it or leaves it to
// a driver: JPEG and PNG inside, palette indices).
std::optional<DibHeader> ReadDibHeader(const char* p, std::size_t avail, unsigned usage, Bits1 bits1);

// Decodes `rows` rows (0: all) of pixels from `size` bytes at `bits`; none
// when the bytes cannot hold them.
std::optional<MfBitmap> DecodeDib(const DibHeader& h, const char* bits, std::size_t size, int rows);

// A decoded DIB and what its source coordinates need to know of it.
struct Dib {
  MfBitmap bitmap;
  int fullHeight = 0;  // of the whole bitmap, also when only a band was decoded
  bool topDown = false;
  bool mono = false;
};

}  // namespace metafile::detail
