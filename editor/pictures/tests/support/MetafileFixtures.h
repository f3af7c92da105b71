#pragma once

// Metafiles for tests and fuzz seeds, written with libuemf's own writer so
// that the tests do not rest on our reading of the formats alone.

#include <cstdint>
#include <string>

namespace fixtures {

// A few records of every kind the player draws, in an EMF of 96 by 64
// pixels (a reference device of 96 pixels per inch) or a WMF of
// 96 by 64 pixels (placeable header, 96 units per inch; or, without it,
// SetWindowExt 96 by 64).
struct MetafileParts {
  bool redRectangle = true;   // (8,8)-(40,32), red fill, black pen
  bool blueEllipse = false;   // (48,8)-(88,56), blue fill, no pen
  bool greenPolygon = false;  // triangle (8,40) (40,40) (24,60), green
  bool text = false;          // "Ab" at (50,20), 20 pixels, black
  bool dib = false;           // 4 by 4 yellow DIB stretched to (60,40)-(92,60)
  bool unknownRecord = false;
  bool comment = false;         // an EMF+ comment (EMF only)
  bool badSize = false;         // a polygon whose point count runs past its record
  bool worldTransform = false;  // EMF: everything drawn shifted by (4,0) through the world transform
  bool textClipped = false;     // EMF: the text cut by ETO_CLIPPED to (40,10)-(60,50)
};

std::string MakeEmf(const MetafileParts& parts);
std::string MakeWmf(const MetafileParts& parts, bool placeable = true);

// One record family each, 96 by 64 pixels. Unless a case says otherwise a
// logical unit is a pixel, red (255,0,0) is what the case draws (with the
// null pen), blue (0,0,255) the background colour in the opaque background
// mode and green (0,255,0) the text colour.

// A hatch brush in red over (8,8)-(88,56); its brush origin at (originX, 0)
// (EMF only: the Windows metafile has no such record).
std::string HatchEmf(int hatch, bool opaque, int originX = 0);
std::string HatchWmf(int hatch, bool opaque);

// A DIB pattern brush of 2 by 2 pixels, top row red and green, bottom row
// blue and yellow, over (8,8)-(88,56), its brush origin at (originX, 0).
// `halved`: the window is 48 by 32 and the rectangle (4,4)-(44,28), the
// same pixels.
std::string DibPatternEmf(bool halved, int originX = 0);
std::string DibPatternWmf();

// A one-bit 8 by 8 pattern brush, the left four columns of every row 0
// bits: over (8,8)-(48,56) with the text colour green, then over
// (48,8)-(88,56) after it became red. `dib` (WMF): a DIB of style
// BS_PATTERN instead of a device bitmap.
std::string MonoPatternEmf();
std::string MonoPatternWmf(bool dib);

// Clipping, then red over the whole picture:
enum class Clip {
  Intersect,    // IntersectClipRect (20,10)-(60,40)
  Exclude,      // ExcludeClipRect (20,10)-(60,40)
  Region,       // a region of (10,10)-(30,30) and (50,20)-(80,50)
  Path,         // EMF: SelectClipPath of the ellipse (16,8)-(80,56)
  SaveRestore,  // SaveDC, IntersectClipRect (10,10)-(30,30), red, RestoreDC -1, then blue over (40,10)-(90,50)
  Offset,       // IntersectClipRect (10,10)-(30,30), OffsetClipRgn (40,20)
  Meta,         // EMF: IntersectClipRect (10,10)-(60,50), SetMetaRgn, then a region (40,20)-(90,60) copied
  Reset,        // EMF: IntersectClipRect (10,10)-(30,30), then ExtSelectClipRgn of RGN_COPY without a region
};
std::string ClipEmf(Clip clip);
std::string ClipWmf(Clip clip);
// IntersectClipRect (10,10)-(60,50), ExtSelectClipRgn of (40,20)-(90,60)
// in `mode` (RGN_AND ... RGN_COPY), then red over the whole picture.
std::string RegionModeEmf(int mode);

// A red rectangle over the pixels (8,8)-(40,32), each case by another
// route of the mapping:
enum class Mapping {
  Twips,      // WMF: placeable at 1440 units per inch, the rectangle in twips
  Viewport,   // WMF: window 48 by 32 onto the frame; its own viewport (8,8) 96 by 64 is passed over
  Offsets,    // WMF: window and viewport reached by offsets and scalings
  Isotropic,  // window 300 by 100 onto 96 by 64: one scale, the smaller
  LoMetric,   // tenths of a millimetre, y growing upwards
  Text,       // WMF: placeable at 192 units per inch, then MM_TEXT: pixels;
              // EMF: window and viewport extents, which MM_TEXT ignores
};
std::string MappedWmf(Mapping mapping);
std::string MappedEmf(Mapping mapping);

// A placeable WMF whose box (0,0)-(1440,960) at 1440 units per inch is its
// window, that sets its own viewport, then draws the red rectangle
// (120,120)-(600,480): the pixels (8,8)-(40,32) of its frame.
enum class OwnViewport {
  Logical,  // origin (0,0), extent 1440 by 960: the window's own units
  Far,      // origin (2000,2000)
  Half,     // extent 720 by 480
  Scaled,   // offset by (500,500), extent scaled by 1/10
};
std::string OwnViewportWmf(OwnViewport viewport);

// A WMF without placeable header, sized by what it draws: a red rectangle
// that is the whole picture, `width` by `height` pixels.
struct Unframed {
  const char* name;
  int width, height;
};
enum class UnframedMapping {
  LargeWindow,  // window 3035 by 3063, the rectangle (100,100)-(300,300)
  UnitWindow,   // window 1 by 1, the rectangle (10,10)-(150,110)
  NoMapping,    // MM_TEXT, the rectangle (10,10)-(150,110)
  Flipped,      // window origin (0,100), extent 200 by -100, the rectangle (20,20)-(120,80)
  Viewport,     // window 1000 by 1000 onto the viewport 100 by 100, the rectangle (100,100)-(500,300)
  Twips,        // a window 3035 by 3063 that MM_TWIPS then ignores, the rectangle (1500,-1500)-(4500,-4500)
};
Unframed UnframedSize(UnframedMapping mapping);
std::string UnframedWmf(UnframedMapping mapping);

// Records that fail their checks, each amid good ones, 96 by 64 pixels:
// - WMF: a red brush selected; the bad record (a record of `function` with
//   no fields at all); a blue brush, selected by its slot, which counts the
//   bad record's when it makes an object; then the bad record's slot is
//   selected (nothing); the rectangle (8,8)-(40,32): blue.
// - EMF: a blue brush made at handle 7, a red brush selected; the bad
//   record of `type`, 12 bytes, its first field 7; handle 7 selected; the
//   rectangle (8,8)-(40,32): red when the bad record would have made an
//   object at 7 (which then selects nothing), else blue.
std::string BadRecordWmf(std::uint8_t function, bool makesObject);
std::string BadRecordEmf(std::uint32_t type);
// As BadRecordWmf, the bad record a region of (10,10)-(30,30) whose scan
// count runs past its record.
std::string BadRegionWmf();
// Text without its spacing array (offDx 0): "0123456789" four times at
// (4,20), ANSI or wide, after the red rectangle (8,8)-(40,32).
std::string UnspacedTextEmf(bool wide);

// A raster operation: the left half (0,0)-(48,64) filled with
// kRopDest, the brush a solid kRopPattern, then a block transfer of `rop`
// over (16,16)-(80,48) from a 4 by 4 bitmap of kRopSource (when the
// operation uses a source; a one-bit device bitmap of 0 bits in the text
// colour kRopSource for Bitmap16).
inline constexpr std::uint32_t kRopDest = 0xF00F3C, kRopPattern = 0xAA550F, kRopSource = 0xCC33A5;  // 0xRRGGBB
enum class EmfBlit { BitBlt, StretchBlt, StretchDIBits };
enum class WmfBlit { DibBitBlt, DibStretchBlt, StretchDib, PatBlt, Bitmap16 };
std::string RasterEmf(std::uint32_t rop, EmfBlit kind);
std::string RasterWmf(std::uint32_t rop, WmfBlit kind);

// A STRETCHDIBITS (EMF) or STRETCHDIB (WMF) of the source (sx,sy) sw by sh
// of the DIB `bmi` (header and colour table) and `bits`, onto (0,0)-(sw,sh);
// `usage` DIB_RGB_COLORS or another.
std::string DibEmf(const std::string& bmi, const std::string& bits, int sx, int sy, int sw, int sh, int usage = 0);
std::string DibWmf(const std::string& bmi, const std::string& bits, int sx, int sy, int sw, int sh, int usage = 0);
// A SETDIBITSTODEVICE (EMF) or SETDIBTODEV (WMF) of the whole bitmap at
// (0,0), its bits being the `scans` scan lines from `first` on.
std::string DibToDeviceEmf(const std::string& bmi, const std::string& bits, int first, int scans);
std::string DibToDeviceWmf(const std::string& bmi, const std::string& bits, int first, int scans);

// Two shapes of a chart, each cut to a clip of its own with the state saved
// and restored around it, each filled over the whole picture: red cut to
// (8,8)-(40,56), then blue cut to (48,8)-(88,56). EMF: clip paths (a
// rectangle, then an ellipse) filled by FILLPATH; WMF: IntersectClipRect
// and rectangles.
std::string RestoredClipsEmf();
std::string RestoredClipsWmf();

// Text in a font named `face` of the character set `charset` (lfCharSet),
// 20 pixels high, at (4,20), black: the 8-bit `bytes` by EXTTEXTOUTA (EMF)
// or TEXTOUT (WMF); or (EMF) the UTF-16 `wide` by EXTTEXTOUTW.
std::string TextInFontEmf(const std::string& face, int charset, const std::string& bytes);
std::string WideTextInFontEmf(const std::string& face, int charset, const std::u16string& wide);
std::string TextInFontWmf(const std::string& face, int charset, const std::string& bytes);

}  // namespace fixtures
