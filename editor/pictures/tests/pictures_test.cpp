#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "MetafileFixtures.h"
#include "PictureFixtures.h"
#include "pictures/Pictures.h"
#include "platform/tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using namespace fixtures;

// The box the windows show a picture in: 111 by 215 with a one-pixel frame,
// its centre (55, 107). A picture stands centred inside the frame and is cut
// at it, as a label with centred alignment places its pixmap.
const QSize kBox(111, 215);
const QRect kInside(1, 1, 109, 213);
// What the box shows where the picture leaves it uncovered.
const QRgb kPaper = qRgb(236, 233, 216);

class Pictures : public ::testing::Test {
 protected:
  void Write(const std::string& rel, const std::string& bytes) const { dir_.Write(rel, bytes); }
  QImage Load(const std::string& name) const {
    return pictures::LoadPicture(dir_.Win() + name, PictureKindOf(name), kInside.size(), kPaper);
  }

  // The box as it shows the picture, frame included.
  static QImage Shown(const QImage& picture) {
    QImage box(kBox, QImage::Format_RGB32);
    box.fill(kPaper);
    QPainter painter(&box);
    painter.setClipRect(kInside);
    painter.drawImage(QPoint(kInside.x() + (kInside.width() - picture.width()) / 2,
                             kInside.y() + (kInside.height() - picture.height()) / 2),
                      picture);
    painter.end();
    return box;
  }

  platform_test::TempDir dir_;
};

struct Spot {
  int x, y;  // in the box, frame included
  QRgb colour;
};

struct PictureCase {
  const char* name;
  std::function<std::string()> bytes;
  bool result;
  QSize size;  // of the picture; empty: none
  std::vector<Spot> spots;
  int tolerance = 8;
};

const QRgb kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255), kGreen = qRgb(0, 255, 0);

}  // namespace

TEST_F(Pictures, EachKindIsDecodedAndShownCentredAtItsOwnSize) {
  using fixtures::MetafileParts;
  MetafileParts shapes;
  shapes.blueEllipse = shapes.greenPolygon = shapes.dib = true;
  MetafileParts extras = shapes;
  extras.text = extras.unknownRecord = extras.comment = true;
  MetafileParts bad;
  bad.badSize = true;
  MetafileParts shifted;
  shifted.worldTransform = true;
  // The 96 by 64 metafile stands at (8, 76) in the box: (111-96)/2 and
  // (215-64)/2 inside the frame, whose inside starts at (1, 1).
  auto mf = [](int x, int y, QRgb c) { return Spot{1 + 7 + x, 1 + 75 + y, c}; };
  const PictureCase cases[] = {
      {"a.bmp", [] { return Bmp24(40, 20, kRed, kBlue); }, true, {40, 20}, {{45, 107, kRed}, {65, 107, kBlue}}},
      {"os2.bmp", [] { return Bmp24(40, 20, kRed, kBlue, true); }, true, {40, 20}, {{45, 107, kRed}, {65, 107, kBlue}}},
      {"p8.bmp",
       [] { return Bmp8(40, 20, kRed, kGreen, false); },
       true,
       {40, 20},
       {{45, 107, kRed}, {65, 107, kGreen}}},
      {"rle.bmp",
       [] { return Bmp8(40, 20, kGreen, kBlue, true); },
       true,
       {40, 20},
       {{45, 107, kGreen}, {65, 107, kBlue}}},
      // A PNG named .bmp is read as a bitmap, and is none.
      {"png.bmp",
       [] {
         QImage i(8, 8, QImage::Format_RGB32);
         i.fill(kRed);
         return PngOf(i);
       },
       false,
       {},
       {}},
      {"i.ico", [] { return Icon(); }, true, {32, 32}, {{55, 107, kGreen}}},
      {"rgb.JPG", [] { return Jpeg(40, 20, JpegKind::Rgb); }, true, {40, 20}, {{40, 107, kRed}, {70, 107, kBlue}}, 24},
      {"prog.jpeg",
       [] { return Jpeg(40, 20, JpegKind::Progressive); },
       true,
       {40, 20},
       {{40, 107, kRed}, {70, 107, kBlue}},
       24},
      {"gray.jpg",
       [] { return Jpeg(40, 20, JpegKind::Gray, qRgb(200, 200, 200), qRgb(40, 40, 40)); },
       true,
       {40, 20},
       {{40, 107, qRgb(200, 200, 200)}, {70, 107, qRgb(40, 40, 40)}},
       12},
      {"cmyk.jpg", [] { return Jpeg(40, 20, JpegKind::Cmyk); }, false, {}, {}},
      // Cut in half: the lower part comes out grey, the picture still shows.
      {"cut.jpg",
       [] {
         const std::string j = Jpeg(200, 200, JpegKind::Rgb);
         return j.substr(0, j.size() / 2);
       },
       true,
       {200, 200},
       {{20, 20, kRed}},
       24},
      {"garbage.jpg", [] { return std::string(500, 'x'); }, false, {}, {}},
      {"shapes.emf",
       [=] { return fixtures::MakeEmf(shapes); },
       true,
       {96, 64},
       {mf(20, 20, kRed), mf(68, 30, kBlue), mf(24, 46, kGreen), mf(80, 50, qRgb(255, 255, 0)), mf(2, 2, 0)}},
      {"extras.emf", [=] { return fixtures::MakeEmf(extras); }, true, {96, 64}, {mf(20, 20, kRed), mf(68, 30, kBlue)}},
      {"shifted.emf", [=] { return fixtures::MakeEmf(shifted); }, true, {96, 64}, {mf(10, 20, 0), mf(42, 20, kRed)}},
      // The polygon that runs past its record is passed over, the rest drawn.
      {"bad.emf", [=] { return fixtures::MakeEmf(bad); }, true, {96, 64}, {mf(20, 20, kRed), mf(2, 2, 0)}},
      {"shapes.wmf",
       [=] { return fixtures::MakeWmf(shapes); },
       true,
       {96, 64},
       {mf(20, 20, kRed), mf(68, 30, kBlue), mf(24, 46, kGreen), mf(80, 50, qRgb(255, 255, 0))}},
      // Without a placeable header the picture is what it draws, (8,8)-(92,60):
      // 84 by 52 at (12, 80) in the box.
      {"extras.WMF",
       [=] { return fixtures::MakeWmf(extras, false); },
       true,
       {84, 52},
       {{1 + 12 + 20 - 8, 1 + 80 + 20 - 8, kRed}, {1 + 12 + 68 - 8, 1 + 80 + 30 - 8, kBlue}}},
      {"bad.wmf", [=] { return fixtures::MakeWmf(bad); }, true, {96, 64}, {mf(20, 20, kRed), mf(2, 2, 0)}},
      // A text whose length runs far past its record, passed over.
      {"longtext.wmf",
       [=] {
         fixtures::MetafileParts text;
         text.text = true;
         std::string w = fixtures::MakeWmf(text);
         const std::size_t at = w.find(std::string("\x21\x05", 2));
         w[at + 2] = char(0xFF), w[at + 3] = char(0x7F);
         return w;
       },
       true,
       {96, 64},
       {mf(20, 20, kRed), mf(60, 25, 0)}},
      {"none.emf", [] { return std::string("not a metafile at all, just text"); }, false, {}, {}},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.name, c.bytes());
    const QImage picture = Load(c.name);
    EXPECT_EQ(!picture.isNull(), c.result);
    if (c.size.isEmpty()) {
      EXPECT_TRUE(picture.isNull());
      continue;
    }
    EXPECT_EQ(picture.size(), c.size);
    const QImage shown = Shown(picture);
    for (const Spot& s : c.spots) {
      // 0 stands for "the box shows through".
      const QRgb want = s.colour ? s.colour : kPaper;
      EXPECT_TRUE(Near(shown.pixel(s.x, s.y), want, c.tolerance))
          << s.x << "," << s.y << " is " << std::hex << shown.pixel(s.x, s.y) << " not " << want;
    }
  }
}

TEST_F(Pictures, TheTextOfAMetafileIsDrawn) {
  fixtures::MetafileParts text;
  text.redRectangle = false;
  text.text = true;
  for (const std::string& bytes : {fixtures::MakeEmf(text), fixtures::MakeWmf(text)}) {
    const QImage image = pictures::RenderMetafile(bytes, QSize(96, 64));
    ASSERT_FALSE(image.isNull());
    int dark = 0;
    for (int y = 20; y < 45; ++y)
      for (int x = 50; x < 80; ++x) dark += qAlpha(image.pixel(x, y)) > 128 && qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(dark, 20) << "no glyph pixels where the text stands";
    EXPECT_EQ(qAlpha(image.pixel(10, 10)), 0) << "nothing drawn elsewhere";
  }
}

TEST_F(Pictures, ClippedTextStopsAtItsRectangle) {
  fixtures::MetafileParts text;
  text.redRectangle = false;
  text.text = text.textClipped = true;
  const QImage image = pictures::RenderMetafile(fixtures::MakeEmf(text), QSize(96, 64));
  ASSERT_FALSE(image.isNull());
  // "Ab" from x = 50 on: the rectangle ends at 60.
  int inside = 0, outside = 0;
  for (int y = 10; y < 50; ++y)
    for (int x = 50; x < 90; ++x) (x < 60 ? inside : outside) += qAlpha(image.pixel(x, y)) > 0;
  EXPECT_GT(inside, 10);
  EXPECT_EQ(outside, 0);
}

TEST_F(Pictures, ALargeMetafileIsDrawnOnlyWhereTheBoxShowsIt) {
  fixtures::MetafileParts parts;
  const QImage part = pictures::RenderMetafile(fixtures::MakeEmf(parts), QSize(20, 10));
  ASSERT_EQ(part.size(), QSize(20, 10));
  // The picture's centre (48, 32) is the part's centre: (38..58, 27..37).
  EXPECT_TRUE(Near(part.pixel(0, 0), kRed, 8)) << "(38, 27) is inside the red rectangle";
  EXPECT_EQ(qAlpha(part.pixel(19, 9)), 0) << "(57, 36) is outside every shape";
}

TEST_F(Pictures, PipesFoldersAndHugePicturesFailAtOnce) {
  ASSERT_EQ(mkfifo(dir_.N("pipe.jpg").c_str(), 0600), 0);
  fs::create_directory(dir_.N("dir.jpg"));
  Write("huge.jpg", JpegClaiming(30000, 30000));
  // A BMP header claiming 30000 by 30000 at 32 bits: over the readers' limit.
  std::string hugeBmp = InfoHeader(30000, 30000, 32, 0, 0);
  Write("huge.bmp", FileHeader(54 + 16, 54) + hugeBmp + std::string(16, '\0'));
  for (const char* name : {"pipe.jpg", "dir.jpg", "huge.jpg", "huge.bmp"}) {
    SCOPED_TRACE(name);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(Load(name).isNull());
    EXPECT_LT(timer.elapsed(), 10000);
  }
  // A device, named as somebody's group file might name it.
  fs::create_symlink("/dev/zero", dir_.N("zero.jpg"));
  QElapsedTimer timer;
  timer.start();
  EXPECT_TRUE(Load("zero.jpg").isNull());
  EXPECT_LT(timer.elapsed(), 10000);
}

TEST(PictureKind, ByTheExtensionOfTheNameAsStored) {
  const struct {
    const char* name;
    TPictureKind kind;
  } cases[] = {
      {"a.bmp", pkBitmap},   {"pics\\A.BMP", pkBitmap},
      {"x.ico", pkIcon},     {"x.Emf", pkMetafile},
      {"x.WMF", pkMetafile}, {"x.JPG", pkJpeg},
      {"x.jpeg", pkJpeg},    {"Z:\\p\\x.JpEg", pkJpeg},
      {"a.jpg\\b", pkOther}, {"a.jpg:b", pkOther},
      {"x.gif", pkOther},    {"x.png", pkOther},
      {"x.", pkOther},       {"", pkOther},
      {"jpg", pkOther},      {"x.jpg.txt", pkOther},
      {"x.bmp ", pkOther},   {"dir.jpg\\", pkOther},
  };
  for (const auto& c : cases) EXPECT_EQ(PictureKindOf(c.name), c.kind) << c.name;
}
