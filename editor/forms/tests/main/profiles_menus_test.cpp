/*
 * Exercises the profiles tab's two popup menus, the profile menu under BitBtn3 and the entry menu
 * of the entry list, in the real main window over a folder of the test's own. Modals answers each
 * modal window that opens by polling for the active modal widget and records its title, so a test
 * can check which windows came up; Typed and Yes supply the usual answers. To see whether a
 * command reloaded the profile or favourites combo, tests write zz.prof or zz.izbr after showing
 * the profile, since only a reload lists them. Checks then read the profile file through Flags,
 * the list rows, ProfStates and the shown entry's file.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <tuple>

#include "GuiFolderTest.h"
#include "ModalHelper.h"
#include "core/Profile_Izbr_Function.h"
#include "core/StdFunct.h"
#include "forms/Application.h"
#include "forms/FormsUi.h"
#include "forms/dialogs/EdMessDld.h"
#include "forms/dialogs/MessDlg.h"
#include "forms/dialogs/Process.h"
#include "forms/dialogs/SelIzbOrProf.h"
#include "forms/dialogs/ZnachDlg.h"
#include "forms/look/PopupMenus.h"
#include "forms/look/QtAnsi.h"
#include "forms/look/VclLook.h"
#include "forms/main/MainForm.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

const char kGeneral[] = "[General]\r\nSafe=1\r\n\r\n";

// A profile entry on key k of section s of game file `file`.
std::string Entry(int n, const std::string& enabled = "0", const std::string& remove = "0",
                  const std::string& file = "", const std::string& value = "30") {
  // Defaults give a disabled, kept entry named e<n> on file f<n>.ltx with value 30; the list shows
  // ProfName, so rows read e1, e2 and so on, and Entry(3, "0", "0", "f1.ltx") puts a third entry
  // on f1.ltx.
  return "[Param_" + std::to_string(n) + "]\r\nProfName=e" + std::to_string(n) + "\r\nIcon=\r\nEnabled=" + enabled +
         "\r\nRemove=" + remove + "\r\nFileName=" + (file.empty() ? "f" + std::to_string(n) + ".ltx" : file) +
         "\r\nSection=s\r\nParam=k\r\nValue=" + value + "\r\n\r\n";
}

// The modal windows opened while it lives, by caption, in order. Each takes
// the next queued answer; one with none queued is cancelled.
class Modals {
 public:
  using Answer = std::function<void(QWidget*)>;
  explicit Modals(std::deque<Answer> answers = {}) : answers_(std::move(answers)) {
    // Polls every 10 ms rather than hooking the windows, since modal dialogs run their own exec()
    // loops in which the timer still fires.
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      // Forgets a window once it has hidden, so a dialog object reused later, such as Form6, is
      // answered again on its next opening.
      if (handled_ && !handled_->isVisible()) handled_ = nullptr;
      QWidget* modal = QApplication::activeModalWidget();
      // A window still open from an earlier poll is skipped, so each opening takes exactly one
      // answer.
      if (!modal || !modal->isVisible() || modal == handled_) return;
      handled_ = modal;
      seen << modal->windowTitle();
      Answer answer;
      if (!answers_.empty()) {
        answer = std::move(answers_.front());
        answers_.pop_front();
      }
      // The answer is posted with the modal as context: it runs inside the modal's own loop after
      // exec() has started, and is dropped if the modal is destroyed first.
      QTimer::singleShot(0, modal, [modal, answer] {
        if (answer) {
          answer(modal);
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
          dialog->reject();
        }
      });
    });
    poll_.start(10);
  }
  QStringList seen;

 private:
  std::deque<Answer> answers_;
  QPointer<QWidget> handled_;  // a message box goes with its exec()
  QTimer poll_;
};

Modals::Answer Typed(const QString& text) {
  return [text](QWidget* modal) {
    // Form6 takes the text in a line edit and Form10 in an editable combo; BitBtn2 confirms both.
    if (modal == Form6) {
      Form6->LabeledEdit1->setText(text);
      Form6->BitBtn2->click();
    } else if (modal == Form10) {
      Form10->ComboBox1->setEditText(text);
      Form10->BitBtn2->click();
    } else {
      // Any other window fails the test and is rejected so the run can go on.
      ADD_FAILURE() << "unexpected window " << modal->objectName().toStdString();
      static_cast<QDialog*>(modal)->reject();
    }
  };
}

Modals::Answer Yes() {
  return [](QWidget* modal) {
    // Only Form5 is expected; a failed assertion ends just this answer.
    ASSERT_EQ(modal, Form5);
    Form5->BitBtn1->click();
  };
}

// The two menus of the profiles tab in the real main window, over folders of
// the test's own.
class ProfilesMenusGui : public GuiFolderTest {
 protected:
  void SetUp() override {
    MakeFolder("tq_profmenus_gui_");
    Form1->cbBackupPI->setChecked(false);
    Form1->Edit1->setText(Q("/opt/editor"));
    // Records each open request instead of starting a program, so tests can count them in opened_.
    SetShellOpenHookForTests(
        [this](const AnsiString& program, const AnsiString& file) { opened_.push_back(program + " " + file); });
    // As before the menu's first opening.
    SetPopupItemsEnabled(Form1->ProfParMenu,
                         {Form1->NProfOpenF, Form1->N54, Form1->N56, Form1->N57, Form1->N59, Form1->N60, Form1->N62,
                          Form1->N81, Form1->Backup4, Form1->N64},
                         true);
    Form1->ReloadFileCombo("", Form1->ComboBox2);
    Form1->SetActivePage(TForm1::pgProfiles);
    Form1->show();
    // Key presses go through the window system, which needs Form1 to be the active window.
    ASSERT_TRUE(ActivateWindow(Form1));
  }
  void TearDown() override {
    // Form1 and its menus live across tests, so everything set here or left open by a test is
    // undone before the folder goes.
    SetShellOpenHookForTests(nullptr);
    if (Ui().ProgressShowing()) Ui().ProgressClose();
    Form1->ProfMenu->hide();
    Form1->ProfParMenu->hide();
    Form1->ProfListKeyDown = false;
    Form1->Edit1->clear();
    Form1->ReloadFileCombo("", Form1->ComboBox1);
    Form1->ReloadFileCombo("", Form1->ComboBox2);
    DropFolder();
  }

  // Seen at once, as a settled file changed by someone else.
  void Write(const std::string& rel, const std::string& text) {
    GuiFolderTest::Write(rel, text);
    TIniFile::ClearCache();
  }
  static void Show(const AnsiString& profile) { Form1->ReloadFileCombo(profile, Form1->ComboBox1); }

  // "Enabled/Remove" of an entry as the file holds them.
  static std::string Flags(int index, const AnsiString& profile = "p") {
    // Drops the cache so the file is read as it is on disk now; a missing section reads "-/-".
    TIniFile::ClearCache();
    TIniFile file(ProfFileName(profile));
    const AnsiString sec = EntrySectionName(index);
    return file.ReadString(sec, "Enabled", "-") + "/" + file.ReadString(sec, "Remove", "-");
  }

  static QListWidget* List() { return Form1->listParamProf; }
  static QStringList Rows() {
    QStringList rows;
    for (int r = 0; r < List()->count(); ++r) rows << List()->item(r)->text();
    return rows;
  }
  static QStringList Items(const QComboBox* combo) { return ComboItems(combo); }
  static QString Chosen() { return Form1->ComboBox1->currentText(); }
  static std::string ShownFile() { return FromQ(Form1->LabeledEdit3->text()); }

  // A left click on row r, x pixels right of its left edge.
  static void Click(int row, int x) {
    // Mapped from the viewport into Form1 because the click is sent to the window handle; tests
    // use x = 40 to land right of the row's pictures.
    const QRect rect = List()->visualItemRect(List()->item(row));
    QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      List()->viewport()->mapTo(Form1, QPoint(rect.left() + x, rect.center().y())));
    PumpEvents();
  }
  static void Select(std::initializer_list<int> rows) {
    List()->clearSelection();
    for (int r : rows) List()->item(r)->setSelected(true);
  }
  // The entry menu opened by a right click below the rows, then closed.
  static void OpenEntryMenu() {
    // Three pixels above the viewport's bottom, below the few rows the tests have.
    const QPoint below(4, List()->viewport()->height() - 3);
    QTest::mouseClick(Form1->windowHandle(), Qt::RightButton, Qt::NoModifier, List()->viewport()->mapTo(Form1, below));
    PumpEvents(10);
    ASSERT_TRUE(Form1->ProfParMenu->isVisible());
    // Hidden again at once: what counts is the selection at this opening, which the menu's items
    // and shortcuts then follow.
    Form1->ProfParMenu->hide();
    PumpEvents();
  }
  static void Press(const QKeySequence& keys) {
    // A window that was closed before may have taken the activation along.
    ASSERT_TRUE(ActivateWindow(Form1));
    List()->setFocus();
    ASSERT_TRUE(List()->hasFocus());
    // Only the first key combination of the sequence is pressed; each shortcut used here has one.
    const QKeyCombination combination = keys[0];
    PressKeyThroughWindowSystem(List(), combination.key(), combination.keyboardModifiers());
    PumpEvents(30);
  }

  std::vector<AnsiString> opened_;
};

// ---------------------------------------------------------------------------
// The profile menu.

TEST_F(ProfilesMenusGui, TheProfileMenuOpensUnderItsButtonOnlyWithAProfile) {
  Form1->BitBtn3->click();
  PumpEvents(10);
  EXPECT_FALSE(Form1->ProfMenu->isVisible());

  Write("Profiles/p.prof", kGeneral + Entry(1));
  Show("p");
  // Opened while the entry menu had nothing to act on: always enabled.
  Select({});
  OpenEntryMenu();
  Form1->BitBtn3->click();
  PumpEvents(10);
  ASSERT_TRUE(Form1->ProfMenu->isVisible());
  // The menu's top-left corner is the button's bottom-left corner, in screen coordinates.
  EXPECT_EQ(Form1->ProfMenu->pos(), Form1->BitBtn3->mapToGlobal(QPoint(0, Form1->BitBtn3->height())));
  for (QAction* item : Form1->ProfMenu->actions()) EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
}

// A name that cannot be a file of the profiles folder is refused with a
// message.
TEST_F(ProfilesMenusGui, RenamingTheProfile) {
  // Each case types a name over a.prof: chosen is the profile shown afterwards, files the profiles
  // folder, reloaded whether zz was listed and refused whether the invalid-name message came.
  struct {
    const char* typed;
    const char* chosen;
    std::vector<std::string> files;  // of the profiles folder afterwards
    bool reloaded;
    bool refused = false;
  } cases[] = {
      {"a", "a", {"a.prof", "b.prof"}, false},
      {"A", "A", {"A.prof", "b.prof"}, true},
      {"b", "b", {"a.prof", "b.prof"}, true},
      {"", "a", {"a.prof", "b.prof"}, true, true},
      {"a\\b", "a", {"a.prof", "b.prof"}, true, true},
      {"..\\x", "a", {"a.prof", "b.prof"}, true, true},
      {"c:", "a", {"a.prof", "b.prof"}, true, true},
      {"..", "a", {"a.prof", "b.prof"}, true, true},
      {"../x", "a", {"a.prof", "b.prof"}, true, true},
      {"Мои правки 2", "Мои правки 2", {"b.prof", "Мои правки 2.prof"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Each case starts from a.prof with one entry and b.prof with two, a being shown.
    for (const auto& entry : fs::directory_iterator(folder_ / "Profiles")) fs::remove(entry.path());
    Write("Profiles/a.prof", kGeneral + Entry(1));
    Write("Profiles/b.prof", kGeneral + Entry(1) + Entry(2));
    Show("a");
    // Only a reload lists it.
    Write("Profiles/zz.prof", kGeneral);
    QString shownText, message;
    // The first answer records what the rename box offered before typing; the second takes the
    // refusal message if one comes.
    Modals modals({[&](QWidget* modal) {
                     shownText = Form6->LabeledEdit1->text();
                     Typed(Q(c.typed))(modal);
                   },
                   [&](QWidget* modal) {
                     if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                       message = box->text();
                       box->accept();
                     }
                   }});
    Form1->N10->trigger();
    PumpEvents(30);
    QStringList seen{Q("Переименование профиля...")};
    // A refusal adds the application's message box after the rename window.
    if (c.refused) seen << TessquillApplication::Title();
    EXPECT_EQ(modals.seen, seen);
    EXPECT_EQ(message, c.refused ? Q("Недопустимое имя! Имя не может быть пустым, \".\" или \"..\" и не может "
                                     "содержать \\ / : и управляющие символы.")
                                 : QString());
    EXPECT_EQ(shownText, Q("a"));
    EXPECT_EQ(Chosen(), Q(c.chosen));
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder_ / "Profiles"))
      if (entry.path().filename() != "zz.prof") files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.files);
    // Per the table, renaming to the unchanged name "a" reloads nothing, while a case change, an
    // existing name or a refusal reloads the list.
    EXPECT_EQ(Items(Form1->ComboBox1).contains(Q("zz")), c.reloaded);
    EXPECT_FALSE(Exists("x.prof"));
    // b.prof has two entries and a.prof one, so the row count tells which profile is shown.
    EXPECT_EQ(Rows().size(), QString(c.chosen) == Q("b") ? 2 : 1);
  }
}

TEST_F(ProfilesMenusGui, DeletingTheProfileShowsTheOneAtItsPlace) {
  // chosen is the profile shown after deletion, empty when none is left; yes answers the
  // confirmation, else it is cancelled. Per the cases, deleting b of a, b, c shows c, and deleting
  // the last one, c, shows b.
  struct {
    std::vector<const char*> profiles;
    const char* deleted;
    bool yes;
    const char* chosen;
  } cases[] = {
      {{"a", "b", "c"}, "b", true, "c"},
      {{"a", "b", "c"}, "c", true, "b"},
      {{"a"}, "a", true, ""},
      {{"a", "b"}, "a", false, "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deleted);
    for (const auto& entry : fs::directory_iterator(folder_ / "Profiles")) fs::remove(entry.path());
    // Each profile's entry targets <name>.ltx, so the file shown after clicking its row names the
    // profile.
    for (const char* name : c.profiles)
      Write(std::string("Profiles/") + name + ".prof", kGeneral + Entry(1, "0", "0", std::string(name) + ".ltx"));
    Show(c.deleted);
    Modals modals({c.yes ? Yes() : Modals::Answer()});
    Form1->N29->trigger();
    PumpEvents(30);
    EXPECT_EQ(modals.seen, QStringList{Q("Удаление Профиля...")});
    EXPECT_EQ(Exists(std::string("Profiles/") + c.deleted + ".prof"), !c.yes);
    EXPECT_EQ(Chosen(), Q(c.chosen));
    if (*c.chosen) {
      ASSERT_EQ(List()->count(), 1);
      Click(0, 40);
      EXPECT_EQ(ShownFile(), std::string(c.chosen) + ".ltx");
      EXPECT_TRUE(Form1->Button2->isEnabled());
    } else {
      EXPECT_EQ(List()->count(), 0);
      EXPECT_FALSE(Form1->Button2->isEnabled());
      EXPECT_FALSE(Form1->CheckBox1->isEnabled());
    }
  }
}

TEST_F(ProfilesMenusGui, BackupOfTheProfileAndOfTheSelectedEntriesCopiesEachFileOnce) {
  Write("gamedata/f1.ltx", "[s]\r\nk=1\r\n");
  Write("gamedata/f2.ltx", "[s]\r\nk=2\r\n");
  // Entries 1 and 3 both target f1.ltx and no f3.ltx exists, so the whole-profile backup yields
  // one f1.ltx.bak and one f2.ltx.bak.
  Write("Profiles/p.prof", kGeneral + Entry(1) + Entry(2) + Entry(3, "0", "0", "f1.ltx"));
  Show("p");
  {
    Modals modals({Typed(Q("all"))});
    Form1->Backup3->trigger();
    PumpEvents(30);
    EXPECT_EQ(modals.seen, QStringList{Q("BackUp")});
  }
  EXPECT_EQ(Read("Backup/all/f1.ltx.bak"), "[s]\r\nk=1\r\n");
  EXPECT_EQ(Read("Backup/all/f2.ltx.bak"), "[s]\r\nk=2\r\n");

  // Row 2 is entry 3, on f1.ltx, so only f1 is backed up this time.
  Select({2});
  Modals modals({Typed(Q("some"))});
  Press(Form1->Backup4->shortcut());
  EXPECT_EQ(modals.seen, QStringList{Q("BackUp")});
  EXPECT_TRUE(Exists("Backup/some/f1.ltx.bak"));
  EXPECT_FALSE(Exists("Backup/some/f2.ltx.bak"));
}

// ---------------------------------------------------------------------------
// The entry menu.

TEST_F(ProfilesMenusGui, TheEntryMenuAndItsShortcutsFollowTheSelectionOfItsLastOpening) {
  Write("gamedata/f1.ltx", "[s]\r\nk=1\r\n");
  Write("gamedata/f2.ltx", "[s]\r\nk=2\r\n");
  // Both entries enabled and kept, so Flags(1) reads 1/0 unless a command changes it.
  const std::string profile = kGeneral + Entry(1, "1") + Entry(2, "1");
  Write("Profiles/p.prof", profile);
  Show("p");

  // What each shortcut starts, and a double click right of the pictures.
  struct {
    const char* name;
    QKeySequence keys;
    const char* window;  // the window it opens (cancelled), or none
  } commands[] = {
      {"Del", QKeySequence(Qt::Key_Delete), "Удаление Параметров..."},
      {"Ctrl+C", QKeySequence(Qt::CTRL | Qt::Key_C), "Копирование..."},
      {"Ctrl+V", QKeySequence(Qt::CTRL | Qt::Key_V), "Установить значение..."},
      {"Ctrl+B", QKeySequence(Qt::CTRL | Qt::Key_B), "BackUp"},
      {"Ctrl+E", QKeySequence(Qt::CTRL | Qt::Key_E), nullptr},
  };
  // run(enabled) presses each shortcut on rows 0 and 1 with a freshly written profile; windows
  // open only when enabled and are cancelled, so flags stay 1/0, while Ctrl+E, opening nothing,
  // turns entry 1 to 0/0. A double click on row 1 then opens its file through the shell hook only
  // when enabled.
  auto run = [&](bool enabled) {
    for (const auto& c : commands) {
      SCOPED_TRACE(c.name);
      Write("Profiles/p.prof", profile);
      Select({0, 1});
      Modals modals;
      Press(c.keys);
      EXPECT_EQ(modals.seen, enabled && c.window ? QStringList{Q(c.window)} : QStringList{});
      EXPECT_EQ(Flags(1), enabled && !c.window ? "0/0" : "1/0");
    }
    opened_.clear();
    Click(1, 40);
    // Rewritten between the click and the double click, so Memo6 reading "changed" shows the row
    // was read again.
    Write("Profiles/p.prof", kGeneral + Entry(1, "1") + Entry(2, "1", "0", "", "changed"));
    const QRect rect = List()->visualItemRect(List()->item(1));
    QTest::mouseDClick(Form1->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       List()->viewport()->mapTo(Form1, QPoint(rect.left() + 40, rect.center().y())));
    PumpEvents(10);
    EXPECT_EQ(opened_.size(), enabled ? 1u : 0u);
    // Its clicks show the entry anew either way.
    EXPECT_EQ(Form1->Memo6->toPlainText(), Q("changed"));
  };
  {
    SCOPED_TRACE("before the first opening");
    run(true);
  }

  Select({});
  OpenEntryMenu();
  // The items the empty-selection opening must disable; every other non-separator item stays
  // enabled.
  QAction* const disabled[] = {Form1->N54, Form1->N56, Form1->N57, Form1->N59,     Form1->N60,
                               Form1->N62, Form1->N81, Form1->N64, Form1->Backup4, Form1->NProfOpenF};
  for (QAction* item : Form1->ProfParMenu->actions()) {
    if (!item->isSeparator()) {
      EXPECT_EQ(item->isEnabled(), std::find(std::begin(disabled), std::end(disabled), item) == std::end(disabled))
          << item->objectName().toStdString();
    }
  }
  for (QMenu* sub : {Form1->N62Menu, Form1->N81Menu})
    for (QAction* item : sub->actions()) EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
  {
    SCOPED_TRACE("after an opening with nothing selected");
    run(false);
  }

  // An opening with a row selected enables the shortcuts again.
  Select({0});
  OpenEntryMenu();
  {
    SCOPED_TRACE("after an opening with a row selected");
    run(true);
  }
}

TEST_F(ProfilesMenusGui, TheValueGoesIntoTheProfileOnlyWithoutAQuestion) {
  const std::string game = "[s]\r\nk=1\r\n";
  Write("gamedata/f1.ltx", game);
  Write("gamedata/f2.ltx", game);
  // Entry 1 holds "old"; entries 2 and 3 keep the default 30.
  Write("Profiles/p.prof", kGeneral + Entry(1, "1", "0", "", "old") + Entry(2) + Entry(3));
  Show("p");
  Click(0, 40);
  ASSERT_EQ(Form1->Memo6->toPlainText(), Q("old"));
  // The panel's edited text is what the value window offers.
  Form1->Memo6->setPlainText(Q("x\ny"));
  Select({0, 1});
  QString offered;
  Modals modals({[&](QWidget* modal) {
    ASSERT_EQ(modal, Form3);
    offered = Form3->Memo1->toPlainText();
    Form3->Memo1->setPlainText(Q("77"));
    Form3->BitBtn2->click();
  }});
  Press(Form1->N70->shortcut());
  EXPECT_EQ(modals.seen, QStringList{Q("Установить значение...")});
  EXPECT_EQ(offered, Q("x\ny"));
  TIniFile::ClearCache();
  TIniFile file(ProfFileName("p"));
  EXPECT_EQ(file.ReadString("Param_1", "Value", ""), "77");
  EXPECT_EQ(file.ReadString("Param_2", "Value", ""), "77");
  EXPECT_EQ(file.ReadString("Param_3", "Value", ""), "30");
  EXPECT_EQ(Read("gamedata/f1.ltx"), game);
  EXPECT_EQ(Read("gamedata/f2.ltx"), game);
  // Nothing reloaded: the panel keeps what it showed.
  EXPECT_EQ(Form1->Memo6->toPlainText(), Q("x\ny"));
  EXPECT_EQ(ShownFile(), "f1.ltx");
}

TEST_F(ProfilesMenusGui, CopyAndMoveIntoFavouritesGroupsReloadTheirLists) {
  // Entry 1 is enabled, entry 2 enabled and marked for removal, entry 3 disabled.
  const std::string profile = kGeneral + Entry(1, "1") + Entry(2, "1", "1") + Entry(3);
  struct {
    const char* name;
    QAction* item;
    bool typed;  // OK in the choose-a-name box, else cancelled
    bool groupsReloaded, profilesReloaded;
    QStringList rows;
  } cases[] = {
      {"copy", Form1->N59, true, true, false, {"e1", "e2", "e3"}},
      {"move", Form1->N60, true, true, true, {"e2"}},
      {"copy cancelled", Form1->N59, false, false, false, {"e1", "e2", "e3"}},
      {"move cancelled", Form1->N60, false, false, false, {"e1", "e2", "e3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Leftovers of the previous case are removed so each case sees only its own files.
    fs::remove(folder_ / "Profiles/zz.prof");
    fs::remove(folder_ / "Pages/g.izbr");
    fs::remove(folder_ / "Pages/zz.izbr");
    Write("Profiles/p.prof", profile);
    Show("p");
    Form1->ReloadFileCombo("", Form1->ComboBox2);
    // Row 1 (f2.ltx) is shown in the panel while rows 0 and 2 are the selection that is copied or
    // moved.
    Click(1, 40);
    Select({0, 2});
    // Only a reload lists them.
    Write("Profiles/zz.prof", kGeneral);
    Write("Pages/zz.izbr", "");
    Modals modals({c.typed ? Typed(Q("g")) : Modals::Answer()});
    c.item->trigger();
    PumpEvents(30);
    EXPECT_EQ(modals.seen.size(), 1);
    EXPECT_EQ(Exists("Pages/g.izbr"), c.typed);
    EXPECT_EQ(Items(Form1->ComboBox2).contains(Q("g")), c.groupsReloaded);
    EXPECT_EQ(Items(Form1->ComboBox2).contains(Q("zz")), c.groupsReloaded);
    EXPECT_EQ(Items(Form1->ComboBox1).contains(Q("zz")), c.profilesReloaded);
    EXPECT_EQ(Chosen(), Q("p"));
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(Form1->ProfStates.size(), static_cast<std::size_t>(c.rows.size()));
    if (c.profilesReloaded) {
      // A move leaves only entry 2, whose 1/1 flags give psRemove, and clears the panel.
      EXPECT_EQ(Form1->ProfStates, std::vector<TProfState>{psRemove});
      EXPECT_EQ(ShownFile(), "");
    } else {
      // The tab keeps its selection and panel.
      EXPECT_EQ(ShownFile(), "f2.ltx");
      EXPECT_EQ(List()->selectedItems().size(), 2);
    }
  }
}

// Which lists each command reloads, after it ran.
TEST_F(ProfilesMenusGui, EachCommandReloadsTheListsWhoseFilesItChanged) {
  struct {
    QAction* item;
    const char* typed;  // into its one window; none: it opens none
    bool groupsReloaded, profilesReloaded;
    QStringList rows;  // of the profile shown afterwards
  } cases[] = {
      {Form1->N12, "q", false, true, {"e1", "e2"}},      {Form1->N13, "q", false, true, {"e1", "e2"}},
      {Form1->N15, "g", true, false, {"e1", "e2"}},      {Form1->N16, "g", true, true, {}},
      {Form1->N33, nullptr, false, true, {"e1", "e2"}},  {Form1->N54, "r", false, true, {"r", "e2"}},
      {Form1->N56, "q", false, true, {"e1", "e2"}},      {Form1->N57, "q", false, true, {"e2"}},
      {Form1->N67, "x.ltx", false, false, {"e1", "e2"}}, {Form1->N68, "t", false, false, {"e1", "e2"}},
      {Form1->N69, "m", false, false, {"e1", "e2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item->objectName().toStdString());
    for (const char* rel : {"Profiles/q.prof", "Profiles/zz.prof", "Pages/g.izbr", "Pages/zz.izbr"})
      fs::remove(folder_ / rel);
    Write("Profiles/p.prof", kGeneral + Entry(1) + Entry(2));
    Show("p");
    Form1->ReloadFileCombo("", Form1->ComboBox2);
    Select({0});
    Write("Profiles/zz.prof", kGeneral);
    Write("Pages/zz.izbr", "");
    Modals modals({c.typed ? Typed(Q(c.typed)) : Modals::Answer()});
    c.item->trigger();
    PumpEvents(30);
    EXPECT_EQ(modals.seen.size(), c.typed ? 1 : 0);
    EXPECT_EQ(Items(Form1->ComboBox2).contains(Q("zz")), c.groupsReloaded);
    EXPECT_EQ(Items(Form1->ComboBox1).contains(Q("zz")), c.profilesReloaded);
    if (c.profilesReloaded) {
      EXPECT_EQ(Rows(), c.rows);
    }
  }
  // A field set: the shown entry's file holds the new text.
  TIniFile::ClearCache();
  // The loop rewrites p.prof before each case, so this sees only the last case, N69, which typed
  // "m".
  EXPECT_EQ(TIniFile(ProfFileName("p")).ReadString("Param_1", "Param", ""), "m");
}

TEST_F(ProfilesMenusGui, StatesOfTheSelectedRowsAndNothingElse) {
  struct {
    QAction* item;
    const char* flags;
    // Flags are Enabled/Remove: 1/1 maps to psRemove, 1/0 to psWrite and 0/0 to psIgnore.
    TProfState state;
  } cases[] = {
      {Form1->N84, "1/1", psRemove},
      {Form1->N83, "1/0", psWrite},
      {Form1->N82, "0/0", psIgnore},
  };
  Write("Profiles/p.prof", kGeneral + Entry(1) + Entry(2, "1", "1") + Entry(3));
  Show("p");
  Click(1, 40);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    Select({0, 2});
    c.item->trigger();
    PumpEvents();
    EXPECT_EQ(Flags(1), c.flags);
    EXPECT_EQ(Flags(3), c.flags);
    // Entry 2 is not selected and keeps its flags and state.
    EXPECT_EQ(Flags(2), "1/1");
    EXPECT_EQ(Form1->ProfStates, (std::vector<TProfState>{c.state, psRemove, c.state}));
    EXPECT_EQ(ShownFile(), "f2.ltx");
  }
}

TEST_F(ProfilesMenusGui, DeletingSelectedEntriesRenumbersTheRestWithTheirStates) {
  // Entries: 1 enabled and removed, 2 off, 3 enabled, 4 off but marked removed.
  const std::string profile = kGeneral + Entry(1, "1", "1") + Entry(2) + Entry(3, "1") + Entry(4, "0", "1");
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    Write("Profiles/p.prof", profile);
    Show("p");
    Select({1, 2});
    Modals modals({yes ? Yes() : Modals::Answer()});
    Press(Form1->N64->shortcut());
    EXPECT_EQ(modals.seen, QStringList{Q("Удаление Параметров...")});
    if (!yes) {
      // Cancelled: the file is left byte for byte as written.
      EXPECT_EQ(Read("Profiles/p.prof"), profile);
      EXPECT_EQ(Rows(), (QStringList{"e1", "e2", "e3", "e4"}));
      continue;
    }
    EXPECT_EQ(Rows(), (QStringList{"e1", "e4"}));
    EXPECT_EQ(Flags(1), "1/1");
    // Entry 4 has become Param_2 with its 0/1 flags and Param_3 no longer exists; its 0/1 flags
    // give psIgnore.
    EXPECT_EQ(Flags(2), "0/1");
    EXPECT_EQ(Flags(3), "-/-");
    EXPECT_EQ(Form1->ProfStates, (std::vector<TProfState>{psRemove, psIgnore}));
  }
}

TEST_F(ProfilesMenusGui, OpenFileStartsTheEditorOncePerGameFile) {
  Write("gamedata/f1.ltx", "[s]\r\nk=1\r\n");
  // Two entries share f1.ltx and gone.ltx does not exist, so one open request is expected, for
  // f1.ltx under GamePath.
  Write("Profiles/p.prof", kGeneral + Entry(1) + Entry(2, "0", "0", "f1.ltx") + Entry(3, "0", "0", "gone.ltx"));
  Show("p");
  Select({0, 1, 2});
  Press(Form1->NProfOpenF->shortcut());
  EXPECT_EQ(opened_, std::vector<AnsiString>{"/opt/editor " + GamePath + "f1.ltx"});
}

}  // namespace
