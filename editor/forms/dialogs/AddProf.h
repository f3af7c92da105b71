#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "forms/look/VclLook.h"

// The add-to-profile dialog: profile and entry name.
class TForm4 : public TVclDialog {
  Q_OBJECT
 public:
  explicit TForm4(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QComboBox* ComboBox1 = nullptr;        // profile
  TLabeledEdit* LabeledEdit1 = nullptr;  // name of the profile entry
  QPushButton* Button2 = nullptr;        // "Ок", 1
  QPushButton* Button1 = nullptr;        // "Отмена", 2: default and cancel button
  QCheckBox* EnableParam = nullptr;      // a name is required

  // When the window opens; and whether it may close with this result.
  void FormShow() override;
  bool FormCloseQuery(int modalResult) override;
};

extern TForm4* Form4;
