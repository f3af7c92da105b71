#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <string>

#include "GuiFolderTest.h"
#include "MetafileFixtures.h"
#include "PictureFixtures.h"
#include "forms/look/PictureBox.h"

namespace {

using fixtures::Near;

const QRgb kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255);

// A picture box as the info panels make theirs, over a program folder of
// the test's own.
class PictureBox : public GuiFolderTest {
 protected:
  void SetUp() override {
    MakeFolder("tq_picture_box_");
    label_.setFixedSize(111, 215);
    label_.setFrameStyle(QFrame::Panel | QFrame::Raised);
    label_.setAlignment(Qt::AlignCenter);
    QImage marker(32, 32, QImage::Format_RGB32);
    marker.fill(qRgb(1, 2, 3));
    placeholder_ = QPixmap::fromImage(marker);
  }
  void TearDown() override { DropFolder(); }

  bool ShowsPlaceholder() const { return label_.pixmap().toImage() == placeholder_.toImage(); }
  // The box as it is painted, frame included.
  QImage Shown() {
    label_.resize(111, 215);
    return label_.grab().toImage();
  }

  QLabel label_;
  QPixmap placeholder_;
};

}  // namespace

// The box is 111 by 215 with a one-pixel frame: its centre is (55, 107).
TEST_F(PictureBox, APictureStandsCentredAndAMetafileIsDrawnOnTheBoxsOwnColour) {
  Write("a.bmp", fixtures::Bmp24(40, 20, kRed, kBlue));
  ASSERT_TRUE(LoadPictureFile("a.bmp", &label_, placeholder_));
  EXPECT_EQ(label_.pixmap().size(), QSize(40, 20));
  QImage shown = Shown();
  EXPECT_TRUE(Near(shown.pixel(45, 107), kRed, 8));
  EXPECT_TRUE(Near(shown.pixel(65, 107), kBlue, 8));

  // The 96 by 64 metafile stands at (8, 76); where it draws nothing the
  // box's background shows through.
  Write("shapes.emf", fixtures::MakeEmf(fixtures::MetafileParts{}));
  ASSERT_TRUE(LoadPictureFile("shapes.emf", &label_, placeholder_));
  EXPECT_EQ(label_.pixmap().size(), QSize(96, 64));
  shown = Shown();
  EXPECT_TRUE(Near(shown.pixel(8 + 20, 76 + 20), kRed, 8));
  const QRgb paper = label_.palette().color(QPalette::Window).rgb();
  EXPECT_TRUE(Near(shown.pixel(8 + 2, 76 + 2), paper, 8));
  EXPECT_TRUE(Near(shown.pixel(8 + 80, 76 + 50), paper, 8));
}

TEST_F(PictureBox, ALargePictureIsCutAtTheBox) {
  Write("big.bmp", fixtures::Bmp24(400, 400, kRed, kBlue));
  ASSERT_TRUE(LoadPictureFile("big.bmp", &label_, placeholder_));
  const QImage shown = Shown();
  // The frame is drawn over the picture's edges, not the picture over the frame.
  EXPECT_FALSE(Near(shown.pixel(0, 100), kRed, 30));
  EXPECT_TRUE(Near(shown.pixel(2, 100), kRed, 8));
  EXPECT_TRUE(Near(shown.pixel(108, 100), kBlue, 8));
}

TEST_F(PictureBox, OtherNamesShowThePlaceholderWithTrueAndFailuresWithFalse) {
  Write("x.gif", "GIF89a");
  for (const char* name : {"x.gif", "noext", "", "x.png", "dir.jpg\\x"}) {
    SCOPED_TRACE(name);
    label_.setPixmap(QPixmap());
    EXPECT_TRUE(LoadPictureFile(name, &label_, placeholder_));
    EXPECT_TRUE(ShowsPlaceholder());
  }
  label_.setPixmap(QPixmap());
  EXPECT_FALSE(LoadPictureFile("missing.bmp", &label_, placeholder_));
  EXPECT_TRUE(ShowsPlaceholder());
}

TEST_F(PictureBox, RelativeNamesAreReadBelowTheProgramFolderAndDrivePathsAsTheyStand) {
  Write("pics/sub/a.bmp", fixtures::Bmp24(10, 10, kRed, kRed));
  EXPECT_TRUE(LoadPictureFile("pics\\sub\\a.bmp", &label_, placeholder_));
  EXPECT_EQ(label_.pixmap().size(), QSize(10, 10));
  EXPECT_TRUE(LoadPictureFile(win_ + "pics\\sub\\a.bmp", &label_, placeholder_));
  EXPECT_EQ(label_.pixmap().size(), QSize(10, 10));
  // A drive path is not put below the program folder.
  Write("Z/a.bmp", fixtures::Bmp24(10, 10, kRed, kRed));
  EXPECT_FALSE(LoadPictureFile("Z:\\a.bmp", &label_, placeholder_));
  EXPECT_TRUE(ShowsPlaceholder());
}
