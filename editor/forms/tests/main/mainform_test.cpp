/*
 * Checks TForm1 and the free functions it uses at start-up and while running: command-line
 * parsing, files read beside the program, closing, the gamedata folder check, splitter minimums
 * and menus. MainFormFiles points the program folder at a fresh temporary directory in SetUp and
 * clears it in TearDown. Files written there before a TForm1 is built are what its constructor
 * loads. The code under test opens its message boxes modally, so tests answer them from a 20 ms
 * timer or a modal hook to keep them from blocking.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>

#include "ModalHelper.h"
#include "core/StdFunct.h"
#include "forms/look/QtAnsi.h"
#include "forms/main/MainForm.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace {

// The texts of the message boxes that `action` opens, each answered with OK.
QStringList MessagesDuring(const std::function<void()>& action) {
  QStringList shown;
  QTimer poll;
  // Captures the list by reference. The timer lives only for this call, so a box that opens after
  // it returns is neither answered nor recorded.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown << box->text();
      box->accept();
    }
  });
  poll.start(20);
  action();
  // Boxes the action posts rather than opens inside itself still come up, and are answered, while
  // events are pumped here.
  PumpEvents(30);
  return shown;
}

// ---------------------------------------------------------------------------
// The command line.

struct TCommandCase {
  // The arguments after the program name, in order.
  std::vector<const char*> params;
  // Whether a profile is to be applied, which is true only when the first argument names one.
  bool apply;
  const char* profile;
  bool backup;
  bool close;
};

TEST(MainFormCommandLine, ReadsTheProfileAndTheTwoFlagsAtTheirPlaces) {
  // The rules the cases pin down: the first argument, if it starts with '/' and has more after it,
  // names the profile without its slash. An exact "/q" or "/b", in either case, counts only at the
  // second or third place. "/q" there ends the run even when there is no profile. So {"/p", "x",
  // "y", "/q"} does not close, and "/qq" and "/bb" are neither flag.
  const TCommandCase cases[] = {
      {{"/p", "/q"}, true, "p", false, true},
      {{"/p", "/b", "/q"}, true, "p", true, true},
      {{"/p", "/q", "/b"}, true, "p", true, true},
      {{"/Prof", "/B", "/Q"}, true, "Prof", true, true},
      {{"/p", "/Q", "/B"}, true, "p", true, true},
      {{"/p", "/b"}, true, "p", true, false},
      {{"/q"}, true, "q", false, false},       // "/q" first names a profile
      {{"/q", "/q"}, true, "q", false, true},  // ... and second ends the run
      {{"/b"}, true, "b", false, false},
      {{"x", "/q"}, false, "", false, true},              // no profile, still ends
      {{"/", "/q"}, false, "", false, true},              // "/" alone is not a profile
      {{"/p", "x", "y", "/q"}, true, "p", false, false},  // a fourth argument is not read
      {{"/p", "/qq", "/bb"}, true, "p", false, false},
      {{"/my profile", "/b"}, true, "my profile", true, false},
      {{}, false, "", false, false},
  };
  for (const TCommandCase& c : cases) {
    std::vector<AnsiString> params(c.params.begin(), c.params.end());
    const TCommandLine cmd = ParseCommandLine(params);
    // Prints the arguments when an expectation fails, so the failing case can be told apart.
    SCOPED_TRACE(testing::PrintToString(params));
    EXPECT_EQ(cmd.ApplyProfile, c.apply);
    EXPECT_EQ(cmd.Profile, c.profile);
    EXPECT_EQ(cmd.BackupFirst, c.backup);
    EXPECT_EQ(cmd.CloseAtOnce, c.close);
  }
}

TEST(MainFormCommandLine, ArgumentsLoseTheirQuotesAndBecomeCodePageText) {
  // a2 has its quotes after the slash, and it still comes out as "/q". Every quote character is
  // dropped, not only a pair around the argument.
  std::string a1 = "\"/Мой профиль\"", a2 = "/\"q\"";
  char prog[] = "Tessquill";
  char* argv[] = {prog, a1.data(), a2.data(), nullptr};
  // argc counts the program name, which is skipped, so three entries give two parameters.
  const std::vector<AnsiString> params = CommandLineParams(3, argv);
  ASSERT_EQ(params.size(), 2u);
  // Ansi turns the UTF-8 literal into code-page text, the form the parameters are returned in.
  EXPECT_EQ(params[0], Ansi("/Мой профиль"));
  EXPECT_EQ(params[1], "/q");
  const TCommandLine cmd = ParseCommandLine(params);
  EXPECT_EQ(cmd.Profile, Ansi("Мой профиль"));
  EXPECT_TRUE(cmd.CloseAtOnce);
}

// ---------------------------------------------------------------------------
// Files beside the program.

class MainFormFiles : public testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT here stops the test before a program folder that does not exist is set.
    ASSERT_TRUE(dir_.isValid());
    SetProgramFolderForTests(Folder());
  }
  void TearDown() override { SetProgramFolderForTests(std::nullopt); }

  // Ends with a backslash, the form that the expected IzbrPath and ProfPath values are built on.
  AnsiString Folder() const { return FromNativePath(dir_.path().toStdString()) + "\\"; }
  QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

  // A strip of `count` squares, square i in its own colour, with a white
  // border of one pixel around each square.
  void WriteStrip(const char* name, int width, int height, int count) const {
    QImage strip(width, height, QImage::Format_RGB32);
    strip.fill(Qt::white);
    // A count of zero would divide by zero, so it falls back to one square as wide as the strip.
    // 48 by 16 with 3 squares gives squares of 16, coloured at x and y from 1 to 14.
    const int size = count ? width / count : width;
    for (int i = 0; i < count; ++i)
      for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < size - 1; ++x) strip.setPixel(i * size + x, y, SquareColour(i));
    ASSERT_TRUE(strip.save(Path(name), "BMP"));
  }
  // Square 0 is (10, 200, 255), 1 is (50, 170, 195) and 2 is (90, 140, 135); none is white, so the
  // borders stay apart from the squares.
  static QRgb SquareColour(int i) { return qRgb(40 * i + 10, 200 - 30 * i, 255 - 60 * i); }

  void WriteFile(const char* name, const QByteArray& bytes) const {
    QFile f(Path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  QTemporaryDir dir_;
};

QRgb PixelOf(const TImageList* list, int index, int x, int y) {
  // Converted to ARGB32 so qAlpha can see the pixels the mask colour has made see-through.
  return list->Pixmap(index).toImage().convertToFormat(QImage::Format_ARGB32).pixel(x, y);
}

TEST_F(MainFormFiles, ASkinBitmapOfTheRightSizeReplacesItsListWithTheMaskColourSeeThrough) {
  // 48 by 16 is three squares of 16, the size the check-box list takes. Pixel (5, 5) lies inside a
  // square, and (0, 0) on its white border.
  WriteStrip("chkbox.bmp", 48, 16, 3);
  TForm1 form;
  ASSERT_EQ(form.ilChkBoxBmp->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(PixelOf(form.ilChkBoxBmp, i, 5, 5), SquareColour(i)) << i;
    EXPECT_EQ(qAlpha(PixelOf(form.ilChkBoxBmp, i, 0, 0)), 0) << "white is the mask colour";
  }
  // The state items of the profile entry menu show the new pictures.
  EXPECT_EQ(form.N83->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32).pixel(5, 5),
            SquareColour(1));
}

TEST_F(MainFormFiles, TheMaskColourComesFromTheSettingsFile) {
  WriteStrip("lamp.bmp", 63, 21, 3);
  // $00BBGGRR: the colour of the second square is see-through, white is not.
  const QColor second(SquareColour(1));
  // With square 1 at (50, 170, 195), this gives 50 + 170·256 + 195·65536 = 12823090.
  const int mask = second.red() | (second.green() << 8) | (second.blue() << 16);
  WriteFile("Settings.ini", QByteArray("[General]\r\nMaskColor=") + QByteArray::number(mask) + "\r\n");
  EXPECT_EQ(ReadMaskColor(), mask);
  TForm1 form;
  // Lamp squares are 63 / 3 = 21 wide, so (5, 5) of picture 1 is the masked colour and turns
  // see-through, while the white border stays opaque.
  EXPECT_EQ(qAlpha(PixelOf(form.ilLamp, 1, 5, 5)), 0);
  EXPECT_EQ(PixelOf(form.ilLamp, 1, 0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(PixelOf(form.ilLamp, 0, 5, 5), SquareColour(0));
}

TEST_F(MainFormFiles, ASkinBitmapOfAnotherSizeOrNotABitmapIsIgnored) {
  // Built before any skin file exists, so it keeps the built-in pictures to compare against.
  TForm1 builtIn;
  const QImage icons = builtIn.ImageList2->Pixmap(3).toImage();
  const QImage lamp = builtIn.ilLamp->Pixmap(2).toImage();
  const QImage states = builtIn.ilChkBoxBmp->Pixmap(1).toImage();

  // Each file is off by one: icons 17 high instead of 16, lamps 64 wide instead of 3·21, and a
  // check-box file that only starts like a bitmap.
  WriteStrip("icons.bmp", 288, 17, 18);
  WriteStrip("lamp.bmp", 64, 21, 3);
  WriteFile("chkbox.bmp", "BM not really a bitmap");
  EXPECT_FALSE(LoadSkinImages(builtIn.ImageList2));
  EXPECT_FALSE(LoadSkinImages(builtIn.ilLamp));
  EXPECT_FALSE(LoadSkinImages(builtIn.ilChkBoxBmp));
  // Only the three skinnable lists are looked at.
  WriteStrip("icons.bmp", 288, 16, 18);
  EXPECT_FALSE(LoadSkinImages(builtIn.ImageList1));

  // The constructor reloads the skins; only icons.bmp has become acceptable, so only ImageList2
  // changes.
  TForm1 form;  // icons.bmp is of the right size now
  EXPECT_NE(form.ImageList2->Pixmap(3).toImage(), icons);
  EXPECT_EQ(form.ilLamp->Pixmap(2).toImage(), lamp);
  EXPECT_EQ(form.ilChkBoxBmp->Pixmap(1).toImage(), states);
  EXPECT_EQ(form.ilLamp->Count(), 3);
  EXPECT_EQ(form.ilLamp->Width(), 21);
}

TEST_F(MainFormFiles, ReadMeFillsTheAboutPage) {
  // CR LF, a lone LF and a trailing lone CR each end a line. The expected text shows all three as
  // breaks, with no empty last line. The Cyrillic word is written as code-page bytes.
  WriteFile("Read.me", QByteArray("Tessquill\r\n") + QByteArray(Ansi("Редактор").c_str()) + "\nlast\r");
  TForm1 form;
  EXPECT_EQ(form.Memo22->toPlainText(), Q("Tessquill\nРедактор\nlast"));
  EXPECT_TRUE(form.Memo22->isReadOnly());
  // The constructor also sets the two folder paths beside the program and starts on the favourites
  // page.
  EXPECT_EQ(IzbrPath, Folder() + "Pages\\");
  EXPECT_EQ(ProfPath, Folder() + "Profiles\\");
  EXPECT_EQ(form.PageControl1->currentIndex(), TForm1::pgFavourites);
}

// The build puts the source tree's Read.me beside the program, as the
// editor reads it: Windows-1251, CR LF. In a program folder of its own the
// about page shows every line of it, drawn light on its black ground.
TEST_F(MainFormFiles, TheBuiltReadMeIsBesideTheProgramAndTheAboutPageShowsIt) {
  // QUELMOR_BINARY_DIR and QUELMOR_SOURCE_DIR come from the build, so the test compares the copied
  // file byte for byte with the source.
  QFile built(QStringLiteral(QUELMOR_BINARY_DIR "/bin/Read.me"));
  ASSERT_TRUE(built.open(QIODevice::ReadOnly));
  const QByteArray bytes = built.readAll();
  QFile source(QStringLiteral(QUELMOR_SOURCE_DIR "/editor/Read.me"));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  EXPECT_EQ(bytes, source.readAll());
  EXPECT_TRUE(bytes.endsWith("\r\n"));
  // Together with the next check: every LF has a CR before it and every CR an LF after it, so CR
  // LF is the only line end.
  EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));
  EXPECT_EQ(bytes.count("\r\n"), bytes.count('\r'));
  const QString text = ToQ(AnsiString(bytes.constData(), bytes.size()));
  // No replacement character means every byte decoded under the code page.
  EXPECT_FALSE(text.contains(QChar(0xFFFD)));
  for (const char* part : {"редактор данных игры Quelmor", "Settings.ini", "Backup\\", "Pages\\", "Profiles\\",
                           "Tessquill \"/ИМЯ\" [/b] [/q]"})
    EXPECT_TRUE(text.contains(Q(part))) << part;

  WriteFile("Read.me", bytes);
  TForm1 form;
  QString lines = text;
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Drops the final line break, which the memo does not show as an empty last line.
  lines.chop(1);
  EXPECT_EQ(form.Memo22->toPlainText(), lines);

  // On the page in a window of 800 by 600: light text on black, the first
  // line whole.
  form.resize(800, 600);
  form.SetActivePage(TForm1::pgAbout);
  form.show();
  PumpEvents(20);
  const QImage memo = form.Memo22->viewport()->grab().toImage();
  // Pixels above gray 200 count as text, those below 40 as ground; dark above ten times light
  // means a mostly black ground with visible text.
  int light = 0, dark = 0;
  for (int y = 0; y < memo.height(); ++y)
    for (int x = 0; x < memo.width(); ++x) {
      const int gray = qGray(memo.pixel(x, y));
      light += gray > 200;
      dark += gray < 40;
    }
  EXPECT_GT(light, 500);
  EXPECT_GT(dark, 10 * light);
  const QFontMetrics metrics(form.Memo22->font());
  // The first line fits the viewport's width, so it is shown whole and not cut off.
  EXPECT_LT(metrics.horizontalAdvance(lines.section(QLatin1Char('\n'), 0, 0)), memo.width());
}

TEST_F(MainFormFiles, AnIconFileThatIsNoIconIsReportedAndSkipsTheFilesAfterIt) {
  WriteFile("Tessquill.ico", "this is not an icon");
  WriteFile("Read.me", "about\r\n");
  WriteStrip("chkbox.bmp", 48, 16, 3);
  QString shown;
  // The box is answered inside the hook; otherwise the constructor would wait on it.
  WhenModalOpens([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    shown = box->text();
    box->accept();
  });
  // Cleared so the check at the end sees the constructor set the default again, not a value left
  // by an earlier test.
  IzbrPath.clear();
  TForm1 form;
  EXPECT_FALSE(shown.isEmpty());
  EXPECT_TRUE(form.Memo22->toPlainText().isEmpty());
  // Loading stops at the bad icon, so neither Read.me nor chkbox.bmp beside it is read.
  EXPECT_NE(PixelOf(form.ilChkBoxBmp, 1, 5, 5), SquareColour(1));
  // The folders still get their defaults.
  EXPECT_EQ(IzbrPath, Folder() + "Pages\\");
}

TEST_F(MainFormFiles, AnIconBesideTheProgramBecomesTheApplicationsIcon) {
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(qRgb(12, 200, 34));
  // A solid 32 by 32 colour, so any pixel of the resulting window icon tells whether this file was
  // used.
  ASSERT_TRUE(icon.save(Path("Tessquill.ico"), "ICO"));
  const QIcon before = QApplication::windowIcon();
  {
    TForm1 form;
    const QImage now = QApplication::windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(now.pixel(16, 16), qRgb(12, 200, 34));
  }
  // The window icon is application-wide; it is put back so later tests see the one they started
  // with.
  QApplication::setWindowIcon(before);
}

// ---------------------------------------------------------------------------
// Closing.

TEST_F(MainFormFiles, SettingsThatCannotBeWrittenKeepTheWindowOpen) {
  TForm1 form;
  form.show();
  PumpEvents(20);
  // Every write fails, whatever its size.
  SetWriteFailureForTests([](std::size_t) { return true; });
  const QStringList shown = MessagesDuring([&] { form.close(); });
  // Reset before the ASSERT below, so a failing assert does not leave later writes failing too.
  SetWriteFailureForTests(nullptr);
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Unable to write to "))) << shown[0].toStdString();
  EXPECT_TRUE(form.isVisible());
  // The user may try again.
  EXPECT_TRUE(MessagesDuring([&] { form.close(); }).isEmpty());
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(QFile::exists(Path("Settings.ini")));
}

// ---------------------------------------------------------------------------
// The gamedata folder test.

void ClickTab(TForm1& form, int index) {
  QTabBar* bar = form.PageControl1->tabBar();
  const QPointF at = bar->tabRect(index).center();
  // A real press and release on the tab bar, so the switch takes the user's path. SetActivePage,
  // as the next test shows, skips the folder check.
  QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(bar, &press);
  QApplication::sendEvent(bar, &release);
}

// No program folder is set here, so the first showing finds no gamedata folder.
TEST(MainFormFolderTest, AFirstShowingWithoutAFolderGoesToTheSettingsTab) {
  TForm1 form;
  form.show();
  PumpEvents(20);
  EXPECT_EQ(MessagesDuring([&] { form.FormShow(); }), QStringList(Q("Неверно указанна папка \"gamedata\"!")));
  EXPECT_EQ(form.PageControl1->currentIndex(), TForm1::pgSettings);
  EXPECT_EQ(form.focusWidget(), form.Edit3);
  // The button's caption is split over two lines.
  EXPECT_EQ(form.Button2->text().split(QLatin1Char('\n')), QStringList({Q("Применить"), Q("профиль")}));
}

TEST(MainFormFolderTest, EverySwitchByTheUserTestsTheFolderAgain) {
  QTemporaryDir game;
  TForm1 form;
  form.show();
  PumpEvents(20);
  // A folder under the temporary directory that does not exist.
  form.Edit3->setText(ToQ(FromNativePath(game.path().toStdString()) + "\\missing\\"));
  form.SetActivePage(TForm1::pgSettings);
  for (int tab : {TForm1::pgFavourites, TForm1::pgAbout}) {
    // Clicks on either tab are refused with the message, and the settings tab stays current.
    EXPECT_EQ(MessagesDuring([&] { ClickTab(form, tab); }), QStringList(Q("Неверно указанна папка \"gamedata\"!")))
        << tab;
    EXPECT_EQ(form.PageControl1->currentIndex(), TForm1::pgSettings);
  }

  // An accessible folder passes; a switch by the program tests nothing.
  form.Edit3->setText(ToQ(FromNativePath(game.path().toStdString()) + "\\"));
  EXPECT_TRUE(MessagesDuring([&] { ClickTab(form, TForm1::pgSearch); }).isEmpty());
  EXPECT_EQ(form.PageControl1->currentIndex(), TForm1::pgSearch);
  form.Edit3->setText(Q("Z:\\no\\such\\folder\\"));
  // The folder named here does not exist either; no message shows that only user switches test it.
  EXPECT_TRUE(MessagesDuring([&] { form.SetActivePage(TForm1::pgBackup); }).isEmpty());
  EXPECT_EQ(form.PageControl1->currentIndex(), TForm1::pgBackup);
}

// ---------------------------------------------------------------------------
// Size changes.

class MainFormResize : public testing::Test {
 protected:
  void SetUp() override {
    // Shown before resizing, so the layout is done at 900 by 600 before any test shrinks it.
    form_.show();
    form_.resize(900, 600);
    PumpEvents(20);
  }
  void Show(int page) {
    form_.SetActivePage(page);
    PumpEvents(20);
  }
  void ShrinkTo(int w, int h) {
    form_.resize(w, h);
    PumpEvents(20);
  }
  TForm1 form_;
};

TEST_F(MainFormResize, TheWindowIsNeverSmallerThanItsMinimum) {
  // Below the minimum in both directions.
  ShrinkTo(500, 300);
  // Frame included.
  EXPECT_EQ(form_.frameGeometry().size(), QSize(640, 480));
  // The minimum holds for the frame, so the client area comes out narrower than 640.
  EXPECT_LT(form_.width(), 640);
}

TEST_F(MainFormResize, AnInfoPanelSqueezedToItsMinimumGetsItsWidthBack) {
  struct {
    int page;
    TSplitter* splitter;
    QWidget* left;
    QWidget* panel;
  } cases[] = {{TForm1::pgFavourites, form_.IzbrSplitter, form_.GroupBox2, form_.IzbrPanel},
               {TForm1::pgProfiles, form_.ProfSplitter, form_.GroupBox13, form_.ProfPanel}};
  for (auto& c : cases) {
    Show(c.page);
    // Leaves the panel squeezed; the extra 3 beyond 620 is what the sizes leave out of the
    // splitter's width.
    c.splitter->setSizes({620, c.splitter->width() - 623});
    ShrinkTo(640, 480);
    // At 640 wide the left box gives up its width, and the info panel gets back more than its 241
    // minimum.
    EXPECT_EQ(c.left->width(), 640 - 241 - 14) << c.page;
    EXPECT_GT(c.panel->width(), 241) << c.page;
    ShrinkTo(900, 600);
  }
}

TEST_F(MainFormResize, TheSearchPanesKeepTheirMinimums) {
  Show(TForm1::pgSearch);
  // Upper half: the mask pane.
  form_.FindSplitter1->setSizes({700, form_.FindSplitter1->width() - 703});
  ShrinkTo(640, 480);
  // The mask pane's minimum is 100.
  EXPECT_EQ(form_.GroupBox10->width(), 640 - 100 - 14);
  EXPECT_GE(form_.GroupBox9->width(), 100);

  // Lower half, a wide key pane gives the value pane its room.
  ShrinkTo(900, 600);
  form_.FindSplitter4->setSizes({500, form_.FindSplitter4->width() - 503});
  ShrinkTo(640, 480);
  // The key and value panes each keep 170; with a wide key pane, the value box gives up the width.
  EXPECT_EQ(form_.GroupBox7->width(), 640 - form_.GroupBox6->width() - 170 - 14);
  EXPECT_GE(form_.FindPanel3->width(), 170);

  // ... and with the key pane at its minimum the section pane does.
  ShrinkTo(900, 600);
  form_.FindSplitter4->setSizes({170, form_.FindSplitter4->width() - 173});
  form_.FindSplitter3->setSizes({600, form_.FindSplitter3->width() - 603});
  ShrinkTo(640, 480);
  // With the key pane already at 170, the section box shrinks instead.
  EXPECT_EQ(form_.GroupBox6->width(), 640 - form_.GroupBox7->width() - 170 - 14);
  EXPECT_GE(form_.FindPanel3->width(), 170);
  EXPECT_GE(form_.GroupBox7->width(), 170);
}

// The search tab's value box keeps its designed height at the top of its
// pane, the buttons stay at the pane's bottom, whatever the window's size.
TEST_F(MainFormResize, TheSearchValueBoxKeepsItsDesignedHeight) {
  Show(TForm1::pgSearch);
  for (QSize size : {QSize(900, 600), QSize(1400, 1000), QSize(700, 900)}) {
    ShrinkTo(size.width(), size.height());
    SCOPED_TRACE(size.height());
    EXPECT_EQ(form_.GroupBox12->height(), 211);
    EXPECT_EQ(form_.GroupBox12->y(), 0);
    // QRect::bottom is inclusive, so height - 1 puts the buttons on the pane's last row.
    EXPECT_EQ(form_.SpeedButton2->geometry().bottom(), form_.FindPanel3->height() - 1);
  }
  // A pane too low for it: the box gives way, the buttons stay visible.
  ShrinkTo(640, 480);
  // A 150 high pane is less than the box's designed 211.
  form_.FindSplitter2->setSizes({form_.FindSplitter2->height() - 155, 150});
  PumpEvents(20);
  EXPECT_LT(form_.GroupBox12->height(), 211);
  EXPECT_LE(form_.SpeedButton2->geometry().bottom(), form_.FindPanel3->height() - 1);
}

TEST_F(MainFormResize, TheHelpPaneSqueezedToItsMinimumGetsItsHeightBack) {
  Show(TForm1::pgFavourites);
  // The help pane at 70, its minimum.
  form_.IzbrSplitter2->setSizes({form_.IzbrSplitter2->height() - 73, 70});
  ShrinkTo(900, 480);
  EXPECT_EQ(form_.GroupBox11->height(), form_.IzbrPanel2->height() - 70 - 14);
  EXPECT_GT(form_.GroupBox4->height(), 70);
}

TEST_F(MainFormResize, APaneOfAHiddenTabFollowsWhenTheTabIsShown) {
  Show(TForm1::pgFavourites);
  // Squeezed while the favourites tab is shown, then the window shrinks while another tab is
  // current.
  form_.IzbrSplitter->setSizes({620, form_.IzbrSplitter->width() - 623});
  Show(TForm1::pgBackup);
  ShrinkTo(640, 480);
  Show(TForm1::pgFavourites);
  EXPECT_EQ(form_.GroupBox2->width(), 640 - 241 - 14);
  EXPECT_GT(form_.IzbrPanel->width(), 241);
}

// ---------------------------------------------------------------------------
// Menus.

TEST(MainFormMenus, AListsShortcutsActOnlyWhileTheListHasTheFocus) {
  TForm1 form;
  form.show();
  // setFocus moves the focus only within an active window, and the shortcut tests below depend on
  // the focus.
  ASSERT_TRUE(ActivateWindow(&form));
  // Only the counts: the items' own commands would open their boxes.
  for (QAction* item : {form.nIzbOpenF, form.N49}) QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
  int opened = 0;
  QObject::connect(form.nIzbOpenF, &QAction::triggered, &form, [&] { ++opened; });
  int valuesSet = 0;
  QObject::connect(form.N49, &QAction::triggered, &form, [&] { ++valuesSet; });

  form.ListBox5->setFocus();
  PumpEvents(10);
  SendKey(form.ListBox5, Qt::Key_O, Qt::ControlModifier);
  SendKey(form.ListBox5, Qt::Key_V, Qt::ControlModifier);  // an item of a submenu
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(valuesSet, 1);

  form.ComboBox2->setFocus();
  PumpEvents(10);
  // The same shortcut with the focus on another widget does nothing.
  SendKey(form.ComboBox2, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(opened, 1);

  // A disabled item's shortcut does nothing.
  form.nIzbOpenF->setEnabled(false);
  form.ListBox5->setFocus();
  PumpEvents(10);
  SendKey(form.ListBox5, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(opened, 1);
}

TEST(MainFormMenus, TheDefaultItemsAreBold) {
  TForm1 form;
  // Each menu with the item it should mark as default.
  const std::pair<QMenu*, QAction*> defaults[] = {{form.IzbrParMenu, form.nIzbOpenF},
                                                  {form.ProfParMenu, form.NProfOpenF},
                                                  {form.PopupMenu4, form.N28},
                                                  {form.BackMenu, form.N73}};
  for (auto [menu, item] : defaults) {
    EXPECT_EQ(menu->defaultAction(), item) << item->objectName().toStdString();
    EXPECT_TRUE(item->font().bold());
  }
  // A menu with no default item shows none.
  EXPECT_EQ(form.IzbrMenu->defaultAction(), nullptr);
}

}  // namespace
