/*
 * Drives the profiles tab of the running main window with real mouse and key events, then checks
 * the profile file on disk, the ProfStates vector and the pixels painted in each row. Each test
 * writes a .prof file into a folder of its own, shows it through ReloadFileCombo, and acts on
 * listParamProf and the panel beside it. TIniFile keeps files in a cache, so the fixture clears it
 * after each direct write and before each read; otherwise the tests would compare stale contents.
 * TearDown removes the write-failure and clock hooks before it reloads an empty combo and drops
 * the folder, so later tests start with an empty list and no forced failures.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "GuiFolderTest.h"
#include "ModalHelper.h"
#include "core/Profile_Izbr_Function.h"
#include "core/StdFunct.h"
#include "forms/FormsUi.h"
#include "forms/dialogs/Process.h"
#include "forms/look/QtAnsi.h"
#include "forms/look/VclLook.h"
#include "forms/main/MainForm.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"
#include "platform/StrUtils.h"

namespace fs = std::filesystem;

namespace {

// The [General] section most profiles start with, with Safe=1; the CRLF line ends match what the
// editor writes, so whole-file comparisons through Read hold byte for byte.
const char kGeneral[] = "[General]\r\nSafe=1\r\n\r\n";

// A profile entry as the editor writes it; its game file tells entries apart.
std::string Entry(int n, const std::string& enabled = "0", const std::string& remove = "0",
                  const std::string& name = "", const std::string& value = "30") {
  // For example, Entry(2) gives "[Param_2]" with ProfName=e2, Enabled=0, Remove=0,
  // FileName=f2.ltx, Section=s, Param=k and Value=30, each line ending in CRLF and the entry in a
  // blank line.
  return "[Param_" + std::to_string(n) + "]\r\nProfName=" + (name.empty() ? "e" + std::to_string(n) : name) +
         "\r\nIcon=\r\nEnabled=" + enabled + "\r\nRemove=" + remove + "\r\nFileName=f" + std::to_string(n) +
         ".ltx\r\nSection=s\r\nParam=k\r\nValue=" + value + "\r\n\r\n";
}

// The profiles tab of the real main window over folders of the test's own.
class ProfilesTabGui : public GuiFolderTest {
 protected:
  // Backup before apply starts off, so only the apply test makes a Backup folder, and the
  // open-file command starts enabled, which the double-click test depends on. The window must be
  // active because the QTest events are sent to its QWindow.
  void SetUp() override {
    MakeFolder("tq_proftab_gui_", "Profiles", {"pics"});
    Form1->cbBackupPI->setChecked(false);
    Form1->NProfOpenF->setEnabled(true);
    Form1->SetActivePage(TForm1::pgProfiles);
    Form1->show();
    ASSERT_TRUE(ActivateWindow(Form1));
  }
  void TearDown() override {
    // Hooks go first so that the reload and the folder removal below meet neither forced write
    // failures nor the fixed clock; the key flag is cleared in case a test ended with a key still
    // held.
    SetWriteFailureForTests(nullptr);
    SetClockForTests(std::nullopt);
    if (Ui().ProgressShowing()) Ui().ProgressClose();
    Form1->ProfListKeyDown = false;
    Form1->ReloadFileCombo("", Form1->ComboBox1);
    DropFolder();
  }

  // Seen at once, as a settled file changed by someone else.
  void Write(const std::string& rel, const std::string& text) {
    GuiFolderTest::Write(rel, text);
    // Without this the next read of the profile could come from the cache and miss the new text.
    TIniFile::ClearCache();
  }
  static void Show(const AnsiString& profile) { Form1->ReloadFileCombo(profile, Form1->ComboBox1); }

  // "Enabled/Remove" of an entry as the file holds them.
  std::string Flags(int index, const AnsiString& profile = "p") {
    // A missing key reads as "-", so "-/-" means the entry's section is missing; Entry(1) as
    // written gives "0/0".
    TIniFile::ClearCache();
    TIniFile file(ProfFileName(profile));
    const AnsiString sec = EntrySectionName(index);
    return file.ReadString(sec, "Enabled", "-") + "/" + file.ReadString(sec, "Remove", "-");
  }

  static QListWidget* List() { return Form1->listParamProf; }
  static QWindow* Window() { return Form1->windowHandle(); }
  // A point of row r, x pixels right of the row's left edge, in the
  // window's coordinates.
  static QPoint At(int row, int x) {
    // QTest sends the events to Form1's window, so the point within the row is mapped from the
    // list's viewport into Form1's coordinates.
    const QRect rect = List()->visualItemRect(List()->item(row));
    return List()->viewport()->mapTo(Form1, QPoint(rect.left() + x, rect.center().y()));
  }
  static void Click(int row, int x, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Pumping lets the handlers queued by the click run before the test looks at the file or the
    // panel.
    QTest::mouseClick(Window(), Qt::LeftButton, modifiers, At(row, x));
    PumpEvents();
  }
  // The state picture that row r shows: 0 to 2, or -1.
  static int ShownState(int row) {
    // Each of the three state pictures is compared only on its fully opaque pixels, at one pixel
    // right of the row's left edge and RowPictureTop below its top; the first picture whose pixels
    // all match gives the state, and -1 means none matched.
    const QImage shown = List()->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect rect = List()->visualItemRect(List()->item(row));
    for (int state = 0; state < 3; ++state) {
      const QImage picture = Form1->ilChkBoxBmp->Pixmap(state).toImage().convertToFormat(QImage::Format_ARGB32);
      bool same = true;
      for (int y = 0; y < picture.height() && same; ++y)
        for (int x = 0; x < picture.width() && same; ++x)
          if (qAlpha(picture.pixel(x, y)) == 255)
            same =
                shown.pixel(rect.left() + 1 + x, rect.top() + RowPictureTop(rect.height()) + y) == picture.pixel(x, y);
      if (same) return state;
    }
    return -1;
  }
  static std::string ShownFile() { return FromQ(Form1->LabeledEdit3->text()); }
  // "SpeedButton19" with the picture pics/<name> chosen in its dialog.
  void ChoosePicture(const std::string& name) {
    // The handler has to be registered before the click, because the dialog's exec blocks inside
    // click(); accept is queued so it runs after the typed name has reached the dialog.
    WhenModalOpens([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      TypeFileName(dialog, QString::fromStdString((folder_ / "pics" / name).string()));
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    Form1->SpeedButton19->click();
  }
};

// Entry 1 starts as 0/0; x=8 lands on the state picture, and x=40 lands right of it.
TEST_F(ProfilesTabGui, ClicksOnTheStatePictureCycleTheStateAndOtherClicksOnlyShow) {
  Write("Profiles/p.prof", kGeneral + Entry(1) + Entry(2) + Entry(3));
  Show("p");
  ASSERT_EQ(List()->count(), 3);
  EXPECT_EQ(List()->currentRow(), 0);
  EXPECT_TRUE(List()->selectedItems().isEmpty());
  // Each click on the picture moves entry 1 one step: 0/0 to 1/0, 1/0 to 1/1, 1/1 to 0/1.
  // Throughout, the panel shows the clicked entry's game file.
  for (const char* expected : {"1/0", "1/1", "0/1"}) {
    Click(0, 8);
    EXPECT_EQ(Flags(1), expected);
    EXPECT_EQ(ShownFile(), "f1.ltx");
  }
  // 0/1 is psIgnore, and the painted picture's index equals the state's value, so ShownState can
  // be compared with the enum.
  EXPECT_EQ(Form1->ProfStates[0], psIgnore);
  EXPECT_EQ(ShownState(0), psIgnore);
  // From ignore the cycle goes back to write (1/0), so clicks never bring the entry back to 0/0.
  Click(0, 8);
  EXPECT_EQ(Form1->ProfStates[0], psWrite);
  EXPECT_EQ(ShownState(0), psWrite);

  // Shift held in the list: the entry is shown, its state stays.
  QTest::keyPress(Window(), Qt::Key_Shift);
  // A key held while the list has focus sets the flag that keeps a click from stepping the state.
  EXPECT_TRUE(Form1->ProfListKeyDown);
  Click(1, 8, Qt::ShiftModifier);
  QTest::keyRelease(Window(), Qt::Key_Shift, Qt::ShiftModifier);
  EXPECT_FALSE(Form1->ProfListKeyDown);
  EXPECT_EQ(ShownFile(), "f2.ltx");
  EXPECT_EQ(Flags(2), "0/0");

  // A keyboard move, and a click right of the picture, only show.
  QTest::keyClick(Window(), Qt::Key_Down);
  EXPECT_EQ(ShownFile(), "f3.ltx");
  EXPECT_EQ(Flags(3), "0/0");
  Click(1, 40);
  EXPECT_EQ(ShownFile(), "f2.ltx");
  EXPECT_EQ(Flags(2), "0/0");
  EXPECT_FALSE(FillingPanel);

  // Other buttons than the left select, show and step nothing.
  for (Qt::MouseButton button : {Qt::MiddleButton, Qt::BackButton}) {
    // A middle or back press on row 0 must leave the current row at 1, which the earlier click at
    // x=40 set.
    QTest::mouseClick(Window(), button, Qt::NoModifier, At(0, 8));
    QTest::mouseDClick(Window(), button, Qt::NoModifier, At(0, 8));
  }
  PumpEvents();
  EXPECT_EQ(List()->currentRow(), 1);
  EXPECT_EQ(ShownFile(), "f2.ltx");
  EXPECT_EQ(Flags(1), "1/0");

  // A double click on the picture: two steps.
  QTest::mouseDClick(Window(), Qt::LeftButton, Qt::NoModifier, At(2, 8));
  PumpEvents();
  EXPECT_EQ(Flags(3), "1/1");
  EXPECT_EQ(Form1->ProfStates[2], psRemove);
  EXPECT_EQ(ShownState(2), psRemove);
}

TEST_F(ProfilesTabGui, ADoubleClickRightOfThePictureOpensTheFilesWhenTheItemIsEnabled) {
  Write("Profiles/p.prof", kGeneral + Entry(1) + Entry(2));
  Show("p");
  // Each run rewrites the profile, so both runs start from the same file and the same selected row
  // 1.
  auto doubleClick = [&] {
    Write("Profiles/p.prof", kGeneral + Entry(1) + Entry(2));
    Click(1, 40);
    ASSERT_EQ(ShownFile(), "f2.ltx");
    // Changed behind the panel: showing the entry again shows the change.
    TIniFile(ProfFileName("p")).WriteString("Param_2", "FileName", "moved.ltx");
    QWidget* viewport = List()->viewport();
    const QPoint at = viewport->mapFrom(Form1, At(1, 40));
    // The double click is built by hand and sent straight to the viewport, with a release after it
    // as a real double click would end; the release carries no buttons still down.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(viewport, &dbl);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
  };
  doubleClick();
  // With the open-file command enabled, the entry is not shown again, so the file name changed on
  // disk does not appear.
  EXPECT_EQ(ShownFile(), "f2.ltx");  // the open-file command ran instead
  EXPECT_EQ(Flags(2), "0/0");
  Form1->NProfOpenF->setEnabled(false);
  doubleClick();
  // With the command disabled, the double click shows the entry again and picks up the FileName
  // written behind the panel.
  EXPECT_EQ(ShownFile(), "moved.ltx");
  EXPECT_EQ(Flags(2), "0/0");
}

TEST_F(ProfilesTabGui, ShowingAProfileWritesNothing) {
  std::string big = kGeneral;
  // Every entry is enabled and every third has Remove=1, so the first three states are write,
  // write and remove.
  for (int n = 1; n <= 2000; ++n) big += Entry(n, "1", n % 3 == 0 ? "1" : "0");
  struct Case {
    const char* what;
    std::string file;
    int rows;
    std::vector<TProfState> states;  // the first ones
    std::vector<std::string> names;  // the first ones
    bool safe;
    const char* description = "";
  };
  // Rows are read as Param_1 up to the count of sections, so a file with only Param_1 and Param_3
  // shows two rows and its second row is "<...>" although Param_3 has a name; a [General] without
  // Safe counts as safe, and Safe=0 does not.
  const std::vector<Case> cases = {
      {"Enabled 0, Remove 1", kGeneral + Entry(1, "0", "1") + Entry(2, "1", "1"), 2, {psIgnore, psRemove}, {}, true},
      {"no ProfName, no Param_2",
       std::string(kGeneral) + "[Param_1]\r\nEnabled=1\r\n\r\n[Param_3]\r\nProfName=c\r\n\r\n",
       2,
       {psWrite, psIgnore},
       {"<...>", "<...>"},
       true},
      {"no General", Entry(1, "1") + Entry(2), 2, {psWrite, psIgnore}, {"e1", "e2"}, true},
      {"an empty file", "", 0, {}, {}, true},
      {"2,000 entries", big, 2000, {psWrite, psWrite, psRemove}, {"e1", "e2"}, true},
      {"Safe missing", "[General]\r\nHelp=6C696E650D0A\r\n\r\n" + Entry(1), 1, {psIgnore}, {"e1"}, true, "line"},
      {"Safe off", "[General]\r\nSafe=0\r\n\r\n" + Entry(1), 1, {psIgnore}, {"e1"}, false},
  };
  // Any write would fail and be reported.
  SetWriteFailureForTests([](std::size_t) { return true; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("Profiles/p.prof", c.file);
    // The checkbox is set opposite to the expected value so that only the showing can set it
    // right.
    Form1->CheckBox1->setChecked(!c.safe);
    EXPECT_NO_THROW(Show("p"));
    EXPECT_EQ(List()->count(), c.rows);
    ASSERT_EQ(Form1->ProfStates.size(), static_cast<std::size_t>(c.rows));
    for (std::size_t i = 0; i < c.states.size(); ++i) EXPECT_EQ(Form1->ProfStates[i], c.states[i]) << i;
    for (std::size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(FromQ(List()->item(int(i))->text()), c.names[i]);
    EXPECT_EQ(Form1->CheckBox1->isChecked(), c.safe);
    EXPECT_EQ(Form1->Memo5->toPlainText(), Q(c.description));
    EXPECT_TRUE(Form1->CheckBox1->isEnabled());
    EXPECT_TRUE(Form1->Button2->isEnabled());
    EXPECT_FALSE(Form1->Button1->isEnabled());
    EXPECT_FALSE(Form1->Memo5->isReadOnly());
    EXPECT_TRUE(Form1->LabeledEdit3->isReadOnly());
    EXPECT_FALSE(Form1->SpeedButton19->isEnabled());
    // The file still holds exactly what was written, so showing wrote nothing, and the failure
    // hook would have thrown if it had tried.
    EXPECT_EQ(Read("Profiles/p.prof"), c.file);
    if (c.rows > 0) {
      EXPECT_EQ(List()->currentRow(), 0);
    }
  }

  // A profile deleted since the list was filled is not made again, and a
  // read-only one brings no message.
  Write("Profiles/q.prof", kGeneral + Entry(1));
  // p is shown and then removed, and ComboBox1Change is called directly to read it again.
  Show("p");
  fs::remove(folder_ / "Profiles" / "p.prof");
  Form1->CheckBox1->setChecked(false);
  EXPECT_NO_THROW(Form1->ComboBox1Change());
  EXPECT_FALSE(fs::exists(folder_ / "Profiles" / "p.prof"));
  EXPECT_EQ(List()->count(), 0);
  // A profile that is gone sets the checkbox the same way a profile with no Safe key does.
  EXPECT_TRUE(Form1->CheckBox1->isChecked());
}

TEST_F(ProfilesTabGui, SaveWritesTheDescriptionAndTheShownEntry) {
  SetWriteFailureForTests(nullptr);
  const std::string file = kGeneral + Entry(1, "1") + Entry(2, "1", "1") + Entry(3);
  Write("Profiles/p.prof", file);
  Show("p");

  // No row selected: the description only.
  Form1->Memo5->setPlainText("about\nit");
  // Save is enabled only once something on the panel has changed, and saving disables it again.
  EXPECT_TRUE(Form1->Button1->isEnabled());
  Form1->Button1->click();
  EXPECT_FALSE(Form1->Button1->isEnabled());
  std::string expected = file;
  // The Help line goes at the end of [General], that is, before the first blank line; the text it
  // holds is encoded, so the test compares it as a fixed string.
  expected.insert(expected.find("\r\n\r\n"), "\r\nHelp=61626F75740D0A69740D0A");
  EXPECT_EQ(Read("Profiles/p.prof"), expected);

  // Two rows selected: the focused one's entry, the value lines run together.
  Click(0, 40);
  Click(1, 40, Qt::ControlModifier);
  ASSERT_EQ(List()->selectedItems().size(), 2);
  ASSERT_EQ(ShownFile(), "f2.ltx");
  EXPECT_FALSE(Form1->Button1->isEnabled());
  Form1->LabeledEdit1->setText("sec2");
  Form1->Memo6->setPlainText("a\nb");
  EXPECT_TRUE(Form1->Button1->isEnabled());
  Form1->Button1->click();
  const std::string saved = Read("Profiles/p.prof");
  EXPECT_NE(saved.find("[Param_2]\r\nProfName=e2\r\nIcon=\r\nEnabled=1\r\nRemove=1\r\nFileName=f2.ltx\r\nSection=sec2"
                       "\r\nParam=k\r\nValue= ab\r\n"),
            std::string::npos)
      << saved;
  // Entries other than the focused one are left as written.
  EXPECT_NE(saved.find(Entry(1, "1")), std::string::npos);
  EXPECT_NE(saved.find("Help=61626F75740D0A69740D0A"), std::string::npos);

  // A profile gone meanwhile is not made again.
  Form1->Memo6->setPlainText("c");
  fs::remove(folder_ / "Profiles" / "p.prof");
  // Saving after the file was removed writes nothing, yet it still clears the changed state.
  Form1->Button1->click();
  EXPECT_FALSE(fs::exists(folder_ / "Profiles" / "p.prof"));
  EXPECT_FALSE(Form1->Button1->isEnabled());
}

TEST_F(ProfilesTabGui, SaveKeepsPlaceholdersInTheNamesAndSafeIsWrittenOnTheUsersClick) {
  // The % signs are part of both the profile name and the entry name and must come through a save
  // unchanged.
  Write("Profiles/a%S%.prof", kGeneral + Entry(1, "1", "0", "%V% here"));
  Show("a%S%");
  ASSERT_EQ(FromQ(Form1->ComboBox1->currentText()), "a%S%");
  Click(0, 40);
  Form1->Memo6->setPlainText("new");
  Form1->Button1->click();
  TProfPar entry;
  entry.Profile = "a%S%";
  entry.Index = 1;
  ReadProfPar(entry);
  EXPECT_EQ(entry.ProfName, "%V% here");
  EXPECT_EQ(entry.QuelmorParam.Value, "new");
  // A single file in Profiles shows that the save wrote no second file under some other name.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "Profiles"), fs::directory_iterator()), 1);

  ASSERT_TRUE(Form1->CheckBox1->isChecked());
  // A real mouse click on the checkbox writes Safe=0 into the file. The setChecked calls in the
  // showing test leave the file unchanged, as its byte comparison shows.
  QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier,
                    Form1->CheckBox1->mapTo(Form1, Form1->CheckBox1->rect().center()));
  EXPECT_FALSE(Form1->CheckBox1->isChecked());
  EXPECT_FALSE(ProfileIsSafe("a%S%"));
  EXPECT_NE(Read("Profiles/a%S%.prof").find("[General]\r\nSafe=0\r\n"), std::string::npos);
}

TEST_F(ProfilesTabGui, AClickOnAnEmptyListLeavesTheFlagClear) {
  // A profile with no entries gives an empty list, which must survive clicks, a key move and a
  // double click.
  Write("Profiles/p.prof", kGeneral);
  Show("p");
  ASSERT_EQ(List()->count(), 0);
  QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier,
                    List()->viewport()->mapTo(Form1, List()->viewport()->rect().center()));
  QTest::keyClick(Window(), Qt::Key_Down);
  QTest::mouseDClick(Window(), Qt::LeftButton, Qt::NoModifier,
                     List()->viewport()->mapTo(Form1, List()->viewport()->rect().center()));
  // Neither the clicks nor the key filled the panel or enabled Save; only a typed description
  // enables it.
  EXPECT_FALSE(FillingPanel);
  EXPECT_FALSE(Form1->Button1->isEnabled());
  Form1->Memo5->setPlainText("typed");
  EXPECT_TRUE(Form1->Button1->isEnabled());
}

TEST_F(ProfilesTabGui, SettingTheStateOfSelectedRowsLeavesThePanelAlone) {
  // Param_9 counts as a fourth section, so row 3 reads Param_4, which does not exist, and shows
  // "<...>".
  Write("Profiles/p.prof", kGeneral + Entry(1) + Entry(2) + Entry(3) + "[Param_9]\r\nProfName=x\r\n\r\n");
  Show("p");
  ASSERT_EQ(List()->count(), 4);
  Click(0, 40);
  Click(2, 40, Qt::ControlModifier);
  Click(3, 40, Qt::ControlModifier);  // "<...>": entry 4 is not there
  ASSERT_EQ(FromQ(List()->item(3)->text()), "<...>");
  ASSERT_EQ(ShownFile(), "");
  // The first Ctrl-click deselects row 2 and the second selects it again, which makes it focused,
  // so rows 0, 2 and 3 end up selected and the panel shows f3.ltx.
  Click(2, 40, Qt::ControlModifier);
  Click(2, 40, Qt::ControlModifier);  // selected again, focused, shown
  ASSERT_EQ(List()->selectedItems().size(), 3);
  ASSERT_EQ(ShownFile(), "f3.ltx");
  Form1->Memo6->setPlainText("typed");
  for (const auto& [state, flags] :
       std::vector<std::pair<TProfState, std::string>>{{psRemove, "1/1"}, {psIgnore, "0/1"}, {psWrite, "1/0"}}) {
    // Only rows 0 and 2, which have entries, take the state; row 3 stays psIgnore and row 1, which
    // is not selected, stays 0/0. The panel is not refilled, so the typed text survives.
    Form1->SetProfParState(state);
    EXPECT_EQ(Flags(1), flags);
    EXPECT_EQ(Flags(2), "0/0");
    EXPECT_EQ(Flags(3), flags);
    EXPECT_EQ(Form1->ProfStates, (std::vector<TProfState>{state, psIgnore, state, psIgnore}));
    EXPECT_EQ(ShownState(0), state);
    EXPECT_EQ(ShownState(3), psIgnore);
    EXPECT_EQ(ShownFile(), "f3.ltx");
    EXPECT_EQ(Form1->Memo6->toPlainText(), "typed");
  }
  // Setting a state on the "<...>" row never creates its section.
  EXPECT_EQ(Read("Profiles/p.prof").find("Param_4"), std::string::npos);

  const std::string before = Read("Profiles/p.prof");
  SetWriteFailureForTests([](std::size_t) { return true; });
  // A failed write throws, and it leaves the file, the states and the painted pictures at the last
  // state that was written, psWrite.
  EXPECT_THROW(Form1->SetProfParState(psIgnore), Exception);
  SetWriteFailureForTests(nullptr);
  EXPECT_EQ(Read("Profiles/p.prof"), before);
  EXPECT_EQ(Form1->ProfStates, (std::vector<TProfState>{psWrite, psIgnore, psWrite, psIgnore}));
  EXPECT_EQ(ShownState(0), psWrite);
}

TEST_F(ProfilesTabGui, PicturesGoIntoTheShownEntry) {
  // An 8x8 red bitmap, so the pixel at (4, 4) of the shown image is red.
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(QString::fromStdString((folder_ / "pics" / "red.bmp").string()), "BMP"));
  Write("Profiles/p.prof", kGeneral + Entry(1) + Entry(2));
  Show("p");
  Click(1, 40);
  ChoosePicture("red.bmp");
  TProfPar entry;
  entry.Profile = "p";
  entry.Index = 2;
  ReadProfPar(entry);
  // The picture is stored relative to the folder, with a backslash separator.
  EXPECT_EQ(entry.Icon, "pics\\red.bmp");
  EXPECT_EQ(Form1->Image2->pixmap().toImage().pixelColor(4, 4), QColor(Qt::red));
  // The clear-picture button empties the Icon and leaves the other entry as written.
  Form1->SpeedButton20->click();
  ReadProfPar(entry);
  EXPECT_EQ(entry.Icon, "");
  EXPECT_NE(Read("Profiles/p.prof").find(Entry(1)), std::string::npos);
}

TEST_F(ProfilesTabGui, APictureThatDoesNotLoadLeavesTheEntryAndShowsThePlaceholder) {
  Write("pics/broken.bmp", "not a bitmap");
  Write("Profiles/p.prof", kGeneral + Entry(1) + Entry(2));
  Show("p");
  Click(1, 40);
  const std::string before = Read("Profiles/p.prof");
  ChoosePicture("broken.bmp");
  EXPECT_EQ(Read("Profiles/p.prof"), before);
  // The file is unchanged, and Image2 shows the same image as Image3, the placeholder.
  EXPECT_EQ(Form1->Image2->pixmap().toImage(), Form1->Image3->pixmap().toImage());
}

TEST_F(ProfilesTabGui, AKeyHeldWhenTheListLosesTheFocusNoLongerHoldsTheStates) {
  Write("Profiles/p.prof", kGeneral + Entry(1));
  Show("p");
  Click(0, 40);
  QTest::keyPress(Window(), Qt::Key_Control);
  ASSERT_TRUE(Form1->ProfListKeyDown);
  // The focus leaves the list while Ctrl is still down, and the release comes afterwards.
  Form1->Memo5->setFocus();
  PumpEvents();
  QTest::keyRelease(Window(), Qt::Key_Control);
  EXPECT_FALSE(Form1->ProfListKeyDown);
  // With the flag cleared, a click on the picture steps entry 1 from 0/0 to 1/0.
  Click(0, 8);
  EXPECT_EQ(Flags(1), "1/0");
}

TEST_F(ProfilesTabGui, ApplyBacksUpFirstWhenAsked) {
  // A fixed clock lets FormatBackupTime name the folder the apply writes into.
  SetClockForTests(1709474700);
  Write("gamedata/w.ltx", "[s]\r\nk=1\r\n");
  Write("Profiles/p.prof", std::string(kGeneral) +
                               "[Param_1]\r\nProfName=a\r\nEnabled=1\r\nFileName=w.ltx\r\nSection=s\r\nParam=k\r\n"
                               "Value=2\r\n\r\n");
  Show("p");
  Form1->cbBackupPI->setChecked(true);
  // Applying sets k to the profile's Value 2, and because backup was asked for, the old text is
  // copied to a .bak under the time-named folder.
  Form1->Button2->click();
  EXPECT_EQ(Read("gamedata/w.ltx"), "[s]\r\nk=2\r\n");
  EXPECT_EQ(Read("Backup/" + FormatBackupTime() + "/w.ltx.bak"), "[s]\r\nk=1\r\n");
  EXPECT_FALSE(Ui().ProgressShowing());
}

}  // namespace
