// The styled lists of the main window: the one row-drawing routine of all
// eight, and the settings-tab commands that open the list style dialog.

#include <QPainter>

#include "forms/dialogs/BoxDlg.h"
#include "forms/look/ListStyle.h"
#include "forms/main/MainForm.h"

// Gives the eight styled lists one shared row painter and wires each settings-tab button to the
// style dialog of one list. MyBoxDrawItem looks up the control's 1-based styled index and draws
// its rows from the per-list arrays SelFont, SelColor and Color2, plus the control's own font,
// colour and item height. SetupListStyle lets the dialog edit those same values and then repaints
// the list. The backup tree has no style of its own: it copies the backup list's colour and font
// after that list's dialog and after settings are loaded.
void TForm1::SetupStyledLists() {
  auto draw = [this](QWidget* control, QPainter& canvas, int index, const QRect& rect, TOwnerDrawState state) {
    MyBoxDrawItem(control, canvas, index, rect, state);
  };
  SetOwnerDraw(ComboBox2, draw);
  SetOwnerDraw(ListBox5, draw);
  SetOwnerDraw(ComboBox1, draw);
  SetOwnerDraw(listParamProf, draw);
  SetOwnerDraw(ListBox1, draw);
  SetOwnerDraw(ListBox2, draw);
  SetOwnerDraw(ListBox3, draw);
  SetOwnerDraw(BackupList, draw);

  connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
  connect(BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
  connect(BitBtn6, &QPushButton::clicked, this, &TForm1::BitBtn6Click);
  connect(BitBtn7, &QPushButton::clicked, this, &TForm1::BitBtn7Click);
  connect(BitBtn10, &QPushButton::clicked, this, &TForm1::BitBtn10Click);
  connect(BitBtn8, &QPushButton::clicked, this, &TForm1::BitBtn8Click);
  connect(BitBtn9, &QPushButton::clicked, this, &TForm1::BitBtn9Click);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
}

void TForm1::MyBoxDrawItem(QWidget* Control, QPainter& Canvas, int Index, const QRect& Rect, TOwnerDrawState State) {
  const int i = StyledListIndex(Control);
  // Index 0 marks a control outside the styled lists; every array slot below is i - 1.
  if (i == 0) return;
  TStyledRow row;
  row.Rect = Rect;
  row.ItemHeight = ItemHeight(Control);
  row.Text = ListRowText(Control, Index);
  // Only list 4 draws a check-box state picture, taken from ProfStates by row.
  if (i == 4) {
    // A row the states do not reach yet is left alone when applied.
    const TProfState state =
        Index >= 0 && static_cast<std::size_t>(Index) < ProfStates.size() ? ProfStates[Index] : psIgnore;
    row.StatePicture = ilChkBoxBmp->Pixmap(state);
    row.HasStatePicture = true;
  }
  if (State & odSelected) {
    row.Background = SelColor[i - 1];
    row.Font = SelFont[i - 1];
    // Each list owns two pictures: 2i-2 for plain rows and 2i-1 when selected, so list 3 uses 4
    // and 5.
    row.Picture = ImageList2->Pixmap(2 * i - 1);
  } else {
    row.Font = ControlFont(Control);
    // Rows alternate: even rows take the control colour and odd rows take Color2, so row 3 is
    // drawn in Color2.
    row.Background = Index % 2 == 0 ? ControlColor(Control) : Color2[i - 1];
    row.Picture = ImageList2->Pixmap(2 * i - 2);
  }
  DrawStyledRow(Canvas, row);
}

void TForm1::SetupListStyle(QWidget* Control) {
  const int i = StyledListIndex(Control);
  if (i == 0) return;
  TFont font = ControlFont(Control);
  TColor color = ControlColor(Control);
  int itemHeight = ItemHeight(Control);
  // The selection values are the arrays' own slots: they take what the
  // dialog left in them, whatever its result.
  if (ListStyleDlg(font, SelFont[i - 1], color, Color2[i - 1], SelColor[i - 1], itemHeight) == mrOk) {
    SetControlFont(Control, font);
    SetControlColor(Control, color);
    SetItemHeight(Control, itemHeight);
  }
  // Repainted on any result, since the dialog may have changed the selection slots even when
  // cancelled.
  RepaintStyledList(Control);
}

void TForm1::BitBtn1Click() { SetupListStyle(ComboBox2); }
void TForm1::BitBtn5Click() { SetupListStyle(ListBox5); }
void TForm1::BitBtn6Click() { SetupListStyle(ComboBox1); }
void TForm1::BitBtn7Click() { SetupListStyle(listParamProf); }
void TForm1::BitBtn10Click() { SetupListStyle(ListBox1); }
void TForm1::BitBtn8Click() { SetupListStyle(ListBox2); }
void TForm1::BitBtn9Click() { SetupListStyle(ListBox3); }

void TForm1::Button4Click() {
  SetupListStyle(BackupList);
  // Whatever the dialog's result.
  BackTreeTakesBackupListLook();
}

void TForm1::BackTreeTakesBackupListLook() {
  SetControlColor(BackTree, ControlColor(BackupList));
  SetControlFont(BackTree, ControlFont(BackupList));
}
