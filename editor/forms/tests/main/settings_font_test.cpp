/*
 * Tests the font sections of the settings file on their own. SaveFontToIni and LoadFontFromIni
 * move a TFont record through six keys of one section, and SaveControlFont and LoadControlFont do
 * the same for a widget, using its object name as the section. Each fixture owns one ini file in a
 * fresh temporary folder, and Put rewrites it and clears the TIniFile cache. The last test checks
 * that a control gives back the exact record it was given and shows it in its QFont and palette.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>

#include "forms/look/VclFont.h"
#include "forms/main/SettingsFile.h"
#include "platform/Exceptions.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"

namespace {

// An ini file of its own in a fresh folder.
class FontSections : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The file does not exist yet; the first save creates it.
    file_ = FromNativePath(dir_.path().toStdString()) + "\\f.ini";
    ini_ = std::make_unique<TIniFile>(file_);
  }
  void Put(const char* text) {
    QFile f(QString::fromStdString(ToNativePath(file_)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    TIniFile::ClearCache();
  }
  QByteArray Contents() {
    QFile f(QString::fromStdString(ToNativePath(file_)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir_;
  AnsiString file_;
  std::unique_ptr<TIniFile> ini_;
};

TEST_F(FontSections, WriteTheSixKeysInTheirOrderAndReadThemBack) {
  const TFont font{"Courier New", 204, RGBColor(1, 2, 3), 14, vfsItalic | vfsUnderline, 2};
  // Italic plus underline is written as Style=6.
  SaveFontToIni(font, *ini_, "ListBox5.SelFont");
  EXPECT_EQ(Contents(),
            "[ListBox5.SelFont]\r\nName=Courier New\r\nCharSet=204\r\nColor=197121\r\nSize=14\r\nStyle=6\r\n"
            "Pitch=2\r\n");
  TFont back;
  // The section name in lower case still finds the section.
  LoadFontFromIni(back, *ini_, "listbox5.selfont");
  EXPECT_EQ(back, font);
}

TEST_F(FontSections, MissingKeysAndUnreadableNumbersGiveTheDefaults) {
  Put("[F]\r\nColor=-16777208\r\nCharSet=$FF\r\nSize=0xFF\r\nStyle=abc\r\nPitch=\r\n"
      "[G]\r\nCharSet=460\r\nStyle=259\r\nPitch=258\r\nSize=1x\r\n");
  // Every field starts at a value other than its default, so each default that is loaded is
  // visible.
  TFont f{"Arial", 0, 0, 0, 0, 7};
  LoadFontFromIni(f, *ini_, "F");
  EXPECT_EQ(f.Name, "MS Sans Serif");
  EXPECT_EQ(f.Color, clWindowText);
  // $FF and 0xFF both read as 255; "abc" and an empty Pitch give the defaults.
  EXPECT_EQ(f.CharSet, 255);
  EXPECT_EQ(f.Size, 255);
  EXPECT_EQ(f.Style, unsigned{vfsBold});  // letters: the default
  EXPECT_EQ(f.Pitch, 0);

  TFont g;
  LoadFontFromIni(g, *ini_, "G");
  // Values too large for a field are cut down: CharSet 460 becomes 204, Style 259 becomes 3 and
  // Pitch 258 becomes 2. "1x" is unreadable, so Size is 10.
  EXPECT_EQ(g.CharSet, 204);  // the low byte
  EXPECT_EQ(g.Style, 3u);
  EXPECT_EQ(g.Pitch, 2);
  EXPECT_EQ(g.Size, 10);

  TFont none;
  LoadFontFromIni(none, *ini_, "Nowhere");
  EXPECT_EQ(none, (TFont{"MS Sans Serif", 1, clWindowText, 10, vfsBold, 0}));
}

TEST_F(FontSections, StyleBitsBecomeTheFontsLook) {
  Put("[A]\r\nStyle=3\r\n[B]\r\nStyle=16\r\n[C]\r\nStyle=12\r\n");
  QLineEdit edit;
  edit.setObjectName("A");
  // The widget's object name selects the section that is read.
  LoadControlFont(&edit, *ini_);
  EXPECT_TRUE(edit.font().bold());
  EXPECT_TRUE(edit.font().italic());
  EXPECT_FALSE(edit.font().underline());

  edit.setObjectName("B");
  LoadControlFont(&edit, *ini_);
  EXPECT_FALSE(edit.font().bold());
  EXPECT_FALSE(edit.font().italic());
  EXPECT_FALSE(edit.font().underline());
  EXPECT_FALSE(edit.font().strikeOut());
  // Style 16 is recorded as 0, so bits the font cannot show are dropped.
  EXPECT_EQ(ControlFont(&edit).Style, 0u);

  edit.setObjectName("C");
  LoadControlFont(&edit, *ini_);
  EXPECT_TRUE(edit.font().underline());
  EXPECT_TRUE(edit.font().strikeOut());
  EXPECT_FALSE(edit.font().bold());
}

TEST_F(FontSections, OnlyEditsCombosListsAndMemosKeepTheirFonts) {
  QLineEdit edit;
  QComboBox combo;
  QListWidget list;
  QPlainTextEdit memo;
  QCheckBox box;
  const TFont font{"Times New Roman", 204, RGBColor(0, 0, 255), 12, vfsBold | vfsStrikeOut, 1};
  int n = 0;
  for (QWidget* w : std::initializer_list<QWidget*>{&edit, &combo, &list, &memo, &box}) {
    w->setObjectName(QStringLiteral("W%1").arg(n++));
    // Each widget gets the font and is then saved under its own name, W0 to W4.
    SetControlFont(w, font);
    SaveControlFont(w, *ini_);
  }
  // Drops the cached contents so the reads below come from the file.
  TIniFile::ClearCache();
  for (const char* kept : {"W0", "W1", "W2", "W3"}) {
    SCOPED_TRACE(kept);
    TFont back;
    LoadFontFromIni(back, *ini_, kept);
    EXPECT_EQ(back, font);
  }
  // The check box writes no section.
  EXPECT_FALSE(ini_->SectionExists("W4"));

  // Read into: the four take what the file says, the check box keeps its own.
  Put("[W0]\r\nSize=20\r\n[W4]\r\nSize=20\r\n");
  LoadControlFont(&edit, *ini_);
  LoadControlFont(&box, *ini_);
  EXPECT_EQ(ControlFont(&edit).Size, 20);
  // Only Size was stored, so Name falls back to the default face.
  EXPECT_EQ(ControlFont(&edit).Name, "MS Sans Serif");
  EXPECT_EQ(ControlFont(&box), font);
}

TEST_F(FontSections, AFileThatCannotBeWrittenIsPassedOverSilently) {
  Put("[X]\r\nName=Old\r\n");
  std::filesystem::permissions(ToNativePath(file_), std::filesystem::perms::owner_read);
  // The write fails yet throws nothing, and the file keeps its old line.
  EXPECT_NO_THROW(SaveFontToIni(TFont{}, *ini_, "X"));
  EXPECT_EQ(Contents(), "[X]\r\nName=Old\r\n");
  // The others still throw: only the font sections swallow the failure.
  EXPECT_THROW(ini_->WriteString("X", "Name", "New"), EIniFileException);
}

TEST(VclFontRecord, AControlGivesBackTheRecordItWasGiven) {
  QPlainTextEdit memo;
  // An absent face, a system colour, a negative size and pitch 2; the record must still come back
  // unchanged.
  const TFont font{"Some Face Nobody Has", 238, SysColor(14), -9, vfsItalic, 2};
  SetControlFont(&memo, font);
  EXPECT_EQ(ControlFont(&memo), font);
  EXPECT_EQ(memo.font().family(), QStringLiteral("Some Face Nobody Has"));
  EXPECT_TRUE(memo.font().italic());
  // Pitch 2 is shown as a fixed-pitch font.
  EXPECT_TRUE(memo.font().fixedPitch());
  EXPECT_EQ(memo.palette().color(QPalette::Text), VclColor(SysColor(14)));

  // A control nobody gave a record describes its own QFont.
  QLineEdit edit;
  edit.setFont(VclFont(QStringLiteral("Arial"), 10, vfsBold));
  const TFont own = ControlFont(&edit);
  EXPECT_EQ(own.Name, "Arial");
  EXPECT_EQ(own.Size, 10);
  EXPECT_EQ(own.Style, unsigned{vfsBold});

  // A size from a hand-edited file is kept, but shown at a size a window can hold.
  SetControlFont(&edit, TFont{"Arial", 1, 0, 2147483647, 0, 0});
  EXPECT_EQ(ControlFont(&edit).Size, 2147483647);
  // The record keeps the huge size, while the shown pixel size is capped at 2000 or less.
  EXPECT_LE(edit.font().pixelSize(), 2000);
}

}  // namespace
