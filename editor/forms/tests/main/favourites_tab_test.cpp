/*
 * Tests the favourites tab's panel of the real main window: the group list, the fields filled from
 * a favourite and its game file, Apply (Button3), Save (BitBtn4), and the picture buttons.
 * BoxAnswerer answers message boxes and the question box while it lives. WhenModalOpens drives
 * file dialogs, and RunAsEvent runs a handler so that its thrown error reaches the application's
 * event dispatch. SetUp writes a game file, a valid 8x8 picture and a file named as a picture that
 * is not one.
 */
#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>

#include "GuiFolderTest.h"
#include "ModalHelper.h"
#include "core/Profile_Izbr_Function.h"
#include "core/StdFunct.h"
#include "forms/FormsUi.h"
#include "forms/dialogs/MessDlg.h"
#include "forms/look/PictureBox.h"
#include "forms/look/QtAnsi.h"
#include "forms/look/VclLook.h"
#include "forms/main/MainForm.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

// Answers every box that opens while it lives: plain messages and error
// boxes with OK, the question box with the button named in `answers` (in
// turn; "&Нет" when none is left). Every box is recorded.
class BoxAnswerer {
 public:
  // last_ keeps the same box from being answered on every tick while it stays modal. For Form5
  // only the title is recorded; the answer is the next name in answers_, or BitBtn2 when none is
  // left.
  explicit BoxAnswerer(QStringList answers = {}) : answers_(std::move(answers)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || modal == last_) return;
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        last_ = modal;
        seen << box->objectName() + ":" + box->text();
        QTimer::singleShot(0, box, &QMessageBox::accept);
      } else if (modal == Form5) {
        last_ = modal;
        seen << "ask:" + Form5->windowTitle();
        const QString button = answers_.isEmpty() ? QStringLiteral("BitBtn2") : answers_.takeFirst();
        QTimer::singleShot(0, Form5->findChild<QPushButton*>(button), &QPushButton::click);
      }
    });
    timer_.start();
  }
  QStringList seen;

 private:
  QStringList answers_;
  QTimer timer_;
  QWidget* last_ = nullptr;
};

// Runs `f` inside an event of the application object, whose dispatch shows
// an exception that nobody caught; no widget's own frames are in between.
void RunAsEvent(std::function<void()> f) {
  // Only QEvent::User runs `f`; sendEvent delivers at once, so `f` has finished, or thrown, before
  // RunAsEvent returns, and the runner can live on the stack.
  class Runner : public QObject {
   public:
    std::function<void()> run;
    bool event(QEvent* e) override {
      if (e->type() != QEvent::User) return QObject::event(e);
      run();
      return true;
    }
  } runner;
  runner.run = std::move(f);
  QEvent event(QEvent::User);
  QCoreApplication::sendEvent(&runner, &event);
}

// The lines BoxAnswerer records for a successful Apply, a failed Apply and the save offer.
const QString kApplied = QStringLiteral("MessageBox:") + Q("Параметр успешно применен!");
const QString kNotApplied = QStringLiteral("MessageBox:") + Q("ОШИБКА! Параметр не удалось применить!");
const QString kSaveOffer = QStringLiteral("ask:") + Q("Сохранение...");

// The favourites tab of the real main window over folders of the test's own.
class FavouritesTabGui : public GuiFolderTest {
 protected:
  void SetUp() override {
    MakeFolder("tq_favtab_gui_", "Profiles", {"pics"});
    Write("gamedata/w.ltx", "[s]\r\nk1=10\r\nk2=20\r\nk3=30\r\n");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // A valid picture, and below it a text file with a picture's name, which fails to load.
    picture.save(QString::fromStdString((folder_ / "pics" / "red.bmp").string()), "BMP");
    Write("pics/bad.bmp", "not a picture");
    Form1->cbBackupPI->setChecked(false);
    Form1->SetActivePage(TForm1::pgFavourites);
    Form1->show();
    PumpEvents(10);
  }
  void TearDown() override {
    SetWriteFailureForTests(nullptr);
    Form1->ReloadFileCombo("", Form1->ComboBox2);
    Form1->BitBtn4->setEnabled(false);
    DropFolder();
  }

  // helpHex is stored as it is, so callers pass help lines already encoded by LinesToHexStream.
  static std::string Entry(int n, const std::string& name, const std::string& key, const std::string& icon = "",
                           const std::string& helpHex = "") {
    return "[Param_" + std::to_string(n) + "]\r\nName=" + name + "\r\nHelp=" + helpHex + "\r\nIcon=" + icon +
           "\r\nFileName=w.ltx\r\nFileSection=s\r\nFileParam=" + key + "\r\n\r\n";
  }
  // Group "g" with three favourites on k1 to k3; the first has a picture
  // and the help line "help 1".
  void WriteThreeEntries() {
    TStringList help;
    help.Add("help 1");
    Write("Pages/g.izbr", Entry(1, "one", "k1", "pics\\red.bmp", LinesToHexStream(help)) + Entry(2, "two", "k2") +
                              Entry(3, "three", "k3"));
  }
  // EXPECT and not ASSERT, so a failed read is reported and the entry is still returned.
  TIzbr ReadEntry(int index, TStringList& help) {
    TIzbr izbr;
    izbr.Group = "g";
    izbr.Index = index;
    izbr.Help = &help;
    EXPECT_TRUE(ReadIzbr(izbr));
    return izbr;
  }
  static void StartUp() { Form1->ReloadFileCombo("", Form1->ComboBox2); }
  static void ClickRow(int row) {
    QListWidget* list = Form1->ListBox5;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  }
  static void Click(QAbstractButton* button) { SendClick(button, QPointF(button->rect().center())); }
  // Compares Image1 with what LoadPictureFile draws for an empty file name into a label of
  // Image1's size, given Image3's picture.
  static bool ShowsPlaceholder() {
    return Form1->Image1->pixmap().toImage() == [] {
      QLabel probe;
      probe.setFixedSize(Form1->Image1->size());
      LoadPictureFile("", &probe, Form1->Image3->pixmap());
      return probe.pixmap().toImage();
    }();
  }
  // Must be called before the click that opens the file dialog; the path is typed in and the
  // dialog accepted.
  static void ChoosePicture(const fs::path& file) {
    WhenModalOpens([file](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      TypeFileName(dialog, QString::fromStdString(file.string()));
      static_cast<QDialog*>(dialog)->accept();
    });
  }
};

}  // namespace

// After start-up the first group is chosen, and row 0 is current but not selected. The panel is
// empty and read-only, and its buttons are disabled.
TEST_F(FavouritesTabGui, StartUpListsTheFirstGroupWithRowZeroFocusedAndNothingShown) {
  WriteThreeEntries();
  Write("Pages/h.izbr", Entry(1, "other", "k1"));
  StartUp();
  EXPECT_EQ(Form1->ComboBox2->count(), 2);
  EXPECT_EQ(Form1->ComboBox2->currentText(), Q("g"));
  ASSERT_EQ(Form1->ListBox5->count(), 3);
  EXPECT_EQ(Form1->ListBox5->item(2)->text(), Q("three"));
  EXPECT_EQ(Form1->ListBox5->currentRow(), 0);
  EXPECT_TRUE(Form1->ListBox5->selectedItems().isEmpty());
  EXPECT_TRUE(Form1->Memo4->toPlainText().isEmpty());
  EXPECT_TRUE(Form1->Memo4->isReadOnly());
  EXPECT_TRUE(Form1->LabeledEdit5->isReadOnly());
  EXPECT_FALSE(Form1->SpeedButton17->isEnabled());
  EXPECT_FALSE(Form1->Button3->isEnabled());
  EXPECT_FALSE(Form1->BitBtn4->isEnabled());
  EXPECT_TRUE(ShowsPlaceholder());

  // The user's pick of the other group lists its favourites.
  Form1->ComboBox2->setCurrentIndex(1);
  emit Form1->ComboBox2->activated(1);
  ASSERT_EQ(Form1->ListBox5->count(), 1);
  EXPECT_EQ(Form1->ListBox5->item(0)->text(), Q("other"));
}

TEST_F(FavouritesTabGui, ARowClickFillsThePanelFromTheEntryAndTheGameFile) {
  WriteThreeEntries();
  StartUp();
  ClickRow(0);
  // Value 10 comes from k1 in the game file; the help comes from the entry's hex line.
  EXPECT_EQ(Form1->Memo4->toPlainText(), Q("10"));
  EXPECT_EQ(Form1->Memo1->toPlainText(), Q("help 1"));
  EXPECT_EQ(Form1->LabeledEdit5->text(), Q("w.ltx"));
  EXPECT_EQ(Form1->LabeledEdit6->text(), Q("s"));
  EXPECT_EQ(Form1->LabeledEdit7->text(), Q("k1"));
  EXPECT_EQ(Form1->IlampP->pixmap().toImage(), Form1->ilLamp->Pixmap(lsFound).toImage());
  EXPECT_FALSE(ShowsPlaceholder());
  EXPECT_FALSE(Form1->Memo4->isReadOnly());
  EXPECT_TRUE(Form1->SpeedButton17->isEnabled());
  EXPECT_FALSE(Form1->BitBtn4->isEnabled());
  EXPECT_FALSE(Form1->Button3->isEnabled());
  EXPECT_FALSE(FillingPanel);

  // Keyboard: the next row's entry, its picture the placeholder.
  QTest::keyClick(Form1->ListBox5, Qt::Key_Down);
  EXPECT_EQ(Form1->ListBox5->currentRow(), 1);
  EXPECT_EQ(Form1->Memo4->toPlainText(), Q("20"));
  EXPECT_TRUE(ShowsPlaceholder());

  // A right click opens the menu and moves nothing; other buttons than the
  // left, single or double, move nothing either.
  QWidget* viewport = Form1->ListBox5->viewport();
  const QPoint third = Form1->ListBox5->visualItemRect(Form1->ListBox5->item(2)).center();
  QTest::mouseClick(viewport, Qt::RightButton, {}, third);
  PumpEvents(10);
  Form1->IzbrParMenu->hide();
  for (Qt::MouseButton button : {Qt::MiddleButton, Qt::BackButton}) {
    QTest::mouseClick(viewport, button, {}, third);
    QTest::mouseDClick(viewport, button, {}, third);
  }
  PumpEvents(10);
  EXPECT_EQ(Form1->ListBox5->currentRow(), 1);
  EXPECT_EQ(Form1->ListBox5->selectedItems().size(), 1);
  EXPECT_EQ(Form1->Memo4->toPlainText(), Q("20"));

  // An empty group: the click shows nothing and leaves the flag clear.
  Write("Pages/g.izbr", "");
  StartUp();
  EXPECT_EQ(Form1->ListBox5->count(), 0);
  // With no row to click, the handler is called directly.
  Form1->ListBox5Click();
  EXPECT_FALSE(FillingPanel);
  EXPECT_TRUE(Form1->Memo4->isReadOnly());
}

TEST_F(FavouritesTabGui, ApplyOffersToSaveOnlyWhenTheHelpOrLocationWasEdited) {
  WriteThreeEntries();
  StartUp();
  ClickRow(1);
  // Editing the value enables Apply alone; as the expected file shows, the two lines are written
  // as " 25".
  Form1->Memo4->setPlainText(Q("2\n5"));
  EXPECT_TRUE(Form1->Button3->isEnabled());
  EXPECT_FALSE(Form1->BitBtn4->isEnabled());
  {
    BoxAnswerer boxes;
    Click(Form1->Button3);
    EXPECT_EQ(boxes.seen, QStringList{kApplied});
  }
  EXPECT_EQ(Read("gamedata/w.ltx"), "[s]\r\nk1=10\r\nk2= 25\r\nk3=30\r\n");
  EXPECT_FALSE(Form1->Button3->isEnabled());

  // The help edit enables Save only, so Apply is enabled by hand to reach the save offer.
  Form1->Memo1->setPlainText(Q("new help"));
  EXPECT_TRUE(Form1->BitBtn4->isEnabled());
  EXPECT_FALSE(Form1->Button3->isEnabled()) << "help alone does not enable Apply";
  Form1->Button3->setEnabled(true);
  const std::string group = Read("Pages/g.izbr");
  {
    // The offer answered with BitBtn2: the group file stays and Save stays enabled.
    BoxAnswerer boxes;  // "&Нет" to the offer
    Click(Form1->Button3);
    EXPECT_EQ(boxes.seen, (QStringList{kApplied, kSaveOffer}));
  }
  EXPECT_TRUE(Form1->BitBtn4->isEnabled());
  EXPECT_EQ(Read("Pages/g.izbr"), group);
  Form1->Button3->setEnabled(true);
  {
    // Answered with BitBtn1: entry 2's help is saved and Save is disabled.
    BoxAnswerer boxes({"BitBtn1"});
    Click(Form1->Button3);
    EXPECT_EQ(boxes.seen, (QStringList{kApplied, kSaveOffer}));
  }
  EXPECT_FALSE(Form1->BitBtn4->isEnabled());
  TStringList help;
  ReadEntry(2, help);
  EXPECT_EQ(help.Text(), "new help\r\n");
}

TEST_F(FavouritesTabGui, ApplyThatTheGameFileRefusesShowsTheErrorAndKeepsApply) {
  WriteThreeEntries();
  StartUp();
  ClickRow(0);
  Form1->Memo4->setPlainText(Q("99"));
  SetWriteFailureForTests([](std::size_t) { return true; });
  {
    BoxAnswerer boxes;
    // Run through RunAsEvent, so the thrown write error reaches the application's dispatch, which
    // shows the error box.
    RunAsEvent([] { Form1->Button3Click(); });
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_TRUE(boxes.seen[0].startsWith(QStringLiteral("ExceptionBox:"))) << boxes.seen[0].toStdString();
  }
  SetWriteFailureForTests(nullptr);
  EXPECT_TRUE(Form1->Button3->isEnabled());
  EXPECT_EQ(Read("gamedata/w.ltx"), "[s]\r\nk1=10\r\nk2=20\r\nk3=30\r\n");

  // With the location emptied nothing is asked: the error, then the offer.
  Form1->LabeledEdit7->clear();
  {
    BoxAnswerer boxes;
    Click(Form1->Button3);
    EXPECT_EQ(boxes.seen, (QStringList{kNotApplied, kSaveOffer}));
  }
}

TEST_F(FavouritesTabGui, AnotherGroupOrRowDropsTheEditsAndSaveThenWritesNothing) {
  WriteThreeEntries();
  Write("Pages/h.izbr", Entry(1, "other", "k1"));
  StartUp();
  ClickRow(0);
  // The pending help is dropped when another row is clicked.
  Form1->Memo1->setPlainText(Q("pending"));
  ClickRow(2);
  EXPECT_EQ(Form1->Memo1->toPlainText(), QString());
  EXPECT_EQ(Form1->LabeledEdit7->text(), Q("k3"));
  EXPECT_FALSE(Form1->BitBtn4->isEnabled());
  EXPECT_FALSE(Form1->Button3->isEnabled());

  // Picking group h empties the fields, which enables Save; pressing it then changes neither group
  // file.
  Form1->ComboBox2->setCurrentIndex(1);
  emit Form1->ComboBox2->activated(1);
  EXPECT_TRUE(Form1->BitBtn4->isEnabled()) << "emptying the edits enabled it";
  EXPECT_FALSE(Form1->Button3->isEnabled());
  const std::string g = Read("Pages/g.izbr"), h = Read("Pages/h.izbr");
  Click(Form1->BitBtn4);
  EXPECT_FALSE(Form1->BitBtn4->isEnabled());
  EXPECT_EQ(Read("Pages/g.izbr"), g);
  EXPECT_EQ(Read("Pages/h.izbr"), h);
}

TEST_F(FavouritesTabGui, SaveWritesTheEntryShownAfterTheFocusMoved) {
  WriteThreeEntries();
  StartUp();
  ClickRow(0);
  // Ctrl+Down moves the focus without selecting; the panel follows the focused row, and Save
  // writes to it, entry 2.
  QTest::keyClick(Form1->ListBox5, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(Form1->ListBox5->currentRow(), 1);
  EXPECT_FALSE(Form1->ListBox5->item(1)->isSelected());
  EXPECT_EQ(Form1->LabeledEdit7->text(), Q("k2")) << "the focused row's entry is shown";
  Form1->Memo1->setPlainText(Q("for two"));
  Form1->LabeledEdit7->setText(Q("k9"));
  Click(Form1->BitBtn4);
  TStringList help;
  EXPECT_EQ(ReadEntry(2, help).QuelmorParam.Param, "k9");
  EXPECT_EQ(help.Text(), "for two\r\n");
  EXPECT_EQ(ReadEntry(2, help).Name, "two");
  EXPECT_EQ(ReadEntry(1, help).QuelmorParam.Param, "k1");
  EXPECT_EQ(ReadEntry(3, help).QuelmorParam.Param, "k3");
}

// The picture chooser opens over the main window, as every dialog does (kept
// on the screen, which it may be wider than), and its file list speaks the
// program's language: kinds, sizes and dates in Russian, whatever the
// system's locale.
TEST_F(FavouritesTabGui, ThePictureChooserOpensOverTheMainWindowInTheProgramsLanguage) {
  // The program's language is expected to be set to Russian before the tests run.
  EXPECT_EQ(QLocale().language(), QLocale::Russian);
  WriteThreeEntries();
  StartUp();
  ClickRow(1);
  MoveFrameTo(Form1, QPoint(60, 40));
  ASSERT_TRUE(WaitUntil([] { return Form1->frameGeometry().topLeft() == QPoint(60, 40); }));
  QRect chooser;
  QStringList folderRow, fileRow;
  QString fileDate, fileSize;
  WhenModalOpens([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    chooser = dialog->frameGeometry();
    dialog->setDirectory(QString::fromStdString(folder_.string()));
    QAbstractProxyModel* proxy = dialog->proxyModel();
    ASSERT_NE(proxy, nullptr);
    auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
    ASSERT_NE(files, nullptr);
    const QModelIndex folder = files->index(QString::fromStdString((folder_ / "pics").string()));
    const QModelIndex file = files->index(QString::fromStdString((folder_ / "pics" / "red.bmp").string()));
    // The file model reads the folder on a thread of its own.
    WaitUntil([&] { return files->lastModified(file).isValid() && files->isDir(folder); });
    for (int column = 0; column < 4; ++column) {
      // Columns 0 to 3 of the file dialog's model: name, size, kind and date.
      folderRow << proxy->mapFromSource(files->index(folder.row(), column, folder.parent())).data().toString();
      fileRow << proxy->mapFromSource(files->index(file.row(), column, file.parent())).data().toString();
    }
    // The expected texts are made inside the handler, while the model's entries are valid.
    fileDate = QLocale(QLocale::Russian).toString(files->lastModified(file), QLocale::ShortFormat);
    fileSize = QLocale(QLocale::Russian).formattedDataSize(files->size(file));
    static_cast<QDialog*>(dialog)->reject();
  });
  Click(Form1->SpeedButton17);
  const QRect main = Form1->frameGeometry();
  const QRect area = Form1->screen()->availableGeometry();
  // Centred over the main window, but kept at or right of the area's left edge. Example: main left
  // 60 and width 800 with a 600 wide chooser gives max(area.left, 160).
  EXPECT_EQ(chooser.left(), std::max(area.left(), main.left() + (main.width() - chooser.width()) / 2));
  EXPECT_EQ(chooser.top(), std::max(area.top(), main.top() + (main.height() - chooser.height()) / 2));
  ASSERT_EQ(folderRow.size(), 4);
  EXPECT_EQ(folderRow[0], QStringLiteral("pics"));
  EXPECT_EQ(folderRow[2], Q("Папка"));
  EXPECT_EQ(folderRow[3], QLocale(QLocale::Russian)
                              .toString(QFileInfo(QString::fromStdString((folder_ / "pics").string())).lastModified(),
                                        QLocale::ShortFormat));
  ASSERT_EQ(fileRow.size(), 4);
  EXPECT_EQ(fileRow[1], fileSize);
  EXPECT_EQ(fileRow[3], fileDate);
}

TEST_F(FavouritesTabGui, PicturesChosenClearedAndKeptBySave) {
  WriteThreeEntries();
  StartUp();
  ClickRow(1);
  TStringList help;
  ChoosePicture(folder_ / "pics" / "red.bmp");
  Click(Form1->SpeedButton17);
  // A picture below the program folder is stored relative to it.
  EXPECT_EQ(ReadEntry(2, help).Icon, "pics\\red.bmp") << "below the program folder: relative";
  EXPECT_FALSE(ShowsPlaceholder());

  // The bad file is not stored, and the placeholder is shown.
  ChoosePicture(folder_ / "pics" / "bad.bmp");
  Click(Form1->SpeedButton17);
  EXPECT_EQ(ReadEntry(2, help).Icon, "pics\\red.bmp") << "a picture that fails is not stored";
  EXPECT_TRUE(ShowsPlaceholder());

  // SpeedButton18 clears the stored picture.
  Click(Form1->SpeedButton18);
  EXPECT_EQ(ReadEntry(2, help).Icon, "");

  // Chosen, then saved: both stay.
  Form1->Memo1->setPlainText(Q("edited"));
  ChoosePicture(folder_ / "pics" / "red.bmp");
  Click(Form1->SpeedButton17);
  Click(Form1->BitBtn4);
  TIzbr entry = ReadEntry(2, help);
  EXPECT_EQ(entry.Icon, "pics\\red.bmp");
  EXPECT_EQ(help.Text(), "edited\r\n");
  // Saved, then chosen: both stay.
  Click(Form1->SpeedButton18);
  Form1->Memo1->setPlainText(Q("again"));
  Click(Form1->BitBtn4);
  ChoosePicture(folder_ / "pics" / "red.bmp");
  Click(Form1->SpeedButton17);
  entry = ReadEntry(2, help);
  EXPECT_EQ(entry.Icon, "pics\\red.bmp");
  EXPECT_EQ(help.Text(), "again\r\n");
  // Cancel stores nothing.
  Click(Form1->SpeedButton18);
  // The dialog is rejected, so the picture cleared just before stays cleared.
  WhenModalOpens([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
  Click(Form1->SpeedButton17);
  EXPECT_EQ(ReadEntry(2, help).Icon, "");
}

TEST_F(FavouritesTabGui, AFolderChosenOnTheSettingsTabRefillsTheGroupsKeepingTheOneShown) {
  WriteThreeEntries();
  Write("Pages/h.izbr", Entry(1, "other", "k1"));
  StartUp();
  Form1->ComboBox2->setCurrentIndex(1);
  emit Form1->ComboBox2->activated(1);
  Write("Pages/a.izbr", Entry(1, "first", "k1"));
  WhenModalOpens([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
  // The folder dialog is rejected; the groups are still refilled, so a.izbr is listed and h stays
  // chosen with its one row.
  Form1->SpeedButton9Click();
  EXPECT_EQ(Form1->ComboBox2->count(), 3);
  EXPECT_EQ(Form1->ComboBox2->currentText(), Q("h"));
  ASSERT_EQ(Form1->ListBox5->count(), 1);
  EXPECT_EQ(Form1->ListBox5->item(0)->text(), Q("other"));
}
