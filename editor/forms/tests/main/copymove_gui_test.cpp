/*
 * Tests moving favourites and profiles through the real modal windows: the name box Form10, the
 * add dialogs Form2 and Form4, and the progress window Form7. Each window is driven from a
 * callback registered with WhenModalOpens, and clicks go through the window system. Zero-delay
 * timers reach windows that open later in the same blocking run. TearDown closes any progress
 * window a failed test left open before the folder is dropped.
 */
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>

#include "GuiFolderTest.h"
#include "ModalHelper.h"
#include "core/Profile_Izbr_Function.h"
#include "core/StdFunct.h"
#include "core/UserInterface.h"
#include "forms/FormsUi.h"
#include "forms/dialogs/AddProf.h"
#include "forms/dialogs/Dlg.h"
#include "forms/dialogs/Process.h"
#include "forms/dialogs/SelIzbOrProf.h"
#include "forms/look/QtAnsi.h"
#include "forms/main/MainForm.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

// Moving favourites through the real choose-a-name box and progress window.
class CopyMoveGui : public GuiFolderTest {
 protected:
  void SetUp() override { MakeFolder("tq_copymove_gui_"); }
  void TearDown() override {
    if (Ui().ProgressShowing()) Ui().ProgressClose();
    DropFolder();
  }
};

}  // namespace

// "Отмена" clicked as the run starts: the click is handled at the first
// row's pump, so no row is started, the source stays as it was, no new group
// appears, and the window closes with the tabs given back.
TEST_F(CopyMoveGui, CancelAsTheMoveStartsWritesAndDeletesNothing) {
  // Three favourites, f1 to f3, all point at key k of section s in a.ltx.
  std::string group;
  for (int i = 1; i <= 3; ++i)
    group += "[Param_" + std::to_string(i) + "]\r\nName=f" + std::to_string(i) +
             "\r\nHelp=\r\nIcon=\r\nFileName=a.ltx\r\nFileSection=s\r\nFileParam=k\r\n\r\n";
  Write("Pages/g.izbr", group);
  Write("gamedata/a.ltx", "[s]\r\nk=1\r\n");
  // ComboBox2's items are the names the name box offers; they are checked against "g" and "h"
  // below.
  Form1->ComboBox2->clear();
  Form1->ComboBox2->addItems({Q("g"), Q("h")});

  QString caption, label, initial;
  QStringList offered;
  bool cancelClicked = false, tabsDisabledWhileUp = false;
  // Waits for the progress window: the zero timer may fire while the box is
  // still winding down, before the run has shown it.
  std::function<void()> clickCancel = [&] {
    // The lambda re-posts itself through a zero timer until Form7 is visible. It can do this
    // because it holds itself by reference.
    if (!Form7->isVisible()) {
      QTimer::singleShot(0, clickCancel);
      return;
    }
    tabsDisabledWhileUp = !Form1->PageControl1->isEnabled();
    ClickThroughWindowSystem(Form7->Button1);
    cancelClicked = true;
  };
  // The dialog's caption, label, initial text and offered names are recorded before "new" is
  // typed. The cancel is queued before OK is pressed, so it fires once the run starts pumping
  // events.
  WhenModalOpens([&](QWidget* modal) {
    ASSERT_EQ(modal, Form10);
    caption = Form10->windowTitle();
    label = Form10->Label1->text();
    initial = Form10->ComboBox1->currentText();
    for (int i = 0; i < Form10->ComboBox1->count(); ++i) offered << Form10->ComboBox1->itemText(i);
    Form10->ComboBox1->setEditText(Q("new"));
    QTimer::singleShot(0, clickCancel);
    ClickThroughWindowSystem(Form10->BitBtn2);
  });

  TListView list;
  list.Store = TEntryStore::Favourites;
  list.Count = 3;
  list.Selected.assign(3, true);
  // The call returns true even though the run is cancelled.
  EXPECT_TRUE(CopyOrMoveIzbrToIzbr(false, true, list, "g"));

  EXPECT_EQ(caption, Q("Перемещение..."));
  EXPECT_EQ(label, Q("Выберите раздел:"));
  EXPECT_EQ(initial, QString());
  EXPECT_EQ(offered, (QStringList{Q("g"), Q("h")}));
  EXPECT_TRUE(cancelClicked);
  EXPECT_TRUE(tabsDisabledWhileUp);
  // Cancelling clears ContinueWork; no new.izbr is created, and g.izbr is byte for byte unchanged.
  EXPECT_FALSE(ContinueWork);
  EXPECT_FALSE(fs::exists(folder_ / "Pages/new.izbr"));
  EXPECT_EQ(Read("Pages/g.izbr"), group);
  EXPECT_FALSE(Form10->isVisible());
  EXPECT_FALSE(Form7->isVisible());
  EXPECT_TRUE(Form1->PageControl1->isEnabled());
  EXPECT_EQ(Ui().GaugePos(), 0);
  // The gauge is back at 0 with a maximum of 1000 after the run.
  EXPECT_EQ(Ui().GaugeMax(), 1000);
}

// A name typed into the real choose-a-name box or add dialog that would lead
// out of its folder: the box closes on "Ок", the message is shown, and
// nothing is written or deleted, beside the program either.
TEST_F(CopyMoveGui, ATypedNameThatLeavesItsFolderIsRefusedWithTheMessage) {
  const std::string source =
      "[General]\r\nSafe=0\r\n\r\n[Param_1]\r\nProfName=e\r\nIcon=\r\nEnabled=1\r\n"
      "Remove=0\r\nFileName=a.ltx\r\nSection=s\r\nParam=k\r\nValue=1\r\n\r\n";
  struct Case {
    const char* what;
    QWidget* box;
    std::function<void(const QString&)> type;
    std::function<void()> press;
    std::function<void()> run;
  };
  TQuelmorParam selection;
  selection.FileName = "a.ltx";
  selection.FullPath = GamePath + "a.ltx";
  selection.Section = "s";
  TStringList keys;
  keys.Add("k");
  TListView entries;
  entries.Store = TEntryStore::Profiles;
  entries.Count = 1;
  // The single profile entry is left unselected.
  entries.Selected = {false};
  const Case cases[] = {
      {"move a profile", Form10, [](const QString& t) { Form10->ComboBox1->setEditText(t); },
       [] { ClickThroughWindowSystem(Form10->BitBtn2); },
       [&] { EXPECT_FALSE(CopyOrMoveProfToProf(false, true, entries, "p")); }},
      {"add to favourites", Form2, [](const QString& t) { Form2->ComboBox1->setEditText(t); },
       [] { ClickThroughWindowSystem(Form2->Button1); },
       [&] { AddFromSearch(TSearchAddLevel::Params, true, keys, selection, true); }},
      {"add to a profile", Form4, [](const QString& t) { Form4->ComboBox1->setEditText(t); },
       [] { ClickThroughWindowSystem(Form4->Button2); },
       [&] { AddFromSearch(TSearchAddLevel::Params, false, keys, selection, true); }},
  };
  for (const Case& c : cases) {
    // The three names are: a backslash climb out of the folder, a forward-slash parent, and a
    // drive path.
    for (const char* typed : {"..\\..\\outside\\y", "../x", "C:\\x"}) {
      SCOPED_TRACE(std::string(c.what) + " " + typed);
      Write("Profiles/p.prof", source);
      Write("gamedata/a.ltx", "[s]\r\nk=1\r\n");
      // "outside" is a sibling of the test folder that the first name would reach. It is checked
      // only when it did not exist before, so a directory left there by something else cannot fail
      // the test.
      const fs::path outside = folder_.parent_path() / "outside";
      const bool outsideWasThere = fs::exists(outside);
      QString message;
      WhenModalOpens([&](QWidget* modal) {
        ASSERT_EQ(modal, c.box);
        // Registered inside the first callback, so it catches the message box that opens after the
        // press. Any modal window that is not a message box is left alone.
        WhenModalOpens([&](QWidget* box) {
          if (auto* m = qobject_cast<QMessageBox*>(box)) {
            message = m->text();
            m->accept();
          }
        });
        c.type(Q(typed));
        c.press();
      });
      c.run();
      EXPECT_EQ(message, Q("Недопустимое имя! Имя не может быть пустым, \".\" или \"..\" и не может содержать \\ / : "
                           "и управляющие символы."));
      EXPECT_EQ(Read("Profiles/p.prof"), source);
      // The walk collects every regular file under the folder, so any file the refused name
      // created, at any depth, would show up.
      std::set<std::string> files;
      for (const auto& e : fs::recursive_directory_iterator(folder_))
        if (e.is_regular_file()) files.insert(fs::relative(e.path(), folder_).generic_string());
      EXPECT_EQ(files, (std::set<std::string>{"Profiles/p.prof", "gamedata/a.ltx"}));
      if (!outsideWasThere) {
        EXPECT_FALSE(fs::exists(outside));
      }
    }
  }
}
