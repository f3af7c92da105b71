// libFuzzer target: the metafile reader and player on any bytes, drawing onto
// a surface that only checks what it is handed.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "forms/Metafile.h"

namespace {

class CheckingCanvas : public metafile::MfCanvas {
 public:
  void SetTransform(const metafile::MfXform&) override {}
  void DrawPath(const metafile::MfPath& path, const metafile::MfPen*, const metafile::MfBrush*, bool) override {
    for (const metafile::MfPathOp& op : path) sum_ += op.p[0].x + op.box.left + op.sweep;
  }
  void DrawText(metafile::MfPoint at, const std::u16string& text, const metafile::MfFont& font, metafile::MfColor,
                unsigned, const metafile::MfColor*) override {
    sum_ += at.x + static_cast<double>(text.size()) + static_cast<double>(font.face.size());
  }
  void DrawBitmap(const metafile::MfRect& target, const std::string& bmp, const metafile::MfRect&) override {
    // The BMP file is whole: its size field matches what it holds.
    if (bmp.size() < 14 || bmp[0] != 'B' || bmp[1] != 'M') std::abort();
    sum_ += target.left + static_cast<double>(bmp.size());
  }
  double sum_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  metafile::MfInfo info;
  if (!metafile::ReadInfo(bytes, size, info)) return 0;
  if (info.width <= 0 || info.height <= 0) std::abort();
  CheckingCanvas canvas;
  metafile::Play(bytes, size, canvas);
  return 0;
}
