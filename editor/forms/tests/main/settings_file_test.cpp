/*
 * Tests that the main window's settings make a round trip through Settings.ini inside a temporary
 * program folder that each test gets for itself. A test either plants the file with Put or starts
 * from no file. It then opens the window with Start, which follows the startup order: reset the
 * selection colours, create and show the form, make the selection fonts, then call LoadSettings.
 * The checks cover controls, globals such as GamePath, IzbrPath, ProfPath, SelFont, Color2 and
 * SelColor, and the raw file bytes. Closing the form writes the file, and a failed write makes
 * close() return false with the window still shown.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>

#include "ModalHelper.h"
#include "core/StdFunct.h"
#include "forms/look/ListStyle.h"
#include "forms/look/QtAnsi.h"
#include "forms/look/VclLook.h"
#include "forms/main/MainForm.h"
#include "forms/main/SettingsFile.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"
#include "platform/StringList.h"

namespace {

// The eight styled lists. Index i is also the index into SelFont, Color2 and SelColor, so
// SelFont[1] belongs to ListBox5 and SelFont[4] to ListBox1; reordering this array breaks that
// pairing in every test.
const char* const kListNames[] = {"ComboBox2", "ListBox5", "ComboBox1", "listParamProf",
                                  "ListBox1",  "ListBox2", "ListBox3",  "BackupList"};
// Twelve controls that carry only a font and a background colour, with no selection style. This
// order is the order of their keys in the Color section, while their own font sections are written
// in a different order, as the first-run test checks.
const char* const kControlNames[] = {"Memo1",        "LabeledEdit5", "LabeledEdit6", "LabeledEdit7", "Memo4", "Memo5",
                                     "LabeledEdit3", "LabeledEdit1", "LabeledEdit2", "Memo6",        "Memo3", "Memo2"};

// Every test runs in a program folder of its own, as a fresh start of the
// editor would: the list styles back at their first values.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    folder_ = FromNativePath(QDir(dir_.path()).canonicalPath().toStdString()) + "\\";
    SetProgramFolderForTests(folder_);
    TIniFile::ClearCache();
    GamePath.clear();
  }
  // Removes the write-failure hook and the program-folder override, so the next test writes for
  // real in its own folder.
  void TearDown() override {
    SetWriteFailureForTests(nullptr);
    SetProgramFolderForTests(std::nullopt);
  }

  // The main window created and first shown, as far as the settings go.
  std::unique_ptr<TForm1> Start() {
    // The colour arrays are refilled before the form exists, as on a fresh start, and LoadSettings
    // then overwrites only what the file holds. SelFont is not reset here, so a test that wants to
    // prove fonts come from the file clears it first.
    SelColor.fill(0x800000);
    Color2.fill(0xC0C0C0);
    auto form = std::make_unique<TForm1>();
    form->show();
    // Selection fonts are made after show and before LoadSettings. They start white, and sections
    // without a Color key leave that white in place.
    CreateSelFonts();
    form->LoadSettings();
    return form;
  }

  // Looks a control up by object name, but only among children whose top-level window is this
  // form. A missing name fails the test yet still returns nullptr, so the caller goes on.
  QWidget* Control(TForm1& form, const char* name) {
    for (QWidget* w : form.findChildren<QWidget*>(QString::fromLatin1(name)))
      if (w->window() == &form) return w;
    ADD_FAILURE() << "no control " << name;
    return nullptr;
  }

  // Replaces Settings.ini byte for byte, so a test can plant exact CR LF text. Clearing the cache
  // afterwards makes the next read see these bytes.
  void Put(const QByteArray& text) {
    QFile f(NativeFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    TIniFile::ClearCache();
  }
  // Raw bytes of Settings.ini, or an empty array when the file cannot be opened, for example
  // before any write.
  QByteArray Contents() {
    QFile f(NativeFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The text of the next message box, which is then answered.
  static std::shared_ptr<QString> AnswerNextMessage() {
    // The text lives in a shared pointer because the callback runs later, when close() opens the
    // box after this function has returned. Accepting the box lets close() carry on.
    auto message = std::make_shared<QString>();
    WhenModalOpens([message](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      *message = box->text();
      box->accept();
    });
    return message;
  }
  QString NativeFile() { return QString::fromStdString(ToNativePath(folder_ + "Settings.ini")); }

  QTemporaryDir dir_;
  AnsiString folder_;
};

// Distinct values for every control, list style and option.
struct TLook {
  // Font n gives face "Face n", charset n, colour RGB(n, 2n, 3n), size 7+n, style n mod 16 and
  // pitch n mod 3. For example, n=5 gives size 12, style 5 and pitch 2.
  static TFont Font(int n) {
    return TFont{"Face " + std::to_string(n),   n,    RGBColor(n, 2 * n, 3 * n), 7 + n,
                 static_cast<unsigned>(n % 16), n % 3};
  }
  static TColor Colour(int n) { return RGBColor(10 + n, 200 - n, 5 * n); }
};

// Search masks, more of them than a value of the file can hold unread.
QStringList Masks() {
  // The empty middle line and the Cyrillic folder name check that blank lines and non-Latin text
  // come back unchanged.
  QStringList masks{Q("*.ltx"), QString(), Q("оружие\\*.ini")};
  for (int i = 0; i < 300; ++i) masks << QStringLiteral("m%1\\*.ltx").arg(i);
  return masks;
}

// Sets every setting to a value other than its default, closes to write the file, then starts a
// new window and checks that each value comes back.
TEST_F(SettingsFile, EverySettingComesBackAfterARestart) {
  {
    auto form = Start();
    form->Edit3->setText(Q("Z:\\games\\Quelmor\\gamedata\\"));
    form->Edit1->setText(Q("Z:\\usr\\bin\\Блокнот"));
    form->Shape1->SetBrushColor(RGBColor(255, 0, 255));
    form->cbBackSearch->setChecked(false);
    form->cbBackupPI->setChecked(false);
    form->cbShowTree->setChecked(true);
    SetMemoLines(form->Memo2, Masks());
    IzbrPath = "Z:\\elsewhere\\Fav\\";
    // ProfPath lies under the program folder and IzbrPath does not, so the file shows both the
    // relative and the absolute way of storing a folder.
    ProfPath = folder_ + "Profiles\\Mine\\";
    form->move(50, 60);
    form->resize(700, 520);
    int n = 1;
    // n runs from 1 to 16 here, alternating between a list's own font and its selection font, then
    // from 17 to 28 for the plain controls. The reading half repeats the same sequence.
    for (int i = 0; i < 8; ++i) {
      QWidget* list = Control(*form, kListNames[i]);
      SetControlFont(list, TLook::Font(n++));
      SelFont[i] = TLook::Font(n++);
      SetControlColor(list, TLook::Colour(3 * i));
      Color2[i] = TLook::Colour(3 * i + 1);
      SelColor[i] = TLook::Colour(3 * i + 2);
      SetItemHeight(list, 19 + i);
    }
    for (int i = 0; i < 12; ++i) {
      QWidget* control = Control(*form, kControlNames[i]);
      SetControlFont(control, TLook::Font(n++));
      SetControlColor(control, TLook::Colour(100 + i));
    }
    // close() writes the settings and returns true only when the write succeeded.
    ASSERT_TRUE(form->close());
  }

  // Below the program folder stored relative, elsewhere as it was.
  const QByteArray file = Contents();
  // The CR LF on each side pins the key to a line of its own.
  EXPECT_TRUE(file.contains("\r\nProfPath=Profiles\\Mine\\\r\n"));
  EXPECT_TRUE(file.contains("\r\nIzbrPath=Z:\\elsewhere\\Fav\\\r\n"));
  // The masks as a hex stream, each line with its CR LF.
  EXPECT_TRUE(file.contains("\r\nFileExt=2A2E6C74780D0A0D0AEEF0F3E6E8E55C2A2E696E690D0A"));

  // Clearing SelFont shows that the selection fonts come from the file and not from the globals
  // the first window left behind.
  SelFont.fill(TFont{});
  auto form = Start();
  // With a Ver key stored, the title ends with that version; on a first run it stops at "v ".
  EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(" v 1.1.0.2.")));
  EXPECT_EQ(GamePath, "Z:\\games\\Quelmor\\gamedata\\");
  EXPECT_EQ(form->Edit3->text(), Q("Z:\\games\\Quelmor\\gamedata\\"));
  EXPECT_EQ(form->Edit1->text(), Q("Z:\\usr\\bin\\Блокнот"));
  EXPECT_EQ(form->Shape1->BrushColor(), RGBColor(255, 0, 255));
  EXPECT_FALSE(form->cbBackSearch->isChecked());
  EXPECT_FALSE(form->cbBackupPI->isChecked());
  EXPECT_TRUE(form->cbShowTree->isChecked());
  EXPECT_EQ(MemoLines(form->Memo2), Masks());
  EXPECT_EQ(IzbrPath, "Z:\\elsewhere\\Fav\\");
  // Edit4 shows IzbrPath as stored, here absolute. Edit5 shows ProfPath in its relative form,
  // while the ProfPath global holds it joined to the program folder.
  EXPECT_EQ(form->Edit4->text(), Q("Z:\\elsewhere\\Fav\\"));
  EXPECT_EQ(ProfPath, folder_ + "Profiles\\Mine\\");
  EXPECT_EQ(form->Edit5->text(), Q("Profiles\\Mine\\"));
  EXPECT_EQ(form->pos(), QPoint(50, 60));
  EXPECT_EQ(form->size(), QSize(700, 520));
  int n = 1;
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(kListNames[i]);
    QWidget* list = Control(*form, kListNames[i]);
    EXPECT_EQ(ControlFont(list), TLook::Font(n++));
    EXPECT_EQ(SelFont[i], TLook::Font(n++));
    EXPECT_EQ(ControlColor(list), TLook::Colour(3 * i));
    EXPECT_EQ(Color2[i], TLook::Colour(3 * i + 1));
    EXPECT_EQ(SelColor[i], TLook::Colour(3 * i + 2));
    EXPECT_EQ(ItemHeight(list), 19 + i);
  }
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(kControlNames[i]);
    QWidget* control = Control(*form, kControlNames[i]);
    EXPECT_EQ(ControlFont(control), TLook::Font(n++));
    EXPECT_EQ(ControlColor(control), TLook::Colour(100 + i));
  }
  // Memo3 and Memo2 got colours 110 and 111, so equal values would mean one control's setting was
  // applied to both.
  EXPECT_NE(ControlColor(form->Memo2), ControlColor(form->Memo3));
  // The backup tree has no keys of its own: it looks like the backup list.
  EXPECT_EQ(ControlColor(form->BackTree), TLook::Colour(21));
  EXPECT_EQ(ControlFont(form->BackTree), TLook::Font(15));
}

// A window that has never had a settings file gets its designed values, not whatever was set
// before LoadSettings. The exit then writes every section and key in a fixed order.
TEST_F(SettingsFile, AFirstRunTakesTheDefaultsAndTheExitWritesEveryKeyInOrder) {
  auto form = std::make_unique<TForm1>();
  // These values are set before loading to show that LoadSettings replaces them with defaults even
  // when there is no file.
  SetMemoLines(form->Memo2, {Q("*.old")});
  SetControlColor(form->Memo4, RGBColor(255, 255, 0));
  form->show();
  SelColor.fill(0x800000);
  Color2.fill(0xC0C0C0);
  CreateSelFonts();
  form->LoadSettings();

  // There is no Ver key yet, so nothing follows "v ".
  EXPECT_EQ(form->windowTitle(), Q("Q.U.E.L.M.O.R. - Gamedata editor v "));
  EXPECT_EQ(GamePath, "");
  EXPECT_EQ(form->Edit3->text(), QString());
  EXPECT_EQ(form->Edit1->text(), QString());
  EXPECT_EQ(form->Shape1->BrushColor(), 0xFFFFFF);
  EXPECT_EQ(IzbrPath, folder_ + "Pages\\");
  EXPECT_EQ(ProfPath, folder_ + "Profiles\\");
  EXPECT_EQ(form->Edit4->text(), Q("Pages\\"));
  EXPECT_EQ(form->Edit5->text(), Q("Profiles\\"));
  EXPECT_TRUE(form->cbBackSearch->isChecked());
  EXPECT_TRUE(form->cbBackupPI->isChecked());
  EXPECT_FALSE(form->cbShowTree->isChecked());
  EXPECT_TRUE(MemoLines(form->Memo2).isEmpty());
  // The default font record, the same one an empty font section gives in the font tests.
  const TFont bold10{"MS Sans Serif", 1, clWindowText, 10, vfsBold, 0};
  TFont whiteBold10 = bold10;
  whiteBold10.Color = 0xFFFFFF;
  // Each list's designed background, in kListNames order; this is the only setting that differs
  // between the lists here.
  const TColor designed[] = {clHighlightText, clWindow, clWindow, clWindow, RGBColor(0xC0, 0xDC, 0xC0),
                             0xFFFF00,        0x00FF00, clWindow};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(kListNames[i]);
    QWidget* list = Control(*form, kListNames[i]);
    EXPECT_EQ(ControlFont(list), bold10);
    EXPECT_EQ(SelFont[i], whiteBold10) << "the selection font keeps the white it was made with";
    EXPECT_EQ(ControlColor(list), designed[i]);
    EXPECT_EQ(Color2[i], 0xC0C0C0);
    EXPECT_EQ(SelColor[i], 0x800000);
    EXPECT_EQ(ItemHeight(list), 18);
  }
  for (const char* name : kControlNames) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ControlFont(Control(*form, name)), bold10);
    EXPECT_EQ(ControlColor(Control(*form, name)), 0xFFFFFF);
  }
  EXPECT_EQ(form->pos(), QPoint(10, 10));
  // The designed position is the frame's corner, and the designed size is the outer size, frame
  // included.
  EXPECT_EQ(form->frameGeometry().size(), QSize(640, 480));

  ASSERT_TRUE(form->close());
  form.reset();

  // Sections and keys in the order they were written.
  TIniFile ini(folder_ + "Settings.ini");
  TStringList sections;
  ini.ReadSections(sections);
  // Expected section order: General and Window first, then each list's section followed by its
  // selection-font section, then Color and ItemHeight, and last the plain controls' font sections.
  std::vector<AnsiString> expected = {"General", "Window"};
  for (const char* list : kListNames) {
    expected.push_back(list);
    expected.push_back(AnsiString(list) + ".SelFont");
  }
  expected.push_back("Color");
  expected.push_back("ItemHeight");
  for (const char* control : {"Memo4", "Memo1", "LabeledEdit5", "LabeledEdit6", "LabeledEdit7", "Memo5", "Memo6",
                              "LabeledEdit1", "LabeledEdit2", "LabeledEdit3", "Memo3", "Memo2"})
    expected.push_back(control);
  EXPECT_EQ(sections.Strings(), expected);

  auto keys = [&](const char* section) {
    TStringList list;
    ini.ReadSection(section, list);
    return list.Strings();
  };
  // The key order inside General. Ver comes straight after Path, which the partial-write test
  // relies on when it checks the start of the kept bytes.
  EXPECT_EQ(keys("General"), (std::vector<AnsiString>{"Path", "Ver", "BackSearch", "BackupPI", "BackupTree", "FileExt",
                                                      "EditiorPath", "MaskColor", "IzbrPath", "ProfPath"}));
  EXPECT_EQ(keys("Window"), (std::vector<AnsiString>{"Left", "Top", "Height", "Width", "Maximized"}));
  // Every selection-font section holds the same six keys, in the record's field order.
  EXPECT_EQ(keys("ListBox3.SelFont"), (std::vector<AnsiString>{"Name", "CharSet", "Color", "Size", "Style", "Pitch"}));
  std::vector<AnsiString> colour;
  for (const char* list : kListNames)
    for (const char* suffix : {".Color1", ".Color2", ".SelColor"}) colour.push_back(AnsiString(list) + suffix);
  for (const char* control : kControlNames) colour.push_back(AnsiString(control) + ".Color");
  EXPECT_EQ(keys("Color"), colour);
  std::vector<AnsiString> heights;
  for (const char* list : kListNames) heights.push_back(AnsiString(list) + ".ItemHeight");
  EXPECT_EQ(keys("ItemHeight"), heights);

  // The values in their written forms.
  EXPECT_EQ(ini.ReadString("General", "Ver", ""), "1.1.0.2.");
  // The default "x" makes a missing key fail the check: an empty Memo2 writes FileExt with an
  // empty value.
  EXPECT_EQ(ini.ReadString("General", "FileExt", "x"), "");
  EXPECT_EQ(ini.ReadString("General", "BackSearch", ""), "1");
  EXPECT_EQ(ini.ReadString("General", "BackupTree", ""), "0");
  // Colours are written as decimal integers, so 0xFFFFFF appears as 16777215 and 0x800000 as
  // 8388608. System colours come out negative.
  EXPECT_EQ(ini.ReadString("General", "MaskColor", ""), "16777215");
  EXPECT_EQ(ini.ReadString("General", "IzbrPath", ""), "Pages\\");
  EXPECT_EQ(ini.ReadString("General", "ProfPath", ""), "Profiles\\");
  // ComboBox2's designed colour, clHighlightText, is stored as this negative number.
  EXPECT_EQ(ini.ReadString("Color", "ComboBox2.Color1", ""), "-16777202");
  EXPECT_EQ(ini.ReadString("Color", "ListBox5.SelColor", ""), "8388608");
  for (const char* list : kListNames)
    EXPECT_EQ(ini.ReadString(AnsiString(list) + ".SelFont", "Color", ""), "16777215") << list;
  EXPECT_EQ(ini.ReadString("Memo2", "Color", ""), "-16777208");
  EXPECT_EQ(ini.ReadString("Window", "Maximized", ""), "0");

  // A second start reads the file just written, so the version now completes the title.
  auto again = Start();
  EXPECT_EQ(again->windowTitle(), Q("Q.U.E.L.M.O.R. - Gamedata editor v 1.1.0.2."));
}

// The pixels near white in the selected row of a drawn list (the part filled
// with the selection colour), right of its pictures: the row's text ink.
int WhiteInkInSelectedRow(const QImage& image, const QColor& selection) {
  // The bounding box of all pixels that exactly equal the selection colour. If no pixel matches,
  // the box stays empty, neither loop runs, and the count is zero.
  QRect row;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == selection) row |= QRect(x, y, 1, 1);
  int white = 0;
  for (int y = row.top(); y <= row.bottom(); ++y)
    for (int x = row.left() + 36; x <= row.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() >= 200 && c.green() >= 200 && c.blue() >= 200) ++white;
    }
  return white;
}

// Without a settings file the selected rows stay readable: white on the dark
// selection colour, in the list boxes, the profile entries with their state
// pictures, and the combo boxes' faces and drop-down lists. The exit then
// stores that white.
TEST_F(SettingsFile, AFirstStartDrawsSelectedRowsInWhiteAndTheExitStoresIt) {
  auto form = Start();
  // The window is activated so the rows are drawn as in an active window before they are grabbed.
  ASSERT_TRUE(ActivateWindow(form.get()));
  // The page on which each list of kListNames is visible, so that it is painted and can be
  // grabbed.
  const int pages[] = {TForm1::pgFavourites, TForm1::pgFavourites, TForm1::pgProfiles, TForm1::pgProfiles,
                       TForm1::pgSearch,     TForm1::pgSearch,     TForm1::pgSearch,   TForm1::pgBackup};
  const QStringList rows = {Q("Первая строка"), Q("Вторая строка"), Q("Третья строка")};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(kListNames[i]);
    form->SetActivePage(pages[i]);
    QWidget* control = Control(*form, kListNames[i]);
    // The selection colour converted to the QColor that is painted; the pixel scan compares
    // against it exactly.
    const QColor selection = VclColor(SelColor[i]);
    if (auto* list = qobject_cast<QListWidget*>(control)) {
      list->clear();
      list->addItems(rows);
      list->setCurrentRow(1);
      // Lets the view repaint with the new selection before its viewport is grabbed.
      PumpEvents(20);
      EXPECT_GT(WhiteInkInSelectedRow(list->viewport()->grab().toImage(), selection), 10);
      list->clear();
    } else {
      auto* combo = qobject_cast<QComboBox*>(control);
      ASSERT_NE(combo, nullptr);
      combo->clear();
      combo->addItems(rows);
      combo->setCurrentIndex(1);
      combo->setFocus();
      // The face is grabbed only once focus has arrived.
      ASSERT_TRUE(WaitUntil([combo] { return combo->hasFocus(); }));
      // Requiring more than 10 near-white pixels asks for more than a few stray light pixels.
      EXPECT_GT(WhiteInkInSelectedRow(combo->grab().toImage(), selection), 10) << "the face";
      combo->showPopup();
      PumpEvents(20);
      EXPECT_GT(WhiteInkInSelectedRow(combo->view()->viewport()->grab().toImage(), selection), 10)
          << "the drop-down list";
      combo->hidePopup();
      combo->clear();
    }
  }
  ASSERT_TRUE(form->close());
  form.reset();

  // The exit writes that white into every selection-font section.
  TIniFile ini(folder_ + "Settings.ini");
  for (const char* list : kListNames)
    EXPECT_EQ(ini.ReadString(AnsiString(list) + ".SelFont", "Color", ""), "16777215") << list;

  // A stored colour is the colour, also the window text's; a section
  // without one keeps the white.
  Put("[ListBox5.SelFont]\r\nColor=-16777208\r\n[ListBox1.SelFont]\r\nSize=12\r\n");
  // ListBox5 is index 1 and ListBox1 is index 4. So SelFont[1] takes the stored window-text
  // colour, while SelFont[4] reads only Size=12 and keeps its white.
  form = Start();
  EXPECT_EQ(SelFont[1].Color, clWindowText);
  EXPECT_EQ(SelFont[4].Color, 0xFFFFFF);
  EXPECT_EQ(SelFont[4].Size, 12);
}

// Booleans, colours, heights and font numbers accept decimal, $ hex and 0x or 0X hex. Words fall
// back to the default, and so do heights below 1.
TEST_F(SettingsFile, ValuesAreReadInEveryIntegerFormAndOthersGiveTheDefault) {
  Put("[General]\r\nBackSearch=0\r\nBackupPI=$10\r\nBackupTree=yes\r\nMaskColor=0xFF\r\n"
      "FileExt=2A2E6C74780D0A\r\n"
      "[Color]\r\nMemo1.Color=-16777208\r\nMemo4.Color=$FF\r\nMemo5.Color=0xFF\r\nMemo6.Color=abc\r\n"
      "ListBox1.Color1=white\r\nListBox2.Color2=$ff\r\nListBox3.SelColor=0XFF\r\n"
      "[ItemHeight]\r\nComboBox2.ItemHeight=0\r\nListBox5.ItemHeight=-3\r\nListBox1.ItemHeight=0x20\r\n"
      "ListBox2.ItemHeight=x\r\n"
      "[Memo3]\r\nStyle=3\r\n[Memo2]\r\nStyle=16\r\nSize=$C\r\n");
  auto form = Start();
  EXPECT_FALSE(form->cbBackSearch->isChecked());
  // $10 is 16, which is non-zero, so the box is checked.
  EXPECT_TRUE(form->cbBackupPI->isChecked());
  // "yes" is not a number, so the default, unchecked, applies.
  EXPECT_FALSE(form->cbShowTree->isChecked());
  EXPECT_EQ(form->Shape1->BrushColor(), 255);
  // A FileExt value that holds one line gives exactly one mask line.
  EXPECT_EQ(MemoLines(form->Memo2), QStringList{Q("*.ltx")});
  EXPECT_EQ(ControlColor(form->Memo1), clWindowText);
  // The stored colour reaches the painted palette, not only the recorded value.
  EXPECT_EQ(form->Memo1->palette().color(QPalette::Base), VclColor(clWindowText));
  EXPECT_EQ(ControlColor(form->Memo4), 255);
  EXPECT_EQ(ControlColor(form->Memo5), 255);
  EXPECT_EQ(ControlColor(form->Memo6), 0xFFFFFF);
  EXPECT_EQ(ControlColor(form->ListBox1), RGBColor(0xC0, 0xDC, 0xC0));
  EXPECT_EQ(Color2[5], 255);
  EXPECT_EQ(SelColor[6], 255);
  // Heights of 0 and -3 are rejected like the unreadable x and give the default 18, while 0x20
  // gives 32.
  EXPECT_EQ(ItemHeight(form->ComboBox2), 18);
  EXPECT_EQ(ItemHeight(form->ListBox5), 18);
  EXPECT_EQ(ItemHeight(form->ListBox1), 32);
  EXPECT_EQ(ItemHeight(form->ListBox2), 18);
  EXPECT_TRUE(form->Memo3->font().bold());
  EXPECT_TRUE(form->Memo3->font().italic());
  // Style=16 sets no bit the font knows, so Memo2 is neither bold nor italic.
  EXPECT_FALSE(form->Memo2->font().bold());
  EXPECT_FALSE(form->Memo2->font().italic());
  EXPECT_EQ(ControlFont(form->Memo2).Size, 12);
}

TEST_F(SettingsFile, TheMaskColourIsReadFromTheSameFile) {
  // With no file yet, the mask colour is the white default. Later the section and key names match
  // regardless of case, and an unreadable value gives white again.
  EXPECT_EQ(ReadMaskColor(), 0xFFFFFF);
  Put("[General]\r\nMaskColor=$FF\r\n");
  EXPECT_EQ(ReadMaskColor(), 255);
  Put("[general]\r\nmaskcolor=-16777208\r\n");
  EXPECT_EQ(ReadMaskColor(), clWindowText);
  Put("[General]\r\nMaskColor=red\r\n");
  EXPECT_EQ(ReadMaskColor(), 0xFFFFFF);
}

// A folder edited by hand without its final "\" gets it back on reading,
// so that the names appended to it stay inside it.
TEST_F(SettingsFile, FoldersReadEndInABackslash) {
  struct {
    QByteArray stored;
    AnsiString game;
    AnsiString izbr;
    AnsiString prof;
  } cases[] = {
      {"Path=Z:\\g\\gamedata\r\nIzbrPath=Z:\\fav\r\nProfPath=My\\Prof\r\n", "Z:\\g\\gamedata\\", "Z:\\fav\\",
       "My\\Prof\\"},
      {"Path=Z:\\g\\gamedata\\\r\nIzbrPath=Z:\\fav\\\r\nProfPath=My\\Prof\\\r\n", "Z:\\g\\gamedata\\", "Z:\\fav\\",
       "My\\Prof\\"},
      {"Path=\r\n", "", "Pages\\", "Profiles\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.toStdString());
    Put("[General]\r\n" + c.stored);
    // The globals are reset each round because the previous case's Start changed them.
    IzbrPath = folder_ + "Pages\\";
    ProfPath = folder_ + "Profiles\\";
    auto form = Start();
    EXPECT_EQ(GamePath, c.game);
    EXPECT_EQ(form->Edit3->text(), ToQ(c.game));
    EXPECT_EQ(form->Edit4->text(), ToQ(c.izbr));
    // The global holds the folder after ExpandAppPath, while the edit shows it as stored.
    EXPECT_EQ(IzbrPath, ExpandAppPath(c.izbr));
    EXPECT_EQ(form->Edit5->text(), ToQ(c.prof));
    EXPECT_EQ(ProfPath, ExpandAppPath(c.prof));
  }
}

TEST_F(SettingsFile, AMaximizedWindowRestoresToItsDesignedPlace) {
  Put("[Window]\r\nLeft=5\r\nTop=6\r\nHeight=900\r\nWidth=1000\r\nMaximized=1\r\n");
  auto form = Start();
  PumpEvents(20);
  EXPECT_TRUE(form->isMaximized());
  form->showNormal();
  PumpEvents(20);
  // Leaving the maximized state gives the designed geometry, not the stored 1000 by 900 at 5, 6.
  EXPECT_EQ(form->geometry(), QRect(313, 169, 640, 480));
}

TEST_F(SettingsFile, AWindowIsNeverPlacedSmallerThanItsMinimum) {
  Put("[Window]\r\nLeft=-20\r\nTop=30\r\nHeight=100\r\nWidth=900\r\n");
  auto form = Start();
  // The position is not clamped, even when negative; only the size is.
  EXPECT_EQ(form->pos(), QPoint(-20, 30));
  // The stored size is the outer one, as the minimum is.
  EXPECT_EQ(form->frameGeometry().width(), 900);
  // Height 100 is raised to the 480 minimum, while Width 900 is kept.
  EXPECT_EQ(form->frameGeometry().height(), 480);
}

// Width and Height are the outer size, frame included, as Left and Top are
// the frame's corner and the minimum of 640 by 480 is the outer one: a window
// dragged to its minimum stores it, and every size comes back start after
// start.
TEST_F(SettingsFile, TheStoredSizeIsTheOuterOneAndStaysStartAfterStart) {
  // Three sizes: below the minimum, exactly at it, and just above it, each with the size that
  // should be stored.
  struct {
    QSize asked;  // by the user, frame included
    QSize stored;
  } cases[] = {{{500, 300}, {640, 480}}, {{640, 480}, {640, 480}}, {{800, 601}, {800, 601}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.asked.width() << "x" << c.asked.height());
    Put("[Window]\r\nLeft=40\r\nTop=30\r\nHeight=480\r\nWidth=640\r\n");
    auto form = Start();
    // The frame thickness on each side, measured so that an outer size can be turned into the
    // client size that resize() takes.
    const QRect outer = form->frameGeometry(), client = form->geometry();
    const QMargins frame(client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
                         outer.bottom() - client.bottom());
    // For example, asking for 500 by 300 is held at 640 by 480 by the minimum, and that is what
    // gets stored.
    form->resize(c.asked.shrunkBy(frame));
    // Two rounds of close and start check that the size does not drift by a frame's width each
    // time.
    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE(start);
      ASSERT_TRUE(form->close());
      // The close just wrote the file, so the cached copy is dropped before reading it.
      TIniFile::ClearCache();
      TIniFile ini(folder_ + "Settings.ini");
      EXPECT_EQ(ini.ReadInteger("Window", "Width", 0), c.stored.width());
      EXPECT_EQ(ini.ReadInteger("Window", "Height", 0), c.stored.height());
      form = Start();
      EXPECT_EQ(form->frameGeometry().size(), c.stored);
      EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(40, 30));
    }
  }
}

TEST_F(SettingsFile, AFileThatCannotBeWrittenKeepsTheWindowOpen) {
  Put("[General]\r\nPath=Z:\\old\\\r\n");
  // Only the owner may read the file, so the save must fail and close() must report it.
  std::filesystem::permissions(ToNativePath(folder_ + "Settings.ini"), std::filesystem::perms::owner_read);
  auto form = Start();
  // The answering callback is installed before close(), because close() opens the message box.
  const auto message = AnswerNextMessage();
  EXPECT_FALSE(form->close());
  EXPECT_EQ(*message, Q("Unable to write to ") + ToQ(folder_ + "Settings.ini"));
  EXPECT_TRUE(form->isVisible());
  // The read-only file keeps its old bytes exactly.
  EXPECT_EQ(Contents(), "[General]\r\nPath=Z:\\old\\\r\n");
}

TEST_F(SettingsFile, AWriteThatFailsMidwayKeepsWhatWasWrittenBefore) {
  auto form = Start();
  form->Edit1->setText(Q("Z:\\bin\\ed"));
  // The file cannot grow past the first sections.
  SetWriteFailureForTests([](std::size_t written) { return written > 600; });
  const auto message = AnswerNextMessage();
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(message->startsWith(Q("Unable to write to ")));
  EXPECT_TRUE(form->isVisible());
  const QByteArray kept = Contents();
  // General is written first, so its opening keys are in the kept part.
  EXPECT_TRUE(kept.startsWith("[General]\r\nPath=\r\nVer=1.1.0.2.\r\n"));
  EXPECT_TRUE(kept.contains("\r\nEditiorPath=Z:\\bin\\ed\r\n"));
  // The kept part ends at a whole line.
  EXPECT_TRUE(kept.endsWith("\r\n"));
  EXPECT_LE(kept.size(), 600);

  // Once the file can be written again, the window closes.
  SetWriteFailureForTests(nullptr);
  EXPECT_TRUE(form->close());
  EXPECT_TRUE(Contents().contains("[Memo2]\r\n"));
}

}  // namespace
