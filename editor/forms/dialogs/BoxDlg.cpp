/*
 * Edits the fonts and colours of a styled list on an owner-drawn preview of eight rows.
 * ListStyleDlg loads a style into Form8's working fields and the preview list, runs the dialog
 * modally and reads all six values back. In between, the chooser buttons change the fields or the
 * preview's colour, then repaint or resize its rows. The odd-row colour and the row height live on
 * the preview control itself, not in fields. Form8 must exist before ListStyleDlg is called.
 */
#include "forms/dialogs/BoxDlg.h"

#include <QImage>
#include <QKeyEvent>

#include "core/StdFunct.h"
#include "forms/dialogs/Choosers.h"
#include "forms/look/QtAnsi.h"

TForm8* Form8 = nullptr;

TForm8::TForm8(QWidget* parent)
    : TVclDialog(parent, "Form8", TVclBorder::DialogWithClose, QSize(330, 208), /*closeResult=*/mrCancel) {
  Q_INIT_RESOURCE(BoxDlg);  // the pictures live in a static library
  setWindowTitle(Q("Настройка списков..."));

  ImageList1 = new TImageList(this, "ImageList1", 16, 16);
  ImageList1->SetFromStrip(QImage(QStringLiteral(":/forms/images/BoxDlgImageList1.png")), 2);

  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setGeometry(120, 8, 201, 161);
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  for (int i = 1; i <= 8; ++i) ListBox1->addItem(Q("Строка ") + QString::number(i));
  SetOwnerDraw(ListBox1, [this](QWidget* control, QPainter& canvas, int index, const QRect& rect,
                                TOwnerDrawState state) { ListBox1DrawItem(control, canvas, index, rect, state); });

  auto button = [this](const char* name, const char* caption, const QRect& geometry) {
    auto* b = new QPushButton(Q(caption), this);
    b->setObjectName(name);
    b->setGeometry(geometry);
    // With auto-default off, giving a chooser button focus does not make it the button Enter
    // presses.
    b->setAutoDefault(false);
    return b;
  };
  BitBtn1 = button("BitBtn1", "Шрифт", QRect(8, 8, 105, 25));
  BitBtn7 = button("BitBtn7", "Шрифт выделения", QRect(8, 40, 105, 25));
  BitBtn2 = button("BitBtn2", "Цвет Нечет", QRect(8, 72, 105, 25));
  BitBtn3 = button("BitBtn3", "Цвет Чет", QRect(8, 104, 105, 25));
  BitBtn4 = button("BitBtn4", "Цвет Выделение", QRect(8, 136, 105, 25));
  BitBtn6 = AddButton("BitBtn6", Q("Ок"), QRect(8, 176, 131, 25), mrOk);
  BitBtn5 = AddButton("BitBtn5", Q("Отмена"), QRect(192, 176, 131, 25), mrCancel);
  BitBtn6->setAutoDefault(false);
  BitBtn5->setAutoDefault(false);
  // Ок is also kept from becoming default, so Enter presses Отмена whichever button has focus.
  BitBtn5->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, &TForm8::BitBtn1Click);
  connect(BitBtn7, &QPushButton::clicked, this, &TForm8::BitBtn7Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm8::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &TForm8::BitBtn3Click);
  connect(BitBtn4, &QPushButton::clicked, this, &TForm8::BitBtn4Click);

  setTabOrder(ListBox1, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
  setTabOrder(BitBtn2, BitBtn3);
  setTabOrder(BitBtn3, BitBtn4);
  setTabOrder(BitBtn4, BitBtn5);
  setTabOrder(BitBtn5, BitBtn6);
  setTabOrder(BitBtn6, BitBtn7);

  // Once, at creation; later calls keep the row the user left selected.
  ListBox1->setCurrentRow(1);
}

void TForm8::keyPressEvent(QKeyEvent* event) {
  // No cancel button: Esc closes nothing.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  TVclDialog::keyPressEvent(event);
}

void TForm8::BitBtn1Click() {
  // Works on a copy so that a cancelled font dialog leaves BoxFont untouched. The row height is
  // then recomputed for the new font.
  TFont font = BoxFont;
  if (!ChooseFont(this, "FontDialog1", font)) return;
  BoxFont = font;
  SetItemHi();
}

void TForm8::BitBtn7Click() {
  TFont font = BoxSelFont;
  if (!ChooseFont(this, "FontDialog1", font)) return;
  BoxSelFont = font;
  SetItemHi();
}

void TForm8::BitBtn2Click() {
  // The odd rows' colour is the preview's own colour, so it is read from and written to the
  // control.
  TColor color = ControlColor(ListBox1);
  if (!ChooseColor(this, "ColorDialog1", color)) return;
  SetControlColor(ListBox1, color);
  RepaintStyledList(ListBox1);
}

void TForm8::BitBtn3Click() {
  // ChooseColor writes BoxColor2 only when the choice is accepted, so the field can be passed to
  // it directly.
  if (!ChooseColor(this, "ColorDialog1", BoxColor2)) return;
  RepaintStyledList(ListBox1);
}

void TForm8::BitBtn4Click() {
  if (!ChooseColor(this, "ColorDialog1", BoxSelColor)) return;
  RepaintStyledList(ListBox1);
}

void TForm8::SetItemHi() {
  // For example, text heights of 13 and 16 give 18, and 20 and 16 give 20.
  SetItemHeight(ListBox1, MaxOf(18, MaxOf(FontTextHeight(BoxFont), FontTextHeight(BoxSelFont))));
}

void TForm8::ListBox1DrawItem(QWidget* Control, QPainter& Canvas, int Index, const QRect& Rect, TOwnerDrawState State) {
  TStyledRow row;
  row.Rect = Rect;
  row.ItemHeight = ItemHeight(ListBox1);
  row.Text = ListRowText(Control, Index);
  row.PictureLeft = 0;
  if (State & odSelected) {
    row.Background = BoxSelColor;
    row.Font = BoxSelFont;
    row.Picture = ImageList1->Pixmap(1);
  } else {
    // Index 0, the first row "Строка 1", gets the preview's colour and index 1 gets BoxColor2,
    // alternating from there.
    row.Background = Index % 2 == 0 ? ControlColor(ListBox1) : BoxColor2;
    row.Font = BoxFont;
    row.Picture = ImageList1->Pixmap(0);
  }
  DrawStyledRow(Canvas, row);
}

int ListStyleDlg(TFont& Font, TFont& SelFont, TColor& Color, TColor& Color2, TColor& SelColor, int& ItemHeight) {
  Form8->BoxSelColor = SelColor;
  Form8->BoxColor2 = Color2;
  Form8->BoxFont = Font;
  Form8->BoxSelFont = SelFont;
  SetControlFont(Form8->ListBox1, Font);
  SetControlColor(Form8->ListBox1, Color);
  // The caller's row height is applied as given. SetItemHi changes it only when a font is chosen.
  SetItemHeight(Form8->ListBox1, ItemHeight);

  const int result = Form8->ShowModal();

  SelColor = Form8->BoxSelColor;
  Color2 = Form8->BoxColor2;
  SelFont = Form8->BoxSelFont;
  Font = Form8->BoxFont;
  Color = ControlColor(Form8->ListBox1);
  // The global scope is needed because the parameter ItemHeight hides the free function of that
  // name. The height read back may have been raised by SetItemHi.
  ItemHeight = ::ItemHeight(Form8->ListBox1);
  return result;
}
