/*
 * Asks for a favourites group, picked from or typed into a list copied from the main window, plus
 * a favourite's name and its help lines. FormShow copies the list and matches the name and help
 * fields' colour and font to the main window's controls. FormCloseQuery checks the group and name
 * on OK before the dialog may close.
 */
#include "forms/dialogs/Dlg.h"

#include <QVBoxLayout>

#include "forms/look/QtAnsi.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent)
    : TVclDialog(parent, "Form2", TVclBorder::DialogWithClose, QSize(380, 241), /*closeResult=*/mrCancel) {
  Label1 = AddAutoSizeLabel(this, "Label1", 8, 16, Q("Раздел:"));
  ComboBox1 = NewEditableCombo(this, "ComboBox1", QRect(72, 12, 297, 21));
  Label2 = AddAutoSizeLabel(this, "Label2", 8, 56, Q("Параметр:"));
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setGeometry(72, 52, 297, 21);

  GroupBox1 = new QGroupBox(Q("Подсказка:"), this);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setGeometry(8, 88, 361, 113);
  Memo1 = NewMemo(GroupBox1, "Memo1");
  // A layout with small margins makes the memo fill the group box below its title and follow the
  // box's size.
  auto* fill = new QVBoxLayout(GroupBox1);
  fill->setContentsMargins(2, 0, 2, 2);
  fill->addWidget(Memo1);

  Button1 = AddButton("Button1", Q("Ок"), QRect(192, 208, 75, 25), mrOk);
  Button2 = AddButton("Button2", Q("Отмена"), QRect(296, 208, 75, 25), mrCancel);
  Button2->setDefault(true);

  EnableParam = AddHiddenFlag(this, "EnableParam", QRect(8, 208, 17, 17));

  setTabOrder(ComboBox1, Edit1);
  setTabOrder(Edit1, Button1);
  setTabOrder(Button1, Button2);
  // The help memo comes last, after both buttons.
  setTabOrder(Button2, Memo1);
}

void TForm2::FormShow() {
  CopyMainFormNameList("ComboBox2", ComboBox1);
  if (QWidget* favourites = FindMainFormControl("ListBox5")) CopyColourAndFont(favourites, Edit1);
  if (QWidget* help = FindMainFormControl("Memo1")) CopyColourAndFont(help, Memo1);
}

bool TForm2::FormCloseQuery(int modalResult) {
  return modalResult == mrCancel ||
         RequiredTextsGiven({{ComboBox1->currentText(), Q("Введите или выберите наименование раздела!")},
                             {Edit1->text(), Q("Введите наименование параметра!"), EnableParam->isChecked()}});
}
