/*
 * Drives the search tab of the running main window: masks typed into Memo2 fill ListBox1 with
 * matching files under gamedata, and choosing rows walks down to ListBox2's sections, ListBox3's
 * keys and the value in Memo3. Popup menu items add the selected rows to favourites pages (.izbr)
 * or profiles (.prof), back them up, hand them to the extended search or open them. A shell hook
 * records each open in started_ instead of starting a program. Dialogs are answered by handlers
 * registered before the action that opens them. SetUp enables the menu items again, and TearDown
 * runs an empty search so each test starts with empty lists.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "GuiFolderTest.h"
#include "ModalHelper.h"
#include "core/Profile_Izbr_Function.h"
#include "core/StdFunct.h"
#include "forms/FormsUi.h"
#include "forms/dialogs/AddProf.h"
#include "forms/dialogs/Dlg.h"
#include "forms/dialogs/EdMessDld.h"
#include "forms/dialogs/wSearch.h"
#include "forms/look/PopupMenus.h"
#include "forms/look/QtAnsi.h"
#include "forms/look/VclLook.h"
#include "forms/main/MainForm.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

// The search tab of the real main window over a gamedata folder of the test's own.
class SearchTabGui : public GuiFolderTest {
 protected:
  void SetUp() override {
    MakeFolder("tq_searchtab_gui_");
    // Each open records the editor's path and the file's path; nothing is started.
    SetShellOpenHookForTests(
        [this](const AnsiString& program, const AnsiString& path) { started_.emplace_back(program, path); });
    // The editor path only has to be non-empty, because the hook merely records it.
    Form1->Edit1->setText(QStringLiteral("Z:\\usr\\bin\\editor"));
    Form1->cbBackSearch->setChecked(false);
    // The menus keep the state of their last opening from test to test.
    SetPopupItemsEnabled(Form1->PopupMenu4, {Form1->N19, Form1->N17, Form1->N28, Form1->N78, Form1->BackUp5}, true);
    SetPopupItemsEnabled(Form1->PopupMenu5, {Form1->N20, Form1->N22}, true);
    SetPopupItemsEnabled(Form1->PopupMenu6, {Form1->N24, Form1->N26}, true);
    Form1->SetActivePage(TForm1::pgSearch);
    Form1->show();
    ASSERT_TRUE(ActivateWindow(Form1));
  }
  void TearDown() override {
    SetShellOpenHookForTests(nullptr);
    SetMemoLines(Form1->Memo2, {});
    // An empty mask memo empties the lists and the value, as the silent-empty test checks.
    Click(Form1->SpeedButton2);
    Form1->ReloadFileCombo("", Form1->ComboBox2);
    Form1->ReloadFileCombo("", Form1->ComboBox1);
    DropFolder();
  }

  static void Click(QAbstractButton* button) { SendClick(button, QPointF(button->rect().center())); }
  static void Search(const QStringList& masks) {
    SetMemoLines(Form1->Memo2, masks);
    Click(Form1->SpeedButton2);
  }
  static void ClickRow(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = {}) {
    // A row scrolled out of view would have its rectangle outside the viewport, and the click
    // would miss it.
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(list->item(row)).center());
  }
  static QStringList Rows(const QListWidget* list) {
    QStringList rows;
    for (int r = 0; r < list->count(); ++r) rows << list->item(r)->text();
    return rows;
  }
  static std::vector<int> Selected(const QListWidget* list) {
    std::vector<int> rows;
    for (int r = 0; r < list->count(); ++r)
      if (list->item(r)->isSelected()) rows.push_back(r);
    return rows;
  }
  // Two files of two sections each, found by "*.ltx".
  void TwoFiles() {
    Write("gamedata/w.ltx", "[s]\r\nk1=10\r\nk2=20\r\nk3=30\r\n[a]\r\nz=1\r\n");
    Write("gamedata/sub/v.ltx", "[m]\r\nq=5\r\n[n]\r\nr=6\r\n");
    Search({QStringLiteral("*.ltx")});
    // Rows are relative to gamedata, use backslashes and come in this order, so row 0 is sub\v.ltx
    // and row 1 is w.ltx; sections sort as "a", "s" and "m", "n".
    ASSERT_EQ(Rows(Form1->ListBox1), (QStringList{"sub\\v.ltx", "w.ltx"}));
  }

  std::vector<std::pair<AnsiString, AnsiString>> started_;
};

TEST_F(SearchTabGui, SearchListsEveryMatchInOrderWithTheFirstRowCurrentAndNoneSelected) {
  for (const char* name : {"b.ltx", "A.ltx", "a.LTX", "Ёж.ltx", "еж.ltx", "Жук.ltx", "z.xml", "sub/c.ltx"})
    Write(std::string("gamedata/") + name, "[s]\r\nk=1\r\n");
  // A line naming a folder matches nothing; the edit not yet saved counts.
  Search({QStringLiteral("*.ltx"), QStringLiteral("b.*"), QStringLiteral("sub\\*.ltx"), QStringLiteral("sub/c.ltx")});
  EXPECT_EQ(Rows(Form1->ListBox1),
            (QStringList{"A.ltx", "a.LTX", "b.ltx", "b.ltx", "sub\\c.ltx", Q("еж.ltx"), Q("Ёж.ltx"), Q("Жук.ltx")}));
  // The first row is current but not selected, so nothing walks down to the sections.
  EXPECT_EQ(Form1->ListBox1->currentRow(), 0);
  EXPECT_TRUE(Selected(Form1->ListBox1).empty());
  EXPECT_EQ(Form1->ListBox2->count(), 0);

  // A mask matching every name lists the folders too, but never a folder's
  // own "." and "..": a folder has no sections, and the editor gets it.
  Search({QStringLiteral("*")});
  const QStringList all = Rows(Form1->ListBox1);
  EXPECT_EQ(all, (QStringList{"A.ltx", "a.LTX", "b.ltx", "sub", "sub\\c.ltx", "z.xml", Q("еж.ltx"), Q("Ёж.ltx"),
                              Q("Жук.ltx")}));
  // The folder's row gives no sections, yet the open button hands its full expanded path to the
  // hook.
  ClickRow(Form1->ListBox1, static_cast<int>(all.indexOf(QStringLiteral("sub"))));
  EXPECT_EQ(Form1->ListBox2->count(), 0);
  Click(Form1->SpeedButton4);
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].second, ExpandFileName(GamePath + "sub"));
}

TEST_F(SearchTabGui, AnEmptyMaskMemoEmptiesTheFourControlsSilently) {
  TwoFiles();
  // Row 1 is w.ltx, section row 1 is s and key row 0 is k1, so the value shown is 10.
  ClickRow(Form1->ListBox1, 1);
  ClickRow(Form1->ListBox2, 1);
  ClickRow(Form1->ListBox3, 0);
  ASSERT_EQ(Form1->Memo3->toPlainText(), QStringLiteral("10"));
  Search({});
  for (QListWidget* list : {Form1->ListBox1, Form1->ListBox2, Form1->ListBox3}) EXPECT_EQ(list->count(), 0);
  EXPECT_TRUE(Form1->Memo3->toPlainText().isEmpty());
  // The empty search opened no dialog.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(SearchTabGui, AClickDuringASearchStartsNoSecondOne) {
  for (int i = 0; i < 30; ++i) Write("gamedata/f" + std::to_string(i) + ".ltx", "");
  Search({QStringLiteral("*.ltx")});
  ASSERT_EQ(Form1->ListBox1->count(), 30);
  // The list is empty only while the search runs.
  bool clickedInside = false;
  // The zero-delay timer fires inside the search's own event processing, while the list is still
  // empty, and presses the search button again from there.
  QTimer::singleShot(0, Form1, [&] {
    clickedInside = Form1->ListBox1->count() == 0;
    Click(Form1->SpeedButton2);
  });
  Search({QStringLiteral("*.ltx")});
  EXPECT_TRUE(clickedInside);
  // The nested click started no second search, and the result is still the 30 files.
  EXPECT_EQ(Form1->ListBox1->count(), 30);
}

TEST_F(SearchTabGui, WalkingDownKeepsOnlyTheCurrentRowAboveSelected) {
  TwoFiles();
  QListWidget* files = Form1->ListBox1;
  QListWidget* sections = Form1->ListBox2;
  QListWidget* keys = Form1->ListBox3;
  ClickRow(files, 0);
  // Both files are selected and w.ltx is current, so the sections shown are w.ltx's.
  ClickRow(files, 1, Qt::ControlModifier);
  EXPECT_EQ(Selected(files), (std::vector<int>{0, 1}));
  EXPECT_EQ(Rows(sections), (QStringList{"a", "s"}));
  EXPECT_EQ(sections->currentRow(), 0);
  EXPECT_TRUE(Selected(sections).empty());

  // Walking down to a section reduces the file selection to the current file.
  ClickRow(sections, 1);
  EXPECT_EQ(Selected(files), std::vector<int>{1});
  EXPECT_EQ(Rows(keys), (QStringList{"k1", "k2", "k3"}));
  ClickRow(keys, 1);
  ClickRow(keys, 2, Qt::ShiftModifier);
  // Shift-selecting k2 to k3 leaves k3 current, and the value shown is k3's, 30.
  EXPECT_EQ(Form1->Memo3->toPlainText(), QStringLiteral("30"));
  EXPECT_EQ(Selected(keys), (std::vector<int>{1, 2}));

  ClickRow(sections, 0, Qt::ControlModifier);
  EXPECT_EQ(Selected(sections), (std::vector<int>{0, 1}));
  // Clicking key z of section a reduces the section selection to section a, and the value becomes
  // z's, 1.
  ClickRow(keys, 0);
  EXPECT_EQ(Selected(sections), std::vector<int>{0});
  EXPECT_EQ(Form1->Memo3->toPlainText(), QStringLiteral("1"));

  // Ctrl+arrows move only the current row, and the lists below follow it.
  files->setFocus();
  // Ctrl+Up moves only the current row to sub\v.ltx, leaving row 1 the only selected one; the
  // sections follow the current row, and the keys and the value empty.
  SendKey(files, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(files->currentRow(), 0);
  EXPECT_EQ(Selected(files), std::vector<int>{1});
  EXPECT_EQ(Rows(sections), (QStringList{"m", "n"}));
  EXPECT_EQ(keys->count(), 0);
  EXPECT_TRUE(Form1->Memo3->toPlainText().isEmpty());
  SendKey(files, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(Rows(sections), (QStringList{"a", "s"}));
}

// A list takes only the left button, as a list box does: another button's
// click or double click moves nothing and walks nothing down.
TEST_F(SearchTabGui, OtherButtonsMoveNothing) {
  TwoFiles();
  QListWidget* files = Form1->ListBox1;
  ClickRow(files, 0);
  ASSERT_EQ(Rows(Form1->ListBox2), (QStringList{"m", "n"}));
  // The right button is included as well; any popup it opens is closed before the checks.
  for (Qt::MouseButton button : {Qt::MiddleButton, Qt::RightButton, Qt::BackButton}) {
    SCOPED_TRACE(static_cast<int>(button));
    // The clicks go to row 1 while row 0 is current and selected, so any reaction would show in
    // the row or in the sections.
    const QPoint other = files->visualItemRect(files->item(1)).center();
    QTest::mouseClick(files->viewport(), button, {}, other);
    QTest::mouseDClick(files->viewport(), button, {}, other);
    QTest::mouseClick(files->viewport(), button, Qt::ControlModifier, other);
    PumpEvents(5);
    for (QWidget* popup = QApplication::activePopupWidget(); popup; popup = QApplication::activePopupWidget())
      popup->close();
    EXPECT_EQ(files->currentRow(), 0);
    EXPECT_EQ(Selected(files), std::vector<int>{0});
    EXPECT_EQ(Rows(Form1->ListBox2), (QStringList{"m", "n"}));
    EXPECT_TRUE(started_.empty());
  }
}

TEST_F(SearchTabGui, ValuesWholeBigSectionsWholeAndAGoneFileEmpty) {
  // A value of 3000 x's followed by a 5, so a shown value that ends in 5 was not cut short.
  const std::string value(3000, 'x');
  std::string big = "[v]\r\nlong=" + value + "5\r\n[many]\r\n";
  // Keys run from key_10000 to key_11999, so the last of the 2000 rows is key_11999.
  for (int k = 0; k < 2000; ++k) big += "key_" + std::to_string(10000 + k) + "=1\r\n";
  Write("gamedata/big.ltx", big);
  Write("gamedata/gone.ltx", "[s]\r\nk=1\r\n");
  Search({QStringLiteral("*.ltx")});
  ASSERT_EQ(Rows(Form1->ListBox1), (QStringList{"big.ltx", "gone.ltx"}));
  ClickRow(Form1->ListBox1, 0);
  ClickRow(Form1->ListBox2, 1);
  ClickRow(Form1->ListBox3, 0);
  EXPECT_EQ(Form1->Memo3->toPlainText().toStdString(), value + "5");
  ClickRow(Form1->ListBox2, 0);
  ASSERT_EQ(Form1->ListBox3->count(), 2000);
  EXPECT_EQ(Form1->ListBox3->item(1999)->text(), QStringLiteral("key_11999"));

  fs::remove(folder_ / "gamedata/gone.ltx");
  // A file removed after the search lists no sections when clicked.
  ClickRow(Form1->ListBox1, 1);
  EXPECT_EQ(Form1->ListBox2->count(), 0);
}

// The six add commands through their dialogs: OK adds the selected rows to
// the typed group or profile, Cancel adds nothing; both reload the combo.
TEST_F(SearchTabGui, AddCommands) {
  struct Case {
    QAction* TForm1::*item;
    // The entries count is the number of keys the selection covers: both files give 3+1 keys of
    // w.ltx and 1+1 of v.ltx, 6 in all; both sections of w.ltx give 4, and k2 with k3 gives 2.
    int listLevel;  // which list's rows are selected: 1 files, 2 sections, 3 keys
    bool favourites;
    int entries;
  };
  const Case cases[] = {
      {&TForm1::N19, 1, true, 6},  {&TForm1::N17, 1, false, 6}, {&TForm1::N20, 2, true, 4},
      {&TForm1::N22, 2, false, 4}, {&TForm1::N24, 3, true, 2},  {&TForm1::N26, 3, false, 2},
  };
  TwoFiles();
  int n = 0;
  for (const Case& c : cases) {
    for (bool ok : {true, false}) {
      SCOPED_TRACE(std::to_string(n) + (ok ? " ok" : " cancel"));
      // Each run uses a new target name, so no run can find a file left by an earlier one.
      const QString target = QStringLiteral("t%1").arg(n++);
      // Both files, the sections of w.ltx, its keys k2 and k3 of section s.
      ClickRow(Form1->ListBox1, 1);
      ClickRow(Form1->ListBox2, 1);
      ClickRow(Form1->ListBox3, 1);
      if (c.listLevel == 1) ClickRow(Form1->ListBox1, 0, Qt::ControlModifier);
      if (c.listLevel == 2) ClickRow(Form1->ListBox2, 0, Qt::ControlModifier);
      if (c.listLevel == 3) ClickRow(Form1->ListBox3, 2, Qt::ShiftModifier);
      WhenModalOpens([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), Q("Добавление..."));
        QComboBox* combo = modal->findChild<QComboBox*>("ComboBox1");
        combo->setEditText(target);
        // The two dialogs put OK on different buttons, Button1 for favourites and Button2 for
        // profiles, so this picks OK or Cancel as the run asks.
        const char* button = c.favourites == ok ? "Button1" : "Button2";
        QTimer::singleShot(0, modal->findChild<QPushButton*>(button), &QPushButton::click);
      });
      (Form1->*c.item)->trigger();
      PumpEvents(5);
      const std::string file =
          c.favourites ? "Pages/" + target.toStdString() + ".izbr" : "Profiles/" + target.toStdString() + ".prof";
      QComboBox* combo = c.favourites ? Form1->ComboBox2 : Form1->ComboBox1;
      if (ok) {
        const std::string text = Read(file);
        // Param_N present and Param_N+1 absent show that exactly the expected number of entries
        // was written.
        EXPECT_NE(text.find("[Param_" + std::to_string(c.entries) + "]"), std::string::npos) << text;
        EXPECT_EQ(text.find("[Param_" + std::to_string(c.entries + 1) + "]"), std::string::npos) << text;
        EXPECT_GE(combo->findText(target), 0);
      } else {
        EXPECT_FALSE(fs::exists(folder_ / file));
      }
    }
  }
  // Backup on search is off, so no run made copies.
  EXPECT_FALSE(fs::exists(folder_ / "Backup"));
}

TEST_F(SearchTabGui, AddsThatStopBeforeTheirDialog) {
  TwoFiles();
  int dialogs = 0;
  QTimer watch;
  // Every 5 ms any modal window is counted and rejected, so a dialog that does open cannot block
  // the test.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      ++dialogs;
      static_cast<QDialog*>(modal)->reject();
    }
  });
  watch.start(5);
  // A page that exists only on disk: it shows up in ComboBox2 only if something reloads the combo.
  Write("Pages/extra.izbr", "");
  // No file selected (the first row is only current), and below the depth
  // of the section and key commands: nothing opens, nothing is reloaded.
  for (QAction* item : {Form1->N19, Form1->N17, Form1->N20, Form1->N22, Form1->N24, Form1->N26}) item->trigger();
  ClickRow(Form1->ListBox1, 0);
  // With a file selected but no key selected, the key commands still stop before their dialog.
  for (QAction* item : {Form1->N24, Form1->N26}) item->trigger();
  PumpEvents(20);
  EXPECT_EQ(dialogs, 0);
  EXPECT_LT(Form1->ComboBox2->findText(QStringLiteral("extra")), 0);

  // The section commands with no section selected still ask, and reload.
  Form1->N20->trigger();
  PumpEvents(20);
  EXPECT_EQ(dialogs, 1);
  EXPECT_GE(Form1->ComboBox2->findText(QStringLiteral("extra")), 0);
}

TEST_F(SearchTabGui, BackupOptionGivesTheFirstCopies) {
  TwoFiles();
  Form1->cbBackSearch->setChecked(true);
  ClickRow(Form1->ListBox1, 0);
  ClickRow(Form1->ListBox1, 1, Qt::ControlModifier);
  // The handler is registered before the trigger, because the dialog blocks inside it.
  ClickWhenModal(QStringLiteral("Button2"));  // OK of the profile dialog
  Form1->N17->trigger();
  // Copies keep the subfolder and take a .bak suffix under the [first] folder.
  EXPECT_EQ(Read("Backup/[first]/w.ltx.bak"), Read("gamedata/w.ltx"));
  EXPECT_EQ(Read("Backup/[first]/sub/v.ltx.bak"), Read("gamedata/sub/v.ltx"));
}

TEST_F(SearchTabGui, MenusFollowTheSelectionAndADisabledItemsShortcutDoesNothing) {
  TwoFiles();
  QListWidget* files = Form1->ListBox1;
  const std::vector<QAction*> fileItems = {Form1->N19, Form1->N17, Form1->N28, Form1->N78, Form1->BackUp5};
  // Popping the menu up lets it set its items from the current selection; it is hidden again
  // straight away.
  auto open = [](QMenu* menu) {
    menu->popup(QPoint(10, 10));
    PumpEvents(5);
    menu->hide();
  };
  open(Form1->PopupMenu4);
  // Nothing is selected yet, so all five file items are disabled and their Ctrl+O shortcut starts
  // nothing.
  for (QAction* item : fileItems) EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
  files->setFocus();
  SendKey(files, Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(started_.empty());

  ClickRow(files, 1);
  // The state holds until the menu opens again.
  SendKey(files, Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(started_.empty());
  // The items are enabled only once the menu is opened again after the selection.
  open(Form1->PopupMenu4);
  for (QAction* item : fileItems) EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
  SendKey(files, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(started_.size(), 1u);

  for (auto [menu, list, items] :
       {std::tuple{Form1->PopupMenu5, Form1->ListBox2, std::vector<QAction*>{Form1->N20, Form1->N22}},
        std::tuple{Form1->PopupMenu6, Form1->ListBox3, std::vector<QAction*>{Form1->N24, Form1->N26}}}) {
    // Section s is selected, so the section items are enabled; selecting a section leaves no key
    // selected, so the key items stay disabled.
    ClickRow(Form1->ListBox2, 1);
    open(menu);
    const bool selected = !Selected(list).empty();
    for (QAction* item : items) EXPECT_EQ(item->isEnabled(), selected) << item->objectName().toStdString();
  }
  ClickRow(Form1->ListBox3, 0);
  open(Form1->PopupMenu6);
  // Selecting key k1 enables the key items once the menu opens again.
  EXPECT_TRUE(Form1->N24->isEnabled());
}

TEST_F(SearchTabGui, OpenInTheEditor) {
  TwoFiles();
  // Nothing yet selected: nothing starts.
  Click(Form1->SpeedButton4);
  EXPECT_TRUE(started_.empty());
  ClickRow(Form1->ListBox1, 0);
  ClickRow(Form1->ListBox1, 1, Qt::ControlModifier);
  Click(Form1->SpeedButton4);
  const AnsiString editor = "Z:\\usr\\bin\\editor";
  ASSERT_EQ(started_.size(), 2u);
  // Each selected file is opened in list order, with its full path under the game folder.
  EXPECT_EQ(started_[0], std::make_pair(editor, GamePath + "sub\\v.ltx"));
  EXPECT_EQ(started_[1], std::make_pair(editor, GamePath + "w.ltx"));

  QListWidget* files = Form1->ListBox1;
  ClickRow(files, 1);
  started_.clear();
  // A left double click on a row opens that row alone.
  QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->item(1)).center());
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].second, GamePath + "w.ltx");

  started_.clear();
  Form1->Edit1->clear();
  // With no editor set, neither the button nor the N28 item starts anything, and after an empty
  // search there is no row left to open.
  Click(Form1->SpeedButton4);
  Form1->N28->trigger();
  Form1->Edit1->setText(QStringLiteral("Z:\\usr\\bin\\editor"));
  Search({});
  Click(Form1->SpeedButton4);
  EXPECT_TRUE(started_.empty());
}

TEST_F(SearchTabGui, NamedBackupAndTheExtendedSearchHandOver) {
  TwoFiles();
  ClickRow(Form1->ListBox1, 0);
  ClickRow(Form1->ListBox1, 1, Qt::ControlModifier);
  WhenModalOpens([](QWidget* modal) {
    EXPECT_EQ(modal->windowTitle(), QStringLiteral("BackUp"));
    Form6->LabeledEdit1->setText(QStringLiteral("named"));
    QTimer::singleShot(0, Form6->BitBtn2, &QPushButton::click);
  });
  // The named backup copies both selected files, subfolders kept, into Backup/named.
  Form1->BackUp5->trigger();
  EXPECT_EQ(Read("Backup/named/w.ltx.bak"), Read("gamedata/w.ltx"));
  EXPECT_EQ(Read("Backup/named/sub/v.ltx.bak"), Read("gamedata/sub/v.ltx"));

  Write("Pages/fromwindow.izbr", "");
  Write("Profiles/fromwindow.prof", "");
  Form1->cbBackSearch->setChecked(true);
  WhenModalOpens([](QWidget* modal) {
    // Form11 is the extended search window; closing it with 2 returns control to the main window.
    EXPECT_EQ(modal, Form11);
    Form11->done(2);
  });
  Form1->N78->trigger();
  // The extended search gets the selected files, the backup flag follows cbBackSearch, and both
  // combos are reloaded, so the pages and profiles written beforehand are listed.
  EXPECT_EQ(FindFiles.Strings(), (std::vector<AnsiString>{"sub\\v.ltx", "w.ltx"}));
  EXPECT_TRUE(BackSearchOn);
  EXPECT_GE(Form1->ComboBox2->findText(QStringLiteral("fromwindow")), 0);
  EXPECT_GE(Form1->ComboBox1->findText(QStringLiteral("fromwindow")), 0);
}

// Each item's shortcut runs it while its list has the focus.
TEST_F(SearchTabGui, ShortcutsRunTheirItemsFromTheirList) {
  struct Case {
    QListWidget* TForm1::*list;
    int key;
    QString title;  // of the window the item opens
  };
  const Case cases[] = {
      {&TForm1::ListBox1, Qt::Key_I, Q("Добавление...")},       {&TForm1::ListBox1, Qt::Key_P, Q("Добавление...")},
      {&TForm1::ListBox1, Qt::Key_B, QStringLiteral("BackUp")}, {&TForm1::ListBox2, Qt::Key_I, Q("Добавление...")},
      {&TForm1::ListBox2, Qt::Key_P, Q("Добавление...")},       {&TForm1::ListBox3, Qt::Key_I, Q("Добавление...")},
      {&TForm1::ListBox3, Qt::Key_P, Q("Добавление...")},
  };
  TwoFiles();
  // Rows are chosen at each level so that every list has a selection for its shortcuts to act on.
  ClickRow(Form1->ListBox1, 1);
  ClickRow(Form1->ListBox2, 1);
  ClickRow(Form1->ListBox3, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString() + " " + std::to_string(c.key));
    QString seen;
    WhenModalOpens([&](QWidget* modal) {
      seen = modal->windowTitle();
      static_cast<QDialog*>(modal)->reject();
    });
    ASSERT_TRUE(ActivateWindow(Form1));  // as the window system does when a dialog closes
    (Form1->*c.list)->setFocus();
    SendKey(Form1->*c.list, c.key, Qt::ControlModifier);
    PumpEvents(5);
    EXPECT_EQ(seen, c.title);
  }
  QString seen;
  WhenModalOpens([&](QWidget* modal) {
    seen = modal->objectName();
    static_cast<QDialog*>(modal)->done(2);
  });
  ASSERT_TRUE(ActivateWindow(Form1));
  Form1->ListBox1->setFocus();
  SendKey(Form1->ListBox1, Qt::Key_F, Qt::ControlModifier);
  PumpEvents(5);
  EXPECT_EQ(seen, Form11->objectName());
}

// A copy that fails ends the run at its file with the error box; the copies
// before it stay and the files after it are not copied.
TEST_F(SearchTabGui, NamedBackupEndsAtAFailingCopyWithTheErrorShown) {
  for (const char* name : {"a.ltx", "b.ltx", "c.ltx"}) Write(std::string("gamedata/") + name, "[s]\r\nk=1\r\n");
  // A folder standing at b.ltx.bak's path makes the second copy fail.
  fs::create_directories(folder_ / "Backup/named/b.ltx.bak");  // a folder where the copy should go
  Search({QStringLiteral("*.ltx")});
  QListWidget* files = Form1->ListBox1;
  ClickRow(files, 0);
  ClickRow(files, 2, Qt::ShiftModifier);
  QString shown;
  WhenModalOpens([&](QWidget*) {
    Form6->LabeledEdit1->setText(QStringLiteral("named"));
    // The error box opens only after the backup dialog is answered, so its handler is registered
    // from inside the first one.
    WhenModalOpens([&](QWidget* box) {
      shown = box->objectName();
      QTimer::singleShot(0, box, [box] { static_cast<QDialog*>(box)->accept(); });
    });
    QTimer::singleShot(0, Form6->BitBtn2, &QPushButton::click);
  });
  files->setFocus();
  SendKey(files, Qt::Key_B, Qt::ControlModifier);
  PumpEvents(20);
  EXPECT_EQ(shown, QStringLiteral("ExceptionBox"));
  // a.ltx was copied before the failure, and c.ltx was never reached.
  EXPECT_EQ(Read("Backup/named/a.ltx.bak"), Read("gamedata/a.ltx"));
  EXPECT_FALSE(fs::exists(folder_ / "Backup/named/c.ltx.bak"));
}

}  // namespace
