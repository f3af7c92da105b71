/*
 * Turns the bitmap bytes of a metafile record into a header and then into top-down 0xAARRGGBB
 * pixels. ReadDibHeader runs first: it accepts a 12-byte core header or a 40 to 124-byte info
 * header, checks size, depth and compression, reads any bit-field masks and builds the colour
 * table, and records in size where the pixel bits may start. DecodeDib then takes that header with
 * the pixel bytes. It either expands run-length data into a bitmap whose skipped pixels stay
 * transparent, or reads plain rows one stride at a time. A BadRecord thrown by any read past the
 * header's bytes ends ReadDibHeader with no header.
 */
#include "pictures/MetafileDib.h"

#include <algorithm>

#include "pictures/MetafileRecord.h"

namespace metafile::detail {

std::optional<DibHeader> ReadDibHeader(const char* p, std::size_t avail, unsigned usage, Bits1 bits1) try {
  const Rec r(p, avail);
  DibHeader h;
  const std::uint32_t hs = r.U32(0);
  std::int64_t w, ht;
  std::uint32_t used = 0;
  // A 12-byte core header has unsigned 16-bit width and height, so it can be neither negative nor
  // top-down, and it has no compression or colours-used field.
  const bool core = hs == 12;
  if (core) {
    w = r.U16(4);
    ht = r.U16(6);
    h.bits = r.U16(10);
  } else if (hs >= 40 && hs <= 124) {
    // Reaches over the whole declared header so that a header longer than the available bytes
    // fails before its fields are read.
    r.At(0, hs);
    w = r.I32(4);
    ht = r.I32(8);
    h.bits = r.U16(14);
    h.compression = r.U32(16);
    used = r.U32(32);
  } else {
    return std::nullopt;
  }
  // A negative height marks a top-down bitmap: -100 gives height 100 with topDown set.
  if (ht < 0) {
    h.topDown = true;
    ht = -ht;
  }
  // Width and height are 64-bit here so their product cannot overflow; 8192 by 4096 is 2^25
  // pixels, over kMaxBitmapPixels, and is refused.
  if (w <= 0 || ht <= 0 || std::uint64_t(w) * std::uint64_t(ht) > kMaxBitmapPixels) return std::nullopt;
  h.width = int(w);
  h.height = int(ht);
  switch (h.bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return std::nullopt;
  }
  // Masks and the colour table follow the header, so they start at the header's size.
  std::size_t at = hs;
  switch (h.compression) {
    case U_BI_RGB:
      // Plain 16-bit pixels are 5-5-5, so these masks replace the 8-bit defaults that 24 and 32
      // bits keep.
      if (h.bits == 16) h.masks[0] = 0x7C00, h.masks[1] = 0x3E0, h.masks[2] = 0x1F;
      break;
    case U_BI_RLE8:
    case U_BI_RLE4:
      // Run-length bitmaps are bottom-up only.
      if (h.topDown || h.bits != (h.compression == U_BI_RLE8 ? 8u : 4u)) return std::nullopt;
      break;
    case U_BI_BITFIELDS:
    case 6:  // BI_ALPHABITFIELDS: a fourth mask, for alpha, that GDI does not draw
      if (h.bits != 16 && h.bits != 32) return std::nullopt;
      // A 40-byte header has its three masks after it as separate fields, plus a fourth alpha mask
      // that is skipped; headers of 52 bytes or more hold the masks inside themselves at offset
      // 40.
      if (hs == 40) {
        for (int i = 0; i < 3; ++i) h.masks[i] = r.U32(at + 4 * std::size_t(i));
        at += h.compression == 6 ? 16 : 12;
      } else if (hs >= 52) {
        for (int i = 0; i < 3; ++i) h.masks[i] = r.U32(40 + 4 * std::size_t(i));
      } else {
        return std::nullopt;
      }
      break;
    default:
      return std::nullopt;
  }
  // Colour entries in the table: a core header always has 2^bits for indexed depths; otherwise
  // biClrUsed when it is set, else 2^bits up to 8 bits and none above, so 4 bits with used 0 gives
  // 16.
  std::size_t colours = core ? (h.bits <= 8 ? std::size_t(1) << h.bits : 0)
                             : (used ? used : (h.bits <= 8 ? std::size_t(1) << h.bits : 0));
  // Refuses more than 256 entries for an indexed depth, or more than 65536 for deeper ones.
  if (colours > (h.bits <= 8 ? 256u : 65536u)) return std::nullopt;
  // Bytes per entry: 2 for palette indices, none for DIB_PAL_INDICES, 3-byte triples under a core
  // header, 4-byte quads otherwise.
  const std::size_t entry = usage == U_DIB_PAL_COLORS ? 2 : usage == U_DIB_PAL_INDICES ? 0 : core ? 3 : 4;
  // Checks that the whole table lies inside the bytes; size then spans header, masks and table, so
  // the pixel bits lie beyond it.
  const char* table = r.At(at, colours * entry);
  h.size = at + colours * entry;
  if (h.bits <= 8) {
    // Every index gets a colour, opaque black by default, so a table shorter than 2^bits still
    // leaves no index without one.
    h.table.assign(std::size_t(1) << h.bits, kOpaqueBlack);
    // A monochrome brush keeps black and white for the device context to recolour, whatever table
    // it carries.
    if (h.bits == 1 && bits1 == Bits1::Mono) {
      h.mono = true;
      h.table[1] = kOpaqueWhite;
    } else {
      // Indices into a logical palette: the palette's colours are not kept.
      if (usage != U_DIB_RGB_COLORS) return std::nullopt;
      // Only the first min(colours, 2^bits) entries are read: used 2 at 8 bits colours indices 0
      // and 1 and leaves the rest black.
      for (std::size_t i = 0; i < std::min(colours, h.table.size()); ++i) {
        h.table[i] = Bgr(reinterpret_cast<const std::uint8_t*>(table + i * entry));
      }
    }
  }
  return h;
} catch (const BadRecord&) {
  return std::nullopt;
}

namespace {

// One colour channel of a bit-field pixel, scaled to 8 bits.
std::uint32_t Channel(std::uint32_t v, std::uint32_t mask) {
  // Finds the mask's lowest set bit, shifts value and mask down by it, then counts the run of ones
  // above to get the channel's width.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const std::uint32_t m = mask >> shift;
  v = (v & mask) >> shift;
  int width = 0;
  while (width < 32 && ((m >> width) & 1)) ++width;
  // Eight or more bits keep their top eight, so a 10-bit 1023 gives 255; fewer are stretched, so a
  // 5-bit 31 gives 255 and 16 gives 131.
  if (width >= 8) return (v >> (width - 8)) & 0xFF;
  // A mask with gaps holds more than its lowest run of bits: kept to 8 bits.
  return std::min<std::uint32_t>(v * 255 / ((1u << width) - 1), 255);
}

}  // namespace

std::optional<MfBitmap> DecodeDib(const DibHeader& h, const char* bits, std::size_t size, int rows) {
  // A rows count of 0 or less, or above the height, decodes the whole height; the result is always
  // h.width wide and rows high.
  rows = rows > 0 ? std::min(rows, h.height) : h.height;
  MfBitmap out;
  out.width = h.width;
  out.height = rows;
  const std::size_t w = std::size_t(h.width);
  auto u8 = [&](std::size_t i) { return std::uint32_t(std::uint8_t(bits[i])); };
  if (h.compression == U_BI_RLE8 || h.compression == U_BI_RLE4) {
    out.pixels.assign(w * std::size_t(rows), 0);  // what the runs skip stays as the surface is
    const bool eight = h.compression == U_BI_RLE8;
    std::int64_t x = 0, y = 0;  // y from the bottom
    auto put = [&](std::uint32_t index) {
      // Pixels right of the bitmap or above the decoded rows are dropped, yet x still advances so
      // later pixels keep their place; row y from the bottom lands at output row rows-1-y.
      if (x < std::int64_t(w) && y < rows) out.pixels[std::size_t(rows - 1 - y) * w + std::size_t(x)] = h.table[index];
      ++x;
    };
    std::size_t i = 0;
    // Each step reads one byte pair; decoding ends at the data's end, once every row is passed, or
    // at an end-of-bitmap escape.
    while (i + 1 < size && y < rows) {
      const std::uint32_t n = u8(i), c = u8(i + 1);
      i += 2;
      if (n > 0) {
        // A run; what falls right of the bitmap is passed over in one step.
        const std::uint32_t inside =
            x < std::int64_t(w) ? std::uint32_t(std::min<std::int64_t>(n, std::int64_t(w) - x)) : 0;
        // Four-bit runs alternate the high and low nibble of c, high first: n 3 with c 0x12 gives
        // 1, 2, 1.
        for (std::uint32_t k = 0; k < inside; ++k) put(eight ? c : (k & 1) ? (c & 0xF) : (c >> 4));
        x += n - inside;
      } else if (c == 0) {
        // Escape 0,0 ends the line and moves to the left edge of the next row up.
        x = 0;
        ++y;
      } else if (c == 1) {
        // Escape 0,1 ends the bitmap; whatever was not reached stays transparent.
        break;
      } else if (c == 2) {
        // Escape 0,2 is a delta whose next two bytes move right and up; a delta cut off by the
        // data's end stops decoding.
        if (i + 1 >= size) break;
        x += u8(i);
        y += u8(i + 1);
        i += 2;
      } else {
        // An absolute run of c literal pixels: one byte each for RLE8, two pixels per byte for
        // RLE4, so c 5 at 4 bits needs 3 bytes. A run longer than what is left stops decoding.
        const std::size_t bytes = eight ? c : (c + 1) / 2;
        if (bytes > size - i) break;
        for (std::uint32_t k = 0; k < c; ++k) {
          if (x >= std::int64_t(w)) {
            // Pixels past the right edge are skipped in one step, as for encoded runs.
            x += c - k;
            break;
          }
          put(eight ? u8(i + k) : (k & 1) ? (u8(i + k / 2) & 0xF) : (u8(i + k / 2) >> 4));
        }
        // Literal bytes are padded to an even count, so 3 bytes advance i by 4.
        i += (bytes + 1) & ~std::size_t(1);
      }
    }
    return out;
  }
  // Rows are padded to whole 32-bit words: width 10 at 24 bits is 30 bytes, with a stride of 32.
  const std::size_t stride = (w * h.bits + 31) / 32 * 4;
  // Unlike run-length data, plain rows must all be present or no bitmap results.
  if (stride * std::size_t(rows) > size) return std::nullopt;
  out.pixels.resize(w * std::size_t(rows));
  for (int row = 0; row < rows; ++row) {
    const std::size_t from = std::size_t(row) * stride;
    // A bottom-up bitmap stores its last row first, so byte row 0 fills the bottom output row.
    std::uint32_t* to = &out.pixels[std::size_t(h.topDown ? row : rows - 1 - row) * w];
    for (std::size_t x = 0; x < w; ++x) {
      std::uint32_t px;
      switch (h.bits) {
        case 1:
          // One-bit pixels take the most significant bit first, and four-bit pixels the high
          // nibble first.
          px = h.table[(u8(from + x / 8) >> (7 - x % 8)) & 1];
          break;
        case 4:
          px = h.table[(u8(from + x / 2) >> (x % 2 ? 0 : 4)) & 0xF];
          break;
        case 8:
          px = h.table[u8(from + x)];
          break;
        case 24:
          px = Bgr(reinterpret_cast<const std::uint8_t*>(bits + from + x * 3));
          break;
        default: {
          // 16 and 32 bits through their masks; GDI draws no alpha here.
          const std::uint32_t v = h.bits == 16 ? (u8(from + x * 2) | (u8(from + x * 2 + 1) << 8))
                                               : (u8(from + x * 4) | (u8(from + x * 4 + 1) << 8) |
                                                  (u8(from + x * 4 + 2) << 16) | (u8(from + x * 4 + 3) << 24));
          // Pixels are read little-endian, each masked channel is scaled to 8 bits and alpha is
          // forced to 255: 5-5-5 white 0x7FFF gives 0xFFFFFFFF.
          px = 0xFF000000u | (Channel(v, h.masks[0]) << 16) | (Channel(v, h.masks[1]) << 8) | Channel(v, h.masks[2]);
          break;
        }
      }
      to[x] = px;
    }
  }
  return out;
}

}  // namespace metafile::detail
