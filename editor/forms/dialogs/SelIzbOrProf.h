#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "forms/look/VclLook.h"

// The choose-a-name box: a favourites group or a profile, typed or picked.
// It has no default button: Enter in the name field does nothing.
class TForm10 : public TVclDialog {
  Q_OBJECT
 public:
  explicit TForm10(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QPushButton* BitBtn2 = nullptr;  // "Ок", 1
  QPushButton* BitBtn1 = nullptr;  // "Отмена", 2: cancel button

  // Whether the window may close with this result.
  bool FormCloseQuery(int modalResult) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool outerSizeSet_ = false;
};

extern TForm10* Form10;
