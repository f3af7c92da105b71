/*
 * Asks for a profile name, picked from or typed into a list copied from the main window, and an
 * entry name. FormShow fills the list and matches the entry's look to the main window's list.
 * FormCloseQuery keeps the dialog open on OK until the required texts are given.
 */
#include "forms/dialogs/AddProf.h"

#include "forms/look/QtAnsi.h"

TForm4* Form4 = nullptr;

TForm4::TForm4(QWidget* parent)
    : TVclDialog(parent, "Form4", TVclBorder::DialogWithClose, QSize(288, 153), /*closeResult=*/mrCancel) {
  Label1 = AddAutoSizeLabel(this, "Label1", 8, 8, Q("Профиль:"));
  ComboBox1 = NewEditableCombo(this, "ComboBox1", QRect(8, 24, 273, 21));
  LabeledEdit1 = new TLabeledEdit(this, "LabeledEdit1", QRect(8, 80, 273, 21));
  LabeledEdit1->SetLabelText(Q("Имя параметра:"));

  Button2 = AddButton("Button2", Q("Ок"), QRect(112, 120, 75, 25), mrOk);
  Button1 = AddButton("Button1", Q("Отмена"), QRect(208, 120, 75, 25), mrCancel);
  // Enter presses Отмена, not Ок.
  Button1->setDefault(true);

  EnableParam = AddHiddenFlag(this, "EnableParam", QRect(8, 120, 17, 17));

  setTabOrder(ComboBox1, LabeledEdit1);
  setTabOrder(LabeledEdit1, Button1);
  setTabOrder(Button1, Button2);
}

void TForm4::FormShow() {
  CopyMainFormNameList("ComboBox1", ComboBox1);
  if (QWidget* entries = FindMainFormControl("listParamProf")) CopyColourAndFont(entries, LabeledEdit1);
}

bool TForm4::FormCloseQuery(int modalResult) {
  // Cancel closes without any check, and the short-circuit means no message is shown then. The
  // name's check also carries EnableParam's state.
  return modalResult == mrCancel ||
         RequiredTextsGiven({{ComboBox1->currentText(), Q("Введите или выберите имя профиля!")},
                             {LabeledEdit1->text(), Q("Введите имя параметра!"), EnableParam->isChecked()}});
}
