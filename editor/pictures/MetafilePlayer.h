#pragma once

// What the EMF and the WMF players share: the device context as GDI keeps
// it (mapping, clipping, saved states), the object table and the drawing of
// shapes, text and block transfers onto the canvas. MetafileEmf.cpp and
// MetafileWmf.cpp read their records into these.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pictures/Metafile.h"
#include "pictures/MetafileDib.h"
#include "pictures/MetafileRecord.h"
#include "pictures/MetafileText.h"

namespace metafile::detail {

// The angle of `p` on the ellipse of `box`, as QPainterPath counts it.
double AngleOn(const MfRect& box, MfPoint p);
MfPoint PointOn(const MfRect& box, double degrees);

// Converts code-page bytes of a record that no font decides (a WMF font's
// face name).
std::u16string FromCodePage(const char* p, std::size_t n);

MfPathOp Op(MfPathOp::Kind kind, MfPoint a = {}, MfPoint b = {}, MfPoint c = {});
MfPathOp ArcOp(MfPathOp::Kind kind, const MfRect& box, double start, double sweep);
MfPath RectPath(const MfRect& r);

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

// What a record does, for what a failed one leaves behind and whether a
// picture holds anything drawable.
enum class RecordKind { Passed, Sets, Draws, Creates };

MfPen PenOf(std::uint32_t style, double width, MfColor color);
// The object of a logical brush; pattern styles cannot be made this way (GDI
// refuses them), so they leave an object that selects nothing.
Object BrushObject(std::uint32_t style, MfColor color, std::uint32_t hatch);

class Player {
 public:
  Player(MfCanvas& canvas, const MfXform& placed) : canvas_(canvas), placed_(placed) {}

  // True once a record that draws has been played; a record that fails a
  // check is passed over, and a record size that leads past the data ends
  // the walk.
  bool PlayEmf(const char* data, std::size_t size, const MfInfo& info);
  // A WMF without placeable header is drawn from `origin` on, the device
  // pixel of its first window's units that becomes the picture's (0,0).
  bool PlayWmf(const char* data, std::size_t size, const MfInfo& info, MfPoint origin);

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
  void Text(MfPoint at, const std::u16string& text, std::uint32_t options, const MfRect* box, const MfFont& font);
  // The 8-bit text of a WMF or an ANSI EMF text record, read as the
  // selected font's character set says.
  void Text8(MfPoint at, std::string_view bytes, std::uint32_t options, const MfRect* box);
  void Raster(MfRect target, const MfBitmap* source, MfRect from, std::uint32_t rop);

  // --- bitmaps
  void Charge(std::uint64_t pixels) {
    work_ += pixels;
    if (work_ > kMaxBitmapWork) throw OverBudget{};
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
  void EmfRecordChecked(const char* rec, std::size_t size, std::uint32_t type, const char* limit);
  std::vector<MfPoint> Points32(const Rec& r, std::size_t countOff, std::size_t at) const;
  std::vector<MfPoint> Points16(const Rec& r, std::size_t countOff, std::size_t at) const;
  void EmfPolyPoly(const Rec& r, bool wide, bool closed);
  // The DIB of a record by the offsets of its BITMAPINFO and pixels stored at `fields`.
  std::optional<Dib> EmfDib(const Rec& r, std::size_t fields, unsigned usage, Bits1 bits1, int rows = 0);
  void EmfBlit(const Rec& r, bool stretch);
  std::optional<std::vector<MfRect>> EmfRegionRects(const Rec& r, std::size_t at, std::size_t size) const;

  // --- WMF
  void WmfRecord(const Rec& r, const char* rec);
  // The lowest free slot, which a new object takes; none when all are taken.
  std::optional<std::uint32_t> FreeWmfSlot() const;
  std::uint32_t WmfSlot() const;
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
  bool drawn_ = false;                       // a record that draws has been played
  bool framed_ = false;                      // a placeable WMF, whose viewport is its frame
  bool inPath_ = false;
  MfPath path_;
  std::uint64_t work_ = 0;
  struct {
    MfBitmapRef mask, result;
    MfColor fore, back;
  } mono_;  // the last mono pattern coloured, which fills usually repeat
};

// The picture's own size, `w` by `h` pixels, into `info`; false for a size
// that no picture has.
bool SizeOk(double w, double h, MfInfo& info);

// The header checks and sizes of each kind (MetafileEmf.cpp,
// MetafileWmf.cpp), on data with zero bytes behind it.
bool IsEmf(const char* data, std::size_t size);
bool ReadEmfInfo(const char* data, std::size_t size, MfInfo& info);
// `origin`: where a WMF without placeable header starts (Player::PlayWmf).
bool ReadWmfInfo(const char* data, std::size_t size, MfInfo& info, MfPoint& origin);

}  // namespace metafile::detail
