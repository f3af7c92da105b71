#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "forms/look/VclLook.h"

// The memo box: a few lines of text under a label set per call.
class TForm3 : public TVclDialog {
  Q_OBJECT
 public:
  explicit TForm3(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* BitBtn2 = nullptr;  // "Ок", 1
  QPushButton* BitBtn1 = nullptr;  // "Отмена", 2: default and cancel button
};

extern TForm3* Form3;
