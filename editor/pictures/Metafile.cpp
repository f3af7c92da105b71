#include "pictures/Metafile.h"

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

bool HatchPixel(int hatch, int x, int y) {
  x &= 7;
  y &= 7;
  // One line through the middle of the cell each way, the diagonals
  // corner to corner, so that neighbouring cells join into lines.
  const bool horizontal = y == 3, vertical = x == 3, falling = x == y, rising = x + y == 7;
  switch (hatch) {
    case U_HS_HORIZONTAL:
      return horizontal;
    case U_HS_VERTICAL:
      return vertical;
    case U_HS_FDIAGONAL:
      return falling;
    case U_HS_BDIAGONAL:
      return rising;
    case U_HS_CROSS:
      return horizontal || vertical;
    default:
      return falling || rising;
  }
}

std::uint32_t Rop3(unsigned rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  std::uint32_t out = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!((rop >> i) & 1)) continue;
    out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return out;
}

namespace {

constexpr std::uint32_t kMwtSet = 4;  // MWT_SET, which libuemf does not name
constexpr std::uint32_t kOpaqueBlack = 0xFF000000, kOpaqueWhite = 0xFFFFFFFF;

// A record that fails a check; ends the playing with False.
struct BadRecord {};

// The bytes of one record; every read is checked against its end, whatever
// libuemf has checked before.
class Rec {
 public:
  Rec(const char* p, std::size_t size) : p_(p), size_(size) {}
  std::size_t Size() const { return size_; }
  const char* At(std::size_t off, std::size_t len) const {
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
  std::uint8_t U8(std::size_t off) const { return Get<std::uint8_t>(off); }
  double F32(std::size_t off) const { return Get<float>(off); }
  MfPoint PointL(std::size_t off) const { return {double(I32(off)), double(I32(off + 4))}; }
  MfPoint Point16(std::size_t off) const { return {double(I16(off)), double(I16(off + 2))}; }
  MfRect RectL(std::size_t off) const {
    return {double(I32(off)), double(I32(off + 4)), double(I32(off + 8)), double(I32(off + 12))};
  }
  MfColor Color(std::size_t off) const {
    const char* c = At(off, 4);
    return {std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2])};
  }

 private:
  const char* p_;
  std::size_t size_;
};

MfColor ColorOf(const U_COLORREF& c) { return {c.Red, c.Green, c.Blue}; }
// An opaque pixel of the blue, green and red bytes at `c`.
std::uint32_t Bgr(const std::uint8_t* c) {
  return 0xFF000000u | (std::uint32_t(c[2]) << 16) | (std::uint32_t(c[1]) << 8) | c[0];
}
std::uint32_t Argb(MfColor c) { return 0xFF000000u | (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b; }

MfRect Normal(MfRect r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

bool Finite(double v) { return std::isfinite(v); }
bool Finite(MfPoint p) { return Finite(p.x) && Finite(p.y); }
bool Finite(const MfXform& x) {
  return Finite(x.m11) && Finite(x.m12) && Finite(x.m21) && Finite(x.m22) && Finite(x.dx) && Finite(x.dy);
}

// The angle of `p` on the ellipse of `box`, as QPainterPath counts it.
double AngleOn(const MfRect& box, MfPoint p) {
  const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  const double rx = (box.right - box.left) / 2, ry = (box.bottom - box.top) / 2;
  if (rx == 0 || ry == 0) return 0;
  return std::atan2(-(p.y - cy) / ry, (p.x - cx) / rx) * 180 / M_PI;
}

MfPoint PointOn(const MfRect& box, double degrees) {
  const double a = degrees * M_PI / 180;
  return {(box.left + box.right) / 2 + (box.right - box.left) / 2 * std::cos(a),
          (box.top + box.bottom) / 2 - (box.bottom - box.top) / 2 * std::sin(a)};
}

// Converts the code-page bytes of a WMF or an ANSI EMF text.
std::u16string FromCodePage(const char* p, std::size_t n) { return AnsiToUtf16(std::string_view(p, n)); }

MfPathOp Op(MfPathOp::Kind kind, MfPoint a = {}, MfPoint b = {}, MfPoint c = {}) {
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

MfPath RectPath(const MfRect& r) {
  return {Op(MfPathOp::Move, {r.left, r.top}), Op(MfPathOp::Line, {r.right, r.top}),
          Op(MfPathOp::Line, {r.right, r.bottom}), Op(MfPathOp::Line, {r.left, r.bottom}), Op(MfPathOp::Close)};
}

// ---------------------------------------------------------------------------
// Bitmaps inside records.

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
std::optional<DibHeader> ReadDibHeader(const char* p, std::size_t avail, unsigned usage, Bits1 bits1) try {
  const Rec r(p, avail);
  DibHeader h;
  const std::uint32_t hs = r.U32(0);
  std::int64_t w, ht;
  std::uint32_t used = 0;
  const bool core = hs == 12;
  if (core) {
    w = r.U16(4);
    ht = r.U16(6);
    h.bits = r.U16(10);
  } else if (hs >= 40 && hs <= 124) {
    r.At(0, hs);
    w = r.I32(4);
    ht = r.I32(8);
    h.bits = r.U16(14);
    h.compression = r.U32(16);
    used = r.U32(32);
  } else {
    return std::nullopt;
  }
  if (ht < 0) {
    h.topDown = true;
    ht = -ht;
  }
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
  std::size_t at = hs;
  switch (h.compression) {
    case U_BI_RGB:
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
  std::size_t colours = core ? (h.bits <= 8 ? std::size_t(1) << h.bits : 0)
                             : (used ? used : (h.bits <= 8 ? std::size_t(1) << h.bits : 0));
  if (colours > (h.bits <= 8 ? 256u : 65536u)) return std::nullopt;
  const std::size_t entry = usage == U_DIB_PAL_COLORS ? 2 : usage == U_DIB_PAL_INDICES ? 0 : core ? 3 : 4;
  const char* table = r.At(at, colours * entry);
  h.size = at + colours * entry;
  if (h.bits <= 8) {
    h.table.assign(std::size_t(1) << h.bits, kOpaqueBlack);
    if (h.bits == 1 && bits1 == Bits1::Mono) {
      h.mono = true;
      h.table[1] = kOpaqueWhite;
    } else {
      // Indices into a logical palette: the palette's colours are not kept.
      if (usage != U_DIB_RGB_COLORS) return std::nullopt;
      for (std::size_t i = 0; i < std::min(colours, h.table.size()); ++i) {
        h.table[i] = Bgr(reinterpret_cast<const std::uint8_t*>(table + i * entry));
      }
    }
  }
  return h;
} catch (const BadRecord&) {
  return std::nullopt;
}

// One colour channel of a bit-field pixel, scaled to 8 bits.
std::uint32_t Channel(std::uint32_t v, std::uint32_t mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const std::uint32_t m = mask >> shift;
  v = (v & mask) >> shift;
  int width = 0;
  while (width < 32 && ((m >> width) & 1)) ++width;
  if (width >= 8) return (v >> (width - 8)) & 0xFF;
  // A mask with gaps holds more than its lowest run of bits: kept to 8 bits.
  return std::min<std::uint32_t>(v * 255 / ((1u << width) - 1), 255);
}

// Decodes `rows` rows (0: all) of pixels from `size` bytes at `bits`; none
// when the bytes cannot hold them.
std::optional<MfBitmap> DecodeDib(const DibHeader& h, const char* bits, std::size_t size, int rows) {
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
      if (x < std::int64_t(w) && y < rows) out.pixels[std::size_t(rows - 1 - y) * w + std::size_t(x)] = h.table[index];
      ++x;
    };
    std::size_t i = 0;
    while (i + 1 < size && y < rows) {
      const std::uint32_t n = u8(i), c = u8(i + 1);
      i += 2;
      if (n > 0) {
        // A run; what falls right of the bitmap is passed over in one step.
        const std::uint32_t inside =
            x < std::int64_t(w) ? std::uint32_t(std::min<std::int64_t>(n, std::int64_t(w) - x)) : 0;
        for (std::uint32_t k = 0; k < inside; ++k) put(eight ? c : (k & 1) ? (c & 0xF) : (c >> 4));
        x += n - inside;
      } else if (c == 0) {
        x = 0;
        ++y;
      } else if (c == 1) {
        break;
      } else if (c == 2) {
        if (i + 1 >= size) break;
        x += u8(i);
        y += u8(i + 1);
        i += 2;
      } else {
        const std::size_t bytes = eight ? c : (c + 1) / 2;
        if (bytes > size - i) break;
        for (std::uint32_t k = 0; k < c; ++k) {
          if (x >= std::int64_t(w)) {
            x += c - k;
            break;
          }
          put(eight ? u8(i + k) : (k & 1) ? (u8(i + k / 2) & 0xF) : (u8(i + k / 2) >> 4));
        }
        i += (bytes + 1) & ~std::size_t(1);
      }
    }
    return out;
  }
  const std::size_t stride = (w * h.bits + 31) / 32 * 4;
  if (stride * std::size_t(rows) > size) return std::nullopt;
  out.pixels.resize(w * std::size_t(rows));
  for (int row = 0; row < rows; ++row) {
    const std::size_t from = std::size_t(row) * stride;
    std::uint32_t* to = &out.pixels[std::size_t(h.topDown ? row : rows - 1 - row) * w];
    for (std::size_t x = 0; x < w; ++x) {
      std::uint32_t px;
      switch (h.bits) {
        case 1:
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
          px = 0xFF000000u | (Channel(v, h.masks[0]) << 16) | (Channel(v, h.masks[1]) << 8) | Channel(v, h.masks[2]);
          break;
        }
      }
      to[x] = px;
    }
  }
  return out;
}

// A decoded DIB and what its source coordinates need to know of it.
struct Dib {
  MfBitmap bitmap;
  int fullHeight = 0;  // of the whole bitmap, also when only a band was decoded
  bool topDown = false;
  bool mono = false;
};

// ---------------------------------------------------------------------------
// The device context.

enum class ObjKind { None, Pen, Brush, Font, Region, Other };

// A brush as it was created; a mono pattern gets its colours when it is used.
struct Brush {
  MfBrushStyle style = MfBrushStyle::Solid;
  MfColor color{255, 255, 255};
  int hatch = 0;
  MfBitmapRef pattern;
  bool mono = false;
};

struct Object {
  ObjKind kind = ObjKind::None;
  MfPen pen;
  Brush brush;
  MfFont font;
  std::vector<MfRect> region;  // logical units
};

struct Dc {
  MfPen pen;
  Brush brush;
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
  MfPoint brushOrg;        // device units
  MfRegionRef clip, meta;  // the clipping region and the meta region
  MfRegionRef effective;   // what drawing is cut to: both of them
};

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

// The object of a logical brush; pattern styles cannot be made this way (GDI
// refuses them), so they leave an object that selects nothing.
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

class Player {
 public:
  Player(MfCanvas& canvas, const MfXform& placed) : canvas_(canvas), placed_(placed) {}

  bool PlayEmf(const char* data, std::size_t size, const MfInfo& info);
  bool PlayWmf(const char* data, std::size_t size, const MfInfo& info);

 private:
  // --- state and mapping
  MfXform PageXform() const;
  MfXform DeviceXform() const { return deviceToPicture_ * placed_; }
  MfXform ToDevice() const { return dc_.world * PageXform() * DeviceXform(); }
  void Apply() { canvas_.SetTransform(ToDevice()); }
  void Save() {
    if (stack_.size() < kMaxSaved) stack_.push_back(dc_);
    ++depth_;
  }
  void Restore(int relative);
  void SetMapMode(int mode);
  bool Scalable() const { return dc_.mapMode == U_MM_ISOTROPIC || dc_.mapMode == U_MM_ANISOTROPIC; }
  void SetExtent(MfPoint& ext, MfPoint value);
  void ScaleExtent(MfPoint& ext, double xNum, double xDen, double yNum, double yDen);
  void AdjustIsotropic();
  void SetOrigin(MfPoint& org, MfPoint value) {
    if (!Finite(value)) return;
    org = value;
    Apply();
  }

  // --- clipping
  MfRegionRef LogicalRectRegion(MfRect r);
  MfRegionRef LogicalRectsRegion(const std::vector<MfRect>& rects);
  MfRegionRef DeviceRectsRegion(std::vector<MfRect> rects);
  void ClipWith(const MfRegionRef& region, MfRegionMode mode) {
    dc_.clip = canvas_.Combine(dc_.clip, region, mode);
    ClipChanged();
  }
  void SetClipRegion(MfRegionRef region) {
    dc_.clip = std::move(region);
    ClipChanged();
  }
  void OffsetClip(MfPoint logical);
  void SetMetaRegion() {
    dc_.meta = dc_.effective;
    dc_.clip = nullptr;
    ClipChanged();
  }
  void ClipChanged();

  // --- drawing
  MfBrush BrushToDraw();
  MfBitmapRef Recoloured(const MfBitmapRef& mask);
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
  void Raster(MfRect target, const MfBitmap* source, MfRect from, std::uint32_t rop);

  // --- bitmaps
  void Charge(std::uint64_t pixels) {
    work_ += pixels;
    if (work_ > kMaxBitmapWork) throw BadRecord{};
  }
  // `bits` null: a packed DIB, whose pixels follow its colour table.
  std::optional<Dib> ReadDib(const char* head, std::size_t headSize, const char* bits, std::size_t bitsSize,
                             unsigned usage, Bits1 bits1, int rows = 0);
  std::optional<MfBitmap> ReadBitmap16(const Rec& r, std::size_t at, std::size_t bitsAt, bool& mono);
  std::optional<Object> PatternBrush(std::optional<Dib> dib);
  std::optional<Object> PatternBrush(std::optional<MfBitmap> bitmap, bool mono);
  // The source rectangle of a DIB bitmap: from the bottom for a bottom-up
  // one, cut to the band that was decoded.
  static MfRect DibSource(const Dib& dib, MfPoint src, MfPoint size, int firstScan = 0);

  // --- objects
  void Select(const Object& o);
  void SelectStock(std::uint32_t index);

  // --- EMF
  void EmfRecord(const Rec& r, std::uint32_t type);
  std::vector<MfPoint> Points32(const Rec& r, std::size_t countOff, std::size_t at) const;
  std::vector<MfPoint> Points16(const Rec& r, std::size_t countOff, std::size_t at) const;
  void EmfPolyPoly(const Rec& r, bool wide, bool closed);
  // The DIB of a record by the offsets of its BITMAPINFO and pixels stored at `fields`.
  std::optional<Dib> EmfDib(const Rec& r, std::size_t fields, unsigned usage, Bits1 bits1, int rows = 0);
  void EmfBlit(const Rec& r, bool stretch);
  std::optional<std::vector<MfRect>> EmfRegionRects(const Rec& r, std::size_t at, std::size_t size) const;

  // --- WMF
  void WmfRecord(const Rec& r, const char* rec);
  int WmfSlot();
  std::optional<Dib> WmfDib(const Rec& r, std::size_t at, unsigned usage, Bits1 bits1, int rows = 0);
  void WmfBlit(const Rec& r, unsigned type);
  std::optional<std::vector<MfRect>> WmfRegionRects(const Rec& r) const;

  static constexpr std::size_t kMaxSaved = 1024;

  MfCanvas& canvas_;
  MfXform placed_;
  MfXform deviceToPicture_;
  MfPoint devPx_{96, 96}, devMm_{25.4, 25.4};  // the device's size in pixels and millimetres
  Dc dc_;
  std::vector<Dc> stack_;
  std::size_t depth_ = 0;
  std::map<std::uint32_t, Object> objects_;  // EMF handles, WMF slots
  bool inPath_ = false;
  MfPath path_;
  std::uint64_t work_ = 0;
  struct {
    MfBitmapRef mask, result;
    MfColor fore, back;
  } mono_;  // the last mono pattern coloured, which fills usually repeat
};

// ---------------------------------------------------------------------------
// Mapping, as GDI keeps it: the window is mapped onto the viewport, fixed
// map modes by the device's size, extents only in the scalable modes.

MfXform Player::PageXform() const {
  const double sx = dc_.vpExt.x / dc_.winExt.x, sy = dc_.vpExt.y / dc_.winExt.y;
  return MfXform{sx, 0, 0, sy, dc_.vpOrg.x - dc_.winOrg.x * sx, dc_.vpOrg.y - dc_.winOrg.y * sy};
}

void Player::SetMapMode(int mode) {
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
    dc_.winExt = dc_.vpExt = {1, 1};
  } else if (unitsPerMm > 0) {
    // y grows upwards in the metric and English modes.
    dc_.winExt = {devMm_.x * unitsPerMm, devMm_.y * unitsPerMm};
    dc_.vpExt = {devPx_.x, -devPx_.y};
  } else {
    AdjustIsotropic();  // the scalable modes start from the extents the last mode left
  }
  Apply();
}

void Player::SetExtent(MfPoint& ext, MfPoint value) {
  if (!Scalable() || value.x == 0 || value.y == 0 || !Finite(value)) return;
  ext = value;
  AdjustIsotropic();
  Apply();
}

void Player::ScaleExtent(MfPoint& ext, double xNum, double xDen, double yNum, double yDen) {
  if (!Scalable() || xDen == 0 || yDen == 0) return;
  const MfPoint value{ext.x * xNum / xDen, ext.y * yNum / yDen};
  SetExtent(ext, value);
}

// In the isotropic mode a unit is as long on both axes: the viewport extent
// that would make it longer on one axis is shortened to match the other.
void Player::AdjustIsotropic() {
  if (dc_.mapMode != U_MM_ISOTROPIC) return;
  const double xs = std::fabs(dc_.vpExt.x / dc_.winExt.x), ys = std::fabs(dc_.vpExt.y / dc_.winExt.y);
  if (xs > ys)
    dc_.vpExt.x = std::copysign(std::fabs(dc_.winExt.x) * ys, dc_.vpExt.x);
  else if (ys > xs)
    dc_.vpExt.y = std::copysign(std::fabs(dc_.winExt.y) * xs, dc_.vpExt.y);
}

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
    if (depth_ < stack_.size()) {
      dc_ = stack_[depth_];
      stack_.resize(depth_);
    }
  }
  Apply();
  canvas_.SetClip(dc_.effective);
}

// ---------------------------------------------------------------------------
// Clipping: regions in device units, rectangles in logical units mapped the
// moment they are given, as GDI keeps them.

MfRegionRef Player::LogicalRectRegion(MfRect r) { return LogicalRectsRegion({Normal(r)}); }

MfRegionRef Player::LogicalRectsRegion(const std::vector<MfRect>& rects) {
  const MfXform x = ToDevice();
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
  dc_.clip = canvas_.Offset(dc_.clip, {logical.x * x.m11 + logical.y * x.m21, logical.x * x.m12 + logical.y * x.m22});
  ClipChanged();
}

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
  out.origin = DeviceXform().Map(dc_.brushOrg);
  if (b.style == MfBrushStyle::Hatched && dc_.opaque) out.background = dc_.bkColor;
  if (b.style == MfBrushStyle::Pattern) out.pattern = b.mono ? Recoloured(b.pattern) : b.pattern;
  return out;
}

// A one-bit pattern or bitmap in the text colour (its 0 bits) and the
// background colour (its 1 bits).
MfBitmapRef Player::Recoloured(const MfBitmapRef& mask) {
  if (mono_.mask == mask && mono_.fore == dc_.textColor && mono_.back == dc_.bkColor) return mono_.result;
  Charge(mask->pixels.size());
  auto out = std::make_shared<MfBitmap>(*mask);
  const std::uint32_t fore = Argb(dc_.textColor), back = Argb(dc_.bkColor);
  for (std::uint32_t& p : out->pixels) p = p == kOpaqueBlack ? fore : back;
  mono_ = {mask, out, dc_.textColor, dc_.bkColor};
  return out;
}

void Player::Shape(MfPath path, bool stroke, bool fill) {
  if (path.empty()) return;
  if (inPath_) {
    path_.insert(path_.end(), path.begin(), path.end());
    return;
  }
  const MfPen* pen = stroke && dc_.pen.style != MfPenStyle::Null ? &dc_.pen : nullptr;
  std::optional<MfBrush> brush;
  if (fill && dc_.brush.style != MfBrushStyle::Null) brush = BrushToDraw();
  if (pen || brush) canvas_.DrawPath(path, pen, brush ? &*brush : nullptr, dc_.winding);
}

void Player::Rectangle(MfRect r) { Shape(RectPath(Normal(r)), true, true); }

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
  const double a = AngleOn(box, start), b = AngleOn(box, end);
  double sweep = b - a;
  if (dc_.clockwise) {
    while (sweep >= 0) sweep -= 360;
  } else {
    while (sweep <= 0) sweep += 360;
  }
  MfPath path;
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
  Shape(std::move(path), true, closed);
}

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

void Player::LineTo(MfPoint p) {
  if (inPath_) {
    path_.push_back(Op(MfPathOp::Line, p));
  } else {
    Shape({Op(MfPathOp::Move, dc_.cur), Op(MfPathOp::Line, p)}, true, false);
  }
  dc_.cur = p;
}

void Player::Text(MfPoint at, const std::u16string& text, std::uint32_t options, const MfRect* box) {
  if (inPath_) return;
  const bool clipped = box && (options & U_ETO_CLIPPED);
  if (clipped) canvas_.SetClip(canvas_.Combine(dc_.effective, LogicalRectRegion(*box), MfRegionMode::And));
  if (box && (options & U_ETO_OPAQUE)) {
    MfBrush bk;
    bk.color = dc_.bkColor;
    canvas_.DrawPath(RectPath(Normal(*box)), nullptr, &bk, false);
  }
  if (!text.empty()) {
    if (dc_.textAlign & kTaUpdateCp) at = dc_.cur;
    canvas_.DrawText(at, text, dc_.font, dc_.textColor, dc_.textAlign, dc_.opaque ? &dc_.bkColor : nullptr);
  }
  if (clipped) canvas_.SetClip(dc_.effective);
}

// A block transfer. An operation on a source that the record does not
// carry, or on the pattern of the null brush, draws nothing.
void Player::Raster(MfRect target, const MfBitmap* source, MfRect from, std::uint32_t rop32) {
  if (inPath_) return;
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
  const std::optional<DibHeader> h = ReadDibHeader(head, headSize, usage, bits1);
  if (!h) return std::nullopt;
  if (!bits) {
    bits = head + h->size;
    bitsSize = headSize - h->size;
  }
  Charge(std::uint64_t(h->width) * std::uint64_t(rows > 0 ? std::min(rows, h->height) : h->height));
  std::optional<MfBitmap> bitmap = DecodeDib(*h, bits, bitsSize, rows);
  if (!bitmap) return std::nullopt;
  return Dib{std::move(*bitmap), h->height, h->topDown, h->mono};
}

// A device-dependent bitmap of a Windows metafile (header at `at`, pixels at
// `bitsAt`): one bit in black (0) and white (1), or 24 and 32 bits.
std::optional<MfBitmap> Player::ReadBitmap16(const Rec& r, std::size_t at, std::size_t bitsAt, bool& mono) {
  const std::int64_t w = r.I16(at + 2), h = r.I16(at + 4), widthBytes = r.I16(at + 6);
  const unsigned planes = r.U8(at + 8), bits = r.U8(at + 9);
  if (w <= 0 || h <= 0 || planes != 1 || (bits != 1 && bits != 24 && bits != 32)) return std::nullopt;
  if (std::uint64_t(w * h) > kMaxBitmapPixels) return std::nullopt;
  if (widthBytes < (w * bits + 15) / 16 * 2) return std::nullopt;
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
  o.brush.pattern = std::make_shared<const MfBitmap>(std::move(*bitmap));
  o.brush.mono = mono;
  return o;
}

MfRect Player::DibSource(const Dib& dib, MfPoint src, MfPoint size, int firstScan) {
  const int band = dib.bitmap.height;
  // The band's top row within the whole bitmap, counted from its top.
  const double bandTop = dib.topDown ? firstScan : double(dib.fullHeight) - firstScan - band;
  const double top = dib.topDown ? src.y : dib.fullHeight - src.y - size.y;
  return {src.x, top - bandTop, src.x + size.x, top - bandTop + size.y};
}

// ---------------------------------------------------------------------------
// Objects.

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
  const std::uint32_t n = r.U32(countOff);
  r.At(at, std::size_t(n) * 8);
  std::vector<MfPoint> pts(n);
  for (std::uint32_t i = 0; i < n; ++i) pts[i] = r.PointL(at + std::size_t(i) * 8);
  return pts;
}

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
  r.At(32, std::size_t(polys) * 4);
  std::vector<std::uint32_t> counts(polys);
  for (std::uint32_t i = 0; i < polys; ++i) counts[i] = r.U32(32 + std::size_t(i) * 4);
  const std::size_t at = 32 + std::size_t(polys) * 4;
  const std::size_t step = wide ? 8 : 4;
  r.At(at, std::size_t(count) * step);
  std::vector<MfPoint> pts(count);
  for (std::uint32_t i = 0; i < count; ++i)
    pts[i] = wide ? r.PointL(at + std::size_t(i) * 8) : r.Point16(at + std::size_t(i) * 4);
  PolyPoly(pts, counts, closed);
}

std::optional<Dib> Player::EmfDib(const Rec& r, std::size_t fields, unsigned usage, Bits1 bits1, int rows) {
  // offBmi, cbBmi, offBits, cbBits.
  const std::uint32_t offBmi = r.U32(fields), cbBmi = r.U32(fields + 4);
  const std::uint32_t offBits = r.U32(fields + 8), cbBits = r.U32(fields + 12);
  if (cbBmi == 0) return std::nullopt;
  const char* bmi = r.At(offBmi, cbBmi);
  const char* bits = r.At(offBits, cbBits);
  return ReadDib(bmi, cbBmi, bits, cbBits, usage, bits1, rows);
}

void Player::EmfBlit(const Rec& r, bool stretch) {
  // rclBounds, the target, dwRop, the source's origin, its transform and
  // background, iUsage, the bitmap's offsets and sizes (and the source's
  // size when stretched).
  const MfPoint dest = r.PointL(24), size = r.PointL(32);
  const std::uint32_t rop = r.U32(40);
  const MfRect target{dest.x, dest.y, dest.x + size.x, dest.y + size.y};
  if (!RopUsesSource((rop >> 16) & 0xFF)) return Raster(target, nullptr, {}, rop);
  const std::optional<Dib> dib = EmfDib(r, 84, r.U32(80), Bits1::Table);
  if (!dib) return;
  const MfPoint src = r.PointL(44), srcSize = stretch ? r.PointL(100) : size;
  // The source's coordinates are the source device context's, mapped to
  // its bitmap by its transform.
  MfXform xs{r.F32(52), r.F32(56), r.F32(60), r.F32(64), r.F32(68), r.F32(72)};
  if (!Finite(xs) || xs.m12 != 0 || xs.m21 != 0 || xs.m11 == 0 || xs.m22 == 0) xs = MfXform{};
  const MfPoint a = xs.Map(src), b = xs.Map({src.x + srcSize.x, src.y + srcSize.y});
  Raster(target, &dib->bitmap, {a.x, a.y, b.x, b.y}, rop);
}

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
      ScaleExtent(type == U_EMR_SCALEVIEWPORTEXTEX ? dc_.vpExt : dc_.winExt, r.I32(8), r.I32(12), r.I32(16), r.I32(20));
      break;
    case U_EMR_SETMAPMODE:
      SetMapMode(int(r.U32(8)));
      break;
    case U_EMR_SETBRUSHORGEX:
      dc_.brushOrg = r.PointL(8);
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
      if (!Finite(x)) break;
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
    case U_EMR_INTERSECTCLIPRECT:
    case U_EMR_EXCLUDECLIPRECT:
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
      if (mode < U_RGN_AND || mode > U_RGN_COPY) break;
      if (size == 0) {
        // No region: only a copy of it means anything, the default clipping.
        if (mode == U_RGN_COPY) SetClipRegion(nullptr);
        break;
      }
      const std::optional<std::vector<MfRect>> rects = EmfRegionRects(r, 16, size);
      if (rects) ClipWith(DeviceRectsRegion(*rects), MfRegionMode(mode));
      break;
    }
    case U_EMR_SELECTCLIPPATH: {
      const std::uint32_t mode = r.U32(8);
      // Only a closed path can become a region; it is used up either way.
      if (inPath_ || path_.empty() || mode < U_RGN_AND || mode > U_RGN_COPY) break;
      ClipWith(canvas_.PathRegion(path_, ToDevice(), dc_.winding), MfRegionMode(mode));
      path_.clear();
      break;
    }
    case U_EMR_SELECTOBJECT: {
      const std::uint32_t ih = r.U32(8);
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
      o.pen = PenOf(style, geometric ? double(r.U32(32)) : 0.0, r.Color(40));
      if (r.U32(36) == U_BS_NULL) o.pen.style = MfPenStyle::Null;
      objects_[r.U32(8)] = o;
      break;
    }
    case U_EMR_CREATEBRUSHINDIRECT:
      objects_[r.U32(8)] = BrushObject(r.U32(12), r.Color(16), r.U32(20));
      break;
    case U_EMR_CREATEMONOBRUSH:
    case U_EMR_CREATEDIBPATTERNBRUSHPT: {
      // ihBrush, iUsage, then the bitmap's offsets and sizes.
      const Bits1 bits1 = type == U_EMR_CREATEMONOBRUSH ? Bits1::Mono : Bits1::Table;
      const std::optional<Object> o = PatternBrush(EmfDib(r, 16, r.U32(12), bits1));
      objects_[r.U32(8)] = o ? *o : Object{ObjKind::Other, {}, {}, {}, {}};
      break;
    }
    case U_EMR_EXTCREATEFONTINDIRECTW: {
      Object o;
      o.kind = ObjKind::Font;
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
      MfPath p{ArcOp(MfPathOp::Arc, box, start, std::clamp(sweep, -3600.0, 3600.0))};
      if (!inPath_) p.insert(p.begin(), Op(MfPathOp::Move, dc_.cur));
      Shape(std::move(p), true, false);
      dc_.cur = PointOn(box, start + sweep);
      break;
    }
    case U_EMR_BEGINPATH:
      inPath_ = true;
      path_.clear();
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
      if (inPath_) path_.push_back(Op(MfPathOp::Close));
      break;
    case U_EMR_FILLPATH:
    case U_EMR_STROKEPATH:
    case U_EMR_STROKEANDFILLPATH:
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
      if (!(options & U_ETO_NO_RECT)) box = r.RectL(t + 20);
      std::u16string text;
      if (type == U_EMR_EXTTEXTOUTW) {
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
      if (scans == 0 || scans > std::uint32_t(std::numeric_limits<int>::max()) ||
          first > std::uint32_t(std::numeric_limits<int>::max()))
        break;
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

// The records drawn above; every other one is only passed over.
bool EmfPlayed(std::uint32_t t) {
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
    case U_EMR_SETBRUSHORGEX:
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
    case U_EMR_INTERSECTCLIPRECT:
    case U_EMR_EXCLUDECLIPRECT:
    case U_EMR_OFFSETCLIPRGN:
    case U_EMR_SETMETARGN:
    case U_EMR_EXTSELECTCLIPRGN:
    case U_EMR_SELECTCLIPPATH:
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

// The records with bitmaps, which are read here field by field and whose
// bitmaps the reader checks itself: libuemf's check refuses every bitmap it
// cannot decode, run-length ones among them, and with it the picture.
bool CheckedHere(std::uint32_t t) {
  switch (t) {
    case U_EMR_BITBLT:
    case U_EMR_STRETCHBLT:
    case U_EMR_STRETCHDIBITS:
    case U_EMR_SETDIBITSTODEVICE:
    case U_EMR_CREATEMONOBRUSH:
    case U_EMR_CREATEDIBPATTERNBRUSHPT:
      return true;
    default:
      return false;
  }
}

bool Player::PlayEmf(const char* data, std::size_t size, const MfInfo& info) {
  const char* limit = data + size;
  const Rec header(data, std::min<std::size_t>(size, U_SIZE_EMRHEADER_MIN + 64));
  const MfRect frame = header.RectL(24);  // 0.01 mm
  const double devW = header.I32(72), devH = header.I32(76), mmW = header.I32(80), mmH = header.I32(84);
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
  const double kx = fw != 0 ? info.width / fw : 1, ky = fh != 0 ? info.height / fh : 1;
  deviceToPicture_ = MfXform{kx, 0, 0, ky, -fx * kx, -fy * ky};
  Apply();

  std::size_t off = 0;
  while (off < size) {
    const char* rec = data + off;
    if (size - off < 8) return false;
    std::uint32_t type, nSize;
    std::memcpy(&type, rec, 4);
    std::memcpy(&nSize, rec + 4, 4);
    if (nSize < 8 || nSize % 4 != 0 || nSize > size - off) return false;
    if (type >= U_EMR_MIN && type <= U_EMR_MAX) {
      std::uint32_t n = 0, t = 0;
      if (!U_emf_record_sizeok(rec, limit, &n, &t, U_BYTE_SWAP ? 0 : 1)) return false;
    }
    if (EmfPlayed(type)) {
      if (!CheckedHere(type) && !U_emf_record_safe(rec)) return false;
      try {
        EmfRecord(Rec(rec, nSize), type);
      } catch (const BadRecord&) {
        return false;
      }
    }
    off += nSize;
    if (type == U_EMR_EOF) break;
  }
  return true;
}

// ---------------------------------------------------------------------------
// WMF

int Player::WmfSlot() {
  // A new object takes the lowest free slot.
  int slot = 0;
  for (const auto& [index, object] : objects_) {
    if (index != std::uint32_t(slot)) break;
    ++slot;
  }
  if (slot > 0xFFFF) throw BadRecord{};
  return slot;
}

std::optional<Dib> Player::WmfDib(const Rec& r, std::size_t at, unsigned usage, Bits1 bits1, int rows) {
  if (at >= r.Size()) return std::nullopt;
  return ReadDib(r.At(at, r.Size() - at), r.Size() - at, nullptr, 0, usage, bits1, rows);
}

// PATBLT, and the BITBLT, STRETCHBLT and DIB forms of them, with their
// bitmap or without it (then one field more and no bitmap: the record's
// size tells).
void Player::WmfBlit(const Rec& r, unsigned type) {
  const std::uint32_t rop = r.U32(6);
  const bool usesSource = RopUsesSource((rop >> 16) & 0xFF);
  if (type == U_WMR_PATBLT) {
    const double h = r.I16(10), w = r.I16(12), y = r.I16(14), x = r.I16(16);
    return Raster({x, y, x + w, y + h}, nullptr, {}, rop);
  }
  const bool bare = r.Size() == (std::size_t(r.U8(5)) + 3) * 2;
  const bool stretch = type == U_WMR_STRETCHBLT || type == U_WMR_DIBSTRETCHBLT;
  double sw = 0, sh = 0, sy = 0, sx = 0;
  std::size_t at;  // the target's fields
  if (stretch) {
    sh = r.I16(10), sw = r.I16(12), sy = r.I16(14), sx = r.I16(16);
    at = bare ? 20 : 18;
  } else {
    sy = r.I16(10), sx = r.I16(12);
    at = bare ? 16 : 14;
  }
  const double h = r.I16(at), w = r.I16(at + 2), y = r.I16(at + 4), x = r.I16(at + 6);
  if (!stretch) sw = w, sh = h;
  const MfRect target{x, y, x + w, y + h}, from{sx, sy, sx + sw, sy + sh};
  if (bare || !usesSource) return Raster(target, nullptr, from, rop);
  const std::size_t bitmapAt = at + 8;
  if (type == U_WMR_DIBBITBLT || type == U_WMR_DIBSTRETCHBLT) {
    const std::optional<Dib> dib = WmfDib(r, bitmapAt, U_DIB_RGB_COLORS, Bits1::Table);
    if (dib) Raster(target, &dib->bitmap, from, rop);
    return;
  }
  // A one-bit device bitmap takes the text and background colours.
  bool mono = false;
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
  const std::size_t at = 6;
  if (r.U16(at + 2) != 6) return std::nullopt;
  const std::size_t scans = r.U16(at + 10);
  std::size_t p = at + 22;
  std::vector<MfRect> rects;
  for (std::size_t s = 0; s < scans; ++s) {
    const std::size_t count = r.U16(p);
    if (count % 2) return std::nullopt;
    const double top = r.I16(p + 2), bottom = r.I16(p + 4);
    r.At(p + 6, count * 2 + 2);
    for (std::size_t k = 0; k < count; k += 2)
      rects.push_back({double(r.I16(p + 6 + k * 2)), top, double(r.I16(p + 8 + k * 2)), bottom});
    p += 8 + count * 2;
  }
  return rects;
}

MfPoint P16(const U_POINT16& p) { return {double(p.x), double(p.y)}; }
MfRect R16(const U_RECT16& r) { return {double(r.left), double(r.top), double(r.right), double(r.bottom)}; }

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

void Player::WmfRecord(const Rec& r, const char* rec) {
  const unsigned type = std::uint8_t(rec[4]);
  U_POINT16 p1{}, p2{};
  U_RECT16 rc{};
  uint16_t u1 = 0;
  int16_t s1 = 0, s2 = 0;
  U_COLORREF color{};
  const char* data = nullptr;
  auto need = [](int got) {
    if (got <= 0) throw BadRecord{};
  };
  auto points = [&](const char* p, std::size_t n) {
    const std::size_t at = std::size_t(p - rec);
    r.At(at, n * 4);
    std::vector<MfPoint> pts(n);
    for (std::size_t i = 0; i < n; ++i) pts[i] = r.Point16(at + i * 4);
    return pts;
  };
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
      SetOrigin(dc_.vpOrg, P16(p1));
      break;
    case U_WMR_SETWINDOWEXT:
      need(U_WMRSETWINDOWEXT_get(rec, &p1));
      SetExtent(dc_.winExt, P16(p1));
      break;
    case U_WMR_SETVIEWPORTEXT:
      need(U_WMRSETVIEWPORTEXT_get(rec, &p1));
      SetExtent(dc_.vpExt, P16(p1));
      break;
    case U_WMR_OFFSETWINDOWORG:
      need(U_WMROFFSETWINDOWORG_get(rec, &p1));
      SetOrigin(dc_.winOrg, {dc_.winOrg.x + p1.x, dc_.winOrg.y + p1.y});
      break;
    case U_WMR_OFFSETVIEWPORTORG:
      need(U_WMROFFSETVIEWPORTORG_get(rec, &p1));
      SetOrigin(dc_.vpOrg, {dc_.vpOrg.x + p1.x, dc_.vpOrg.y + p1.y});
      break;
    case U_WMR_SCALEWINDOWEXT:
    case U_WMR_SCALEVIEWPORTEXT:
      // yDenom, yNum, xDenom, xNum; read here, libuemf's getters mix them up.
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
      const std::size_t at = std::size_t(reinterpret_cast<const char*>(counts16) - rec);
      r.At(at, std::size_t(u1) * 2);
      std::vector<std::uint32_t> counts(u1);
      std::size_t total = 0;
      for (std::size_t i = 0; i < u1; ++i) total += counts[i] = r.U16(at + i * 2);
      PolyPoly(points(data, total), counts, true);
      break;
    }
    case U_WMR_TEXTOUT: {
      need(U_WMRTEXTOUT_get(rec, &p1, &s1, &data));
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
      const bool hasBox = u1 & (U_ETO_OPAQUE | U_ETO_CLIPPED);
      Text(P16(p1), FromCodePage(data, std::size_t(s1)), u1, hasBox ? &box : nullptr);
      break;
    }
    case U_WMR_SELECTOBJECT: {
      need(U_WMRSELECTOBJECT_get(rec, &u1));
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
      o.pen = PenOf(pen.Style, std::int16_t(pen.Widthw[0]), ColorOf(pen.Color));
      objects_[std::uint32_t(WmfSlot())] = o;
      break;
    }
    case U_WMR_CREATEBRUSHINDIRECT: {
      need(U_WMRCREATEBRUSHINDIRECT_get(rec, &data));
      const std::size_t at = std::size_t(data - rec);
      objects_[std::uint32_t(WmfSlot())] = BrushObject(r.U16(at), r.Color(at + 2), r.U16(at + 6));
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
    case U_WMR_CREATEPATTERNBRUSH: {
      // A device bitmap's header (14 bytes, the last 4 unused), 18 bytes
      // reserved, then its pixels.
      const int slot = WmfSlot();
      bool mono = false;
      std::optional<MfBitmap> bitmap = ReadBitmap16(r, 6, 38, mono);
      const std::optional<Object> o = PatternBrush(std::move(bitmap), mono);
      objects_[std::uint32_t(slot)] = o ? *o : Object{ObjKind::Other, {}, {}, {}, {}};
      break;
    }
    case U_WMR_DIBCREATEPATTERNBRUSH: {
      // Style, ColorUsage, the DIB. BS_PATTERN stands for a pattern brush
      // made of a bitmap: its colours are RGB, and a one-bit bitmap takes the
      // text and background colours as CreatePatternBrush gives them.
      const int slot = WmfSlot();
      const bool pattern = r.U16(6) == U_BS_PATTERN;
      const std::optional<Object> o =
          PatternBrush(WmfDib(r, 10, pattern ? U_DIB_RGB_COLORS : r.U16(8), pattern ? Bits1::Mono : Bits1::Table));
      objects_[std::uint32_t(slot)] = o ? *o : Object{ObjKind::Other, {}, {}, {}, {}};
      break;
    }
    case U_WMR_CREATEREGION: {
      const int slot = WmfSlot();
      Object o{ObjKind::Other, {}, {}, {}, {}};
      if (std::optional<std::vector<MfRect>> rects = WmfRegionRects(r)) {
        o.kind = ObjKind::Region;
        o.region = std::move(*rects);
      }
      objects_[std::uint32_t(slot)] = std::move(o);
      break;
    }
    case U_WMR_CREATEPALETTE:
    case U_WMR_CREATEBITMAPINDIRECT:
    case U_WMR_CREATEBITMAP:
      objects_[std::uint32_t(WmfSlot())] = Object{ObjKind::Other, {}, {}, {}, {}};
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
      const MfPoint srcSize{double(r.I16(14)), double(r.I16(12))}, src{double(r.I16(18)), double(r.I16(16))};
      const double h = r.I16(20), w = r.I16(22), y = r.I16(24), x = r.I16(26);
      const MfRect target{x, y, x + w, y + h};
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
      if (scans == 0) break;
      const std::optional<Dib> dib = WmfDib(r, 24, r.U16(6), Bits1::Table, int(scans));
      if (dib) Raster({x, y, x + size.x, y + size.y}, &dib->bitmap, DibSource(*dib, src, size, int(first)), U_SRCCOPY);
      break;
    }
    default:
      break;
  }
}

bool Player::PlayWmf(const char* data, std::size_t size, const MfInfo& info) {
  const char* limit = data + size;
  U_WMRPLACEABLE placeable{};
  U_WMRHEADER header{};
  const int headSize = wmfheader_get(data, limit, &placeable, &header);
  if (headSize <= 0) return false;
  // The device is the picture at 96 pixels per inch. Before the first
  // record its window is the placeable header's box (or, without one, the
  // picture's size in its own units) and its viewport the whole picture, as
  // a placeable metafile is played into a rectangle.
  devPx_ = {double(info.width), double(info.height)};
  devMm_ = {info.width * 25.4 / 96, info.height * 25.4 / 96};
  dc_.mapMode = U_MM_ANISOTROPIC;
  if (placeable.Key == 0x9AC6CDD7) {
    const MfRect box = Normal(R16(placeable.Dst));
    dc_.winOrg = {box.left, box.top};
    dc_.winExt = {box.right - box.left, box.bottom - box.top};
  } else {
    dc_.winExt = devPx_;
  }
  dc_.vpExt = devPx_;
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
      WmfRecord(Rec(rec, nSize), rec);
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

bool SizeOk(double w, double h, MfInfo& info) {
  if (!(w >= 0.5 && h >= 0.5 && w <= kMaxSide && h <= kMaxSide)) return false;
  info.width = std::max(1, int(std::lround(w)));
  info.height = std::max(1, int(std::lround(h)));
  return true;
}

// A copy with zero bytes behind it: libuemf reads a few bytes ahead of some
// of its checks, and the records are then aligned for its structures.
std::vector<char> Padded(const char* data, std::size_t size) {
  std::vector<char> copy(size + 64, '\0');
  if (size) std::memcpy(copy.data(), data, size);
  return copy;
}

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
    if (placeable.Inch == 0) return false;
    const MfRect box = Normal(R16(placeable.Dst));
    return SizeOk((box.right - box.left) * 96 / placeable.Inch, (box.bottom - box.top) * 96 / placeable.Inch, info);
  }
  const std::optional<MfPoint> ext = FirstWindowExt(data, size, std::size_t(headSize));
  return ext && SizeOk(std::fabs(ext->x), std::fabs(ext->y), info);
}

}  // namespace

bool ReadInfo(const char* data, std::size_t size, MfInfo& info) {
  const std::vector<char> copy = Padded(data, size);
  return ReadInfoPadded(copy.data(), size, info);
}

bool Play(const char* data, std::size_t size, MfCanvas& canvas, const MfXform& placed) {
  const std::vector<char> copy = Padded(data, size);
  MfInfo info;
  if (!ReadInfoPadded(copy.data(), size, info)) return false;
  Player player(canvas, placed);
  return info.enhanced ? player.PlayEmf(copy.data(), size, info) : player.PlayWmf(copy.data(), size, info);
}

}  // namespace metafile
