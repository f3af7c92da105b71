#include "forms/dialogs/SelIzbOrProf.h"

#include <QShowEvent>

#include "forms/look/QtAnsi.h"

TForm10* Form10 = nullptr;

namespace {
// The window is sizeable and its size is that of its outer frame.
const QSize kOuterSize(281, 133);
}  // namespace

TForm10::TForm10(QWidget* parent)
    : TVclDialog(parent, "Form10", TVclBorder::Sizeable, kOuterSize, /*closeResult=*/mrCancel) {
  Label1 = AddAutoSizeLabel(this, "Label1", 8, 8, QString());
  ComboBox1 = NewEditableCombo(this, "ComboBox1", QRect(8, 24, 257, 21));
  BitBtn2 = AddButton("BitBtn2", Q("Ок"), QRect(8, 64, 91, 25), mrOk);
  BitBtn1 = AddButton("BitBtn1", Q("Отмена"), QRect(176, 64, 91, 25), mrCancel);
  // Qt would otherwise make the first of them the default button.
  BitBtn2->setAutoDefault(false);
  BitBtn1->setAutoDefault(false);

  setTabOrder(ComboBox1, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
}

void TForm10::showEvent(QShowEvent* event) {
  TVclDialog::showEvent(event);
  // The designed size is the outer one; later openings keep what the user made of it.
  if (!outerSizeSet_ && !event->spontaneous()) {
    outerSizeSet_ = true;
    PlaceAtMainFormCentre(this, kOuterSize);
  }
}

bool TForm10::FormCloseQuery(int modalResult) {
  return modalResult != mrOk || RequiredTextsGiven({{ComboBox1->currentText(), Q("Введите или выберите значение!")}});
}
