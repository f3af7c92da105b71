#pragma once

#include <QListWidget>
#include <QPushButton>

#include "forms/look/ListStyle.h"
#include "forms/look/VclLook.h"
#include "forms/main/MainForm.h"

// The list style dialog: the fonts and colours of a styled list and of its
// selected rows, shown on a preview list drawn as the styled lists are. It
// has no cancel button: Esc does nothing, the close box cancels.
class TForm8 : public TVclDialog {
  Q_OBJECT
 public:
  explicit TForm8(QWidget* parent = nullptr);

  QListWidget* ListBox1 = nullptr;   // the preview: its colour is the odd rows', its row height the list's
  QPushButton* BitBtn1 = nullptr;    // "Шрифт"
  QPushButton* BitBtn7 = nullptr;    // "Шрифт выделения"
  QPushButton* BitBtn2 = nullptr;    // "Цвет Нечет"
  QPushButton* BitBtn3 = nullptr;    // "Цвет Чет"
  QPushButton* BitBtn4 = nullptr;    // "Цвет Выделение"
  QPushButton* BitBtn6 = nullptr;    // "Ок", 1
  QPushButton* BitBtn5 = nullptr;    // "Отмена", 2: the default button
  TImageList* ImageList1 = nullptr;  // 0 a row, 1 the selected row

  // The working values of one call of ListStyleDlg.
  TFont BoxFont;
  TFont BoxSelFont;
  TColor BoxSelColor = 0x800000;
  TColor BoxColor2 = 0xC0C0C0;

  void BitBtn1Click();
  void BitBtn7Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtn4Click();
  // The preview's rows high enough for both fonts, and never below 18.
  void SetItemHi();
  void ListBox1DrawItem(QWidget* Control, QPainter& Canvas, int Index, const QRect& Rect, TOwnerDrawState State);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

extern TForm8* Form8;

// Shows the list style dialog for one list's style and writes all six
// values back, whatever the result; the two fonts are the caller's, their
// contents replaced by copies. Returns the modal result (1 "Ок", 2 otherwise).
int ListStyleDlg(TFont& Font, TFont& SelFont, TColor& Color, TColor& Color2, TColor& SelColor, int& ItemHeight);
