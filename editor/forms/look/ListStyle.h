#pragma once

// The styled lists: lists that draw their rows themselves, each row a small
// picture and the text, on alternating row colours, with a selection colour
// and a selection font of their own. Eight lists of the main window carry
// such a style, by list index 1 to 8 (ComboBox2, ListBox5, ComboBox1,
// listParamProf, ListBox1, ListBox2, ListBox3, BackupList); the list style
// dialog's preview is drawn the same way.

#include <QPixmap>
#include <QRect>
#include <QString>
#include <array>
#include <functional>

#include "forms/look/VclColor.h"
#include "forms/look/VclFont.h"

class QComboBox;
class QListWidget;
class QPainter;
class QWidget;

constexpr int kStyledListCount = 8;

// Slot i - 1 belongs to list index i. The other style values (font, colour
// of rows 1, 3, 5 ..., row height) are kept with the control itself.
extern std::array<TFont, kStyledListCount> SelFont;    // font of selected rows
extern std::array<TColor, kStyledListCount> SelColor;  // background of selected rows, $800000 at first
extern std::array<TColor, kStyledListCount> Color2;    // background of rows 2, 4, 6 ..., $C0C0C0 at first

// Gives every selection font the font of the measuring window's edit, in
// white. Runs once, before the settings fill the fonts.
void CreateSelFonts();

// The list index of a styled list from its objectName, compared exactly;
// 0 for any other control.
int StyledListIndex(const QWidget* control);

// The text height in pixels that the row layout uses: the height of the
// measuring window's edit (cell height + 8) with this font, less 3.
int FontTextHeight(const TFont& font);

// A list's row height in pixels (18 as designed). Setting it lays the rows
// out anew; for a combo box it sizes the edit field too.
int ItemHeight(const QWidget* list);
void SetItemHeight(QWidget* list, int height);
// Draws every row of a styled list anew (its drop-down rows too).
void RepaintStyledList(QWidget* list);

// Where a row's parts go, below the row's top; the divisions truncate
// toward zero, so a font taller than the row still starts near its top.
int RowTextTop(int itemHeight, int textHeight);
int RowPictureTop(int itemHeight);

// One row as it is drawn.
struct TStyledRow {
  QRect Rect;
  int ItemHeight = 18;
  QString Text;
  TColor Background = clWindow;
  TFont Font;
  QPixmap Picture;
  int PictureLeft = 1;  // from the row's left edge
  int TextLeft = 18;
  // A picture in front of the list picture (the processing state of a
  // profile entry), at PictureLeft; when set, the list picture moves to
  // Left + 18 and the text to Left + 36.
  QPixmap StatePicture;
  bool HasStatePicture = false;
};

// The places of a row's parts, in the coordinates of its list.
struct TStyledRowPlaces {
  QPoint StatePicture;  // only with a state picture
  QPoint Picture;
  QPoint Text;  // top left of the text cell
};
TStyledRowPlaces StyledRowPlaces(const TStyledRow& row);

// Fills the row's rectangle with its background and draws the pictures and
// the text (in the font's colour), nothing outside the rectangle.
void DrawStyledRow(QPainter& canvas, const TStyledRow& row);

// How a row is to be drawn.
enum TOwnerDrawStateBits : unsigned {
  odSelected = 1,
  odFocused = 2,       // the row has the keyboard focus
  odComboBoxEdit = 4,  // the edit field of a combo box
};
using TOwnerDrawState = unsigned;

// The row-drawing handler of an owner-drawn list: the control, its canvas,
// the row's index (from 0), its rectangle and state.
using TDrawItemEvent =
    std::function<void(QWidget* control, QPainter& canvas, int index, const QRect& rect, TOwnerDrawState state)>;

// The list, or the combo box's drop-down rows and its edit field, are drawn
// by `draw`, each row at the list's row height; the row with the keyboard
// focus then gets the dotted focus frame.
void SetOwnerDraw(QListWidget* list, TDrawItemEvent draw);
void SetOwnerDraw(QComboBox* combo, TDrawItemEvent draw);

// The text of row `index` of a list widget or combo box ("" outside).
QString ListRowText(const QWidget* control, int index);

// The dotted frame that marks the row with the keyboard focus.
void DrawFocusFrame(QPainter& canvas, const QRect& rect);
