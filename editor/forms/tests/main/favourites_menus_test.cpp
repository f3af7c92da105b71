/*
 * Drives the favourites tab's two context menus of the real main window (Form1): the entry menu
 * over ListBox5 and the group menu behind BitBtn2, each in a folder of the test's own. Answerer
 * polls the active modal widget every 5 ms while it lives. It answers the question, input, memo
 * and choose-a-name boxes from queues, answers message boxes with OK, and records every box in
 * `seen`. The fixture writes group files under Pages and a game file, and StartUp reloads the
 * group and profile combos. Tests then act through menu items, keys and double clicks, and compare
 * files, combo items, list rows, recorded boxes and the shell-open records in started_.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "GuiFolderTest.h"
#include "ModalHelper.h"
#include "core/Profile_Izbr_Function.h"
#include "core/StdFunct.h"
#include "core/UserInterface.h"
#include "forms/FormsUi.h"
#include "forms/dialogs/EdMessDld.h"
#include "forms/dialogs/MessDlg.h"
#include "forms/dialogs/SelIzbOrProf.h"
#include "forms/dialogs/ZnachDlg.h"
#include "forms/look/QtAnsi.h"
#include "forms/main/MainForm.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"
#include "platform/StrUtils.h"

namespace fs = std::filesystem;

namespace {

// Answers every window that opens while it lives and records it:
// - the question box (Form5) with the next button name of `Ask` ("&Нет",
//   BitBtn2, when none is left);
// - the input box (Form6), the memo box (Form3) and the choose-a-name box
//   (Form10) with the next text of their queue and OK, or Cancel for
//   nullopt or when the queue is empty;
// - message and error boxes with OK.
class Answerer {
 public:
  // The timer runs only while the Answerer exists, so boxes are answered only inside the block
  // that creates one; the tests open a block for each phase for this reason.
  Answerer() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  // Object names of Form5's buttons, taken front first, one per question box.
  std::deque<QString> Ask;
  // Each entry is used by the next opening of its box; nullopt means Cancel.
  std::deque<std::optional<QString>> Input, Memo, Choose;
  // One line per box answered, in order: "ask:", "input:", "memo:" or "choose:" with the title and
  // shown text, or the message box's object name and text.
  QStringList seen;

 private:
  // Takes the front of the queue, if any. With a text, it puts the text into whichever of
  // QLineEdit, QPlainTextEdit or QComboBox `edit` is, then presses ok; otherwise it presses
  // cancel. Example: Input {"set1"} sets LabeledEdit1 of Form6 to "set1" and presses its BitBtn2.
  template <class Dialog>
  void Answer(Dialog* dialog, std::deque<std::optional<QString>>& queue, QWidget* edit, QPushButton* ok,
              QPushButton* cancel) {
    std::optional<QString> text;
    if (!queue.empty()) {
      text = queue.front();
      queue.pop_front();
    }
    if (text) {
      if (auto* line = qobject_cast<QLineEdit*>(edit)) line->setText(*text);
      if (auto* memo = qobject_cast<QPlainTextEdit*>(edit)) memo->setPlainText(*text);
      if (auto* combo = qobject_cast<QComboBox*>(edit)) combo->setEditText(*text);
    }
    Press(dialog, text ? ok : cancel);
  }
  // handled_ keeps later polls from answering the same dialog again while it is still modal. The
  // single-shot finished connection clears it, so the dialog is answered again when it next opens.
  // The click is posted with a zero timer, so it runs from the dialog's own event loop and not
  // inside this poll.
  void Press(QDialog* dialog, QPushButton* button) {
    handled_ = dialog;
    QObject::connect(
        dialog, &QDialog::finished, &timer_, [this] { handled_ = nullptr; }, Qt::SingleShotConnection);
    QTimer::singleShot(0, button, &QPushButton::click);
  }
  // Returns at once when no modal widget is open or the open one is already being answered.
  // Message boxes are checked first, then the four forms by pointer; any other modal widget is
  // left alone.
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == handled_) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      // The object name tells a plain message ("MessageBox:") from an error box ("ExceptionBox:"),
      // which the tests check by prefix.
      seen << box->objectName() + ":" + box->text();
      handled_ = box;
      QObject::connect(
          box, &QDialog::finished, &timer_, [this] { handled_ = nullptr; }, Qt::SingleShotConnection);
      QTimer::singleShot(0, box, &QMessageBox::accept);
    } else if (modal == Form5) {
      seen << "ask:" + Form5->windowTitle() + "|" + Form5->StaticText1->text();
      // With Ask empty the question is answered with BitBtn2, the button kNo names.
      QString name = QStringLiteral("BitBtn2");
      if (!Ask.empty()) {
        name = Ask.front();
        Ask.pop_front();
      }
      Press(Form5, Form5->findChild<QPushButton*>(name));
    } else if (modal == Form6) {
      seen << "input:" + Form6->windowTitle() + "|" + Form6->LabeledEdit1->text();
      Answer(Form6, Input, Form6->LabeledEdit1, Form6->BitBtn2, Form6->BitBtn1);
    } else if (modal == Form3) {
      seen << "memo:" + Form3->windowTitle() + "|" + Form3->Memo1->toPlainText();
      Answer(Form3, Memo, Form3->Memo1, Form3->BitBtn2, Form3->BitBtn1);
    } else if (modal == Form10) {
      seen << "choose:" + Form10->windowTitle();
      Answer(Form10, Choose, Form10->ComboBox1, Form10->BitBtn2, Form10->BitBtn1);
    }
  }

  // The finished connections use timer_ as their context, so they go away with the Answerer.
  QTimer timer_;
  // The dialog being answered now; null when none is.
  QWidget* handled_ = nullptr;
};

// Object names of Form5's two buttons, pushed onto Ask as answers.
const char* const kYes = "BitBtn1";
const char* const kNo = "BitBtn2";
// Whole text of the message the group rename shows for a refused name.
const char* const kRefusedName =
    "Недопустимое имя! Имя не может быть пустым, \".\" или \"..\" и не может содержать \\ / : и управляющие "
    "символы.";

// The favourites menus of the real main window over folders of the test's own.
class FavouritesMenusGui : public GuiFolderTest {
 protected:
  // Backups are switched off so only the tests that turn them on get a Backup folder. Edit1 holds
  // the program part that Started() expects.
  void SetUp() override {
    MakeFolder("tq_favmenus_gui_", "Profs");
    Write("gamedata/w.ltx", "[s]\r\nk1=10\r\nk2=20\r\nk3=30\r\n[t]\r\nk=1\r\n");
    Form1->cbBackupPI->setChecked(false);
    Form1->Edit1->setText(QStringLiteral("Z:\\usr\\bin\\editor"));
    // Every test starts as the editor does: nothing opened the entry menu yet.
    EnableAll(Form1->IzbrParMenu);
    // Each shell-open request is recorded as "program|file".
    SetShellOpenHookForTests(
        [this](const AnsiString& program, const AnsiString& file) { started_ << ToQ(program) + "|" + ToQ(file); });
    // Key() relies on the main window being active, since the items' shortcuts act there.
    Form1->SetActivePage(TForm1::pgFavourites);
    Form1->show();
    ASSERT_TRUE(ActivateWindow(Form1));
  }
  // The hooks are reset and both combos reloaded before the folder is dropped.
  void TearDown() override {
    SetShellOpenHookForTests({});
    SetWriteFailureForTests(nullptr);
    Form1->IzbrMenu->hide();
    Form1->IzbrParMenu->hide();
    if (Ui().ProgressShowing()) Ui().ProgressClose();
    Form1->ReloadFileCombo("", Form1->ComboBox2);
    Form1->ReloadFileCombo("", Form1->ComboBox1);
    DropFolder();
  }

  // Recurses into submenus so the whole entry menu tree is enabled.
  static void EnableAll(QMenu* menu) {
    for (QAction* a : menu->actions()) {
      a->setEnabled(true);
      if (a->menu()) EnableAll(a->menu());
    }
  }
  // The names in a folder exactly as the file system spells them.
  std::set<std::string> Names(const std::string& rel) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_ / rel)) names.insert(e.path().filename().string());
    return names;
  }
  // One [Param_n] section of a group file with empty Help and Icon, section s and file w.ltx
  // unless given. DeleteSelectedFavouritesAsksThenRenumbersAndReloads compares a whole group file
  // with Entry(1, "three", "k3").
  static std::string Entry(int n, const std::string& name, const std::string& key, const std::string& file = "w.ltx") {
    return "[Param_" + std::to_string(n) + "]\r\nName=" + name + "\r\nHelp=\r\nIcon=\r\nFileName=" + file +
           "\r\nFileSection=s\r\nFileParam=" + key + "\r\n\r\n";
  }
  // Group `name` with favourites "one" to "three" on k1 to k3.
  void WriteGroup(const std::string& name) {
    Write("Pages/" + name + ".izbr", Entry(1, "one", "k1") + Entry(2, "two", "k2") + Entry(3, "three", "k3"));
  }
  // Reloads the groups (ComboBox2) and the profiles (ComboBox1) from the folders.
  static void StartUp() {
    Form1->ReloadFileCombo("", Form1->ComboBox2);
    Form1->ReloadFileCombo("", Form1->ComboBox1);
  }
  // activated is emitted by hand because it stands for the user's pick, which setCurrentIndex does
  // not signal; a failed ASSERT here returns only from Choose.
  static void Choose(QComboBox* combo, const QString& name) {
    const int i = combo->findText(name);
    ASSERT_GE(i, 0) << name.toStdString();
    combo->setCurrentIndex(i);
    emit combo->activated(i);
  }
  // Replaces the selection; the current row is not moved.
  static void Select(std::initializer_list<int> rows) {
    Form1->ListBox5->clearSelection();
    for (int r : rows) Form1->ListBox5->item(r)->setSelected(true);
  }
  static QStringList Rows() {
    QStringList rows;
    for (int r = 0; r < Form1->ListBox5->count(); ++r) rows << Form1->ListBox5->item(r)->text();
    return rows;
  }
  static QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
  }
  // The entry menu opened (its popup handler runs) and closed again.
  static void OpenEntryMenu() {
    // Shown at a point inside the list, so the popup handler runs with the selection of that
    // moment; the pumps let it show and close.
    Form1->IzbrParMenu->popup(Form1->ListBox5->viewport()->mapToGlobal(QPoint(10, 10)));
    PumpEvents(5);
    Form1->IzbrParMenu->hide();
    PumpEvents(5);
  }
  // A key pressed in ListBox5 of the active main window, where the items'
  // shortcuts act.
  static void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    EXPECT_TRUE(ActivateWindow(Form1));
    Form1->ListBox5->setFocus();
    QTest::keyClick(Form1->ListBox5, static_cast<Qt::Key>(key), modifiers);
    PumpEvents(5);
  }
  static void DoubleClick(QPoint at) {
    QTest::mouseDClick(Form1->ListBox5->viewport(), Qt::LeftButton, {}, at);
    PumpEvents(5);
  }
  static QPoint RowCentre(int row) { return Form1->ListBox5->visualItemRect(Form1->ListBox5->item(row)).center(); }
  // A point 20 pixels under the last row, on no item.
  static QPoint BelowTheLastRow() {
    const QRect last = Form1->ListBox5->visualItemRect(Form1->ListBox5->item(Form1->ListBox5->count() - 1));
    return QPoint(last.center().x(), last.bottom() + 20);
  }
  // What the shell hook records when gameFile is opened with the editor set in Edit1.
  QString Started(const std::string& gameFile) const {
    return QStringLiteral("Z:\\usr\\bin\\editor|") + ToQ(GamePath + gameFile);
  }

  // Records of the shell-open hook, in order; tests clear it between phases.
  QStringList started_;
};

}  // namespace

// ---------------------------------------------------------------------------
// The entry menu's enabled state, its shortcuts and the double click.

TEST_F(FavouritesMenusGui, EntryMenuItemsFollowTheSelectionOfItsLastOpening) {
  // The phases depend on each other: the enabled state set by the latest opening of the entry menu
  // lasts until the next opening.
  WriteGroup("g");
  StartUp();
  ASSERT_EQ(Form1->ListBox5->count(), 3);

  // Before the first opening the shortcuts and the double click work.
  Select({1});
  // Row 1 is on w.ltx, so one start is recorded.
  Key(Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(started_, QStringList{Started("w.ltx")});
  DoubleClick(BelowTheLastRow());
  EXPECT_EQ(started_.size(), 2) << "a double click below the last row counts";
  {
    // With Ask empty the warning is answered with BitBtn2, so nothing is written.
    Answerer answers;
    Key(Qt::Key_V, Qt::ControlModifier);  // an item of "Установить"
    EXPECT_EQ(answers.seen,
              QStringList{Q("ask:Внимание!!!|Данная функция перезапишет значения в файле игры! Продолжить?")});
  }

  // Opened with no row selected: exactly these items are disabled, and the
  // items of the two submenus with them.
  started_.clear();
  Form1->ListBox5->clearSelection();
  OpenEntryMenu();
  const std::set<QString> disabled{"nIzbOpenF", "N34", "N36", "N37", "N39", "N40", "N53", "Backup2", "N42",
                                   "N43",       "N50", "N51", "N52", "N49", "N45", "N46", "N47"};
  // Walks the submenus too; separators are skipped.
  std::function<void(QMenu*)> check = [&](QMenu* menu) {
    for (QAction* a : menu->actions()) {
      if (!a->isSeparator()) {
        EXPECT_EQ(a->isEnabled(), !disabled.count(a->objectName())) << a->objectName().toStdString();
      }
      if (a->menu()) check(a->menu());
    }
  };
  check(Form1->IzbrParMenu);

  // A selection made afterwards does not enable them: Del, Ctrl+O, Ctrl+V,
  // Ctrl+B and the double click do nothing until the menu opens again.
  Select({0, 2});
  // Snapshots, to prove below that none of the disabled commands wrote anything.
  const std::string group = Read("Pages/g.izbr"), game = Read("gamedata/w.ltx");
  {
    Answerer answers;
    Key(Qt::Key_Delete);
    Key(Qt::Key_O, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    Key(Qt::Key_B, Qt::ControlModifier);
    DoubleClick(RowCentre(0));
    DoubleClick(BelowTheLastRow());
    // Extra pumping, so a box opened late would still be recorded before `seen` is checked.
    PumpEvents(30);
    EXPECT_EQ(answers.seen, QStringList());
  }
  EXPECT_EQ(started_, QStringList());
  EXPECT_EQ(Read("Pages/g.izbr"), group);
  EXPECT_EQ(Read("gamedata/w.ltx"), game);
  // Ctrl+B would have created the Backup folder.
  EXPECT_FALSE(fs::exists(folder_ / "Backup"));

  // Opened again with a selection, every item works again.
  Select({0, 2});
  OpenEntryMenu();
  // A sample of the items that were disabled before.
  for (QAction* a : {Form1->nIzbOpenF, Form1->N53, Form1->N49, Form1->N43, Form1->N47, Form1->N42})
    EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
  DoubleClick(RowCentre(2));
  // Rows 0 and 2 both use w.ltx, so the double click starts it once.
  EXPECT_EQ(started_, QStringList{Started("w.ltx")}) << "one start for the one game file";
  {
    Answerer answers;
    // The name asked for by Ctrl+B becomes the backup subfolder, giving Backup/set1/w.ltx.bak.
    answers.Input.push_back(Q("set1"));
    Key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(answers.seen.size(), 1);
  }
  EXPECT_TRUE(fs::exists(folder_ / "Backup" / "set1" / "w.ltx.bak"));
}

// ---------------------------------------------------------------------------
// The group menu.

TEST_F(FavouritesMenusGui, ActionsButtonOpensTheGroupMenuBelowItselfOnlyWithAGroup) {
  // With no group listed the button shows nothing; after a group is written and reloaded, it does.
  StartUp();
  ASSERT_EQ(Form1->ComboBox2->count(), 0);
  Form1->BitBtn2->click();
  PumpEvents(10);
  EXPECT_FALSE(Form1->IzbrMenu->isVisible());

  WriteGroup("g");
  StartUp();
  Form1->BitBtn2->click();
  PumpEvents(10);
  ASSERT_TRUE(Form1->IzbrMenu->isVisible());
  const QPoint corner = Form1->BitBtn2->mapToGlobal(QPoint(0, Form1->BitBtn2->height()));
  const QRect screen = Form1->BitBtn2->screen()->availableGeometry();
  // The place is compared only when a menu of that size fits on the available screen area at that
  // corner.
  if (screen.contains(QRect(corner, Form1->IzbrMenu->size()))) {
    EXPECT_EQ(Form1->IzbrMenu->geometry().topLeft(), corner);
  }
  // Pictures, no shortcuts, nothing disabled.
  for (QAction* a : Form1->IzbrMenu->actions()) {
    if (a->isSeparator()) continue;
    EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(a->shortcut().isEmpty()) << a->objectName().toStdString();
  }
}

// Each case: the name typed (nullopt: the box cancelled), the group files
// afterwards, the group chosen, and whether the list was reloaded. A name
// that cannot be a file of the favourites folder is refused with a message.
TEST_F(FavouritesMenusGui, RenameTheGroup) {
  // typed: the name entered, or nullopt for Cancel; files: Pages' contents after, without
  // new.izbr; chosen: the combo's text after; reloaded: whether new.izbr got listed; refused:
  // whether the refusal message is expected.
  struct Case {
    std::optional<const char*> typed;
    std::set<std::string> files;
    const char* chosen;
    bool reloaded;
    bool refused = false;
  };
  // The contents when nothing is renamed; "sub" is a folder that names such as "sub\\x" would
  // reach into.
  const std::set<std::string> untouched{"b.izbr", "g.izbr", "h.izbr", "sub"};
  // "G" differs from "g" only in case and still renames. "h" names an existing group: no file
  // changes, yet h is chosen and the list reloaded. The refused names leave g chosen but still
  // reload.
  const Case cases[] = {
      {std::nullopt, untouched, "g", false},
      {"g", untouched, "g", false},
      {"G", {"b.izbr", "G.izbr", "h.izbr", "sub"}, "G", true},
      {"k", {"b.izbr", "k.izbr", "h.izbr", "sub"}, "k", true},
      {"h", untouched, "h", true},
      {"", untouched, "g", true, true},
      {"a\\b", untouched, "g", true, true},
      {"sub\\x", untouched, "g", true, true},
      {"..\\x", untouched, "g", true, true},
      {"c:x", untouched, "g", true, true},
      {"a/b", untouched, "g", true, true},
      {"..", untouched, "g", true, true},
      {"Z:\\tmp\\x", untouched, "g", true, true},
      {"Мои правки 2", {"b.izbr", "Мои правки 2.izbr", "h.izbr", "sub"}, "Мои правки 2", true},
  };
  for (const Case& c : cases) {
    const std::string label = c.typed ? *c.typed : "(cancelled)";
    std::error_code ec;
    // Pages is emptied each round; removal errors are ignored through ec.
    for (const auto& e : fs::directory_iterator(folder_ / "Pages")) fs::remove_all(e.path(), ec);
    fs::create_directories(folder_ / "Pages" / "sub");
    Write("Pages/b.izbr", Entry(1, "b", "k1"));
    WriteGroup("g");
    Write("Pages/h.izbr", Entry(1, "h", "k2"));
    StartUp();
    Choose(Form1->ComboBox2, Q("g"));
    const std::string g = Read("Pages/g.izbr"), h = Read("Pages/h.izbr");
    // Written after StartUp, so it shows up in the combo only when the command reloads.
    Write("Pages/new.izbr", "");  // listed only by a reload
    {
      Answerer answers;
      answers.Input.push_back(c.typed ? std::optional<QString>(Q(*c.typed)) : std::nullopt);
      Form1->N1->trigger();
      QStringList seen{Q("input:Переименование раздела...|g")};
      if (c.refused) seen << "MessageBox:" + Q(kRefusedName);
      EXPECT_EQ(answers.seen, seen) << label;
    }
    std::set<std::string> files = c.files;
    files.insert("new.izbr");
    EXPECT_EQ(Names("Pages"), files) << label;
    // No name put a file into sub or above Pages, as "sub\\x" or "..\\x" could have.
    EXPECT_EQ(Names("Pages/sub").size(), 0u) << label;
    EXPECT_FALSE(fs::exists(folder_ / "x.izbr")) << label;
    EXPECT_EQ(Form1->ComboBox2->currentText(), Q(c.chosen)) << label;
    EXPECT_EQ(Form1->ComboBox2->findText(Q("new")) >= 0, c.reloaded) << label;
    EXPECT_EQ(Read("Pages/h.izbr"), h) << label;
    const std::string renamed = std::string("Pages/") + c.chosen + ".izbr";
    // When "h" was typed g.izbr keeps its name, and h.izbr was already checked above.
    if (std::string(c.chosen) != "h") {
      EXPECT_EQ(Read(renamed), g) << label;
    }
    if (c.reloaded) {
      // After a reload the list shows the chosen group: h has one entry, the others three.
      EXPECT_EQ(Rows().size(), std::string(c.chosen) == "h" ? 1 : 3) << label;
    }
  }
}

// Each case writes the groups, shows one and answers the delete question. Deleting g of b, g, h
// chooses h; deleting the last one, h, chooses g; deleting the only group leaves the combo empty
// with "" as its text.
TEST_F(FavouritesMenusGui, DeleteTheGroup) {
  struct Case {
    std::vector<std::string> groups;
    const char* shown;
    const char* answer;
    QStringList left;
    const char* chosen;
  };
  const Case cases[] = {
      {{"b", "g", "h"}, "g", kYes, {"b", "h"}, "h"},
      {{"b", "g", "h"}, "h", kYes, {"b", "g"}, "g"},
      {{"g"}, "g", kYes, {}, ""},
      {{"b", "g"}, "g", kNo, {"b", "g"}, "g"},
  };
  for (const Case& c : cases) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder_ / "Pages")) fs::remove_all(e.path(), ec);
    for (const std::string& g : c.groups) WriteGroup(g);
    StartUp();
    Choose(Form1->ComboBox2, Q(c.shown));
    Answerer answers;
    answers.Ask.push_back(c.answer);
    Form1->N9->trigger();
    EXPECT_EQ(answers.seen, QStringList{Q("ask:Удаление Раздела...|Вы действительно хотите удалить раздел?")});
    EXPECT_EQ(Items(Form1->ComboBox2), c.left) << c.shown;
    EXPECT_EQ(Form1->ComboBox2->currentText(), Q(c.chosen)) << c.shown;
    // c.answer is compared by pointer, which matches because the cases use the kYes and kNo
    // constants themselves.
    EXPECT_EQ(fs::exists(folder_ / "Pages" / (std::string(c.shown) + ".izbr")), c.answer == kNo);
    if (!c.left.isEmpty()) {
      EXPECT_EQ(Rows().size(), 3);
    }
  }
}

// ---------------------------------------------------------------------------
// Reloads after the copy, move and rename commands.

TEST_F(FavouritesMenusGui, CopyingAllOfAnEmptyGroupAsksNothingAndReloadsNothing) {
  // The group is empty and the profile has no entries. N3, N4, N6 and N7 then open no box, and
  // neither combo lists the files written after StartUp.
  Write("Pages/e.izbr", "");
  Write("Profs/p.prof", "[General]\r\nSafe=1\r\n");
  StartUp();
  Write("Pages/new.izbr", "");
  Write("Profs/new.prof", "[General]\r\n");
  Answerer answers;
  for (QAction* a : {Form1->N3, Form1->N4, Form1->N6, Form1->N7}) a->trigger();
  PumpEvents(20);
  EXPECT_EQ(answers.seen, QStringList());
  EXPECT_EQ(Items(Form1->ComboBox2), QStringList{Q("e")});
  EXPECT_EQ(Items(Form1->ComboBox1), QStringList{Q("p")});
  EXPECT_TRUE(fs::exists(folder_ / "Pages" / "e.izbr"));
}

// Row 1 ("two", on k2) is moved into profile p. Both combos are reloaded, g stays chosen, the list
// loses "two" and the profile's entry 1 points at k2.
TEST_F(FavouritesMenusGui, MovingSelectedFavouritesIntoAProfileReloadsBothLists) {
  WriteGroup("g");
  Write("Profs/p.prof", "[General]\r\nSafe=1\r\n");
  StartUp();
  Select({1});
  Write("Pages/new.izbr", "");
  Write("Profs/new.prof", "[General]\r\n");
  {
    Answerer answers;
    answers.Choose.push_back(Q("p"));
    Form1->N40->trigger();
    EXPECT_EQ(answers.seen, QStringList{Q("choose:Перемещение в профиль...")});
  }
  EXPECT_EQ(Items(Form1->ComboBox2), (QStringList{Q("g"), Q("new")}));
  EXPECT_EQ(Items(Form1->ComboBox1), (QStringList{Q("new"), Q("p")}));
  EXPECT_EQ(Form1->ComboBox2->currentText(), Q("g"));
  EXPECT_EQ(Rows(), (QStringList{Q("one"), Q("three")}));
  TProfPar moved;
  moved.Profile = "p";
  moved.Index = 1;
  ASSERT_TRUE(ReadProfPar(moved));
  EXPECT_EQ(moved.QuelmorParam.Param, "k2");
}

// Each of the eight commands opens the choose-a-name box once; every box is cancelled.
TEST_F(FavouritesMenusGui, ACancelledChooseANameBoxReloadsNothing) {
  WriteGroup("g");
  Write("Profs/p.prof", "[General]\r\nSafe=1\r\n");
  StartUp();
  Select({0});
  Write("Pages/new.izbr", "");
  Write("Profs/new.prof", "[General]\r\n");
  const std::string group = Read("Pages/g.izbr");
  Answerer answers;
  for (QAction* a : {Form1->N36, Form1->N37, Form1->N39, Form1->N40, Form1->N3, Form1->N4, Form1->N6, Form1->N7}) {
    answers.Choose.push_back(std::nullopt);
    a->trigger();
  }
  EXPECT_EQ(answers.seen.size(), 8);
  EXPECT_EQ(Items(Form1->ComboBox2), QStringList{Q("g")});
  EXPECT_EQ(Items(Form1->ComboBox1), QStringList{Q("p")});
  EXPECT_EQ(Read("Pages/g.izbr"), group);
}

// "t" does not exist before the copy, so it appears only through the reload.
TEST_F(FavouritesMenusGui, CopyIntoAGroupAndRenameEntriesReloadTheGroups) {
  WriteGroup("g");
  StartUp();
  Select({0, 2});
  Write("Pages/new.izbr", "");
  {
    Answerer answers;
    answers.Choose.push_back(Q("t"));
    Form1->N36->trigger();
    EXPECT_EQ(answers.seen, QStringList{Q("choose:Копирование...")});
  }
  EXPECT_EQ(Items(Form1->ComboBox2), (QStringList{Q("g"), Q("new"), Q("t")}));
  EXPECT_EQ(Form1->ComboBox2->currentText(), Q("g"));
  EXPECT_EQ(Rows().size(), 3);

  // Cancelled: nothing reloaded; OK: reloaded with the new names.
  fs::remove(folder_ / "Pages" / "new.izbr");
  Select({1});
  {
    Answerer answers;
    answers.Input.push_back(std::nullopt);
    Form1->N34->trigger();
    EXPECT_EQ(answers.seen.size(), 1);
  }
  EXPECT_EQ(Form1->ComboBox2->count(), 3) << "not reloaded";
  Select({1});
  {
    Answerer answers;
    answers.Input.push_back(Q("renamed"));
    Form1->N34->trigger();
    EXPECT_EQ(answers.seen.size(), 1);
  }
  EXPECT_EQ(Items(Form1->ComboBox2), (QStringList{Q("g"), Q("t")}));
  // Row 1 was renamed; the group list lost new.izbr in the reload.
  EXPECT_EQ(Rows(), (QStringList{Q("one"), Q("renamed"), Q("three")}));
}

// ---------------------------------------------------------------------------
// What the entry commands are given.

TEST_F(FavouritesMenusGui, FieldCommandsOfferThePanelsTextsAndLeaveThePanelAsItWas) {
  WriteGroup("g");
  StartUp();
  // The click makes row 1 the entry shown in the panel; Select then makes rows 1 and 2 the
  // selection.
  QTest::mouseClick(Form1->ListBox5->viewport(), Qt::LeftButton, {}, RowCentre(1));
  Select({1, 2});
  ASSERT_EQ(Form1->LabeledEdit5->text(), Q("w.ltx"));
  Form1->LabeledEdit6->setText(Q("sec"));
  Form1->LabeledEdit7->setText(Q("key"));
  // Each field item offers the panel's current text in its input box, which is cancelled.
  struct {
    QAction* item;
    QString offered;
  } cases[] = {{Form1->N50, Q("w.ltx")}, {Form1->N51, Q("sec")}, {Form1->N52, Q("key")}};
  for (const auto& c : cases) {
    Answerer answers;
    answers.Input.push_back(std::nullopt);
    c.item->trigger();
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_TRUE(answers.seen[0].endsWith("|" + c.offered)) << answers.seen[0].toStdString();
  }

  // "Имя Файла" on the entry the panel shows: the panel keeps the old name.
  {
    Answerer answers;
    answers.Input.push_back(Q("v.ltx"));
    // The file name of the selected entries 2 and 3 becomes v.ltx; entry 1 keeps w.ltx.
    Form1->N50->trigger();
  }
  TStringList help;
  for (int index : {1, 2, 3}) {
    TIzbr izbr;
    izbr.Group = "g";
    izbr.Index = index;
    izbr.Help = &help;
    ASSERT_TRUE(ReadIzbr(izbr));
    EXPECT_EQ(izbr.QuelmorParam.FileName, index == 1 ? "w.ltx" : "v.ltx") << index;
  }
  EXPECT_EQ(Form1->LabeledEdit5->text(), Q("w.ltx"));
  EXPECT_EQ(Form1->LabeledEdit6->text(), Q("sec"));
  EXPECT_EQ(Rows().size(), 3);
}

// Rows 0 and 2 are on k1 and k3. The warning is asked first; kNo leaves the game file as it was.
TEST_F(FavouritesMenusGui, ValuesAskFirstThenOfferTheValueMemoAndBackUpWhenAsked) {
  WriteGroup("g");
  StartUp();
  QTest::mouseClick(Form1->ListBox5->viewport(), Qt::LeftButton, {}, RowCentre(0));
  Select({0, 2});
  Form1->Memo4->setPlainText(Q("4\n2"));
  const std::string game = Read("gamedata/w.ltx");
  const QString warning = Q("ask:Внимание!!!|Данная функция перезапишет значения в файле игры! Продолжить?");
  {
    Answerer answers;
    answers.Ask.push_back(kNo);
    Form1->N49->trigger();
    EXPECT_EQ(answers.seen, QStringList{warning});
  }
  EXPECT_EQ(Read("gamedata/w.ltx"), game);

  Form1->cbBackupPI->setChecked(true);
  {
    Answerer answers;
    answers.Ask.push_back(kYes);
    // The memo box offers Memo4's text "4\n2"; answered with "77", both keys get " 77", as the
    // expected file shows.
    answers.Memo.push_back(Q("77"));
    Form1->N49->trigger();
    ASSERT_EQ(answers.seen.size(), 2);
    EXPECT_EQ(answers.seen[0], warning);
    EXPECT_TRUE(answers.seen[1].endsWith(Q("|4\n2"))) << answers.seen[1].toStdString();
  }
  EXPECT_EQ(Read("gamedata/w.ltx"), "[s]\r\nk1= 77\r\nk2=20\r\nk3= 77\r\n[t]\r\nk=1\r\n");
  bool backedUp = false;
  // The backup's subfolder is not fixed here, so the whole Backup tree is searched.
  if (fs::exists(folder_ / "Backup"))
    for (const auto& e : fs::recursive_directory_iterator(folder_ / "Backup"))
      if (e.path().filename() == "w.ltx.bak") backedUp = Read(fs::relative(e.path(), folder_).string()) == game;
  EXPECT_TRUE(backedUp);
}

// Row 1 is on k2 of section s: N45 removes the section, N46 the key, N47 its value only.
TEST_F(FavouritesMenusGui, DeleteFromTheGameFileBySectionKeyOrValue) {
  struct {
    QAction* item;
    const char* left;
  } cases[] = {
      {Form1->N45, "[t]\r\nk=1\r\n"},
      {Form1->N46, "[s]\r\nk1=10\r\nk3=30\r\n[t]\r\nk=1\r\n"},
      {Form1->N47, "[s]\r\nk1=10\r\nk2=\r\nk3=30\r\n[t]\r\nk=1\r\n"},
  };
  for (const auto& c : cases) {
    // The game file is rewritten and the ini cache cleared each round, since the case before
    // changed the file.
    Write("gamedata/w.ltx", "[s]\r\nk1=10\r\nk2=20\r\nk3=30\r\n[t]\r\nk=1\r\n");
    TIniFile::ClearCache();
    WriteGroup("g");
    StartUp();
    Select({1});
    Answerer answers;
    answers.Ask.push_back(kYes);
    c.item->trigger();
    EXPECT_EQ(answers.seen.size(), 1) << c.item->objectName().toStdString();
    EXPECT_EQ(Read("gamedata/w.ltx"), c.left) << c.item->objectName().toStdString();
    EXPECT_EQ(Rows().size(), 3);
  }
}

// kNo leaves the group file, and the combo still has only g. kYes deletes rows 0 and 1, and the
// remaining entry is written back as Param_1.
TEST_F(FavouritesMenusGui, DeleteSelectedFavouritesAsksThenRenumbersAndReloads) {
  WriteGroup("g");
  StartUp();
  Select({0, 1});
  const std::string group = Read("Pages/g.izbr");
  const QString question = Q("ask:Удаление Параметров...|Вы действительно хотите удалить выбранные параметры?");
  Write("Pages/new.izbr", "");
  {
    Answerer answers;
    answers.Ask.push_back(kNo);
    Form1->N42->trigger();
    EXPECT_EQ(answers.seen, QStringList{question});
  }
  EXPECT_EQ(Read("Pages/g.izbr"), group);
  EXPECT_EQ(Form1->ComboBox2->count(), 1) << "not reloaded";
  {
    Answerer answers;
    answers.Ask.push_back(kYes);
    Form1->N42->trigger();
    EXPECT_EQ(answers.seen, QStringList{question});
  }
  EXPECT_EQ(Read("Pages/g.izbr"), Entry(1, "three", "k3"));
  EXPECT_EQ(Items(Form1->ComboBox2), (QStringList{Q("g"), Q("new")}));
  EXPECT_EQ(Rows(), QStringList{Q("three")});
}

// Row 1 is on x.ltx. Backup2 backs up the selected entries' game files, BackUp1 those of the whole
// group.
TEST_F(FavouritesMenusGui, OpenFileStartsTheEditorOfTheSettingsAndBackUpTakesAllOrSelected) {
  Write("gamedata/x.ltx", "[s]\r\nk1=1\r\n");
  Write("Pages/g.izbr", Entry(1, "one", "k1") + Entry(2, "two", "k1", "x.ltx"));
  StartUp();
  Select({1});
  Form1->nIzbOpenF->trigger();
  EXPECT_EQ(started_, QStringList{Started("x.ltx")});

  Answerer answers;
  answers.Input.push_back(Q("selected"));
  Form1->Backup2->trigger();
  answers.Input.push_back(Q("all"));
  Form1->BackUp1->trigger();
  EXPECT_EQ(answers.seen.size(), 2);
  EXPECT_EQ(Names("Backup/selected"), std::set<std::string>{"x.ltx.bak"});
  EXPECT_EQ(Names("Backup/all"), (std::set<std::string>{"w.ltx.bak", "x.ltx.bak"}));
}

// A command's failure is shown in the error box and the menus go on working.
TEST_F(FavouritesMenusGui, AFailingCommandShowsItsErrorAndTheMenuRunsTheNextOne) {
  WriteGroup("g");
  StartUp();
  Select({0});
  const std::string group = Read("Pages/g.izbr");
  // The failure hook returns true for any size, so the group file write fails.
  SetWriteFailureForTests([](std::size_t) { return true; });
  {
    Answerer answers;
    answers.Ask.push_back(kYes);
    Form1->ListBox5->setFocus();
    // Delete asks first, then the failure shows in the error box; seen[1] is that box.
    Key(Qt::Key_Delete);
    PumpEvents(30);
    ASSERT_EQ(answers.seen.size(), 2);
    EXPECT_TRUE(answers.seen[1].startsWith(QStringLiteral("ExceptionBox:"))) << answers.seen[1].toStdString();
  }
  SetWriteFailureForTests(nullptr);
  EXPECT_EQ(Read("Pages/g.izbr"), group);
  {
    Answerer answers;
    answers.Ask.push_back(kYes);
    // Writes work again, so the same Delete removes row 0 and asks once.
    Key(Qt::Key_Delete);
    EXPECT_EQ(answers.seen.size(), 1);
  }
  EXPECT_EQ(Rows(), (QStringList{Q("two"), Q("three")}));
}
