// libFuzzer target: the metafile reader and player on any bytes, drawing onto
// a surface that only checks what it is handed.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "pictures/Metafile.h"

namespace {

// A region that only counts its rectangles.
struct CountedRegion final : metafile::MfRegion {
  // Holds only a rectangle count: the number of rectangles or path operations the region was built
  // from, or the sum of two counts for a combined region.
  explicit CountedRegion(std::size_t n) : pieces(n) {}
  std::size_t pieces;
};

// Aborts, so that libFuzzer reports a crash, whenever the player hands over arguments that break
// the checks below. Otherwise it folds values read from each argument into sum_ and draws nothing.
class CheckingCanvas : public metafile::MfCanvas {
 public:
  void SetTransform(const metafile::MfXform&) override {}
  void DrawPath(const metafile::MfPath& path, const metafile::MfPen*, const metafile::MfBrush* brush, bool) override {
    // Reads the first point, the box and the sweep of each path operation, so every operation
    // handed over is touched.
    for (const metafile::MfPathOp& op : path) sum_ += op.p[0].x + op.box.left + op.sweep;
    if (brush) Check(*brush);
  }
  void DrawText(metafile::MfPoint at, const std::u16string& text, const metafile::MfFont& font, metafile::MfColor,
                unsigned, const metafile::MfColor*) override {
    sum_ += at.x + static_cast<double>(text.size()) + static_cast<double>(font.face.size());
  }
  void Blit(const metafile::MfRect& target, const metafile::MfBitmap* source, const metafile::MfRect& from,
            unsigned rop, const metafile::MfBrush* brush) override {
    // The player hands over what the operation uses, and nothing else.
    if (bool(source) != metafile::RopUsesSource(rop) || bool(brush) != metafile::RopUsesPattern(rop)) std::abort();
    if (source) {
      Check(*source);
      // A source rectangle must not be inverted; equal edges, that is an empty rectangle, pass.
      if (from.left > from.right || from.top > from.bottom) std::abort();
    }
    if (brush) Check(*brush);
    sum_ += target.left + from.left;
  }
  metafile::MfRegionRef RectRegion(const std::vector<metafile::MfRect>& rects) override {
    return std::make_shared<CountedRegion>(rects.size());
  }
  metafile::MfRegionRef PathRegion(const metafile::MfPath& path, const metafile::MfXform&, bool) override {
    return std::make_shared<CountedRegion>(path.size());
  }
  metafile::MfRegionRef Combine(const metafile::MfRegionRef& a, const metafile::MfRegionRef& b,
                                metafile::MfRegionMode mode) override {
    // Any region mode outside 1 through 5 aborts.
    if (int(mode) < 1 || int(mode) > 5) std::abort();
    return std::make_shared<CountedRegion>(Pieces(a) + Pieces(b));
  }
  // Offsetting returns the same region, so its count is unchanged.
  metafile::MfRegionRef Offset(const metafile::MfRegionRef& region, metafile::MfPoint) override { return region; }
  void SetClip(const metafile::MfRegionRef& clip) override { sum_ += static_cast<double>(Pieces(clip)); }
  double sum_ = 0;

 private:
  static std::size_t Pieces(const metafile::MfRegionRef& r) {
    // The cast assumes every non-null region the player passes back came from this canvas's own
    // factories. A null region counts as one piece.
    return r ? static_cast<const CountedRegion&>(*r).pieces : 1;
  }
  // A bitmap's pixels are all there; a brush's pattern is one.
  static void Check(const metafile::MfBitmap& b) {
    // The pixel vector must hold exactly width times height entries, computed in size_t so that
    // two large ints cannot overflow int.
    if (b.width <= 0 || b.height <= 0 || b.pixels.size() != std::size_t(b.width) * std::size_t(b.height)) std::abort();
  }
  static void Check(const metafile::MfBrush& b) {
    if (b.style == metafile::MfBrushStyle::Pattern) {
      if (!b.pattern) std::abort();
      Check(*b.pattern);
    }
    // Hatch styles outside 0 through 5 abort; these are the six styles the seeds write.
    if (b.style == metafile::MfBrushStyle::Hatched && (b.hatch < 0 || b.hatch > 5)) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  metafile::MfInfo info;
  // Bytes whose header ReadInfo rejects are not played.
  if (!metafile::ReadInfo(bytes, size, info)) return 0;
  // A header that ReadInfo accepts must report a positive width and height.
  if (info.width <= 0 || info.height <= 0) std::abort();
  CheckingCanvas canvas;
  // The result of Play is ignored: only an abort from the canvas, or a crash, counts as a finding.
  metafile::Play(bytes, size, canvas);
  return 0;
}
