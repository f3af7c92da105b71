/*
 * Builds picture files byte by byte — BMP variants, an icon, JPEGs from libjpeg and metafiles from
 * the fixtures — in a fresh temporary program folder. It checks what LoadPictureFile puts in a
 * framed 111 by 215 QLabel: the result, the pixmap size, and colours sampled from the label as
 * painted. The Pictures fixture creates the folder, makes it the program folder, and prepares the
 * label and a distinctly coloured placeholder; TearDown removes the folder again. RenderMetafile
 * is also called directly to check drawn text, clipping and cropping to a requested size. Pipes,
 * folders, devices and oversized headers must fail within a time bound and leave the placeholder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <cstdio>
#include <cstdlib>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "MetafileFixtures.h"
#include "forms/Pictures.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// Fixtures.

void Put16(std::string& s, unsigned v) {
  // Little-endian, low byte first, keeping only the low 16 bits. For example, 0x1234 appends 0x34
  // then 0x12.
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
// The low half goes first, giving a little-endian 32-bit value.
void Put32(std::string& s, quint32 v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// The 14-byte file header: "BM", the total size, four zero bytes, and the offset where the pixels
// start.
std::string FileHeader(std::size_t total, std::size_t offset) {
  std::string s = "BM";
  Put32(s, quint32(total));
  Put32(s, 0);
  Put32(s, quint32(offset));
  return s;
}

// The 40-byte info header with one plane. A positive h means rows are stored bottom-up.
std::string InfoHeader(int w, int h, int bits, int compression, int colours) {
  std::string s;
  Put32(s, 40);
  Put32(s, quint32(w));
  Put32(s, quint32(h));
  Put16(s, 1);
  Put16(s, unsigned(bits));
  Put32(s, quint32(compression));
  Put32(s, 0);
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, quint32(colours));
  Put32(s, 0);
  return s;
}

// w by h, left half `left`, right half `right` (BGR), bottom-up rows.
std::string Bmp24(int w, int h, QRgb left, QRgb right, bool os2 = false) {
  std::string px;
  // Rows are padded to a multiple of 4 bytes. For example, w = 10 gives 30 bytes, padded to 32; w
  // = 40 gives 120, with no padding.
  const int stride = (w * 3 + 3) / 4 * 4;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const QRgb c = x < w / 2 ? left : right;
      px += char(qBlue(c));
      px += char(qGreen(c));
      px += char(qRed(c));
    }
    px.append(std::size_t(stride - w * 3), '\0');
  }
  std::string head;
  // The 12-byte core header, with 16-bit width and height and no compression or palette-size
  // fields.
  if (os2) {
    Put32(head, 12);
    Put16(head, unsigned(w));
    Put16(head, unsigned(h));
    Put16(head, 1);
    Put16(head, 24);
  } else {
    head = InfoHeader(w, h, 24, 0, 0);
  }
  // The pixels start right after both headers. For 40 by 20 with the 40-byte header, that is
  // offset 54 and total 54 + 2400.
  return FileHeader(14 + head.size() + px.size(), 14 + head.size()) + head + px;
}

// 8-bit: palette index 1 left, 2 right; RLE8 when asked.
std::string Bmp8(int w, int h, QRgb left, QRgb right, bool rle) {
  // 256 BGR-plus-zero entries; only indices 1 and 2 carry the two colours.
  std::string palette;
  for (int i = 0; i < 256; ++i) {
    const QRgb c = i == 1 ? left : i == 2 ? right : qRgb(0, 0, 0);
    palette += char(qBlue(c));
    palette += char(qGreen(c));
    palette += char(qRed(c));
    palette += '\0';
  }
  std::string px;
  // Each row is encoded as two runs, a count then an index, and ends with 0, 0. The runs w/2 and w
  // - w/2 still add up to w when w is odd. The final 0, 1 ends the bitmap.
  if (rle) {
    for (int y = 0; y < h; ++y) {
      px += char(w / 2);
      px += char(1);
      px += char(w - w / 2);
      px += char(2);
      px += '\0';
      px += '\0';  // end of line
    }
    px += '\0';
    px += char(1);  // end of bitmap
  } else {
    const int stride = (w + 3) / 4 * 4;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) px += char(x < w / 2 ? 1 : 2);
      px.append(std::size_t(stride - w), '\0');
    }
  }
  // Compression 1 marks RLE8 and 0 marks uncompressed; all 256 palette entries are declared as
  // used.
  const std::string head = InfoHeader(w, h, 8, rle ? 1 : 0, 256);
  return FileHeader(14 + head.size() + palette.size() + px.size(), 14 + head.size() + palette.size()) + head + palette +
         px;
}

// Encodes the image into memory, with no file involved.
std::string PngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// An icon of a 16 by 16 32-bit BMP entry (red) and a 32 by 32 PNG entry (green).
std::string Icon() {
  // The entry's height of 32 is twice its 16 rows, as an icon bitmap counts its colour and mask
  // rows together. Each pixel is B, G, R, A = 0, 0, 255, 255, which is opaque red.
  std::string bmp = InfoHeader(16, 32, 32, 0, 0);
  for (int i = 0; i < 16 * 16; ++i) {
    bmp += '\0';
    bmp += '\0';
    bmp += char(255);
    bmp += char(255);
  }
  // 16 mask rows of 4 bytes each: 16 bits padded to 32.
  bmp.append(16 * 4, '\0');  // the AND mask
  QImage green(32, 32, QImage::Format_ARGB32);
  green.fill(qRgb(0, 255, 0));
  const std::string png = PngOf(green);
  std::string ico;
  // Icon header: reserved 0, type 1, two entries.
  Put16(ico, 0);
  Put16(ico, 1);
  Put16(ico, 2);
  // The data starts after the 6-byte header and two 16-byte directory entries, at 38.
  const std::size_t first = 6 + 2 * 16;
  auto entry = [&](int size, int bits, std::size_t bytes, std::size_t at) {
    ico += char(size);
    ico += char(size);
    ico += '\0';
    ico += '\0';
    Put16(ico, 1);
    Put16(ico, unsigned(bits));
    Put32(ico, quint32(bytes));
    Put32(ico, quint32(at));
  };
  // The PNG entry starts right after the BMP entry's bytes. Only the 32 by 32 green one is
  // expected to show.
  entry(16, 32, bmp.size(), first);
  entry(32, 0, png.size(), first + bmp.size());
  return ico + bmp + png;
}

enum class JpegKind { Rgb, Progressive, Gray, Cmyk };

// A JPEG from libjpeg's compressor: left half `left`, right half `right`.
std::string Jpeg(int w, int h, JpegKind kind, QRgb left = qRgb(255, 0, 0), QRgb right = qRgb(0, 0, 255)) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output buffer and sets size when compression finishes. The bytes are
  // copied out before the buffer is freed.
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = JDIMENSION(w);
  cinfo.image_height = JDIMENSION(h);
  const int comps = kind == JpegKind::Gray ? 1 : kind == JpegKind::Cmyk ? 4 : 3;
  cinfo.input_components = comps;
  cinfo.in_color_space = kind == JpegKind::Gray ? JCS_GRAYSCALE : kind == JpegKind::Cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  if (kind == JpegKind::Progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(std::size_t(w) * comps);
  while (cinfo.next_scanline < cinfo.image_height) {
    for (int x = 0; x < w; ++x) {
      const QRgb c = x < w / 2 ? left : right;
      unsigned char* p = &row[std::size_t(x) * comps];
      if (comps == 1) {
        p[0] = (unsigned char)qGray(c);
      } else if (comps == 3) {
        p[0] = (unsigned char)qRed(c), p[1] = (unsigned char)qGreen(c), p[2] = (unsigned char)qBlue(c);
      } else {
        // Every CMYK component is the same value, so the colours passed in do not matter for this
        // kind.
        p[0] = p[1] = p[2] = p[3] = 100;
      }
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::string bytes(reinterpret_cast<char*>(out), size);
  jpeg_destroy_compress(&cinfo);
  free(out);
  return bytes;
}

// The header of a baseline JPEG that claims w by h; no scan follows.
std::string JpegClaiming(int w, int h) {
  std::string j = Jpeg(16, 16, JpegKind::Rgb);
  // SOF0: FF C0, length, precision, height, width.
  const std::size_t sof = j.find("\xFF\xC0");
  // After FF C0 come two length bytes and one precision byte, so the height is at +5 and +6 and
  // the width at +7 and +8, high byte first.
  j[sof + 5] = char(h >> 8), j[sof + 6] = char(h & 0xFF);
  j[sof + 7] = char(w >> 8), j[sof + 8] = char(w & 0xFF);
  return j;
}

// ---------------------------------------------------------------------------

class Pictures : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    // create_directory returns false if the name already exists, so another random name is drawn
    // until a new folder is made.
    do folder_ = fs::temp_directory_path() / ("tq_pictures_" + std::to_string(rd()));
    while (!fs::create_directory(folder_));
    win_ = FromNativePath(folder_.string()) + "\\";
    SetProgramFolderForTests(win_);
    // As the info panels' boxes are made.
    label_.setFixedSize(111, 215);
    label_.setFrameStyle(QFrame::Panel | QFrame::Raised);
    label_.setAlignment(Qt::AlignCenter);
    QImage marker(32, 32, QImage::Format_RGB32);
    // A colour no test picture uses, so comparing images tells the placeholder apart from any
    // result.
    marker.fill(qRgb(1, 2, 3));
    placeholder_ = QPixmap::fromImage(marker);
  }
  void TearDown() override {
    SetProgramFolderForTests(std::nullopt);
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(folder_, ec);
  }

  void Write(const std::string& rel, const std::string& bytes) {
    fs::create_directories((folder_ / rel).parent_path());
    // Paths are relative to the program folder, and missing parent folders are created first.
    std::ofstream(folder_ / rel, std::ios::binary) << bytes;
  }

  // Compares image contents, because the loader may hand back a different pixmap object.
  bool ShowsPlaceholder() const { return label_.pixmap().toImage() == placeholder_.toImage(); }
  // The box as it is painted, frame included.
  QImage Shown() {
    // Resized before grab so the label paints at its full size even though it is never shown.
    label_.resize(111, 215);
    return label_.grab().toImage();
  }

  fs::path folder_;
  AnsiString win_;
  QLabel label_;
  QPixmap placeholder_;
};

struct Spot {
  int x, y;  // in the label, frame included
  QRgb colour;
};

struct PictureCase {
  const char* name;
  std::function<std::string()> bytes;
  bool result;
  QSize size;  // of the picture shown; empty: the placeholder
  std::vector<Spot> spots;
  // Per-channel allowance in Near. JPEG cases raise it because compression shifts colours.
  int tolerance = 8;
};

// The box is 111 by 215 with a one-pixel frame: its centre is (55, 107).
const QRgb kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255), kGreen = qRgb(0, 255, 0);

// Each of red, green and blue must be within tolerance; alpha is not compared.
bool Near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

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
  // The 96 by 64 metafile stands at (8, 76) in the label: (111-96)/2 and
  // (215-64)/2 inside the contents rect, whose origin is (1, 1).
  auto mf = [](int x, int y, QRgb c) { return Spot{1 + 7 + x, 1 + 75 + y, c}; };
  // A 40 by 20 picture is centred at x 35 to 74, so (45, 107) falls in the left half and (65, 107)
  // in the right. JPEG spots use 40 and 70, away from the middle where compression blurs the edge.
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
      {"bad.emf", [=] { return fixtures::MakeEmf(bad); }, false, {}, {}},
      {"shapes.wmf",
       [=] { return fixtures::MakeWmf(shapes); },
       true,
       {96, 64},
       {mf(20, 20, kRed), mf(68, 30, kBlue), mf(24, 46, kGreen), mf(80, 50, qRgb(255, 255, 0))}},
      {"extras.WMF",
       [=] { return fixtures::MakeWmf(extras, false); },
       true,
       {96, 64},
       {mf(20, 20, kRed), mf(68, 30, kBlue)}},
      {"bad.wmf", [=] { return fixtures::MakeWmf(bad); }, false, {}, {}},
      // A text whose length runs far past its record.
      {"longtext.wmf",
       [=] {
         fixtures::MetafileParts text;
         text.text = true;
         std::string w = fixtures::MakeWmf(text);
         // Overwrites the two bytes after that marker with 0x7FFF, a length of 32767 that runs far
         // past the record.
         const std::size_t at = w.find(std::string("\x21\x05", 2));
         w[at + 2] = char(0xFF), w[at + 3] = char(0x7F);
         return w;
       },
       false,
       {},
       {}},
      {"none.emf", [] { return std::string("not a metafile at all, just text"); }, false, {}, {}},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.name, c.bytes());
    // Clears the label so a placeholder check sees only what this load set.
    label_.setPixmap(QPixmap());
    EXPECT_EQ(LoadPictureFile(c.name, &label_, placeholder_), c.result);
    // An empty size means the load must leave the placeholder.
    if (c.size.isEmpty()) {
      EXPECT_TRUE(ShowsPlaceholder());
      continue;
    }
    EXPECT_EQ(label_.pixmap().size(), c.size);
    const QImage shown = Shown();
    for (const Spot& s : c.spots) {
      // 0 stands for "the box shows through": the label's own background.
      const QRgb want = s.colour ? s.colour : label_.palette().color(QPalette::Window).rgb();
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
    // Counts opaque dark pixels where the text stands.
    for (int y = 20; y < 45; ++y)
      for (int x = 50; x < 80; ++x) dark += qAlpha(image.pixel(x, y)) > 128 && qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(dark, 20) << "no glyph pixels where the text stands";
    // Pixels nothing drew stay fully transparent in the rendered image.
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

TEST_F(Pictures, ALargePictureIsCutAtTheBox) {
  Write("big.bmp", Bmp24(400, 400, kRed, kBlue));
  ASSERT_TRUE(LoadPictureFile("big.bmp", &label_, placeholder_));
  const QImage shown = Shown();
  // The frame is drawn over the picture's edges, not the picture over the frame.
  EXPECT_FALSE(Near(shown.pixel(0, 100), kRed, 30));
  EXPECT_TRUE(Near(shown.pixel(2, 100), kRed, 8));
  EXPECT_TRUE(Near(shown.pixel(108, 100), kBlue, 8));

  // A metafile larger than the box is drawn only where the box shows it.
  fixtures::MetafileParts parts;
  const QImage part = pictures::RenderMetafile(fixtures::MakeEmf(parts), QSize(20, 10));
  ASSERT_EQ(part.size(), QSize(20, 10));
  // The picture's centre (48, 32) is the part's centre: (38..58, 27..37).
  EXPECT_TRUE(Near(part.pixel(0, 0), kRed, 8)) << "(38, 27) is inside the red rectangle";
  EXPECT_EQ(qAlpha(part.pixel(19, 9)), 0) << "(57, 36) is outside every shape";
}

TEST_F(Pictures, OtherNamesShowThePlaceholderWithTrueAndFailuresWithFalse) {
  Write("x.gif", "GIF89a");
  // Unknown extensions, no extension, an empty name and a name whose last part has no extension
  // all count as success with the placeholder.
  for (const char* name : {"x.gif", "noext", "", "x.png", "dir.jpg\\x"}) {
    SCOPED_TRACE(name);
    label_.setPixmap(QPixmap());
    EXPECT_TRUE(LoadPictureFile(name, &label_, placeholder_));
    EXPECT_TRUE(ShowsPlaceholder());
  }
  label_.setPixmap(QPixmap());
  // A missing file with a picture extension fails.
  EXPECT_FALSE(LoadPictureFile("missing.bmp", &label_, placeholder_));
  EXPECT_TRUE(ShowsPlaceholder());
}

TEST_F(Pictures, RelativeNamesAreReadBelowTheProgramFolderAndDrivePathsAsTheyStand) {
  Write("pics/sub/a.bmp", Bmp24(10, 10, kRed, kRed));
  EXPECT_TRUE(LoadPictureFile("pics\\sub\\a.bmp", &label_, placeholder_));
  EXPECT_EQ(label_.pixmap().size(), QSize(10, 10));
  // A Windows-form path inside the program folder reaches the same file.
  EXPECT_TRUE(LoadPictureFile(win_ + "pics\\sub\\a.bmp", &label_, placeholder_));
  EXPECT_EQ(label_.pixmap().size(), QSize(10, 10));
  // A drive path is not put below the program folder.
  Write("Z/a.bmp", Bmp24(10, 10, kRed, kRed));
  // "Z:\\a.bmp" is not mapped to the folder's Z/a.bmp, so it fails even though that file exists.
  EXPECT_FALSE(LoadPictureFile("Z:\\a.bmp", &label_, placeholder_));
  EXPECT_TRUE(ShowsPlaceholder());
}

TEST_F(Pictures, PipesFoldersAndHugePicturesFailAtOnce) {
  // Reading a pipe that nobody writes would block, so a quick false shows it is never read.
  ASSERT_EQ(mkfifo((folder_ / "pipe.jpg").c_str(), 0600), 0);
  fs::create_directory(folder_ / "dir.jpg");
  Write("huge.jpg", JpegClaiming(30000, 30000));
  // A BMP header claiming 30000 by 30000 at 32 bits: over the readers' limit.
  std::string hugeBmp = InfoHeader(30000, 30000, 32, 0, 0);
  // The header claims 30000 by 30000 at 32 bits, but only 16 pixel bytes follow.
  Write("huge.bmp", FileHeader(54 + 16, 54) + hugeBmp + std::string(16, '\0'));
  for (const char* name : {"pipe.jpg", "dir.jpg", "huge.jpg", "huge.bmp"}) {
    SCOPED_TRACE(name);
    QElapsedTimer timer;
    timer.start();
    label_.setPixmap(QPixmap());
    EXPECT_FALSE(LoadPictureFile(name, &label_, placeholder_));
    EXPECT_TRUE(ShowsPlaceholder());
    // Each case must end within 10 seconds.
    EXPECT_LT(timer.elapsed(), 10000);
  }
  // A device, named as somebody's group file might name it.
  fs::create_symlink("/dev/zero", folder_ / "zero.jpg");
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(LoadPictureFile("zero.jpg", &label_, placeholder_));
  EXPECT_LT(timer.elapsed(), 10000);
}
