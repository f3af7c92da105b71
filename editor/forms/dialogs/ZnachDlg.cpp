/*
 * Lays out the memo box at fixed positions: label, memo, then Ок and Отмена with their modal
 * results. Closing the window any other way answers mrCancel.
 */
#include "forms/dialogs/ZnachDlg.h"

#include "forms/look/QtAnsi.h"

TForm3* Form3 = nullptr;

TForm3::TForm3(QWidget* parent)
    : TVclDialog(parent, "Form3", TVclBorder::DialogWithClose, QSize(337, 130), /*closeResult=*/mrCancel) {
  Label1 = AddAutoSizeLabel(this, "Label1", 8, 8, QString());
  Memo1 = NewMemo(this, "Memo1");
  Memo1->setGeometry(8, 24, 321, 57);
  BitBtn2 = AddButton("BitBtn2", Q("Ок"), QRect(8, 96, 105, 25), mrOk);
  BitBtn1 = AddButton("BitBtn1", Q("Отмена"), QRect(224, 96, 105, 25), mrCancel);
  BitBtn1->setDefault(true);

  setTabOrder(Memo1, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
}
