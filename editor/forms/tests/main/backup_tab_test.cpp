/*
 * Tests the backup tab of the shared main window, Form1, against a program folder of the test's
 * own. Copies written under Backup/ are scanned when the tab is shown and fill a flat list and a
 * tree of sets; the tests then act on them through the context menu, double clicks and the Delete
 * key. The fixture writes copies, reads both views back as text, clicks tabs the way the mouse
 * does, and answers modal boxes from a polling timer while an action blocks. SetUp and TearDown
 * put Form1 back on the favourites page with the tree off, because every test reuses it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>

#include "GuiFolderTest.h"
#include "ModalHelper.h"
#include "core/StdFunct.h"
#include "forms/FormsUi.h"
#include "forms/dialogs/MessDlg.h"
#include "forms/look/ListStyle.h"
#include "forms/look/QtAnsi.h"
#include "forms/main/MainForm.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

// The backup tab of the real main window, over a program folder of its own.
class BackupTabGui : public GuiFolderTest {
 protected:
  // Form1 is shown and events are pumped before any page is chosen, so tab and item rectangles are
  // laid out by the time the tests click at their centres.
  void SetUp() override {
    MakeFolder("tq_backup_gui_");
    Form1->show();
    PumpEvents(10);
    Form1->SetActivePage(TForm1::pgFavourites);
    // An accessible gamedata folder, so that the user's tab switches stay.
    Form1->Edit3->setText(ToQ(win_));
    // Edit1 holds the program name that is passed to the shell-open hook; the double-click test
    // expects exactly "editor" as that program.
    Form1->Edit1->setText(Q("editor"));
    Form1->cbShowTree->setChecked(false);
  }
  // The hook goes first: several tests install lambdas that capture their local vectors by
  // reference, and those locals are gone once the test body ends.
  void TearDown() override {
    SetShellOpenHookForTests(nullptr);
    Form1->cbShowTree->setChecked(false);
    Form1->SetActivePage(TForm1::pgFavourites);
    Form1->BackupList->clear();
    Form1->BackTree->clear();
    DropFolder();
  }

  // The path uses forward slashes on disk; the views show the same copy with backslashes, as in
  // "s\\a.ltx.bak".
  void WriteCopy(const std::string& rel) { Write("Backup/" + rel, "copy"); }
  bool HasCopy(const std::string& rel) const { return Exists("Backup/" + rel); }

  // Rows are read in display order, so comparisons also check the sort.
  static QStringList ListRows() {
    QStringList rows;
    for (int r = 0; r < Form1->BackupList->count(); ++r) rows << Form1->BackupList->item(r)->text();
    return rows;
  }
  // "set{child,child}|..." of the tree.
  static QString TreeText() {
    // Each top-level node gives its text followed by its direct children in braces. A loose copy
    // at the Backup root sits under a node with empty text, which gives "{loose.bak}".
    QStringList nodes;
    for (int i = 0; i < Form1->BackTree->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* node = Form1->BackTree->topLevelItem(i);
      QStringList children;
      for (int c = 0; c < node->childCount(); ++c) children << node->child(c)->text(0);
      nodes << node->text(0) + "{" + children.join(",") + "}";
    }
    return nodes.join("|");
  }

  // Press and release go to the tab bar itself, so the switch passes through the bar's mouse
  // handling as a user's click would, rather than through SetActivePage. The release carries
  // NoButton because no button is held after it.
  static void ClickTab(int index) {
    QTabBar* bar = Form1->PageControl1->tabBar();
    const QPointF at = bar->tabRect(index).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    QApplication::sendEvent(bar, &release);
  }

  // The modal windows that `action` opens, in order: the question box gets
  // `answer`, a message box is confirmed and its text kept; `whileMessage`
  // runs while a message box is still open.
  static QStringList ModalsDuring(const std::function<void()>& action, const char* answer = "BitBtn1",
                                  const std::function<void()>& whileMessage = {}) {
    // action() blocks inside the nested event loops of the windows it opens, and the timer keeps
    // ticking within them every 10 ms. Each tick handles whatever modal widget is active at that
    // moment. The pump after action() lets the last boxes finish closing before the list is
    // returned.
    QStringList seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        seen << "message:" + box->text();
        // whileMessage runs before accept, so it sees the state while the box is still up, such as
        // the list before any rescan that follows the summary.
        if (whileMessage) whileMessage();
        box->accept();
      } else if (modal == Form5) {
        seen << "ask:" + Form5->windowTitle();
        Form5->findChild<QPushButton*>(answer)->click();
      }
    });
    poll.start(10);
    action();
    PumpEvents(30);
    return seen;
  }

  // Popping the menu up is what sets its items' enabled state, which the tests read afterwards.
  // The menu is hidden again at once so that no popup stays open for the next step.
  static void PopUpBackMenu() {
    Form1->BackMenu->popup(QPoint(0, 0));
    PumpEvents(10);
    Form1->BackMenu->hide();
  }
};

// Each icon is rendered at 16 by 16 in the given mode, so it can be compared pixel for pixel with
// the image list's pictures.
QImage ImageOf(const QIcon& icon, QIcon::Mode mode) { return icon.pixmap(16, 16, mode).toImage(); }

}  // namespace

TEST_F(BackupTabGui, ShowingTheTabScansAndFillsBothViewsCollapsedWithTheirPictures) {
  WriteCopy("s/a.ltx.bak");
  WriteCopy("s/sub/b.ltx.bak");
  WriteCopy("loose.bak");
  WriteCopy("mod2/c.bak");
  WriteCopy("mod/d.bak");
  ClickTab(TForm1::pgBackup);
  ASSERT_EQ(Form1->PageControl1->currentIndex(), TForm1::pgBackup);
  // Rows are sorted by full relative path. "mod2\\c.bak" comes before "mod\\d.bak" because '2'
  // (0x32) has a lower character code than '\\' (0x5C).
  EXPECT_EQ(ListRows(), QStringList({"loose.bak", "mod2\\c.bak", "mod\\d.bak", "s\\a.ltx.bak", "s\\sub\\b.ltx.bak"}));
  // Only the first folder level makes a set; deeper folders stay inside the child's text, as in
  // "sub\\b.ltx.bak".
  EXPECT_EQ(TreeText(), "{loose.bak}|mod2{c.bak}|mod{d.bak}|s{a.ltx.bak,sub\\b.ltx.bak}");
  EXPECT_TRUE(Form1->BackTree->selectedItems().isEmpty());
  for (int i = 0; i < Form1->BackTree->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* node = Form1->BackTree->topLevelItem(i);
    EXPECT_FALSE(node->isExpanded());
    // Set nodes use pictures 16 and 17 of ImageList2 for normal and selected; copies use 14 and
    // 15.
    EXPECT_EQ(ImageOf(node->icon(0), QIcon::Normal), Form1->ImageList2->Pixmap(16).toImage());
    EXPECT_EQ(ImageOf(node->icon(0), QIcon::Selected), Form1->ImageList2->Pixmap(17).toImage());
    EXPECT_EQ(ImageOf(node->child(0)->icon(0), QIcon::Normal), Form1->ImageList2->Pixmap(14).toImage());
    EXPECT_EQ(ImageOf(node->child(0)->icon(0), QIcon::Selected), Form1->ImageList2->Pixmap(15).toImage());
  }

  // A switch by the program shows the sheet too, and the scan is taken anew.
  WriteCopy("new/e.bak");
  // Leaving the page and coming back through SetActivePage scans again, so a copy written after
  // the first scan appears.
  Form1->SetActivePage(TForm1::pgSearch);
  Form1->SetActivePage(TForm1::pgBackup);
  EXPECT_TRUE(ListRows().contains("new\\e.bak"));
  EXPECT_TRUE(TreeText().contains("new{e.bak}"));
}

TEST_F(BackupTabGui, TheStoredViewIsShownAfterTheSettingsAndTheBoxSwitchesBack) {
  // The file is written with CRLF line ends. LoadSettings reads BackupTree=1, which shows the tree
  // and hides the list.
  std::ofstream(folder_ / "Settings.ini") << "[General]\r\nBackupTree=1\r\n";
  Form1->LoadSettings();
  EXPECT_TRUE(Form1->cbShowTree->isChecked());
  EXPECT_FALSE(Form1->BackTree->isHidden());
  EXPECT_TRUE(Form1->BackupList->isHidden());

  Form1->cbShowTree->click();
  EXPECT_TRUE(Form1->BackTree->isHidden());
  EXPECT_FALSE(Form1->BackupList->isHidden());
}

TEST_F(BackupTabGui, TheMenuEnablesItsItemsByTheSelectionOfTheViewShown) {
  WriteCopy("s/a.bak");
  Form1->SetActivePage(TForm1::pgBackup);
  for (bool tree : {false, true}) {
    SCOPED_TRACE(tree ? "tree" : "list");
    Form1->cbShowTree->setChecked(tree);
    Form1->BackupList->clearSelection();
    Form1->BackTree->clearSelection();
    // A selection in the hidden view counts for nothing.
    (tree ? Form1->BackupList->item(0)->setSelected(true) : Form1->BackTree->topLevelItem(0)->setSelected(true));
    PopUpBackMenu();
    // With the only selection in the hidden view, all three items stay disabled.
    for (QAction* item : {Form1->N73, Form1->N75, Form1->N77}) EXPECT_FALSE(item->isEnabled());
    (tree ? Form1->BackTree->topLevelItem(0)->setSelected(true) : Form1->BackupList->item(0)->setSelected(true));
    PopUpBackMenu();
    for (QAction* item : {Form1->N73, Form1->N75, Form1->N77}) EXPECT_TRUE(item->isEnabled());
  }
}

TEST_F(BackupTabGui, DelActsBeforeTheFirstPopupButNotAfterOneWithNothingSelected) {
  WriteCopy("s/a.bak");
  // A fresh TForm1 is used because its menu has never been popped up, which Form1's has.
  TForm1 form;
  form.show();
  ASSERT_TRUE(ActivateWindow(&form));
  form.Edit3->setText(ToQ(win_));
  form.SetActivePage(TForm1::pgBackup);
  ASSERT_EQ(form.BackupList->count(), 1);
  form.BackupList->item(0)->setSelected(true);
  form.BackupList->setFocus();
  PumpEvents(10);
  // Answered with BitBtn2, the question is the only modal window, and the copy remains, as the
  // final check shows.
  EXPECT_EQ(ModalsDuring([&] { SendKey(form.BackupList, Qt::Key_Delete); }, "BitBtn2"),
            QStringList({Q("ask:Удаление...")}));

  form.BackupList->clearSelection();
  // After one popup with an empty selection, Delete opens nothing, even once a row is selected and
  // focused again.
  form.BackMenu->popup(QPoint(0, 0));
  PumpEvents(10);
  form.BackMenu->hide();
  form.BackupList->item(0)->setSelected(true);
  form.BackupList->setFocus();
  PumpEvents(10);
  EXPECT_TRUE(ModalsDuring([&] { SendKey(form.BackupList, Qt::Key_Delete); }).isEmpty());
  EXPECT_TRUE(HasCopy("s/a.bak"));
}

TEST_F(BackupTabGui, ASetAndOneOfItsCopiesSelectedAreDeletedOnceThenTheTabIsScannedAgain) {
  WriteCopy("s/a.bak");
  WriteCopy("s/sub/b.bak");
  WriteCopy("t/c.bak");
  Form1->cbShowTree->setChecked(true);
  Form1->SetActivePage(TForm1::pgBackup);
  ASSERT_EQ(TreeText(), "s{a.bak,sub\\b.bak}|t{c.bak}");
  QTreeWidgetItem* set = Form1->BackTree->topLevelItem(0);
  set->setSelected(true);
  set->child(1)->setSelected(true);

  QStringList listDuringSummary;
  const QStringList modals =
      ModalsDuring([] { Form1->N77Click(); }, "BitBtn1", [&] { listDuringSummary = ListRows(); });
  EXPECT_EQ(modals, QStringList({Q("ask:Удаление..."),
                                 Q("message:Удаленные Файлы:\na.bak; b.bak; \n\nНеудаленные файлы: \n")}));
  // The box shows each LF CR of the summary as one break. The summary comes
  // first, the scan after it.
  EXPECT_EQ(listDuringSummary, QStringList({"s\\a.bak", "s\\sub\\b.bak", "t\\c.bak"}));
  EXPECT_EQ(TreeText(), "t{c.bak}");
  EXPECT_EQ(ListRows(), QStringList({"t\\c.bak"}));
  // Only files are removed; the emptied folder Backup/s/sub stays on disk.
  EXPECT_TRUE(fs::is_directory(folder_ / "Backup/s/sub"));
}

TEST_F(BackupTabGui, ADoubleClickOpensTheSelectedCopiesAndFoldsNothing) {
  WriteCopy("s/a.bak");
  WriteCopy("s/b.bak");
  WriteCopy("t/c.bak");
  std::vector<AnsiString> opened;
  SetShellOpenHookForTests([&](const AnsiString& program, const AnsiString& file) {
    EXPECT_EQ(program, "editor");
    opened.push_back(file);
  });
  Form1->cbShowTree->setChecked(true);
  Form1->SetActivePage(TForm1::pgBackup);
  PumpEvents(10);
  QTreeWidgetItem* set = Form1->BackTree->topLevelItem(0);
  const QRect rect = Form1->BackTree->visualItemRect(set);
  const QPointF at = rect.center();
  QMouseEvent press(QEvent::MouseButtonPress, at, Form1->BackTree->viewport()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, Form1->BackTree->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, at, Form1->BackTree->viewport()->mapToGlobal(at), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  // Press, release, double click, release is the order in which a real double click arrives at the
  // viewport.
  QApplication::sendEvent(Form1->BackTree->viewport(), &press);
  QApplication::sendEvent(Form1->BackTree->viewport(), &release);
  QApplication::sendEvent(Form1->BackTree->viewport(), &dbl);
  QApplication::sendEvent(Form1->BackTree->viewport(), &release);
  // A double click on a set row opens each of its copies in turn, with the set path under the
  // program folder.
  EXPECT_EQ(opened, (std::vector<AnsiString>{win_ + "Backup\\s\\a.bak", win_ + "Backup\\s\\b.bak"}));
  EXPECT_FALSE(set->isExpanded());

  // The list: its selected rows, top to bottom, whatever order they were selected in.
  opened.clear();
  Form1->cbShowTree->setChecked(false);
  // Rows are selected bottom first, but they are opened top to bottom.
  Form1->BackupList->item(2)->setSelected(true);
  Form1->BackupList->item(0)->setSelected(true);
  Form1->BackupListDblClick();
  EXPECT_EQ(opened, (std::vector<AnsiString>{win_ + "Backup\\s\\a.bak", win_ + "Backup\\t\\c.bak"}));

  // A blank editor path starts nothing.
  opened.clear();
  // An editor path of spaces alone counts as blank.
  Form1->Edit1->setText(Q("  "));
  Form1->N73Click();
  EXPECT_TRUE(opened.empty());
}

TEST_F(BackupTabGui, TreeRowsAreDrawnInTheBackupListsColours) {
  WriteCopy("a/1.bak");
  WriteCopy("a/2.bak");
  WriteCopy("b/3.bak");
  WriteCopy("c/4.bak");
  Form1->cbShowTree->setChecked(true);
  Form1->SetActivePage(TForm1::pgBackup);
  // The test overrides slot 7 of the global colour arrays and the list's own colour, then restores
  // all three at the end. EXPECT does not abort the test, so the restore still runs when a pixel
  // check fails.
  constexpr int kSlot = 7;
  const TColor saved[] = {SelColor[kSlot], Color2[kSlot], ControlColor(Form1->BackupList)};
  SelColor[kSlot] = RGBColor(200, 0, 0);
  Color2[kSlot] = RGBColor(0, 200, 0);
  SetControlColor(Form1->BackupList, RGBColor(0, 0, 200));
  // Positions: a 0, 1.bak 1, 2.bak 2, b 3 (collapsed: 3.bak is 4), c 5.
  QTreeWidgetItem* a = Form1->BackTree->topLevelItem(0);
  a->setExpanded(true);
  Form1->BackTree->topLevelItem(2)->setSelected(true);
  Form1->BackTree->resize(300, 200);
  PumpEvents(10);
  const QImage image = Form1->BackTree->viewport()->grab().toImage();

  struct Row {
    const QTreeWidgetItem* node;
    QColor colour;
  } rows[] = {{a, QColor(0, 0, 200)},
              {a->child(0), QColor(0, 200, 0)},
              {a->child(1), QColor(0, 0, 200)},
              {Form1->BackTree->topLevelItem(1), QColor(0, 200, 0)},
              {Form1->BackTree->topLevelItem(2), QColor(200, 0, 0)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.node->text(0).toStdString());
    const QRect rect = Form1->BackTree->visualItemRect(row.node);
    // The indent at the left edge and the far right of the row alike.
    EXPECT_EQ(image.pixelColor(1, rect.top() + 1), row.colour);
    EXPECT_EQ(image.pixelColor(image.width() - 2, rect.bottom() - 1), row.colour);
  }

  SelColor[kSlot] = saved[0];
  Color2[kSlot] = saved[1];
  SetControlColor(Form1->BackupList, saved[2]);
}

// Only the left button's double click opens, in either view.
TEST_F(BackupTabGui, ADoubleClickOfAnotherButtonOpensNothing) {
  WriteCopy("s/a.bak");
  std::vector<AnsiString> opened;
  SetShellOpenHookForTests([&](const AnsiString&, const AnsiString& file) { opened.push_back(file); });
  Form1->SetActivePage(TForm1::pgBackup);
  Form1->BackupList->item(0)->setSelected(true);
  // Both views hold a selection, so whichever view is shown has something to open.
  Form1->BackTree->topLevelItem(0)->setSelected(true);
  for (const bool tree : {false, true}) {
    SCOPED_TRACE(tree ? "tree" : "list");
    Form1->cbShowTree->setChecked(tree);
    QWidget* viewport = tree ? Form1->BackTree->viewport() : Form1->BackupList->viewport();
    // The left button comes last, so any open caused by the right or middle button would show up
    // as an extra entry before the expected one.
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton, Qt::LeftButton}) {
      const QPointF at(5, 5);
      QMouseEvent dbl(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), button, button, Qt::NoModifier);
      QApplication::sendEvent(viewport, &dbl);
    }
    EXPECT_EQ(opened, std::vector<AnsiString>{win_ + "Backup\\s\\a.bak"});
    opened.clear();
  }
}

// A right click opens the menu and selects nothing, so the menu acts on the
// copies the user chose, and stays disabled when none is chosen; a middle
// click selects nothing either.
TEST_F(BackupTabGui, ARightClickLeavesTheSelectionAsItWas) {
  WriteCopy("s/a.bak");
  WriteCopy("t/b.bak");
  Form1->SetActivePage(TForm1::pgBackup);
  for (const bool tree : {false, true}) {
    SCOPED_TRACE(tree ? "tree" : "list");
    Form1->cbShowTree->setChecked(tree);
    // Both views are driven through QAbstractItemView, so the same model-index steps serve the
    // list and the tree.
    QAbstractItemView* view = tree ? static_cast<QAbstractItemView*>(Form1->BackTree) : Form1->BackupList;
    view->clearSelection();
    const QModelIndex first = view->model()->index(0, 0), second = view->model()->index(1, 0);
    for (const bool chosen : {false, true}) {
      // On the second pass only the first row is chosen, through the selection model; the clicks
      // then land on the second row.
      if (chosen) view->selectionModel()->select(first, QItemSelectionModel::Select);
      const QPointF at = view->visualRect(second).center();
      // The middle button selects nothing either.
      for (const Qt::MouseButton button : {Qt::MiddleButton, Qt::RightButton})
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
          QMouseEvent click(type, at, view->viewport()->mapToGlobal(at), button,
                            type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
          QApplication::sendEvent(view->viewport(), &click);
        }
      EXPECT_FALSE(view->selectionModel()->isSelected(second));
      EXPECT_EQ(view->selectionModel()->isSelected(first), chosen);
      // The context-menu event is sent straight to the viewport after the clicks. N77 is enabled
      // only when the first row was chosen beforehand.
      QContextMenuEvent menu(QContextMenuEvent::Mouse, at.toPoint(), view->viewport()->mapToGlobal(at.toPoint()));
      QApplication::sendEvent(view->viewport(), &menu);
      PumpEvents(10);
      EXPECT_TRUE(Form1->BackMenu->isVisible());
      EXPECT_EQ(Form1->N77->isEnabled(), chosen);
      Form1->BackMenu->hide();
    }
  }
}

// Through the window, as the user clicks: the menu still comes up.
TEST_F(BackupTabGui, ARightClickOnTheWindowOpensTheMenuOverTheChosenCopies) {
  WriteCopy("s/a.bak");
  WriteCopy("t/b.bak");
  Form1->SetActivePage(TForm1::pgBackup);
  PumpEvents(20);
  QListWidget* view = Form1->BackupList;
  view->item(0)->setSelected(true);
  const QPoint at = view->visualItemRect(view->item(1)).center();
  QWindow* window = Form1->windowHandle();
  ASSERT_TRUE(window);
  // QTest sends to the QWindow in window coordinates, so the item's centre is mapped from the
  // viewport up to Form1. This takes the window system's path rather than sending events directly
  // to a widget.
  const QPoint inWindow = view->viewport()->mapTo(Form1, at);
  QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, inWindow);
  PumpEvents(10);
  QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, inWindow);
  PumpEvents(20);
  EXPECT_TRUE(Form1->BackMenu->isVisible());
  EXPECT_FALSE(view->item(1)->isSelected());
  EXPECT_TRUE(view->item(0)->isSelected());
  EXPECT_TRUE(Form1->N77->isEnabled());
  Form1->BackMenu->hide();
}
