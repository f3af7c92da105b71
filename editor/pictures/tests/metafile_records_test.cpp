// The metafile records of brushes, clipping, mapping and bitmaps, each
// family played from small pictures that libuemf's writer makes, and
// checked by the colours of a few pixels inside and outside what is drawn.

#include <gtest/gtest.h>
#include <uemf.h>
#include <uwmf.h>

#include <QImage>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MetafileFixtures.h"
#include "RecordingCanvas.h"
#include "pictures/Metafile.h"
#include "pictures/Pictures.h"

namespace {

using fixtures::Clip;
using fixtures::EmfBlit;
using fixtures::Mapping;
using fixtures::OwnViewport;
using fixtures::RecordingCanvas;
using fixtures::UnframedMapping;
using fixtures::WmfBlit;

// Used only as a sentinel. ExpectSpots then checks for zero alpha rather than for a colour, and
// DibCases expect a pixel value of 0 for it.
constexpr QRgb kNone = 0x01000000;  // nothing drawn: transparent (no colour of a case has alpha bits)
// qRgb sets alpha to 255, so these compare equal to opaque pixels read back from an image.
const QRgb kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255), kGreen = qRgb(0, 255, 0), kYellow = qRgb(255, 255, 0);

struct Spot {
  int x, y;
  QRgb colour;  // kNone: transparent
};

// The whole picture, on a paper colour of its own so that it shows where
// raster operations read it.
const QColor kPaper(0x12, 0x34, 0x56);
// Every picture here is rendered at 96 by 64 onto kPaper, the size ExpectSpots asserts.
QImage Render(const std::string& bytes) { return pictures::RenderMetafile(bytes, QSize(96, 64), kPaper); }

void ExpectSpots(const QImage& image, const std::vector<Spot>& spots) {
  ASSERT_EQ(image.size(), QSize(96, 64));
  for (const Spot& s : spots) {
    // pixel() returns alpha too, so a drawn colour must be fully opaque and match exactly; any
    // blending at a spot fails the check.
    const QRgb got = image.pixel(s.x, s.y);
    if (s.colour == kNone) {
      EXPECT_EQ(qAlpha(got), 0) << "(" << s.x << "," << s.y << ") is " << std::hex << got << ", not transparent";
    } else {
      // Results of want() below are 24-bit, so the alpha byte is forced to 0xFF before comparing.
      // For qRgb colours it is already set.
      EXPECT_EQ(got, s.colour | 0xFF000000u)
          << "(" << s.x << "," << s.y << ") is " << std::hex << got << " not " << s.colour;
    }
  }
}

// ---------------------------------------------------------------------------
// Brushes

struct HatchCase {
  int hatch;
  // Lines must be red. Gaps must be blue when the background mode is opaque and transparent
  // otherwise.
  std::vector<QPoint> lines, gaps;  // picture pixels inside (8,8)-(88,56)
};

TEST(MetafileRecords, HatchesAreLinesEightPixelsApartOnTheBackgroundMode) {
  // The cell's lines: row 3, column 3, and the diagonals through its corners.
  const HatchCase cases[] = {
      {U_HS_HORIZONTAL, {{20, 11}, {20, 19}, {60, 27}}, {{20, 12}, {20, 18}, {21, 15}}},
      {U_HS_VERTICAL, {{11, 20}, {19, 20}, {59, 40}}, {{12, 20}, {18, 20}, {15, 21}}},
      {U_HS_FDIAGONAL, {{10, 10}, {18, 10}, {21, 13}}, {{11, 10}, {17, 10}, {10, 13}}},
      {U_HS_BDIAGONAL, {{10, 13}, {18, 13}, {12, 11}}, {{10, 14}, {11, 13}, {10, 10}}},
      {U_HS_CROSS, {{11, 20}, {20, 11}, {19, 27}}, {{12, 12}, {20, 20}, {13, 21}}},
      {U_HS_DIAGCROSS, {{10, 10}, {10, 13}, {18, 21}}, {{11, 10}, {12, 16}, {20, 18}}},
  };
  // Six styles, each drawn both opaque and transparent and both as EMF and WMF: twenty-four
  // pictures.
  for (const HatchCase& c : cases) {
    for (const bool opaque : {true, false}) {
      for (const bool enhanced : {true, false}) {
        SCOPED_TRACE(testing::Message() << "hatch " << c.hatch << (opaque ? " opaque" : " transparent")
                                        << (enhanced ? " EMF" : " WMF"));
        std::vector<Spot> spots;
        for (const QPoint& p : c.lines) spots.push_back({p.x(), p.y(), kRed});
        for (const QPoint& p : c.gaps) spots.push_back({p.x(), p.y(), opaque ? kBlue : kNone});
        // (4, 4) lies outside the filled rectangle (8,8)-(88,56), so it stays transparent in every
        // case.
        spots.push_back({4, 4, kNone});  // outside the rectangle
        ExpectSpots(Render(enhanced ? fixtures::HatchEmf(c.hatch, opaque) : fixtures::HatchWmf(c.hatch, opaque)),
                    spots);
      }
    }
  }
  // Moved by the brush origin: the vertical lines two pixels further right.
  ExpectSpots(Render(fixtures::HatchEmf(U_HS_VERTICAL, true, 2)),
              {{13, 20, kRed}, {21, 20, kRed}, {11, 20, kBlue}, {19, 20, kBlue}});
}

TEST(MetafileRecords, PatternBrushesAreTiledInDevicePixelsFromTheBrushOrigin) {
  // The tile's colour at a picture pixel: top row red, green; bottom row
  // blue, yellow; counted from the brush origin.
  auto tile = [](int x, int y, int originX) {
    // Columns alternate from the origin's x, rows from y alone. At (9, 8) the tile is green with
    // origin 0 but red with origin 1, since 9 - 1 is even. Every sampled x is at least 8, so x -
    // originX never goes negative here.
    const bool right = (x - originX) % 2 != 0, bottom = y % 2 != 0;
    return bottom ? (right ? kYellow : kBlue) : (right ? kGreen : kRed);
  };
  const struct {
    const char* name;
    std::string bytes;
    int originX;
  } cases[] = {
      {"EMF", fixtures::DibPatternEmf(false), 0},
      // Mapped at twice the size, the tiles stay two pixels wide.
      {"EMF halved window", fixtures::DibPatternEmf(true), 0},
      {"EMF brush origin", fixtures::DibPatternEmf(false, 1), 1},
      {"WMF", fixtures::DibPatternWmf(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // (4, 4) and (90, 60) lie outside the filled rectangle.
    std::vector<Spot> spots{{4, 4, kNone}, {90, 60, kNone}};
    // The first four points cover all four cells of the tile; (87, 55) is the last pixel inside
    // the rectangle.
    for (const QPoint p : {QPoint(8, 8), QPoint(9, 8), QPoint(8, 9), QPoint(9, 9), QPoint(40, 31), QPoint(87, 55)})
      spots.push_back({p.x(), p.y(), tile(p.x(), p.y(), c.originX)});
    ExpectSpots(Render(c.bytes), spots);
  }
}

TEST(MetafileRecords, MonoPatternsTakeTheTextAndBackgroundColoursWhenTheyAreUsed) {
  // 0 bits (left four columns of each cell) in the text colour: green on
  // the left rectangle, red after it changed; 1 bits in the background blue.
  const std::vector<Spot> spots = {{8, 20, kGreen}, {11, 30, kGreen}, {12, 20, kBlue}, {47, 20, kBlue},
                                   {48, 20, kRed},  {51, 40, kRed},   {52, 20, kBlue}, {4, 4, kNone}};
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"EMF CREATEMONOBRUSH", fixtures::MonoPatternEmf()},
               {"WMF CREATEPATTERNBRUSH", fixtures::MonoPatternWmf(false)},
               {"WMF DIBCREATEPATTERNBRUSH BS_PATTERN", fixtures::MonoPatternWmf(true)}};
  // The same spots hold for all three ways of making a monochrome pattern brush.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSpots(Render(c.bytes), spots);
  }
}

// ---------------------------------------------------------------------------
// Clipping

TEST(MetafileRecords, ClippingCutsWhatIsDrawnAfterItAndIsSavedWithTheDeviceContext) {
  const struct {
    Clip clip;
    bool wmfToo;
    std::vector<Spot> spots;
  } cases[] = {
      // The rectangle's right and bottom edges lie outside it, as GDI's do.
      {Clip::Intersect, true, {{30, 20, kRed}, {20, 10, kRed}, {59, 39, kRed}, {60, 39, kNone}, {10, 20, kNone}}},
      {Clip::Exclude, true, {{30, 20, kNone}, {59, 39, kNone}, {60, 39, kRed}, {10, 20, kRed}, {70, 50, kRed}}},
      {Clip::Region, true, {{20, 20, kRed}, {65, 35, kRed}, {40, 25, kNone}, {20, 40, kNone}, {65, 15, kNone}}},
      {Clip::Path, false, {{48, 32, kRed}, {20, 32, kRed}, {18, 10, kNone}, {78, 54, kNone}}},
      // Restored, the blue rectangle is whole again.
      {Clip::SaveRestore, true, {{20, 20, kRed}, {35, 35, kNone}, {60, 30, kBlue}, {89, 49, kBlue}, {5, 5, kNone}}},
      {Clip::Offset, true, {{60, 40, kRed}, {50, 30, kRed}, {20, 20, kNone}, {45, 25, kNone}}},
      // The meta region stays when the clipping region is replaced.
      {Clip::Meta, false, {{50, 30, kRed}, {70, 55, kNone}, {20, 20, kNone}}},
      {Clip::Reset, false, {{80, 60, kRed}, {5, 5, kRed}}},
  };
  // Every case is played as EMF. Only those with wmfToo are also played as WMF, against the same
  // spots.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "clip " << int(c.clip));
    {
      SCOPED_TRACE("EMF");
      ExpectSpots(Render(fixtures::ClipEmf(c.clip)), c.spots);
    }
    if (c.wmfToo) {
      SCOPED_TRACE("WMF");
      ExpectSpots(Render(fixtures::ClipWmf(c.clip)), c.spots);
    }
  }
}

// A clip set after a restored one cuts as the first did: the fills over the
// whole picture stay inside their shapes, and the second leaves the first
// as it was.
TEST(MetafileRecords, AClipAfterARestoredOneCutsTheFillsThatFollowIt) {
  {
    // The EMF and WMF share their expectations except at (50, 10), which is transparent in the EMF
    // and blue in the WMF.
    SCOPED_TRACE("EMF: clip paths, FILLPATH");
    ExpectSpots(Render(fixtures::RestoredClipsEmf()), {{20, 30, kRed},
                                                       {9, 9, kRed},
                                                       {68, 32, kBlue},
                                                       {50, 10, kNone},
                                                       {44, 30, kNone},
                                                       {5, 5, kNone},
                                                       {90, 60, kNone}});
  }
  {
    SCOPED_TRACE("WMF: clip rectangles");
    ExpectSpots(Render(fixtures::RestoredClipsWmf()), {{20, 30, kRed},
                                                       {9, 9, kRed},
                                                       {68, 32, kBlue},
                                                       {50, 10, kBlue},
                                                       {44, 30, kNone},
                                                       {5, 5, kNone},
                                                       {90, 60, kNone}});
  }
}

TEST(MetafileRecords, RegionModesCombineWithTheClippingRegion) {
  // Points in the first rectangle only, in both, in the second only, in neither.
  const QPoint first(20, 30), both(50, 30), second(70, 55), neither(5, 5);
  // The cases treat the first rectangle as the clip in force and the second as the region combined
  // with it. AND keeps only both, DIFF keeps the first only, and COPY gives both and second, that
  // is the second rectangle alone.
  const struct {
    int mode;
    bool inFirst, inBoth, inSecond;
  } cases[] = {{U_RGN_AND, false, true, false},
               {U_RGN_OR, true, true, true},
               {U_RGN_XOR, true, false, true},
               {U_RGN_DIFF, true, false, false},
               {U_RGN_COPY, false, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    // (5, 5), in neither rectangle, is transparent in every mode, OR included.
    ExpectSpots(Render(fixtures::RegionModeEmf(c.mode)), {{first.x(), first.y(), c.inFirst ? kRed : kNone},
                                                          {both.x(), both.y(), c.inBoth ? kRed : kNone},
                                                          {second.x(), second.y(), c.inSecond ? kRed : kNone},
                                                          {neither.x(), neither.y(), kNone}});
  }
}

// ---------------------------------------------------------------------------
// Mapping

// A placeable WMF is played into its frame: its window maps onto the frame,
// and viewport records of its own do not move the drawing out of it.
TEST(MetafileRecords, MappingModesAndExtentsAreAppliedAsWindowsAppliesThem) {
  // Every route draws the red rectangle over the pixels (8,8)-(40,32).
  const std::vector<Spot> spots = {{8, 8, kRed},    {39, 31, kRed}, {20, 20, kRed}, {40, 20, kNone},
                                   {20, 32, kNone}, {7, 20, kNone}, {20, 7, kNone}, {60, 50, kNone}};
  const struct {
    const char* name;
    // Each case builds its bytes only when its turn comes in the loop, under its own trace.
    std::function<std::string()> bytes;
  } cases[] = {
      {"WMF twips", [] { return fixtures::MappedWmf(Mapping::Twips); }},
      {"WMF viewport of a placeable file", [] { return fixtures::MappedWmf(Mapping::Viewport); }},
      {"WMF own viewport in the window's units", [] { return fixtures::OwnViewportWmf(OwnViewport::Logical); }},
      {"WMF own viewport far out", [] { return fixtures::OwnViewportWmf(OwnViewport::Far); }},
      {"WMF own viewport half the frame", [] { return fixtures::OwnViewportWmf(OwnViewport::Half); }},
      {"WMF own viewport offset and scaled", [] { return fixtures::OwnViewportWmf(OwnViewport::Scaled); }},
      {"WMF offsets and scalings", [] { return fixtures::MappedWmf(Mapping::Offsets); }},
      {"WMF isotropic", [] { return fixtures::MappedWmf(Mapping::Isotropic); }},
      {"WMF low metric", [] { return fixtures::MappedWmf(Mapping::LoMetric); }},
      {"WMF text", [] { return fixtures::MappedWmf(Mapping::Text); }},
      {"EMF isotropic", [] { return fixtures::MappedEmf(Mapping::Isotropic); }},
      {"EMF low metric", [] { return fixtures::MappedEmf(Mapping::LoMetric); }},
      {"EMF text", [] { return fixtures::MappedEmf(Mapping::Text); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSpots(Render(c.bytes()), spots);
  }
}

TEST(MetafileRecords, AWmfWithoutFrameIsAsLargeAsWhatItDraws) {
  for (const UnframedMapping mapping :
       {UnframedMapping::LargeWindow, UnframedMapping::UnitWindow, UnframedMapping::NoMapping, UnframedMapping::Flipped,
        UnframedMapping::Viewport, UnframedMapping::Twips}) {
    // UnframedSize gives the expected size and name for each mapping, and ReadInfo must report
    // exactly that size.
    const fixtures::Unframed want = fixtures::UnframedSize(mapping);
    SCOPED_TRACE(want.name);
    const std::string bytes = fixtures::UnframedWmf(mapping);
    metafile::MfInfo info;
    ASSERT_TRUE(metafile::ReadInfo(bytes.data(), bytes.size(), info));
    EXPECT_EQ(info.width, want.width);
    EXPECT_EQ(info.height, want.height);
    // The red rectangle is the whole picture, corner to corner.
    const QImage image = pictures::RenderMetafile(bytes, QSize(want.width, want.height), kPaper);
    ASSERT_EQ(image.size(), QSize(want.width, want.height));
    for (const QPoint p : {QPoint(0, 0), QPoint(want.width - 1, 0), QPoint(0, want.height - 1),
                           QPoint(want.width - 1, want.height - 1), QPoint(want.width / 2, want.height / 2)})
      EXPECT_EQ(image.pixel(p), kRed | 0xFF000000u) << p.x() << "," << p.y();
  }
}

// ---------------------------------------------------------------------------
// Block transfers

struct RopCase {
  const char* name;
  std::uint32_t rop;
  // Gives the expected result from pattern p, source s and destination d, combined bit by bit as
  // the raster operation combines them.
  std::function<std::uint32_t(std::uint32_t p, std::uint32_t s, std::uint32_t d)> result;
};

TEST(MetafileRecords, BlockTransfersCombineSourcePatternAndWhatIsBeneath) {
  const RopCase rops[] = {
      {"SRCCOPY", U_SRCCOPY, [](auto, auto s, auto) { return s; }},
      {"SRCAND", U_SRCAND, [](auto, auto s, auto d) { return s & d; }},
      {"SRCPAINT", U_SRCPAINT, [](auto, auto s, auto d) { return s | d; }},
      {"SRCINVERT", U_SRCINVERT, [](auto, auto s, auto d) { return s ^ d; }},
      {"NOTSRCCOPY", U_NOTSRCCOPY, [](auto, auto s, auto) { return ~s; }},
      {"SRCERASE", U_SRCERASE, [](auto, auto s, auto d) { return s & ~d; }},
      {"MERGECOPY", U_MERGECOPY, [](auto p, auto s, auto) { return p & s; }},
      {"PATCOPY", U_PATCOPY, [](auto p, auto, auto) { return p; }},
      {"PATINVERT", U_PATINVERT, [](auto p, auto, auto d) { return p ^ d; }},
      {"DSTINVERT", U_DSTINVERT, [](auto, auto, auto d) { return ~d; }},
      {"BLACKNESS", U_BLACKNESS, [](auto, auto, auto) { return 0u; }},
      {"WHITENESS", U_WHITENESS, [](auto, auto, auto) { return 0xFFFFFFu; }},
  };
  // The paper colour without its alpha byte. It is the destination wherever nothing was drawn
  // before the transfer.
  const std::uint32_t paper = kPaper.rgb() & 0xFFFFFF;
  for (const RopCase& rop : rops) {
    // RopUsesSource is given bits 16 to 23 of the operation code.
    const bool usesSource = metafile::RopUsesSource((rop.rop >> 16) & 0xFF);
    std::vector<std::pair<const char*, std::string>> pictures = {
        {"EMF BITBLT", fixtures::RasterEmf(rop.rop, EmfBlit::BitBlt)},
        {"EMF STRETCHBLT", fixtures::RasterEmf(rop.rop, EmfBlit::StretchBlt)},
        {"EMF STRETCHDIBITS", fixtures::RasterEmf(rop.rop, EmfBlit::StretchDIBits)},
        {"WMF DIBBITBLT", fixtures::RasterWmf(rop.rop, WmfBlit::DibBitBlt)},
        {"WMF DIBSTRETCHBLT", fixtures::RasterWmf(rop.rop, WmfBlit::DibStretchBlt)},
        {"WMF STRETCHDIB", fixtures::RasterWmf(rop.rop, WmfBlit::StretchDib)},
    };
    // Operations that read a source get a one-bit bitmap through BITBLT; the others get PATBLT.
    // That makes seven pictures per operation.
    pictures.emplace_back(usesSource ? "WMF BITBLT of a one-bit bitmap" : "WMF PATBLT",
                          fixtures::RasterWmf(rop.rop, usesSource ? WmfBlit::Bitmap16 : WmfBlit::PatBlt));
    for (const auto& [kind, bytes] : pictures) {
      SCOPED_TRACE(testing::Message() << rop.name << " by " << kind);
      // The result is masked to 24 bits because inverting operations such as NOTSRCCOPY and
      // DSTINVERT set the top byte. For BLACKNESS the result is 0 whatever d is.
      auto want = [&](std::uint32_t d) {
        return rop.result(fixtures::kRopPattern, fixtures::kRopSource, d) & 0xFFFFFF;
      };
      // (24,24), (47,47) and (16,16) lie in the transfer over kRopDest. (70,40) and (79,47) lie in
      // the transfer over bare paper. (8,8) keeps kRopDest outside the transfer, and (80,40) and
      // (90,60) stay untouched.
      ExpectSpots(Render(bytes), {{24, 24, want(fixtures::kRopDest)},
                                  {47, 47, want(fixtures::kRopDest)},
                                  {70, 40, want(paper)},  // where nothing was drawn the paper is beneath
                                  {16, 16, want(fixtures::kRopDest)},
                                  {79, 47, want(paper)},
                                  {8, 8, fixtures::kRopDest},
                                  {80, 40, kNone},
                                  {90, 60, kNone}});
    }
  }
}

// ---------------------------------------------------------------------------
// Bitmaps as the player hands them to the surface

void Put16(std::string& s, unsigned v) {
  // Low byte first; bits above 16 are dropped.
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
  // Low half first, so the 32 bits come out little-endian.
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// Writes the 40 bytes of header fields in order. resize then pads a larger size, such as 108, with
// zeros, or cuts a smaller one. A negative height keeps its two's-complement bits through the
// uint32 conversion.
std::string InfoHeader(int w, int h, int bits, int compression = 0, int colours = 0, int size = 40) {
  std::string s;
  Put32(s, std::uint32_t(size));
  Put32(s, std::uint32_t(w));
  Put32(s, std::uint32_t(h));
  Put16(s, 1);
  Put16(s, unsigned(bits));
  Put32(s, std::uint32_t(compression));
  Put32(s, 0);
  Put32(s, 2835);
  Put32(s, 2835);
  // The colours-used count; the last field, important colours, stays 0.
  Put32(s, std::uint32_t(colours));
  Put32(s, 0);
  s.resize(std::size_t(size), '\0');
  return s;
}

// Four bytes per colour in blue, green, red, zero order, the layout of a DIB colour table.
std::string Quads(const std::vector<QRgb>& colours) {
  std::string s;
  for (QRgb c : colours) {
    s += char(qBlue(c));
    s += char(qGreen(c));
    s += char(qRed(c));
    s += '\0';
  }
  return s;
}

std::string Bytes(const std::vector<int>& v) {
  std::string s;
  for (int b : v) s += char(b);
  return s;
}

constexpr QRgb kCyan = qRgb(0, 255, 255), kWhite = qRgb(255, 255, 255), kBlack = qRgb(0, 0, 0);

struct DibCase {
  const char* name;
  std::string bmi, bits;
  std::vector<QRgb> pixels;  // 4 by 2, top-down; kNone where the bitmap leaves the surface
};

std::vector<DibCase> DibCases() {
  // Expected pixels are listed top row first, whereas the bits are stored bottom row first unless
  // the height is negative.
  const std::vector<QRgb> four = {kRed, kGreen, kBlue, kYellow, kCyan, kWhite, kBlack, kRed};  // top row, bottom row
  std::vector<DibCase> cases;
  // Every row padded to four bytes; rows bottom-up unless the height is negative.
  cases.push_back({"1 bit",
                   InfoHeader(4, 2, 1, 0, 2) + Quads({kBlack, kWhite}),
                   Bytes({0x50, 0, 0, 0, 0xA0, 0, 0, 0}),
                   {kWhite, kBlack, kWhite, kBlack, kBlack, kWhite, kBlack, kWhite}});
  // Each byte of a 4-bit bitmap holds two pixels, high nibble first. Each row's two bytes are
  // padded to four.
  cases.push_back({"4 bits", InfoHeader(4, 2, 4, 0, 7) + Quads({kRed, kGreen, kBlue, kYellow, kCyan, kWhite, kBlack}),
                   Bytes({0x45, 0x60, 0, 0, 0x01, 0x23, 0, 0}), four});
  cases.push_back({"8 bits", InfoHeader(4, 2, 8, 0, 7) + Quads({kRed, kGreen, kBlue, kYellow, kCyan, kWhite, kBlack}),
                   Bytes({4, 5, 6, 0, 0, 1, 2, 3}), four});
  // 5-5-5 without masks, 5-6-5 with them.
  cases.push_back({"16 bits",
                   InfoHeader(4, 2, 16),
                   Bytes({0xE0, 0x03, 0xFF, 0x7F, 0, 0, 0, 0x7C, 0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xE0, 0x7F}),
                   {kRed, kGreen, kBlue, kYellow, kGreen, kWhite, kBlack, kRed}});
  {
    std::string masks;
    Put32(masks, 0xF800);
    Put32(masks, 0x07E0);
    Put32(masks, 0x001F);
    // Compression 3, with the three masks right after the header; the 5-5-5 case above uses
    // compression 0 and no masks.
    cases.push_back({"16 bits 5-6-5",
                     InfoHeader(4, 2, 16, 3) + masks,
                     Bytes({0xE0, 0x07, 0xFF, 0xFF, 0, 0, 0, 0xF8, 0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xE0, 0xFF}),
                     {kRed, kGreen, kBlue, kYellow, kGreen, kWhite, kBlack, kRed}});
  }
  cases.push_back(
      {"24 bits, top-down", InfoHeader(4, -2, 24),
       Bytes({0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 255, 255, 255, 0, 0, 0, 0, 0, 255}), four});
  cases.push_back({"32 bits", InfoHeader(4, 2, 32),
                   Bytes({255, 255, 0,   9, 255, 255, 255, 9, 0,   0, 0, 9, 0, 0,   255, 9,
                          0,   0,   255, 9, 0,   255, 0,   9, 255, 0, 0, 9, 0, 255, 255, 9}),
                   four});
  {
    // A V4 header carries its masks: alpha in the lowest byte, blue, green, red above it.
    std::string head = InfoHeader(4, 2, 32, 3, 0, 108);
    // Copied at offset 40, right after the basic fields, in the machine's own byte order.
    const std::uint32_t masks[3] = {0xFF000000, 0x00FF0000, 0x0000FF00};
    std::memcpy(&head[40], masks, 12);
    cases.push_back(
        {"32 bits, V4 masks", head,
         Bytes({0, 255, 255, 0,   0, 255, 255, 255, 0, 0,   0, 0, 0, 0, 0,   255,    // cyan, white, black, red
                0, 0,   0,   255, 0, 0,   255, 0,   0, 255, 0, 0, 0, 0, 255, 255}),  // red, green, blue, yellow
         four});
  }
  {
    // A core header: 16-bit sizes and colour triples.
    std::string core;
    // A 12-byte header: the size, then width, height, planes and bit count as 16-bit values.
    Put32(core, 12);
    Put16(core, 4);
    Put16(core, 2);
    Put16(core, 1);
    Put16(core, 8);
    for (QRgb c : {kRed, kGreen, kBlue, kYellow, kCyan, kWhite, kBlack}) {
      core += char(qBlue(c));
      core += char(qGreen(c));
      core += char(qRed(c));
    }
    // The table is padded with zero triples to 256 entries, 747 more bytes. A core header has no
    // colour count, and an 8-bit table holds 2^8 entries.
    core.append(3 * (256 - 7), '\0');
    cases.push_back({"core header", core, Bytes({4, 5, 6, 0, 0, 1, 2, 3}), four});
  }
  // Run lengths: the bottom row two runs, a jump to the top row's third
  // pixel, one absolute pixel; what the jump passes over stays unpainted.
  cases.push_back({"run length 8",
                   InfoHeader(4, 2, 8, 1, 6) + Quads({kRed, kGreen, kBlue, kYellow, kCyan, kWhite}),
                   Bytes({2, 4, 2, 5, 0, 0, 0, 2, 2, 0, 0, 3, 1, 2, 3, 0, 0, 1}),
                   {kNone, kNone, kGreen, kBlue, kCyan, kCyan, kWhite, kWhite}});
  cases.push_back({"run length 4",
                   InfoHeader(4, 2, 4, 2, 6) + Quads({kRed, kGreen, kBlue, kYellow, kCyan, kWhite}),
                   Bytes({4, 0x45, 0, 0, 3, 0x01, 0, 1}),
                   {kRed, kGreen, kRed, kNone, kCyan, kWhite, kCyan, kWhite}});
  return cases;
}

TEST(MetafileRecords, DibsOfEveryKindReachTheSurfaceAsTheirPixels) {
  // Each case is played both as EMF and as WMF straight to a RecordingCanvas, so the decoded
  // source bitmap is compared rather than rendered pixels.
  for (const DibCase& c : DibCases()) {
    for (const bool enhanced : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (enhanced ? " EMF" : " WMF"));
      const std::string bytes =
          enhanced ? fixtures::DibEmf(c.bmi, c.bits, 0, 0, 4, 2) : fixtures::DibWmf(c.bmi, c.bits, 0, 0, 4, 2);
      RecordingCanvas canvas;
      ASSERT_TRUE(metafile::Play(bytes.data(), bytes.size(), canvas));
      ASSERT_EQ(canvas.blits.size(), 1u);
      const auto& b = canvas.blits[0];
      ASSERT_TRUE(b.source);
      ASSERT_EQ(b.source->width, 4);
      ASSERT_EQ(b.source->height, 2);
      // Pixel i is row i / 4 and column i % 4, counted from the top. A kNone entry must decode to
      // 0, an all-zero transparent pixel.
      for (int i = 0; i < 8; ++i)
        EXPECT_EQ(b.source->pixels[std::size_t(i)],
                  c.pixels[std::size_t(i)] == kNone ? 0u : c.pixels[std::size_t(i)] | 0xFF000000u)
            << "pixel " << i;
    }
  }
}

TEST(MetafileRecords, BitmapsThatCannotBeDrawnAreLeftOutAndTheRestIsDrawn) {
  const std::string eight = InfoHeader(4, 2, 8, 0, 2) + Quads({kRed, kGreen});
  // The 30000 by 30000 case declares 900 000 000 pixels but carries only four bytes of bits.
  const struct {
    const char* name;
    std::string bmi, bits;
    int usage;
  } cases[] = {
      {"pixels cut short", eight, Bytes({0, 1, 0, 1}), 0},
      {"JPEG inside", InfoHeader(4, 2, 0, 4), Bytes({0xFF, 0xD8, 0xFF, 0xD9}), 0},
      {"palette indices", InfoHeader(4, 2, 8, 0, 2) + Bytes({0, 0, 1, 0}), Bytes({0, 1, 0, 1, 0, 1, 0, 1}), 1},
      {"30000 by 30000", InfoHeader(30000, 30000, 1, 0, 2) + Quads({kRed, kGreen}), Bytes({0, 0, 0, 0}), 0},
      {"no such bit count", InfoHeader(4, 2, 7), Bytes({0, 0, 0, 0, 0, 0, 0, 0}), 0},
  };
  // Each bad bitmap is dropped: Play still returns true and no transfer reaches the canvas.
  for (const auto& c : cases) {
    for (const bool enhanced : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (enhanced ? " EMF" : " WMF"));
      const std::string bytes = enhanced ? fixtures::DibEmf(c.bmi, c.bits, 0, 0, 4, 2, c.usage)
                                         : fixtures::DibWmf(c.bmi, c.bits, 0, 0, 4, 2, c.usage);
      RecordingCanvas canvas;
      EXPECT_TRUE(metafile::Play(bytes.data(), bytes.size(), canvas));
      EXPECT_TRUE(canvas.blits.empty());
    }
  }
}

TEST(MetafileRecords, SourceRectanglesOfBottomUpDibsCountFromTheBottom) {
  // Four rows, top to bottom red, green, blue, yellow.
  const std::string bmi = InfoHeader(1, 4, 24);
  // Each 24-bit row of one pixel is three bytes padded to four, so four rows take 16 bytes.
  const std::string bits = Bytes({0, 255, 255, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0});
  for (const bool enhanced : {true, false}) {
    SCOPED_TRACE(enhanced ? "EMF" : "WMF");
    // The source's lowest row is row 0: (0,1) 1 by 2 is green and blue.
    const std::string bytes =
        enhanced ? fixtures::DibEmf(bmi, bits, 0, 1, 1, 2) : fixtures::DibWmf(bmi, bits, 0, 1, 1, 2);
    const QImage image = Render(bytes);
    // The picture is drawn from the top-left and is two pixels tall, so row 2 stays transparent.
    EXPECT_EQ(image.pixel(0, 0), kGreen);
    EXPECT_EQ(image.pixel(0, 1), kBlue);
    EXPECT_EQ(qAlpha(image.pixel(0, 2)), 0);
  }
  // SetDIBitsToDevice of the bits of scan lines 1 and 2 (counted from the
  // bottom: blue and green) draws those rows of the whole bitmap only.
  const std::string band = Bytes({255, 0, 0, 0, 0, 255, 0, 0});
  for (const bool enhanced : {true, false}) {
    SCOPED_TRACE(enhanced ? "EMF band" : "WMF band");
    const QImage image =
        Render(enhanced ? fixtures::DibToDeviceEmf(bmi, band, 1, 2) : fixtures::DibToDeviceWmf(bmi, band, 1, 2));
    // The band's rows land at picture rows 1 and 2; rows 0 and 3 stay undrawn.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(image.pixel(0, 1), kGreen);
    EXPECT_EQ(image.pixel(0, 2), kBlue);
    EXPECT_EQ(qAlpha(image.pixel(0, 3)), 0);
  }
}

TEST(MetafileRecords, ABadRegionIsPassedOverAndTooManyBitmapPixelsStopThePicture) {
  // A region whose rectangle count runs past its record: the clipping stays
  // as it was, (10,10)-(60,50), and the red after it is drawn.
  std::string emf = fixtures::RegionModeEmf(U_RGN_COPY);
  // Searches from byte 100 for the region record's four-byte type; the match is the start of that
  // record.
  const std::size_t at = emf.find(std::string("\x4B\0\0\0", 4), 100);
  ASSERT_NE(at, std::string::npos);
  // 1000 rectangles is far more than the record carries.
  const std::uint32_t count = 1000;
  std::memcpy(&emf[at + 16 + 8], &count, 4);  // RgnData's nCount
  // Red fills the old clip with its right and bottom edges left out: (59,49) is inside and (70,55)
  // outside, so the bad region changed nothing.
  ExpectSpots(Render(emf), {{20, 20, kRed}, {59, 49, kRed}, {70, 55, kNone}, {5, 5, kNone}});

  // Bitmaps of 4096 by 4096 pixels that cost their pixels whatever little
  // their runs hold: the picture stops once they have cost too much, and
  // at once.
  const std::string rle = InfoHeader(4096, 4096, 8, 1, 2) + Quads({kRed, kGreen});
  const std::string end = Bytes({0, 1});
  std::string one = fixtures::DibEmf(rle, end, 0, 0, 4, 4);
  RecordingCanvas few;
  // One such bitmap stays within the limit: Play succeeds with one transfer.
  EXPECT_TRUE(metafile::Play(one.data(), one.size(), few));
  EXPECT_EQ(few.blits.size(), 1u);
  // The same record again and again: the header, then the record repeated
  // before the end record.
  const std::size_t first = one.find(std::string("\x51\0\0\0", 4), 88);
  ASSERT_NE(first, std::string::npos);
  std::uint32_t size;
  std::memcpy(&size, &one[first + 4], 4);
  const std::string record = one.substr(first, size);
  std::string nine = one.substr(0, first + size);
  // Eight copies follow the first, nine in all, and then comes the rest of the original, the end
  // record.
  for (int i = 0; i < 8; ++i) nine += record;
  nine += one.substr(first + size);
  std::uint32_t bytes = std::uint32_t(nine.size()), records;
  // The header's total byte count at offset 48 and its record count at 52 are updated to match the
  // longer file.
  std::memcpy(&nine[48], &bytes, 4);  // the header's nBytes and nRecords
  std::memcpy(&records, &nine[52], 4);
  records += 8;
  std::memcpy(&nine[52], &records, 4);
  RecordingCanvas stopped;
  // Play reports failure. Only the whole bitmaps that fit in kMaxBitmapWork reach the canvas,
  // which is the limit divided by 16 777 216 in integer division.
  EXPECT_FALSE(metafile::Play(nine.data(), nine.size(), stopped));
  EXPECT_EQ(stopped.blits.size(), std::size_t(metafile::kMaxBitmapWork / (4096 * 4096)));
}

struct BadCase {
  const char* name;
  unsigned type;
  bool makesObject;
};

TEST(MetafileRecords, ARecordThatFailsItsCheckIsPassedOverAndKeepsItsObjectNumber) {
  const BadCase wmf[] = {
      {"SETMAPMODE", U_WMR_SETMAPMODE, false},
      {"SETWINDOWORG", U_WMR_SETWINDOWORG, false},
      {"SETWINDOWEXT", U_WMR_SETWINDOWEXT, false},
      {"SETVIEWPORTORG", U_WMR_SETVIEWPORTORG, false},
      {"SETVIEWPORTEXT", U_WMR_SETVIEWPORTEXT, false},
      {"OFFSETWINDOWORG", U_WMR_OFFSETWINDOWORG, false},
      {"OFFSETVIEWPORTORG", U_WMR_OFFSETVIEWPORTORG, false},
      {"SCALEWINDOWEXT", U_WMR_SCALEWINDOWEXT, false},
      {"SCALEVIEWPORTEXT", U_WMR_SCALEVIEWPORTEXT, false},
      {"INTERSECTCLIPRECT", U_WMR_INTERSECTCLIPRECT, false},
      {"EXCLUDECLIPRECT", U_WMR_EXCLUDECLIPRECT, false},
      {"OFFSETCLIPRGN", U_WMR_OFFSETCLIPRGN, false},
      {"SELECTCLIPREGION", U_WMR_SELECTCLIPREGION, false},
      {"SETBKCOLOR", U_WMR_SETBKCOLOR, false},
      {"SETTEXTCOLOR", U_WMR_SETTEXTCOLOR, false},
      {"SETBKMODE", U_WMR_SETBKMODE, false},
      {"SETPOLYFILLMODE", U_WMR_SETPOLYFILLMODE, false},
      {"SETTEXTALIGN", U_WMR_SETTEXTALIGN, false},
      {"MOVETO", U_WMR_MOVETO, false},
      {"RESTOREDC", U_WMR_RESTOREDC, false},
      {"SELECTOBJECT", U_WMR_SELECTOBJECT, false},
      {"DELETEOBJECT", U_WMR_DELETEOBJECT, false},
      {"LINETO", U_WMR_LINETO, false},
      {"RECTANGLE", U_WMR_RECTANGLE, false},
      {"ROUNDRECT", U_WMR_ROUNDRECT, false},
      {"ELLIPSE", U_WMR_ELLIPSE, false},
      {"ARC", U_WMR_ARC, false},
      {"PIE", U_WMR_PIE, false},
      {"CHORD", U_WMR_CHORD, false},
      {"POLYGON", U_WMR_POLYGON, false},
      {"POLYLINE", U_WMR_POLYLINE, false},
      {"POLYPOLYGON", U_WMR_POLYPOLYGON, false},
      {"TEXTOUT", U_WMR_TEXTOUT, false},
      {"EXTTEXTOUT", U_WMR_EXTTEXTOUT, false},
      {"PATBLT", U_WMR_PATBLT, false},
      {"BITBLT", U_WMR_BITBLT, false},
      {"STRETCHBLT", U_WMR_STRETCHBLT, false},
      {"DIBBITBLT", U_WMR_DIBBITBLT, false},
      {"DIBSTRETCHBLT", U_WMR_DIBSTRETCHBLT, false},
      {"STRETCHDIB", U_WMR_STRETCHDIB, false},
      {"SETDIBTODEV", U_WMR_SETDIBTODEV, false},
      {"CREATEPENINDIRECT", U_WMR_CREATEPENINDIRECT, true},
      {"CREATEBRUSHINDIRECT", U_WMR_CREATEBRUSHINDIRECT, true},
      {"CREATEFONTINDIRECT", U_WMR_CREATEFONTINDIRECT, true},
      {"CREATEPATTERNBRUSH", U_WMR_CREATEPATTERNBRUSH, true},
      {"DIBCREATEPATTERNBRUSH", U_WMR_DIBCREATEPATTERNBRUSH, true},
      {"CREATEREGION", U_WMR_CREATEREGION, true},
  };
  for (const BadCase& c : wmf) {
    SCOPED_TRACE(testing::Message() << "WMF " << c.name);
    // For WMF every case expects blue at (20, 20), whether or not the failing record makes an
    // object; the flag only goes to BadRecordWmf.
    ExpectSpots(Render(fixtures::BadRecordWmf(std::uint8_t(c.type), c.makesObject)),
                {{20, 20, kBlue}, {60, 50, kNone}});
  }
  {
    SCOPED_TRACE("WMF CREATEREGION with scans past its record");
    ExpectSpots(Render(fixtures::BadRegionWmf()), {{20, 20, kBlue}, {60, 50, kNone}});
  }
  const BadCase emf[] = {
      {"POLYBEZIER", U_EMR_POLYBEZIER, false},
      {"POLYGON", U_EMR_POLYGON, false},
      {"POLYLINE", U_EMR_POLYLINE, false},
      {"POLYBEZIERTO", U_EMR_POLYBEZIERTO, false},
      {"POLYLINETO", U_EMR_POLYLINETO, false},
      {"POLYPOLYLINE", U_EMR_POLYPOLYLINE, false},
      {"POLYPOLYGON", U_EMR_POLYPOLYGON, false},
      {"POLYGON16", U_EMR_POLYGON16, false},
      {"POLYPOLYGON16", U_EMR_POLYPOLYGON16, false},
      {"SETWINDOWEXTEX", U_EMR_SETWINDOWEXTEX, false},
      {"SETWINDOWORGEX", U_EMR_SETWINDOWORGEX, false},
      {"SETVIEWPORTEXTEX", U_EMR_SETVIEWPORTEXTEX, false},
      {"SETVIEWPORTORGEX", U_EMR_SETVIEWPORTORGEX, false},
      {"SCALEVIEWPORTEXTEX", U_EMR_SCALEVIEWPORTEXTEX, false},
      {"SCALEWINDOWEXTEX", U_EMR_SCALEWINDOWEXTEX, false},
      {"SETBRUSHORGEX", U_EMR_SETBRUSHORGEX, false},
      {"MOVETOEX", U_EMR_MOVETOEX, false},
      {"LINETO", U_EMR_LINETO, false},
      {"SETWORLDTRANSFORM", U_EMR_SETWORLDTRANSFORM, false},
      {"MODIFYWORLDTRANSFORM", U_EMR_MODIFYWORLDTRANSFORM, false},
      {"INTERSECTCLIPRECT", U_EMR_INTERSECTCLIPRECT, false},
      {"EXCLUDECLIPRECT", U_EMR_EXCLUDECLIPRECT, false},
      {"OFFSETCLIPRGN", U_EMR_OFFSETCLIPRGN, false},
      {"EXTSELECTCLIPRGN", U_EMR_EXTSELECTCLIPRGN, false},
      {"RECTANGLE", U_EMR_RECTANGLE, false},
      {"ROUNDRECT", U_EMR_ROUNDRECT, false},
      {"ELLIPSE", U_EMR_ELLIPSE, false},
      {"ARC", U_EMR_ARC, false},
      {"CHORD", U_EMR_CHORD, false},
      {"PIE", U_EMR_PIE, false},
      {"ARCTO", U_EMR_ARCTO, false},
      {"ANGLEARC", U_EMR_ANGLEARC, false},
      {"FILLPATH", U_EMR_FILLPATH, false},
      {"STROKEPATH", U_EMR_STROKEPATH, false},
      {"STROKEANDFILLPATH", U_EMR_STROKEANDFILLPATH, false},
      {"EXTTEXTOUTA", U_EMR_EXTTEXTOUTA, false},
      {"EXTTEXTOUTW", U_EMR_EXTTEXTOUTW, false},
      {"BITBLT", U_EMR_BITBLT, false},
      {"STRETCHBLT", U_EMR_STRETCHBLT, false},
      {"STRETCHDIBITS", U_EMR_STRETCHDIBITS, false},
      {"SETDIBITSTODEVICE", U_EMR_SETDIBITSTODEVICE, false},
      {"CREATEPEN", U_EMR_CREATEPEN, true},
      {"EXTCREATEPEN", U_EMR_EXTCREATEPEN, true},
      {"CREATEBRUSHINDIRECT", U_EMR_CREATEBRUSHINDIRECT, true},
      {"CREATEMONOBRUSH", U_EMR_CREATEMONOBRUSH, true},
      {"CREATEDIBPATTERNBRUSHPT", U_EMR_CREATEDIBPATTERNBRUSHPT, true},
      {"EXTCREATEFONTINDIRECTW", U_EMR_EXTCREATEFONTINDIRECTW, true},
      {"CREATEPALETTE", U_EMR_CREATEPALETTE, true},
  };
  for (const BadCase& c : emf) {
    SCOPED_TRACE(testing::Message() << "EMF " << c.name);
    // For EMF, a failed object-creating record turns (20, 20) red, and any other failed record
    // leaves it blue. (60, 50) is transparent in every case.
    ExpectSpots(Render(fixtures::BadRecordEmf(c.type)), {{20, 20, c.makesObject ? kRed : kBlue}, {60, 50, kNone}});
  }
  // Only a picture with nothing drawable left is refused.
  fixtures::MetafileParts onlyBad;
  onlyBad.redRectangle = false;
  onlyBad.badSize = true;
  // With the red rectangle left out and a bad size set, both formats fail to play.
  for (const std::string& bytes : {fixtures::MakeEmf(onlyBad), fixtures::MakeWmf(onlyBad)}) {
    RecordingCanvas canvas;
    EXPECT_FALSE(metafile::Play(bytes.data(), bytes.size(), canvas));
  }
}

TEST(MetafileRecords, TextWithoutItsSpacingArrayIsDrawn) {
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "EXTTEXTOUTW" : "EXTTEXTOUTA");
    const std::string bytes = fixtures::UnspacedTextEmf(wide);
    RecordingCanvas canvas;
    ASSERT_TRUE(metafile::Play(bytes.data(), bytes.size(), canvas));
    ASSERT_EQ(canvas.texts.size(), 1u);
    // All forty characters arrive as one string, and exactly one brush is recorded.
    EXPECT_EQ(canvas.texts[0], u"0123456789012345678901234567890123456789");
    EXPECT_EQ(canvas.brushes.size(), 1u);
  }
}

}  // namespace
