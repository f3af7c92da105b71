#include <gtest/gtest.h>

#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QPushButton>
#include <optional>

#include "ModalHelper.h"
#include "forms/dialogs/Choosers.h"
#include "forms/look/VclLook.h"

namespace {

// What the font dialog showed when it opened; then it is answered with OK,
// after `choose` is picked when one is given.
std::shared_ptr<QFont> AnswerFontDialog(std::optional<QFont> choose) {
  auto opened = std::make_shared<QFont>();
  WhenModalOpens([opened, choose](QWidget* modal) {
    auto* dialog = qobject_cast<QFontDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    *opened = dialog->currentFont();
    if (choose) dialog->setCurrentFont(*choose);
    static_cast<QDialog*>(dialog)->accept();
  });
  return opened;
}

// The chooser opens on the control's font as it is shown (the face under
// its substitute, the style, the size in points), and OK without a change
// gives the record back exactly, stored face name and all.
TEST(FontChooser, OpensOnTheFontAndOkWithoutAChangeKeepsTheRecord) {
  InstallFontSubstitutes();
  const TFont cases[] = {
      {"MS Sans Serif", 204, RGBColor(1, 2, 3), 10, vfsBold, 0},
      {"Arial", 1, clWindowText, 8, vfsItalic | vfsUnderline, 1},
      {"Times New Roman", 204, RGBColor(0, 0, 255), 12, vfsBold | vfsItalic | vfsStrikeOut, 2},
      {"ms sans serif", 0, RGBColor(9, 9, 9), 9, 0, 0},
      {"No Such Face", 204, RGBColor(7, 8, 9), 11, vfsBold, 0},
  };
  for (const TFont& record : cases) {
    SCOPED_TRACE(record.Name);
    TFont font = record;
    auto opened = AnswerFontDialog(std::nullopt);
    ASSERT_TRUE(ChooseFont(nullptr, "FontDialog", font));
    EXPECT_EQ(font, record);
    if (record.Name != "No Such Face") {
      EXPECT_EQ(opened->family().toLower(), QFont::substitute(QString::fromStdString(record.Name)).toLower());
      EXPECT_EQ(opened->bold(), (record.Style & vfsBold) != 0);
      EXPECT_EQ(opened->italic(), (record.Style & vfsItalic) != 0);
    }
    EXPECT_EQ(opened->pointSize(), record.Size);
    EXPECT_EQ(opened->underline(), (record.Style & vfsUnderline) != 0);
    EXPECT_EQ(opened->strikeOut(), (record.Style & vfsStrikeOut) != 0);
  }
}

TEST(FontChooser, AChoiceChangesFaceStyleAndSizeOnly) {
  InstallFontSubstitutes();
  const TFont record{"MS Sans Serif", 204, RGBColor(1, 2, 3), 10, vfsBold, 0};
  struct {
    QString family;
    bool bold;
    bool italic;
    int size;
    TFont expected;
  } cases[] = {
      // Its own substitute again: the stored name stays.
      {QStringLiteral("Liberation Sans"), false, true, 14, {"MS Sans Serif", 204, RGBColor(1, 2, 3), 14, vfsItalic, 0}},
      {QStringLiteral("Liberation Serif"),
       true,
       false,
       10,
       {"Liberation Serif", 204, RGBColor(1, 2, 3), 10, vfsBold, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family.toStdString());
    // As the user picks it: a face, one of its own styles, a size.
    QFont choice;
    for (const QString& style : QFontDatabase::styles(c.family))
      if (QFontDatabase::bold(c.family, style) == c.bold && QFontDatabase::italic(c.family, style) == c.italic)
        choice = QFontDatabase::font(c.family, style, c.size);
    TFont font = record;
    AnswerFontDialog(choice);
    ASSERT_TRUE(ChooseFont(nullptr, "FontDialog", font));
    EXPECT_EQ(font, c.expected);
  }
}

// The colour beside underline and strike-out is the font's text colour; the
// face, size and style stay as they were when only the colour is chosen.
TEST(FontChooser, TheColourButtonGivesTheTextColour) {
  const TFont record;
  TFont font = record;
  WhenModalOpens([](QWidget* modal) {
    auto* button = modal->findChild<QPushButton*>(QStringLiteral("FontColor"));
    ASSERT_NE(button, nullptr);
    WhenModalOpens([](QWidget* colours) {
      auto* dialog = qobject_cast<QColorDialog*>(colours);
      ASSERT_NE(dialog, nullptr);
      dialog->setCurrentColor(QColor(10, 20, 30));
      dialog->accept();
    });
    button->click();
    static_cast<QDialog*>(modal)->accept();
  });
  ASSERT_TRUE(ChooseFont(nullptr, "FontDialog", font));
  TFont expected = record;
  expected.Color = RGBColor(10, 20, 30);
  EXPECT_EQ(font, expected);
}

// Qt's own dialogs speak the interface's language.
TEST(QtDialogs, AreInRussian) {
  EXPECT_EQ(QCoreApplication::translate("QFontDialog", "Select Font"), QString::fromUtf8("Выбор шрифта"));
  EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
  EXPECT_NE(QCoreApplication::translate("QColorDialog", "Select Color"), QStringLiteral("Select Color"));
}

}  // namespace
