/*
 * Drives the main window's settings page through its real buttons and checks what it leaves in the
 * folder edits, the path globals, the look panel's controls and the settings file. Each test gets
 * a fresh temporary program folder, a cleared ini cache, reset GamePath, IzbrPath and ProfPath,
 * and a TForm1 shown on the settings page. Modal dialogs are answered by callbacks queued with
 * WhenModalOpens, so each callback must be queued before the click that opens its dialog. The
 * callbacks record what the dialog opened with into shared objects, which are read after the click
 * returns. Table-driven cases share one window, and each case first sets the state it later
 * checks.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ModalHelper.h"
#include "core/StdFunct.h"
#include "forms/look/QtAnsi.h"
#include "forms/look/VclLook.h"
#include "forms/main/MainForm.h"
#include "forms/main/SettingsFile.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"

namespace {

// The main window in a program folder of its own.
class SettingsTab : public ::testing::Test {
 protected:
  // The temporary folder's canonical path resolves any symlink in the temp location, so paths the
  // form builds compare equal to folder_. folder_ is its backslash form ending in a separator,
  // which is the form the expected values are built in. The ini cache is cleared after the folder
  // is switched, so no settings read from an earlier test's folder remain. The favourites and
  // profiles paths are pointed inside the new folder before the form is built.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    native_ = QDir(dir_.path()).canonicalPath();
    folder_ = FromNativePath(native_.toStdString()) + "\\";
    SetProgramFolderForTests(folder_);
    TIniFile::ClearCache();
    GamePath.clear();
    IzbrPath = folder_ + "Pages\\";
    ProfPath = folder_ + "Profiles\\";
    form_ = std::make_unique<TForm1>();
    form_->show();
    form_->SetActivePage(TForm1::pgSettings);
    // Lets the shown window lay itself out and handle queued events before a test touches it.
    PumpEvents(20);
  }
  void TearDown() override {
    // The form is destroyed while the temporary folder is still the program folder, and only then
    // is the override lifted.
    form_.reset();
    SetProgramFolderForTests(std::nullopt);
  }

  // mkpath also creates missing parents, e.g. "deep/Profiles". A failure is recorded, but the path
  // is returned anyway, with forward slashes.
  QString MakeDir(const QString& relative) {
    EXPECT_TRUE(QDir(native_).mkpath(relative));
    return native_ + "/" + relative;
  }
  // QFile needs the native form of the path that SettingsFileName gives.
  QString SettingsNative() { return QString::fromStdString(ToNativePath(SettingsFileName())); }

  // Removed with its contents when the fixture is destroyed.
  QTemporaryDir dir_;
  // Native path with forward slashes, used for QDir, QFile and the dialogs.
  QString native_;
  // Windows form with a trailing backslash, used for the program's own path values.
  AnsiString folder_;
  std::unique_ptr<TForm1> form_;
};

// Runs `drive` on the next modal window, which must be a `Dialog`.
template <class Dialog>
void WhenDialogOpens(std::function<void(Dialog*)> drive) {
  // On a type mismatch the modal is closed, so the click that opened it can return and the test
  // goes on instead of waiting forever.
  WhenModalOpens([drive](QWidget* modal) {
    auto* dialog = qobject_cast<Dialog*>(modal);
    if (!dialog) {
      ADD_FAILURE() << "not the dialog expected: " << modal->metaObject()->className();
      modal->close();
      return;
    }
    drive(dialog);
  });
}

// Where and how the next file dialog opened; `drive` then closes it.
struct TDialogSeen {
  QString title, folder;
};
// The record is shared between the queued callback and the caller, so title and folder can be read
// after the click returns. Both stay empty if no dialog opened.
std::shared_ptr<TDialogSeen> WhenFileDialogOpens(std::function<void(QFileDialog*)> drive) {
  auto seen = std::make_shared<TDialogSeen>();
  WhenDialogOpens<QFileDialog>([seen, drive](QFileDialog* dialog) {
    seen->title = dialog->windowTitle();
    seen->folder = dialog->directory().absolutePath();
    drive(dialog);
  });
  return seen;
}

// OK as the dialog's own button gives it (QFileDialog hides its accept()).
void Accept(QFileDialog* dialog) { static_cast<QDialog*>(dialog)->accept(); }

// Moves the dialog into the folder and accepts it there, as a user would after browsing to it.
void ChooseFolder(QFileDialog* dialog, const QString& native) {
  dialog->setDirectory(native);
  Accept(dialog);
}

// At the left end, where a check box has its box.
void ClickAsUser(QWidget* button) { SendClick(button, QPointF(8, button->height() / 2)); }

// ---------------------------------------------------------------------------
// Folders.

enum class TFolder { Game, Favourites, Profiles };

// One click of a folder button: the stored value and edit text set beforehand, how the dialog is
// answered, and the expected title, start folder, edit text and value.
struct TFolderCase {
  const char* what;
  TFolder folder;
  // The stored folder before, relative to the program folder ("" none);
  // `upper` spells it in capitals.
  const char* before;
  bool upper;
  // The folder chosen, native: relative to the program folder, "/" the
  // root, nullptr Cancel, "" OK on the folder it opened in.
  const char* choose;
  // What the edit shows afterwards and the folder's value; "@" stands for
  // the program folder.
  const char* edit;
  const char* value;
  // Where the dialog opened: relative to the program folder, "~" home.
  const char* opened;
};

// Only a leading '@' is replaced. For example, "@old\\" with folder_ "Z:\\p\\" gives
// "Z:\\p\\old\\", while "Pages\\" and "" come back unchanged.
AnsiString Expand(const char* text, const AnsiString& folder) {
  AnsiString s = text;
  if (!s.empty() && s[0] == '@') s = folder + s.substr(1);
  return s;
}

// The cases run in order in one window. Each one sets its own stored value and edit text first, so
// no case depends on the result of the one before.
TEST_F(SettingsTab, FolderChoices) {
  const TFolderCase cases[] = {
      {"gamedata chosen", TFolder::Game, "", false, "game/gamedata", "@game\\gamedata\\", "@game\\gamedata\\", "~"},
      {"gamedata at the root", TFolder::Game, "", false, "/", "Z:\\", "Z:\\", "~"},
      {"gamedata cancelled", TFolder::Game, "old\\", false, nullptr, "@old\\", "@old\\", "old"},
      {"gamedata stored in capitals", TFolder::Game, "game\\gamedata\\", true, "", "@game\\gamedata\\",
       "@game\\gamedata\\", "game/gamedata"},
      {"favourites below the program", TFolder::Favourites, "Pages\\", false, "Pages", "Pages\\", "@Pages\\", "Pages"},
      {"favourites elsewhere", TFolder::Favourites, "Pages\\", false, "/", "Z:\\", "Z:\\", "Pages"},
      {"profiles cancelled, folder gone", TFolder::Profiles, "Gone\\", false, nullptr, "Gone\\", "@Gone\\", "~"},
      {"profiles below the program", TFolder::Profiles, "", false, "deep/Profiles", "deep\\Profiles\\",
       "@deep\\Profiles\\", "~"},
  };
  // These folders exist before any dialog opens, so the dialog can open in them and be moved into
  // them. "Gone" is never made, so the profiles cancel case starts from a missing folder and opens
  // at home.
  MakeDir("game/gamedata");
  MakeDir("old");
  MakeDir("Pages");
  MakeDir("deep/Profiles");
  for (const TFolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    TForm1& f = *form_;
    // Game pairs Edit3 with GamePath, favourites pairs Edit4 with IzbrPath, and profiles pairs
    // Edit5 with ProfPath. The reference lets the case set and check the global itself.
    QLineEdit* edit = c.folder == TFolder::Game ? f.Edit3 : c.folder == TFolder::Favourites ? f.Edit4 : f.Edit5;
    AnsiString& value = c.folder == TFolder::Game ? GamePath : c.folder == TFolder::Favourites ? IzbrPath : ProfPath;
    // An empty before stays empty and does not become the program folder.
    AnsiString before = *c.before ? folder_ + c.before : AnsiString();
    // Capitalises the whole stored path, program folder included. The dialog must still open at
    // game/gamedata, and the value must come back spelled as the folder is on disk.
    if (c.upper)
      for (char& ch : before) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    value = before;
    // The game edit shows the full path, while the other two edits show ShrinkAppPath's form. That
    // is why "favourites below the program" expects the edit "Pages\\" but the value "@Pages\\".
    edit->setText(ToQ(c.folder == TFolder::Game ? before : ShrinkAppPath(before)));

    // nullptr rejects the dialog and "" accepts it where it opened. "/" is passed as an absolute
    // native path; any other text is taken as relative to native_.
    auto seen = WhenFileDialogOpens([&](QFileDialog* d) {
      if (!c.choose)
        d->reject();
      else if (!*c.choose)
        Accept(d);
      else
        ChooseFolder(d, c.choose[0] == '/' ? QString::fromLatin1(c.choose) : native_ + "/" + c.choose);
    });
    // SpeedButton3 opens the game folder dialog, SpeedButton9 favourites and SpeedButton8
    // profiles.
    if (c.folder == TFolder::Game)
      f.SpeedButton3->click();
    else if (c.folder == TFolder::Favourites)
      f.SpeedButton9->click();
    else
      f.SpeedButton8->click();

    const char* prompt = c.folder == TFolder::Game         ? "Выберите папку \"gamedata\"!"
                         : c.folder == TFolder::Favourites ? "Выберите папку для Избранного!"
                                                           : "Выберите папку для Профилей!";
    EXPECT_EQ(seen->title, Q(prompt));
    // "~" means the home folder. For example, "gamedata chosen" has no stored value and opens at
    // home, while "gamedata cancelled" opens in old.
    EXPECT_EQ(seen->folder, QString(c.opened) == "~" ? QDir::homePath() : native_ + "/" + c.opened);
    EXPECT_EQ(FromQ(edit->text()), Expand(c.edit, folder_));
    EXPECT_EQ(value, Expand(c.value, folder_));
    // After every game case, GamePath and Edit3's text must agree, whether the dialog was accepted
    // or cancelled.
    if (c.folder == TFolder::Game) {
      EXPECT_EQ(GamePath, FromQ(f.Edit3->text()));
    }
  }
}

TEST_F(SettingsTab, TheEditorChooserGivesTheWindowsFormPathAndCancelKeepsIt) {
  // The name has non-ASCII characters, so the test also covers the conversion between QString and
  // AnsiString. Only the owner can execute the file.
  const QString program = MakeDir("bin") + "/редактор";
  QFile file(program);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

  // A non-executable file and a subfolder next to the program, to see what the dialog's filter
  // lets through.
  QFile text(native_ + "/bin/readme.txt");
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.close();
  MakeDir("bin/sub");

  QStringList listed;
  auto seen = WhenFileDialogOpens([&](QFileDialog* d) {
    // What the dialog lists of the folder, once it has been read.
    d->setDirectory(native_ + "/bin");
    // The proxy and file system model are reached only when the dialog uses Qt's own widgets.
    // Without them listed stays empty, and the listing expectation fails.
    auto* proxy = qobject_cast<QSortFilterProxyModel*>(d->proxyModel());
    auto* files = proxy ? qobject_cast<QFileSystemModel*>(proxy->sourceModel()) : nullptr;
    if (files) {
      const QModelIndex root = proxy->mapFromSource(files->index(native_ + "/bin"));
      // The folder is read on a thread of the model's own.
      WaitUntil([&] { return proxy->rowCount(root) >= 2; });
      // Gives any rows that arrive late a chance to appear before the listing is read.
      PumpEvents(50);
      for (int r = 0; r < proxy->rowCount(root); ++r) listed << proxy->index(r, 0, root).data().toString();
      // Sorted, so the expectation does not depend on the model's row order.
      listed.sort();
    }
    // Types the full native path of the program and accepts it, as a user would.
    TypeFileName(d, program);
    Accept(d);
    // A dialog that is still visible refused the name. It is rejected so the click can return.
    if (d->isVisible()) {
      ADD_FAILURE() << "the dialog refused the file";
      d->reject();
    }
  });
  form_->SpeedButton1->click();
  // The chooser opens in /usr/bin, not in the program folder.
  EXPECT_EQ(seen->folder, QStringLiteral("/usr/bin"));
  // readme.txt is filtered out, leaving the subfolder and the executable.
  EXPECT_EQ(listed, QStringList({QStringLiteral("sub"), Q("редактор")}));
  // Edit1 receives the Windows form built from folder_, not the native path typed into the dialog.
  const AnsiString chosen = folder_ + "bin\\" + FromQ(Q("редактор"));
  EXPECT_EQ(FromQ(form_->Edit1->text()), chosen);

  // A second, cancelled choice must leave the edit as the first choice set it.
  WhenFileDialogOpens([](QFileDialog* d) { d->reject(); });
  form_->SpeedButton1->click();
  EXPECT_EQ(FromQ(form_->Edit1->text()), chosen);
}

// ---------------------------------------------------------------------------
// The colour and font panel.

TFont FontNo(int n) {
  // Each n gives a distinct look, so a control's look shows which numbered source it was copied
  // from. For example, FontNo(3) has face "Face 3" and colour RGBColor(3, 6, 9).
  return TFont{"Face " + std::to_string(n), 204, RGBColor(n, 2 * n, 3 * n), 7 + n, static_cast<unsigned>(n % 16), 0};
}
// Distinct for every n from 1 to 12. For example, ColourNo(1) is RGBColor(11, 199, 5).
TColor ColourNo(int n) { return RGBColor(10 + n, 200 - n, 5 * n); }

// boxes[i] and controls[i] belong together: checking box i chooses control i.
struct TLooks {
  std::vector<QCheckBox*> boxes;  // visit order
  std::vector<QWidget*> controls;
};
// The order of both lists is the visit order that the check-all cases index into. For example,
// visit 2 is CheckBox4 with LabeledEdit5, and visit 11 is CheckBox16 with Memo6.
TLooks Looks(TForm1& f) {
  return {{f.CheckBox2, f.CheckBox3, f.CheckBox4, f.CheckBox5, f.CheckBox6, f.CheckBox9, f.CheckBox7, f.CheckBox11,
           f.CheckBox13, f.CheckBox14, f.CheckBox15, f.CheckBox16},
          {f.Memo4, f.Memo1, f.LabeledEdit5, f.LabeledEdit6, f.LabeledEdit7, f.Memo3, f.Memo2, f.Memo5, f.LabeledEdit3,
           f.LabeledEdit1, f.LabeledEdit2, f.Memo6}};
}

class LookPanel : public SettingsTab {
 protected:
  // Control i gets FontNo(i + 1) and ColourNo(i + 1), so a look copied into Edit2 tells which
  // visit place it came from.
  void SetUp() override {
    SettingsTab::SetUp();
    TLooks looks = Looks(*form_);
    for (int i = 0; i < 12; ++i) {
      SetControlFont(looks.controls[i], FontNo(i + 1));
      SetControlColor(looks.controls[i], ColourNo(i + 1));
    }
  }
  // Check states in visit order, comparable with kNone, kAll and Only.
  std::vector<bool> States() {
    std::vector<bool> s;
    for (QCheckBox* b : Looks(*form_).boxes) s.push_back(b->isChecked());
    return s;
  }
  // Maps the numbers used in the cases to their SpeedButtons. An unknown number reports a failure
  // and returns nullptr.
  QToolButton* CheckAllButton(int number) {
    TForm1& f = *form_;
    switch (number) {
      case 6:
        return f.SpeedButton6;
      case 7:
        return f.SpeedButton7;
      case 10:
        return f.SpeedButton10;
      case 11:
        return f.SpeedButton11;
      case 12:
        return f.SpeedButton12;
      case 13:
        return f.SpeedButton13;
      case 14:
        return f.SpeedButton14;
    }
    ADD_FAILURE() << "no button " << number;
    return nullptr;
  }
};

const std::vector<bool> kNone(12, false), kAll(12, true);
// Sets the given visit places. For example, Only({0}) checks CheckBox2 alone.
std::vector<bool> Only(std::initializer_list<int> visits) {
  std::vector<bool> s(12, false);
  for (int v : visits) s[v] = true;
  return s;
}

struct TCheckAllCase {
  const char* what;
  std::vector<bool> before;
  bool changeMemo6First;  // after the boxes are set, before the buttons
  // Clicked in this order, each click seeing the states the previous one left.
  std::vector<int> buttons;
  std::vector<bool> after;
  int shows;  // visit place of the control whose look Edit2 shows; -1 as before the buttons
};

// The twelve boxes' captions, letter for letter as the program has them
// ("Знчение" and "Сенкция" included), and the favourites group's boxes top to
// bottom on the screen.
TEST_F(LookPanel, TheBoxesCarryTheirOwnCaptions) {
  QStringList captions;
  for (QCheckBox* box : Looks(*form_).boxes) captions << box->text();
  EXPECT_EQ(captions, (QStringList{Q("Знчение"), Q("Помощь"), Q("Файл"), Q("Секция"), Q("Параметр"), Q("Значение"),
                                   Q("Маска"), Q("Описание"), Q("Файл"), Q("Сенкция"), Q("Параметр"), Q("Значение")}));
  TForm1& f = *form_;
  std::vector<QCheckBox*> favourites{f.CheckBox3, f.CheckBox4, f.CheckBox5, f.CheckBox6, f.CheckBox2};
  std::sort(favourites.begin(), favourites.end(), [](QCheckBox* a, QCheckBox* b) { return a->y() < b->y(); });
  QStringList onScreen;
  for (QCheckBox* box : favourites) onScreen << box->text();
  EXPECT_EQ(onScreen, (QStringList{Q("Помощь"), Q("Файл"), Q("Секция"), Q("Параметр"), Q("Знчение")}));
}

TEST_F(LookPanel, CheckAllButtons) {
  // Visits 0 to 4 are the favourites boxes and 7 to 11 the profiles boxes. Visits 5 and 6 belong
  // to neither group.
  const std::vector<bool> profiles = Only({7, 8, 9, 10, 11}), favourites = Only({0, 1, 2, 3, 4});
  std::vector<bool> noFavourites = kAll, noProfiles = kAll;
  for (int i = 0; i < 5; ++i) noFavourites[i] = false, noProfiles[7 + i] = false;
  // When a button turns boxes on, Edit2 shows the look of the last box it turned on, in visit
  // order. "favourites" therefore shows visit 4 and "invert once" shows visit 11. In "invert
  // twice", the second inversion turns on only box 0, so it shows visit 0. Buttons that only
  // uncheck boxes leave Edit2 as it was.
  const TCheckAllCase cases[] = {
      {"all from none", kNone, false, {12}, kAll, 11},
      {"all again: no box changes", kAll, true, {12}, kAll, -1},
      {"invert twice", Only({0}), false, {14, 14}, Only({0}), 0},
      {"invert once", Only({0}), false, {14}, Only({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), 11},
      {"favourites", kNone, false, {6}, favourites, 4},
      {"profiles", kNone, false, {10}, profiles, 11},
      {"favourites off", kAll, false, {7}, noFavourites, -1},
      {"profiles off", kAll, false, {11}, noProfiles, -1},
      {"all off", kAll, false, {13}, kNone, -1},
      {"off from none", kNone, false, {7, 11, 13}, kNone, -1},
  };
  for (const TCheckAllCase& c : cases) {
    SCOPED_TRACE(c.what);
    TLooks looks = Looks(*form_);
    for (int i = 0; i < 12; ++i) looks.boxes[i]->setChecked(c.before[i]);
    // Memo6 gets a look different from its numbered one. With no box changing, it must not reach
    // Edit2.
    if (c.changeMemo6First) SetControlColor(form_->Memo6, RGBColor(1, 2, 3));
    // Captured after the boxes are set, so only the buttons' effect on Edit2 is compared.
    const TFont fontBefore = ControlFont(form_->Edit2);
    const TColor colourBefore = ControlColor(form_->Edit2);
    for (int b : c.buttons) CheckAllButton(b)->click();
    EXPECT_EQ(States(), c.after);
    if (c.shows < 0) {
      EXPECT_EQ(ControlFont(form_->Edit2), fontBefore);
      EXPECT_EQ(ControlColor(form_->Edit2), colourBefore);
    } else {
      EXPECT_EQ(ControlFont(form_->Edit2), FontNo(c.shows + 1));
      EXPECT_EQ(ControlColor(form_->Edit2), ColourNo(c.shows + 1));
    }
    // Puts Memo6 back to its numbered colour, which later cases expect whenever visit 11 is shown.
    SetControlColor(form_->Memo6, ColourNo(12));
  }
}

TEST_F(LookPanel, ABoxCheckedByTheUserShowsItsControlAndUncheckingChangesNothing) {
  // Clicks at the box itself, so the check goes through the same path as a user's mouse.
  ClickAsUser(form_->CheckBox5);
  ASSERT_TRUE(form_->CheckBox5->isChecked());
  EXPECT_EQ(ControlFont(form_->Edit2), FontNo(4));
  EXPECT_EQ(ControlColor(form_->Edit2), ColourNo(4));
  ClickAsUser(form_->CheckBox5);
  ASSERT_FALSE(form_->CheckBox5->isChecked());
  // CheckBox5 is visit 3, so FontNo(4) stays in Edit2 after the box is unchecked.
  EXPECT_EQ(ControlFont(form_->Edit2), FontNo(4));
}

// The target is reset for each source. A combo box must leave both its font and its colour at the
// starting values.
TEST(CopyEditLook, OnlyEditsAndMemosGiveTheirLook) {
  QLineEdit target, edit;
  QPlainTextEdit memo;
  QComboBox combo;
  const TFont start = FontNo(1);
  struct {
    QWidget* source;
    bool gives;
  } cases[] = {{&edit, true}, {&memo, true}, {&combo, false}};
  for (auto& c : cases) {
    SetControlFont(&target, start);
    SetControlColor(&target, ColourNo(1));
    SetControlFont(c.source, FontNo(5));
    SetControlColor(c.source, ColourNo(5));
    CopyEditLook(c.source, &target);
    EXPECT_EQ(ControlFont(&target), c.gives ? FontNo(5) : start);
    EXPECT_EQ(ControlColor(&target), c.gives ? ColourNo(5) : ColourNo(1));
  }
}

// What the next font or colour dialog opened with; it then takes `choose`
// (nothing: Cancel).
std::shared_ptr<QFont> WhenFontDialogOpens(std::optional<QFont> choose) {
  // The font the dialog opened with is recorded before any change. With no choice given, the
  // dialog is cancelled.
  auto opened = std::make_shared<QFont>();
  WhenDialogOpens<QFontDialog>([opened, choose](QFontDialog* d) {
    *opened = d->currentFont();
    if (!choose) return d->reject();
    d->setCurrentFont(*choose);
    d->accept();
  });
  return opened;
}

// The colour counterpart of WhenFontDialogOpens, with the same record-then-answer order.
std::shared_ptr<QColor> WhenColorDialogOpens(std::optional<QColor> choose) {
  auto opened = std::make_shared<QColor>();
  WhenDialogOpens<QColorDialog>([opened, choose](QColorDialog* d) {
    *opened = d->currentColor();
    if (!choose) return d->reject();
    d->setCurrentColor(*choose);
    d->accept();
  });
  return opened;
}

TEST_F(LookPanel, FontAndColourWithNoBoxCheckedChangeOnlyTheSample) {
  // Cancel first: nothing changes.
  const TFont sample = ControlFont(form_->Edit2);
  auto opened = WhenFontDialogOpens(std::nullopt);
  form_->Button7->click();
  // A fresh form's font dialog opens at 8 points.
  EXPECT_EQ(opened->pointSize(), 8);
  EXPECT_EQ(ControlFont(form_->Edit2), sample);

  QFont big(QStringLiteral("Liberation Serif"));
  big.setPointSize(20);
  WhenFontDialogOpens(big);
  form_->Button7->click();
  const TFont chosen = ControlFont(form_->Edit2);
  // The chosen font is also kept in FontDialogFont. Its colour stays clWindowText, because the
  // font dialog does not set colour.
  EXPECT_EQ(chosen, form_->FontDialogFont);
  EXPECT_EQ(chosen.Name, "Liberation Serif");
  EXPECT_EQ(chosen.Size, 20);
  EXPECT_EQ(chosen.Color, clWindowText);
  // The dialog opens next time with what was chosen in it.
  opened = WhenFontDialogOpens(std::nullopt);
  form_->Button7->click();
  EXPECT_EQ(opened->pointSize(), 20);

  auto colourOpened = WhenColorDialogOpens(std::nullopt);
  form_->Button6->click();
  // With no colour chosen yet, the colour dialog opens black.
  EXPECT_EQ(*colourOpened, QColor(Qt::black));
  WhenColorDialogOpens(QColor(1, 2, 3));
  form_->Button6->click();
  EXPECT_EQ(ControlColor(form_->Edit2), RGBColor(1, 2, 3));

  // With no box checked, none of the twelve controls may take the sample's font or colour.
  TLooks looks = Looks(*form_);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(ControlFont(looks.controls[i]), FontNo(i + 1)) << i;
    EXPECT_EQ(ControlColor(looks.controls[i]), ColourNo(i + 1)) << i;
  }
}

TEST_F(LookPanel, FontAndColourGoToTheCheckedControls) {
  // CheckBox4 is visit 2 (LabeledEdit5) and CheckBox16 is visit 11 (Memo6). Memo4, visit 0, stays
  // unchecked.
  form_->CheckBox4->setChecked(true);
  form_->CheckBox16->setChecked(true);
  // Switching to the favourites page lays out its controls, so heights measured there are real.
  form_->SetActivePage(TForm1::pgFavourites);
  PumpEvents(20);
  const int editBefore = form_->LabeledEdit5->height();
  const int lampBefore = form_->iLampF->height();

  QFont big(QStringLiteral("Liberation Sans"));
  big.setPointSize(20);
  WhenFontDialogOpens(big);
  form_->Button7->click();
  // Lets the layout react to the larger font before heights are compared.
  PumpEvents(50);
  EXPECT_EQ(ControlFont(form_->LabeledEdit5).Size, 20);
  EXPECT_EQ(ControlFont(form_->Memo6).Size, 20);
  EXPECT_EQ(ControlFont(form_->Memo4), FontNo(1));
  // The larger font must make both LabeledEdit5 and iLampF taller.
  EXPECT_GT(form_->LabeledEdit5->height(), editBefore);
  EXPECT_GT(form_->iLampF->height(), lampBefore);

  WhenColorDialogOpens(QColor(9, 8, 7));
  form_->Button6->click();
  EXPECT_EQ(ControlColor(form_->LabeledEdit5), RGBColor(9, 8, 7));
  EXPECT_EQ(ControlColor(form_->Memo6), RGBColor(9, 8, 7));
  EXPECT_EQ(ControlColor(form_->Memo4), ColourNo(1));
}

// ---------------------------------------------------------------------------
// The mask colour.

TEST_F(SettingsTab, TheMaskColourIsWrittenAtOnceAndNothingElse) {
  // A comment line, CRLF line ends and a second section. After the change, only the MaskColor
  // value may differ, byte for byte.
  const QByteArray before =
      "; mine\r\n[General]\r\nPath=Z:\\g\\\r\nMaskColor=16777215\r\nVer=1.1.0.2.\r\n\r\n[Color]\r\nMemo1.Color=5\r\n";
  {
    QFile f(SettingsNative());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(before);
  }
  // Makes the next read take the file just written rather than a cached copy.
  TIniFile::ClearCache();
  // Sets the swatch white, so the dialog is expected to open white.
  form_->Shape1->SetBrushColor(0xFFFFFF);
  auto opened = WhenColorDialogOpens(QColor(0x10, 0x20, 0x30));
  form_->SpeedButton5->click();
  EXPECT_EQ(*opened, QColor(Qt::white));
  EXPECT_EQ(form_->Shape1->BrushColor(), RGBColor(0x10, 0x20, 0x30));
  QFile f(SettingsNative());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray expected = before;
  // The value is written as RGBColor's integer in decimal.
  expected.replace("MaskColor=16777215", "MaskColor=" + QByteArray::number(RGBColor(0x10, 0x20, 0x30)));
  EXPECT_EQ(f.readAll(), expected);
}

TEST_F(SettingsTab, AMissingSettingsFileIsCreatedWithTheMaskColour) {
  ASSERT_FALSE(QFile::exists(SettingsNative()));
  WhenColorDialogOpens(QColor(0, 0, 255));
  form_->SpeedButton5->click();
  // The read below goes to the file on disk, not to the cache.
  TIniFile::ClearCache();
  EXPECT_EQ(TIniFile(SettingsFileName()).ReadInteger("General", "MaskColor", 0), RGBColor(0, 0, 255));
}

TEST_F(SettingsTab, CancelledMaskColourWritesNothingButTheColourDialogOpensWithIt) {
  form_->Shape1->SetBrushColor(RGBColor(200, 100, 50));
  WhenColorDialogOpens(std::nullopt);
  form_->SpeedButton5->click();
  EXPECT_EQ(form_->Shape1->BrushColor(), RGBColor(200, 100, 50));
  // A cancelled choice leaves no settings file behind.
  EXPECT_FALSE(QFile::exists(SettingsNative()));
  auto opened = WhenColorDialogOpens(std::nullopt);
  form_->Button6->click();
  // The colour dialog behind Button6 opens with the swatch colour set before it.
  EXPECT_EQ(*opened, QColor(200, 100, 50));
}

TEST_F(SettingsTab, AReadOnlySettingsFileIsReportedAndTheSwatchKeepsTheNewColour) {
  {
    QFile f(SettingsNative());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[General]\r\nMaskColor=0\r\n");
    f.close();
    ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  }
  TIniFile::ClearCache();
  WhenColorDialogOpens(QColor(0, 255, 0));
  auto message = std::make_shared<QString>();
  // The message box runs its own event loop inside the click. A timer polls every 20 ms, records
  // the box's text and accepts it, so the click can return.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [message] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      *message = box->text();
      box->accept();
    }
  });
  poll.start(20);
  form_->SpeedButton5->click();
  PumpEvents(30);
  EXPECT_EQ(FromQ(*message), "Unable to write to " + SettingsFileName());
  // The failed write does not undo the swatch change.
  EXPECT_EQ(form_->Shape1->BrushColor(), RGBColor(0, 255, 0));
  QFile f(SettingsNative());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("[General]\r\nMaskColor=0\r\n"));
  // Restores write permission so the temporary folder can be removed.
  QFile(SettingsNative()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace
