/*
 * Tests how the main window's eight named lists and the list style dialog TForm8 draw and store
 * their looks. It covers row offsets, measured text heights, colours by row parity and selection,
 * pictures, combo box fields, the dialog's layout and tab order, and the values it writes back.
 * Rows are drawn into white QImages, and the helpers find pictures by their exact solid colour and
 * text by the bounding box of non-background pixels. Modal choosers are answered by callbacks
 * queued with WhenModalOpens before the click that opens them. The StyledLists fixture saves the
 * global SelFont, SelColor and Color2 arrays and both image lists, and restores them after each
 * test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFontDialog>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <climits>
#include <optional>

#include "ModalHelper.h"
#include "forms/FormsUi.h"
#include "forms/dialogs/BoxDlg.h"
#include "forms/dialogs/dopForm.h"
#include "forms/look/ListStyle.h"
#include "forms/look/QtAnsi.h"
#include "forms/main/MainForm.h"

namespace {

// ---------------------------------------------------------------------------
// Helpers.

const QColor kBackground(255, 255, 255);

// Any pixel that differs from the fill colour counts as ink for the search helpers below.
QImage Canvas(QSize size, const QColor& fill = kBackground) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(fill);
  return image;
}

// The first pixel of exactly this colour, row by row.
std::optional<QPoint> FindColour(const QImage& image, const QColor& colour) {
  // The scan goes top row first, then left to right, so the point returned is the top-most, then
  // left-most match. Equality is exact, so antialiased edges never match.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == colour) return QPoint(x, y);
  return std::nullopt;
}

// The bounding box of every pixel in `area` that is not `background`.
QRect InkBox(const QImage& image, const QRect& area, const QColor& background) {
  // A null QRect united with another rect gives that rect, so an area with no ink returns an empty
  // QRect, which the tests compare against directly.
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixelColor(x, y) != background) box |= QRect(x, y, 1, 1);
  return box;
}

// Where the ink of `text` starts inside its text cell, on this background.
QPoint InkOffsetInCell(const TFont& font, const QString& text, const QColor& background) {
  // The cell is placed at (20, 30), and the offset of the ink from it is returned. For example,
  // ink starting at (21, 33) gives (1, 3).
  QImage image = Canvas(QSize(300, 120), background);
  QPainter p(&image);
  const QFont q = ToQFont(font);
  p.setFont(q);
  p.setPen(VclColor(font.Color));
  // With the baseline at ascent below y 30, the top of the text cell sits exactly at y 30.
  p.drawText(20, 30 + QFontMetrics(q).ascent(), text);
  p.end();
  return InkBox(image, image.rect(), background).topLeft() - QPoint(20, 30);
}

// Where the text cell of a drawn row starts, found from its ink.
QPoint TextCellFound(const QImage& row, const QRect& textArea, const QColor& background, const TFont& font,
                     const QString& text) {
  // Subtracting this font's own ink offset turns a measured ink position back into a cell
  // position, so glyph bearings of different faces cancel out.
  return InkBox(row, textArea, background).topLeft() - InkOffsetInCell(font, text, background);
}

// The ink pixel of `area` nearest to `colour` is within a few steps of it:
// the text is drawn in that colour (its edges are blended).
bool HasInkOf(const QImage& image, const QRect& area, const QColor& colour) {
  // The distance is the sum of the absolute channel differences. For example, (0, 0, 120) against
  // (0, 0, 128) scores 8, well within the 30 allowed for blended edges.
  int best = INT_MAX;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      best = std::min(best, std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                                std::abs(c.blue() - colour.blue()));
    }
  return best <= 30;
}

// A font of this text height among the usual faces and sizes.
std::optional<TFont> FontOfTextHeight(int height) {
  // The faces are tried in order and sizes from 6 to 30, and the first exact match is returned.
  // nullopt means no tried font measures that height on this machine.
  for (const char* face : {"MS Sans Serif", "Times New Roman", "Courier New"}) {
    for (int size = 6; size <= 30; ++size) {
      TFont font;
      font.Name = face;
      font.Size = size;
      if (FontTextHeight(font) == height) return font;
    }
  }
  return std::nullopt;
}

// The hue steps by 23 degrees and the value cycles through 100 to 249, so nearby indices give
// distinct colours. The result is an RGB colour, the form pixelColor reports pixels in, so exact
// comparisons can match.
QColor PictureColour(int i) { return QColor(QColor::fromHsv((i * 23) % 360, 255, 100 + (i * 7) % 150).rgb()); }

// A strip of pictures, each one solid colour, so that a test can find them.
QImage SolidStrip(int count, int size, int firstColour) {
  // No fill is needed, because each cell is fully painted.
  QImage strip(count * size, size, QImage::Format_ARGB32);
  QPainter p(&strip);
  for (int i = 0; i < count; ++i) p.fillRect(i * size, 0, size, size, PictureColour(firstColour + i));
  return strip;
}

QImage StripOf(const TImageList* list) {
  // The list's pictures are laid side by side on a transparent strip, which SetFromStrip can take
  // back. This is how the fixture restores an image list.
  QImage strip(list->Count() * list->Width(), list->Height(), QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  for (int i = 0; i < list->Count(); ++i) p.drawPixmap(i * list->Width(), 0, list->Pixmap(i));
  return strip;
}

TFont Face(const char* name, int size, TColor colour = clWindowText, unsigned style = 0) {
  TFont font;
  font.Name = name;
  font.Size = size;
  font.Color = colour;
  font.Style = style;
  return font;
}

// Runs `action` on the next modal window, which must be a T.
template <class T>
void WhenOpens(const char* what, std::function<void(T*)> action) {
  // A modal of the wrong type is recorded as a failure and closed, so the test goes on instead of
  // waiting on an unanswered window.
  WhenModalOpens([what, action](QWidget* modal) {
    auto* window = qobject_cast<T*>(modal);
    if (!window) {
      ADD_FAILURE() << "expected " << what << ", got " << modal->objectName().toStdString();
      modal->close();
      return;
    }
    action(window);
  });
}

// Answers the next font chooser with this face and size.
void ChooseFontWhenOpen(const QString& family, int pointSize) {
  // The chooser must be the one named FontDialog1. The requested family may be shown under another
  // face, as a later test expects.
  WhenOpens<QFontDialog>("the font chooser", [family, pointSize](QFontDialog* dialog) {
    EXPECT_EQ(dialog->objectName(), "FontDialog1");
    QFont font(family);
    font.setPointSize(pointSize);
    dialog->setCurrentFont(font);
    dialog->accept();
  });
}

// Answers the next colour chooser with this colour, or cancels it.
void ChooseColourWhenOpen(std::optional<TColor> colour) {
  WhenOpens<QColorDialog>("the colour chooser", [colour](QColorDialog* dialog) {
    EXPECT_EQ(dialog->objectName(), "ColorDialog1");
    // A nullopt colour rejects the chooser, to test that cancelling leaves the value alone.
    if (!colour) {
      dialog->reject();
      return;
    }
    dialog->setCurrentColor(VclColor(*colour));
    dialog->accept();
  });
}

// Runs `inDialog` on the list style dialog once it is open.
void WhenStyleDialogOpens(std::function<void(TForm8*)> inDialog) {
  WhenOpens<TForm8>("the list style dialog", inDialog);
}

// ---------------------------------------------------------------------------
// Row layout.

TEST(ListStyleRows, TextAndPictureOffsetsTruncateTowardZero) {
  // The expected text tops fit (itemHeight - textHeight) / 2 + 3 with C++ truncation. For example,
  // 18 and 21 give -3 / 2 = -1 and a top of 2, while 17 and 18 give 0 and a top of 3.
  struct TCase {
    int itemHeight, textHeight, textTop, pictureTop;
  } cases[] = {
      {18, 18, 3, 1}, {24, 20, 5, 5}, {18, 21, 2, 1},  // the designed cases
      {17, 18, 3, 1},                                  // -1 / 2 is 0, not -1
      {18, 23, 1, 1}, {19, 18, 3, 2}, {40, 18, 14, 13}, {16, 16, 3, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "height " << c.itemHeight << ", text height " << c.textHeight);
    EXPECT_EQ(RowTextTop(c.itemHeight, c.textHeight), c.textTop);
    EXPECT_EQ(RowPictureTop(c.itemHeight), c.pictureTop);
  }
}

// With the edit's height at metrics height + 8, as the measuring test below expects, "less three"
// gives metrics height + 5. For example, a metrics height of 13 gives 18.
TEST(ListStyleRows, TheMeasuredTextHeightIsTheEditHeightLessThree) {
  for (const TFont& font : {TFont{}, Face("MS Sans Serif", 14), Face("Times New Roman", 11, clWindowText, vfsBold)}) {
    const int height = FontTextHeight(font);
    EXPECT_EQ(height, QFontMetrics(ToQFont(font)).height() + 5) << font.Name << " " << font.Size;
  }
}

// A row drawn into an image: its picture and its text where the layout
// puts them, for the designed row heights and text heights.
TEST(ListStyleRows, ARowIsDrawnAtItsOffsets) {
  // The designed cases need real fonts whose measured height is 20 and 21. The assertion stops the
  // test if this machine has none.
  const std::optional<TFont> height20 = FontOfTextHeight(20);
  const std::optional<TFont> height21 = FontOfTextHeight(21);
  ASSERT_TRUE(height20 && height21) << "fonts of text heights 20 and 21";
  struct TCase {
    int itemHeight;
    TFont font;
    int textTop, pictureTop;
  } cases[] = {
      {18, TFont{}, 3, 1},
      {24, *height20, 5, 5},
      {18, *height21, 2, 1},
  };
  const QColor picture = PictureColour(3);
  // 0xC0C0C0 has three equal channels, so it is the same grey whatever channel order TColor uses.
  const QColor background = VclColor(0xC0C0C0);
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.font.Name << " " << c.font.Size << ", row height " << c.itemHeight);
    // The picture must move with PictureLeft, while the text cell stays at Rect.left + 18 in both
    // cases.
    for (int pictureLeft : {1, 0}) {
      QPixmap pixmap(16, 16);
      pixmap.fill(picture);
      TStyledRow row;
      row.Rect = QRect(4, 30, 200, c.itemHeight);
      row.ItemHeight = c.itemHeight;
      row.Text = Q("Строка 5");
      row.Background = 0xC0C0C0;
      row.Font = c.font;
      row.Picture = pixmap;
      row.PictureLeft = pictureLeft;
      QImage image = Canvas(QSize(220, 80));
      QPainter p(&image);
      DrawStyledRow(p, row);
      p.end();
      EXPECT_EQ(FindColour(image, picture), QPoint(4 + pictureLeft, 30 + c.pictureTop));
      // The search starts at x 4 + 17, just past the 16-pixel picture even when it is shifted by
      // 1, so only text ink is boxed.
      const QPoint cell = TextCellFound(image, QRect(4 + 17, 30, 180, c.itemHeight), background, c.font, row.Text);
      EXPECT_EQ(cell, QPoint(4 + 18, 30 + c.textTop));
      // Nothing outside the row.
      EXPECT_EQ(InkBox(image, QRect(0, 0, 220, 30), kBackground), QRect());
      EXPECT_EQ(InkBox(image, QRect(0, 30 + c.itemHeight, 220, 80 - 30 - c.itemHeight), kBackground), QRect());
    }
  }
}

// ---------------------------------------------------------------------------
// The main window's lists.

class StyledLists : public ::testing::Test {
 protected:
  // The forms are globals shared by every test in the suite, so they are created once.
  static void SetUpTestSuite() { CreateForms(); }

  void SetUp() override {
    savedSelFont_ = SelFont;
    savedSelColor_ = SelColor;
    savedColor2_ = Color2;
    savedImages_ = StripOf(Form1->ImageList2);
    savedStates_ = StripOf(Form1->ilChkBoxBmp);
    // A known white 8-point selection font keeps the drawing independent of whatever the measuring
    // window set before.
    SelFont.fill(Face("MS Sans Serif", 8, 0xFFFFFF));
  }
  void TearDown() override {
    SelFont = savedSelFont_;
    SelColor = savedSelColor_;
    Color2 = savedColor2_;
    // 18 and 3 are the picture counts the strips are cut back into.
    Form1->ImageList2->SetFromStrip(savedImages_, 18);
    Form1->ilChkBoxBmp->SetFromStrip(savedStates_, 3);
    Form1->ProfStates.clear();
  }

  static void SolidPictures() {
    // List pictures get colours 0 to 17 and state pictures colours 20 to 22, so a found colour
    // names the picture that was drawn.
    Form1->ImageList2->SetFromStrip(SolidStrip(18, 16, 0), 18);
    Form1->ilChkBoxBmp->SetFromStrip(SolidStrip(3, 16, 20), 3);
  }

  // One row of `list` drawn by the main window's routine into an image.
  static QImage DrawRow(QWidget* list, int index, TOwnerDrawState state, int width = 200) {
    // The canvas is exactly one row high, and the main window's owner-draw routine is called
    // directly, without any list repaint.
    QImage image = Canvas(QSize(width, ItemHeight(list)));
    QPainter p(&image);
    Form1->MyBoxDrawItem(list, p, index, QRect(0, 0, width, ItemHeight(list)), state);
    p.end();
    return image;
  }

 private:
  std::array<TFont, kStyledListCount> savedSelFont_;
  std::array<TColor, kStyledListCount> savedSelColor_, savedColor2_;
  QImage savedImages_, savedStates_;
};

TEST_F(StyledLists, TheSelectionFontsStartAsTheMeasuringEditsFontInWhite) {
  // A measuring window as start-up makes it, before anything was measured.
  TForm9 fresh;
  // The global Form9 is pointed at an unmeasured window for CreateSelFonts and then put back. Even
  // the Arial 20 fonts set just before must be replaced.
  TForm9* running = Form9;
  Form9 = &fresh;
  SelFont.fill(Face("Arial", 20));
  CreateSelFonts();
  Form9 = running;
  for (const TFont& font : SelFont) EXPECT_EQ(font, Face("MS Sans Serif", 8, 0xFFFFFF));
  EXPECT_EQ(fresh.Edit1->height(), QFontMetrics(ToQFont(TFont{})).height() + 8);
}

TEST_F(StyledLists, TheEightListsAreKnownByTheirNamesOnly) {
  // The array order is the expected 1-based index. Names are matched exactly, so "listbox5" in
  // lower case gets 0.
  QWidget* lists[] = {Form1->ComboBox2, Form1->ListBox5, Form1->ComboBox1, Form1->listParamProf,
                      Form1->ListBox1,  Form1->ListBox2, Form1->ListBox3,  Form1->BackupList};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(StyledListIndex(lists[i]), i + 1);
    EXPECT_EQ(ItemHeight(lists[i]), 18);
  }
  QListWidget other;
  other.setObjectName("listbox5");  // compared exactly
  other.addItem("x");
  EXPECT_EQ(StyledListIndex(&other), 0);
  // An unstyled list leaves the white canvas untouched, even for a selected row.
  const QImage drawn = DrawRow(&other, 0, odSelected);
  EXPECT_EQ(InkBox(drawn, drawn.rect(), kBackground), QRect()) << "another list draws nothing";

  // ... and is not styled: no dialog opens.
  bool opened = false;
  // The timer polls every 10 ms and closes any modal it finds, so a wrongly opened dialog is
  // recorded instead of blocking the test.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      opened = true;
      modal->close();
    }
  });
  closer.start(10);
  Form1->SetupListStyle(&other);
  Form1->SetupListStyle(Form1->Memo1);
  PumpEvents(50);
  EXPECT_FALSE(opened);
}

// Backgrounds, fonts and pictures of the rows by index and selection, with
// the profile entries' state pictures in front.
TEST_F(StyledLists, RowsTakeTheirListsColoursFontsAndPictures) {
  SolidPictures();
  QListWidget* list = Form1->listParamProf;
  // listParamProf is shared with later tests, so its colour and font are restored at the end.
  const TColor designedColour = ControlColor(list);
  const TFont designedFont = ControlFont(list);
  list->clear();
  for (int i = 0; i < 4; ++i) list->addItem(QStringLiteral("Entry %1").arg(i));
  SetControlColor(list, RGBColor(250, 240, 200));
  SetControlFont(list, Face("MS Sans Serif", 8, RGBColor(10, 20, 30)));
  // Slot 3 is listParamProf's, its StyledListIndex of 4 less one.
  Color2[3] = RGBColor(200, 220, 250);
  SelColor[3] = RGBColor(0, 0, 128);
  SelFont[3] = Face("MS Sans Serif", 8, 0xFFFFFF, vfsBold);
  // Only three states are set. The table expects the fourth row to show psIgnore.
  Form1->ProfStates = {psWrite, psRemove, psIgnore};  // the fourth row has none yet

  // Rows 0 and 2 take the list's colour and rows 1 and 3 take Color2. The selected row takes
  // SelColor and SelFont instead. List 4's pictures are 6 for unselected rows and 7 for selected
  // ones, that is 2 × 4 - 2 and 2 × 4 - 1.
  struct TCase {
    int index;
    bool selected;
    TColor background;
    TFont font;
    int picture, state;
  } cases[] = {
      {0, false, RGBColor(250, 240, 200), ControlFont(list), 6, psWrite},
      {1, false, RGBColor(200, 220, 250), ControlFont(list), 6, psRemove},
      {2, true, RGBColor(0, 0, 128), SelFont[3], 7, psIgnore},
      {3, false, RGBColor(200, 220, 250), ControlFont(list), 6, psIgnore},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.index);
    const QImage row = DrawRow(list, c.index, c.selected ? odSelected | odFocused : 0);
    const QColor background = VclColor(c.background);
    EXPECT_EQ(row.pixelColor(0, 0), background);
    EXPECT_EQ(row.pixelColor(199, 17), background);
    // State picture at Left + 1, the list picture at Left + 18, the text at Left + 36.
    EXPECT_EQ(FindColour(row, PictureColour(20 + c.state)), QPoint(1, 1));
    EXPECT_EQ(FindColour(row, PictureColour(c.picture)), QPoint(18, 1));
    EXPECT_EQ(TextCellFound(row, QRect(35, 0, 160, 18), background, c.font, list->item(c.index)->text()),
              QPoint(36, 3));
    EXPECT_TRUE(HasInkOf(row, QRect(35, 0, 160, 18), VclColor(c.font.Color))) << "the text in its font's colour";
  }

  // The other lists: no state picture, their own pictures 2i - 2 and 2i - 1.
  QListWidget* files = Form1->ListBox1;  // list 5
  files->clear();
  files->addItems({"a.ltx", "b.ltx"});
  // List 5 uses 2 × 5 - 2 = 8 for an unselected row and 9 for a selected one, drawn at x 1 because
  // it has no state picture.
  EXPECT_EQ(FindColour(DrawRow(files, 1, 0), PictureColour(8)), QPoint(1, 1));
  EXPECT_EQ(FindColour(DrawRow(files, 0, odSelected), PictureColour(9)), QPoint(1, 1));
  // Row 1 is an even row and takes Color2[4], list 5's slot. Row 0 keeps ListBox1's own colour,
  // which is expected to be RGB(0xC0, 0xDC, 0xC0).
  EXPECT_EQ(DrawRow(files, 1, 0).pixelColor(100, 9), VclColor(Color2[4]));
  EXPECT_EQ(DrawRow(files, 0, 0).pixelColor(100, 9), VclColor(RGBColor(0xC0, 0xDC, 0xC0)));
  list->clear();
  files->clear();
  SetControlColor(list, designedColour);
  SetControlFont(list, designedFont);
}

TEST_F(StyledLists, ARowHeightBeyondWhatListsCanShowIsKeptButShownAt255) {
  QListWidget* list = Form1->ListBox2;
  list->addItems({"a", "b"});
  // ItemHeight reports the value as given, but a row is drawn at most 255 high. Row 1's top equals
  // row 0's height, so there are no gaps.
  for (auto [given, shown] : {std::pair{30, 30}, {255, 255}, {100000, 255}, {18, 18}}) {
    SetItemHeight(list, given);
    EXPECT_EQ(ItemHeight(list), given);
    EXPECT_EQ(list->visualItemRect(list->item(1)).height(), shown);
    EXPECT_EQ(list->visualItemRect(list->item(1)).top(), shown) << "rows follow each other";
  }
  list->clear();
}

TEST_F(StyledLists, AComboBoxDrawsItsEditFieldInTheSelectionStyleWhileFocused) {
  SolidPictures();
  Form1->show();
  Form1->SetActivePage(TForm1::pgFavourites);
  ASSERT_TRUE(ActivateWindow(Form1));
  QComboBox* combo = Form1->ComboBox2;
  combo->clear();
  combo->addItems({"Group 1", "Group 2"});
  combo->setCurrentIndex(1);
  // Slot 0 belongs to ComboBox2, list 1.
  SelColor[0] = RGBColor(128, 0, 0);

  // While focus is elsewhere, the field shows the current row's unselected picture, 0 for list 1,
  // and none of the selection colour.
  Form1->Edit3->setFocus();
  PumpEvents(20);
  QImage face = combo->grab().toImage();
  EXPECT_TRUE(FindColour(face, PictureColour(0))) << "the picture of a row that is not selected";
  EXPECT_FALSE(FindColour(face, VclColor(SelColor[0])));

  combo->setFocus();
  PumpEvents(20);
  ASSERT_TRUE(combo->hasFocus());
  face = combo->grab().toImage();
  EXPECT_TRUE(FindColour(face, PictureColour(1))) << "the selected row's picture";
  const std::optional<QPoint> field = FindColour(face, VclColor(SelColor[0]));
  ASSERT_TRUE(field);
  // The edit field is one row high (its frame's dots invert every other pixel).
  const QColor selection = VclColor(SelColor[0]);
  // The sample is taken 120 pixels right of the first selection pixel. Checking x or x + 1 copes
  // with the focus frame's dots, which invert every other pixel.
  const int x = field->x() + 120;
  int rows = 0;
  while (field->y() + rows < face.height() &&
         (face.pixelColor(x, field->y() + rows) == selection || face.pixelColor(x + 1, field->y() + rows) == selection))
    ++rows;
  EXPECT_EQ(rows, ItemHeight(combo));
  Form1->hide();
  combo->clear();
}

// The dialog writes the arrays' slots back whatever its result; the list's
// own font, colour and row height change on "Ок" only.
TEST_F(StyledLists, ACancelledDialogStillKeepsTheSelectionAndEvenRowValues) {
  const TColor designed = ControlColor(Form1->ListBox5);
  const TFont designedFont = ControlFont(Form1->ListBox5);
  // BitBtn5 is "Отмена" and BitBtn6 is "Ок", per the layout test below.
  for (const char* closeWith : {"BitBtn5", "BitBtn6"}) {
    SCOPED_TRACE(closeWith);
    const bool ok = std::string_view(closeWith) == "BitBtn6";
    QListWidget* list = Form1->ListBox5;
    SetControlColor(list, designed);
    const TFont font = Face("MS Sans Serif", 8);
    SetControlFont(list, font);
    // Each chooser's answer is queued before its button is clicked, because the click opens the
    // chooser modally and blocks until it is answered.
    WhenStyleDialogOpens([closeWith](TForm8* dialog) {
      ChooseColourWhenOpen(RGBColor(10, 200, 30));  // "Цвет Чет"
      dialog->BitBtn3->click();
      ChooseColourWhenOpen(RGBColor(240, 20, 20));  // "Цвет Нечет"
      dialog->BitBtn2->click();
      ChooseColourWhenOpen(RGBColor(0, 0, 90));  // "Цвет Выделение"
      dialog->BitBtn4->click();
      ChooseFontWhenOpen(QStringLiteral("Liberation Serif"), 14);  // "Шрифт"
      dialog->BitBtn1->click();
      ChooseFontWhenOpen(QStringLiteral("Liberation Mono"), 10);  // "Шрифт выделения"
      dialog->BitBtn7->click();
      dialog->findChild<QPushButton*>(closeWith)->click();
    });
    // The dialog writes to slot 1, which belongs to ListBox5, StyledListIndex 2.
    Form1->BitBtn5Click();

    EXPECT_EQ(Color2[1], RGBColor(10, 200, 30));
    EXPECT_EQ(SelColor[1], RGBColor(0, 0, 90));
    EXPECT_EQ(SelFont[1].Name, "Liberation Mono");
    EXPECT_EQ(SelFont[1].Size, 10);
    EXPECT_EQ(SelFont[1].Color, 0xFFFFFF) << "the chooser keeps the colour it was not asked for";
    if (ok) {
      EXPECT_EQ(ControlColor(list), RGBColor(240, 20, 20));
      EXPECT_EQ(ControlFont(list).Name, "Liberation Serif");
      EXPECT_EQ(ControlFont(list).Size, 14);
      // After "Ок", the row height is recomputed from the new list font.
      EXPECT_EQ(ItemHeight(list), FontTextHeight(ControlFont(list)));
      list->addItems({"1", "2"});
      EXPECT_EQ(list->visualItemRect(list->item(1)).top(), ItemHeight(list)) << "the rows laid out anew";
      list->clear();
    } else {
      EXPECT_EQ(ControlColor(list), designed);
      EXPECT_EQ(ControlFont(list), font);
      EXPECT_EQ(ItemHeight(list), 18);
    }
    // As drawn: odd rows in the list's colour, even rows in the new one.
    list->addItems({"1", "2", "3"});
    EXPECT_EQ(DrawRow(list, 0, 0).pixelColor(150, 1), VclColor(ControlColor(list)));
    EXPECT_EQ(DrawRow(list, 1, 0).pixelColor(150, 1), VclColor(RGBColor(10, 200, 30)));
    EXPECT_EQ(DrawRow(list, 2, odSelected).pixelColor(150, 1), VclColor(RGBColor(0, 0, 90)));
    list->clear();
    // The font and row height are reset on each pass, so the cancel and Ok runs start from the
    // same list.
    SetControlFont(list, font);
    SetItemHeight(list, 18);
  }
  SetControlColor(Form1->ListBox5, designed);
  SetControlFont(Form1->ListBox5, designedFont);
}

TEST_F(StyledLists, TheBackupTreeLooksLikeTheBackupListAfterTheDialogWhateverItsResult) {
  QListWidget* list = Form1->BackupList;
  const TColor colour = ControlColor(list);
  const TFont font = ControlFont(list);
  // BackTree starts out unlike the list, so copying from the list shows even though the dialog is
  // cancelled.
  SetControlColor(Form1->BackTree, RGBColor(0, 0, 0));
  SetControlFont(Form1->BackTree, Face("Courier New", 12, 0xFFFFFF));
  SetControlColor(list, RGBColor(230, 230, 180));
  SetControlFont(list, Face("Times New Roman", 9, RGBColor(120, 0, 0), vfsItalic));
  WhenStyleDialogOpens([](TForm8* dialog) {
    ChooseColourWhenOpen(RGBColor(1, 2, 3));
    dialog->BitBtn2->click();
    dialog->close();  // the close box cancels
  });
  Form1->Button4Click();
  EXPECT_EQ(ControlColor(list), RGBColor(230, 230, 180));
  EXPECT_EQ(ControlColor(Form1->BackTree), RGBColor(230, 230, 180));
  EXPECT_EQ(ControlFont(Form1->BackTree), Face("Times New Roman", 9, RGBColor(120, 0, 0), vfsItalic));
  SetControlColor(list, colour);
  SetControlFont(list, font);
}

// ---------------------------------------------------------------------------
// The list style dialog.

class ListStyleDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CreateForms(); }
};

// Covers the exact geometry, the captions, the eight preview rows, which button is the default,
// and the tab order.
TEST_F(ListStyleDialog, LaidOutWithItsTabOrderAndNoCancelButton) {
  EXPECT_EQ(Form8->windowTitle(), Q("Настройка списков..."));
  EXPECT_EQ(Form8->size(), QSize(330, 208));
  struct TControl {
    QWidget* control;
    QRect geometry;
    const char* caption;
  } controls[] = {
      {Form8->ListBox1, {120, 8, 201, 161}, nullptr},
      {Form8->BitBtn1, {8, 8, 105, 25}, "Шрифт"},
      {Form8->BitBtn7, {8, 40, 105, 25}, "Шрифт выделения"},
      {Form8->BitBtn2, {8, 72, 105, 25}, "Цвет Нечет"},
      {Form8->BitBtn3, {8, 104, 105, 25}, "Цвет Чет"},
      {Form8->BitBtn4, {8, 136, 105, 25}, "Цвет Выделение"},
      {Form8->BitBtn6, {8, 176, 131, 25}, "Ок"},
      {Form8->BitBtn5, {192, 176, 131, 25}, "Отмена"},
  };
  for (const TControl& c : controls) {
    EXPECT_EQ(c.control->geometry(), c.geometry) << c.control->objectName().toStdString();
    if (c.caption) {
      EXPECT_EQ(static_cast<QPushButton*>(c.control)->text(), Q(c.caption));
    }
  }
  ASSERT_EQ(Form8->ListBox1->count(), 8);
  EXPECT_EQ(Form8->ListBox1->item(7)->text(), Q("Строка 8"));
  // "Отмена" is the default button, so Return in the dialog cancels.
  EXPECT_TRUE(Form8->BitBtn5->isDefault());
  EXPECT_FALSE(Form8->BitBtn6->isDefault());

  QStringList order;
  QWidget* w = Form8->ListBox1;
  // The walk follows the focus chain from ListBox1 and keeps widgets that accept Tab. The cap of
  // 20 ends the loop if the chain never comes back.
  do {
    if (w->focusPolicy() & Qt::TabFocus) order << w->objectName();
    w = w->nextInFocusChain();
  } while (w != Form8->ListBox1 && order.size() < 20);
  EXPECT_EQ(order,
            QStringList({"ListBox1", "BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5", "BitBtn6", "BitBtn7"}));
}

TEST_F(ListStyleDialog, EscDoesNothingEnterAndTheCloseBoxCancelOkGivesOne) {
  struct TCase {
    std::function<void(TForm8*)> close;
    int result;
  } cases[] = {
      {[](TForm8* d) {
         SendKey(d->ListBox1, Qt::Key_Escape);
         PumpEvents(20);
         EXPECT_TRUE(d->isVisible()) << "Esc closes nothing";
         d->ListBox1->setFocus();
         SendKey(d->ListBox1, Qt::Key_Return);  // the default button
       },
       2},
      {[](TForm8* d) { d->close(); }, 2},
      {[](TForm8* d) { d->BitBtn6->click(); }, 1},
  };
  for (const TCase& c : cases) {
    WhenStyleDialogOpens(c.close);
    TFont font, selFont;
    // These are in-out arguments. Their values do not matter here, only the result and that the
    // dialog ends up hidden.
    TColor colour = clWindow, colour2 = 0xC0C0C0, selColour = 0x800000;
    int itemHeight = 18;
    EXPECT_EQ(ListStyleDlg(font, selFont, colour, colour2, selColour, itemHeight), c.result);
    EXPECT_FALSE(Form8->isVisible());
  }
}

TEST_F(ListStyleDialog, TheDialogStartsFromTheValuesGivenAndWritesAllSixBack) {
  TFont font = Face("Courier New", 9, RGBColor(1, 1, 1));
  TFont selFont = Face("Arial", 11, 0xFFFFFF, vfsBold);
  TColor colour = RGBColor(9, 9, 9), colour2 = RGBColor(8, 8, 8), selColour = RGBColor(7, 7, 7);
  int itemHeight = 30;
  // First the dialog must show the values passed in, then a cancelled chooser must leave
  // BoxSelColor alone. Changes made directly must still come back through the arguments, even
  // though the dialog is closed with the close box.
  WhenStyleDialogOpens([&](TForm8* d) {
    EXPECT_EQ(d->BoxFont, font);
    EXPECT_EQ(d->BoxSelFont, selFont);
    EXPECT_EQ(d->BoxColor2, colour2);
    EXPECT_EQ(d->BoxSelColor, selColour);
    EXPECT_EQ(ControlColor(d->ListBox1), colour);
    EXPECT_EQ(ControlFont(d->ListBox1), font);
    EXPECT_EQ(ItemHeight(d->ListBox1), 30) << "kept until a font is chosen";
    ChooseColourWhenOpen(std::nullopt);  // a cancelled chooser changes nothing
    d->BitBtn4->click();
    EXPECT_EQ(d->BoxSelColor, selColour);
    d->BoxColor2 = RGBColor(50, 60, 70);
    d->BoxFont = Face("Arial", 20);
    SetItemHeight(d->ListBox1, 22);
    d->close();
  });
  EXPECT_EQ(ListStyleDlg(font, selFont, colour, colour2, selColour, itemHeight), 2);
  EXPECT_EQ(font, Face("Arial", 20));
  EXPECT_EQ(colour2, RGBColor(50, 60, 70));
  EXPECT_EQ(selFont, Face("Arial", 11, 0xFFFFFF, vfsBold));
  EXPECT_EQ(selColour, RGBColor(7, 7, 7));
  // ListBox1's colour was never changed, so the list colour comes back as passed.
  EXPECT_EQ(colour, RGBColor(9, 9, 9));
  EXPECT_EQ(itemHeight, 22);
}

TEST_F(ListStyleDialog, ChosenFontsRaiseThePreviewsRowsAndSmallOnesBringThemBackTo18) {
  // Form8 is driven directly, without ListStyleDlg, so its fields and row height are set to a
  // known start.
  Form8->BoxFont = Face("MS Sans Serif", 8);
  Form8->BoxSelFont = Face("MS Sans Serif", 8, 0xFFFFFF);
  SetItemHeight(Form8->ListBox1, 18);

  ChooseFontWhenOpen(QStringLiteral("Liberation Sans"), 14);
  Form8->BitBtn7Click();
  // Liberation Sans was asked for, but the stored face reads "MS Sans Serif".
  EXPECT_EQ(Form8->BoxSelFont.Name, "MS Sans Serif") << "its face as shown is its substitute";
  EXPECT_EQ(Form8->BoxSelFont.Size, 14);
  EXPECT_EQ(Form8->BoxSelFont.Color, 0xFFFFFF);
  const int raised = FontTextHeight(Face("MS Sans Serif", 14));
  EXPECT_GT(raised, 18);
  EXPECT_EQ(ItemHeight(Form8->ListBox1), raised);

  ChooseFontWhenOpen(QStringLiteral("Liberation Sans"), 8);
  Form8->BitBtn1Click();
  // The expected heights fit the larger of 18 and the two fonts' text heights. Shrinking the main
  // font alone keeps the raised height.
  EXPECT_EQ(ItemHeight(Form8->ListBox1), raised) << "the selection font still needs the room";
  ChooseFontWhenOpen(QStringLiteral("Liberation Sans"), 8);
  Form8->BitBtn7Click();
  EXPECT_EQ(ItemHeight(Form8->ListBox1), 18);
}

TEST_F(ListStyleDialog, ThePreviewDrawsItsPictureAtTheRowsLeftEdge) {
  Form8->BoxFont = Face("MS Sans Serif", 8);
  Form8->BoxSelFont = Face("MS Sans Serif", 8, 0xFFFFFF);
  Form8->BoxColor2 = RGBColor(0, 255, 0);
  Form8->BoxSelColor = RGBColor(0, 0, 255);
  SetControlColor(Form8->ListBox1, RGBColor(255, 255, 0));
  SetItemHeight(Form8->ListBox1, 18);
  // ImageList1 is saved and replaced by two solid pictures, 30 for unselected rows and 31 for
  // selected ones, and restored after the loop.
  const QImage saved = StripOf(Form8->ImageList1);
  Form8->ImageList1->SetFromStrip(SolidStrip(2, 16, 30), 2);
  struct TCase {
    int index;
    TOwnerDrawState state;
    TColor background;
    int picture;
  } cases[] = {{0, 0, RGBColor(255, 255, 0), 30}, {3, 0, RGBColor(0, 255, 0), 30}, {1, odSelected, 0xFF0000, 31}};
  for (const TCase& c : cases) {
    QImage image = Canvas(QSize(200, 18));
    QPainter p(&image);
    Form8->ListBox1DrawItem(Form8->ListBox1, p, c.index, QRect(0, 0, 200, 18), c.state);
    p.end();
    EXPECT_EQ(image.pixelColor(150, 1), VclColor(c.background));
    // The preview puts its picture at x 0, while the main window's lists put theirs at x 1.
    EXPECT_EQ(FindColour(image, PictureColour(c.picture)), QPoint(0, 1));
    const TFont& font = c.state & odSelected ? Form8->BoxSelFont : Form8->BoxFont;
    EXPECT_EQ(TextCellFound(image, QRect(17, 0, 180, 18), VclColor(c.background), font,
                            Form8->ListBox1->item(c.index)->text()),
              QPoint(18, 3));
  }
  Form8->ImageList1->SetFromStrip(saved, 2);
}

// ---------------------------------------------------------------------------
// Pictures of the styled lists and the dialog, for a look at them.

TEST_F(StyledLists, SavesPicturesOfEveryStyledList) {
  // The pictures go into a screenshots folder under the build directory given at compile time.
  const QString dir = QStringLiteral(QUELMOR_BINARY_DIR "/screenshots");
  QDir().mkpath(dir);
  Form1->show();
  PumpEvents(30);
  // Five states for the five rows, so that listParamProf shows a state picture on every row.
  Form1->ProfStates = {psWrite, psRemove, psIgnore, psWrite, psIgnore};
  struct TList {
    QWidget* list;
    int page;
  } lists[] = {{Form1->ComboBox2, TForm1::pgFavourites}, {Form1->ListBox5, TForm1::pgFavourites},
               {Form1->ComboBox1, TForm1::pgProfiles},   {Form1->listParamProf, TForm1::pgProfiles},
               {Form1->ListBox1, TForm1::pgSearch},      {Form1->ListBox2, TForm1::pgSearch},
               {Form1->ListBox3, TForm1::pgSearch},      {Form1->BackupList, TForm1::pgBackup}};
  for (const TList& l : lists) {
    Form1->SetActivePage(l.page);
    const QStringList rows = {Q("Первая строка"), Q("Вторая строка"), Q("Третья строка"), Q("Четвёртая"),
                              QStringLiteral("Fifth row")};
    if (auto* list = qobject_cast<QListWidget*>(l.list)) {
      list->clear();
      list->addItems(rows);
      list->setCurrentRow(1);
      list->setFocus();
    } else if (auto* combo = qobject_cast<QComboBox*>(l.list)) {
      combo->clear();
      combo->addItems(rows);
      combo->setCurrentIndex(1);
      combo->setFocus();
    }
    PumpEvents(30);
    // Each list is grabbed with row 1 current and focus on it, so the selection style is visible.
    EXPECT_TRUE(l.list->grab().save(QStringLiteral("%1/liststyle_%2.png").arg(dir, l.list->objectName())));
    if (auto* combo = qobject_cast<QComboBox*>(l.list)) {
      // A combo's popup is a separate top-level window, so it is grabbed through its view's
      // window.
      combo->showPopup();
      PumpEvents(30);
      EXPECT_TRUE(combo->view()->window()->grab().save(
          QStringLiteral("%1/liststyle_%2_popup.png").arg(dir, l.list->objectName())));
      combo->hidePopup();
      combo->clear();
    } else {
      static_cast<QListWidget*>(l.list)->clear();
    }
  }
  Form1->hide();

  WhenStyleDialogOpens([dir](TForm8* d) {
    PumpEvents(30);
    EXPECT_TRUE(d->grab().save(dir + QStringLiteral("/liststyle_Form8.png")));
    d->close();
  });
  TFont font = Face("MS Sans Serif", 8), selFont = Face("MS Sans Serif", 8, 0xFFFFFF);
  TColor colour = clWindow, colour2 = 0xC0C0C0, selColour = 0x800000;
  int itemHeight = 18;
  // The result is not checked. The callback above only saves a picture and closes the dialog.
  ListStyleDlg(font, selFont, colour, colour2, selColour, itemHeight);
}

}  // namespace
