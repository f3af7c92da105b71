#pragma once

#include <QPushButton>

#include "forms/look/VclLook.h"

// The input box: one line of text under a label set per call.
class TForm6 : public TVclDialog {
  Q_OBJECT
 public:
  explicit TForm6(QWidget* parent = nullptr);

  TLabeledEdit* LabeledEdit1 = nullptr;
  QPushButton* BitBtn2 = nullptr;  // "OK", 1: default button
  QPushButton* BitBtn1 = nullptr;  // "Отменить", 2: cancel button
};

extern TForm6* Form6;
