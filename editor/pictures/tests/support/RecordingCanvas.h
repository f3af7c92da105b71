/*
 * Stands in for the player's canvas so tests can inspect what a metafile produced: the fill
 * brushes of DrawPath, the UTF-16 strings of DrawText and each Blit with its rectangles, source
 * and raster operation, all appended in call order to public vectors. Transforms and clipping are
 * dropped; the region calls return null, or the region given for Offset, so clips never limit what
 * is recorded.
 */
#pragma once

// A canvas for the player's tests that draws nothing and keeps what it is
// handed: block transfers, brushes of the shapes, texts.

#include <optional>
#include <string>
#include <vector>

#include "pictures/Metafile.h"

namespace fixtures {

class RecordingCanvas : public metafile::MfCanvas {
 public:
  // One Blit call: the destination rectangle, the source rectangle, the source bitmap if any and
  // the raster operation.
  struct Blitted {
    metafile::MfRect target, from;
    std::optional<metafile::MfBitmap> source;
    unsigned rop;
  };
  void SetTransform(const metafile::MfXform&) override {}
  void DrawPath(const metafile::MfPath&, const metafile::MfPen*, const metafile::MfBrush* brush, bool) override {
    // Paths drawn only with a pen add nothing here, so brushes holds fills alone.
    if (brush) brushes.push_back(*brush);
  }
  void DrawText(metafile::MfPoint, const std::u16string& text, const metafile::MfFont&, metafile::MfColor, unsigned,
                const metafile::MfColor*) override {
    texts.push_back(text);
  }
  void Blit(const metafile::MfRect& target, const metafile::MfBitmap* source, const metafile::MfRect& from,
            unsigned rop, const metafile::MfBrush*) override {
    // Large bitmaps are kept by their size only.
    std::optional<metafile::MfBitmap> kept;
    if (source) {
      kept = metafile::MfBitmap{source->width, source->height, {}};
      // Sources of more than 4096 pixel elements keep their width and height with empty pixels.
      if (source->pixels.size() <= 4096) kept->pixels = source->pixels;
    }
    blits.push_back({target, from, kept, rop});
  }
  metafile::MfRegionRef RectRegion(const std::vector<metafile::MfRect>&) override { return nullptr; }
  metafile::MfRegionRef PathRegion(const metafile::MfPath&, const metafile::MfXform&, bool) override { return nullptr; }
  metafile::MfRegionRef Combine(const metafile::MfRegionRef&, const metafile::MfRegionRef&,
                                metafile::MfRegionMode) override {
    return nullptr;
  }
  metafile::MfRegionRef Offset(const metafile::MfRegionRef& r, metafile::MfPoint) override { return r; }
  void SetClip(const metafile::MfRegionRef&) override {}

  std::vector<Blitted> blits;
  std::vector<metafile::MfBrush> brushes;
  std::vector<std::u16string> texts;
};

}  // namespace fixtures
