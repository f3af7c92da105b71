/*
 * A one-line input box: a labelled edit, OK as the default button so that Enter accepts, and
 * Отменить. The window's close result is mrCancel.
 */
#include "forms/dialogs/EdMessDld.h"

#include "forms/look/QtAnsi.h"

TForm6* Form6 = nullptr;

TForm6::TForm6(QWidget* parent)
    : TVclDialog(parent, "Form6", TVclBorder::DialogNoButtons, QSize(290, 99), /*closeResult=*/mrCancel) {
  LabeledEdit1 = new TLabeledEdit(this, "LabeledEdit1", QRect(8, 24, 273, 21));
  BitBtn2 = AddButton("BitBtn2", QStringLiteral("OK"), QRect(24, 64, 81, 25), mrOk);
  BitBtn1 = AddButton("BitBtn1", Q("Отменить"), QRect(184, 64, 81, 25), mrCancel);
  BitBtn2->setDefault(true);

  setTabOrder(LabeledEdit1, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
}
