#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "forms/look/VclLook.h"

// The add-to-favourites dialog: group, name and help lines of a favourite.
class TForm2 : public TVclDialog {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QComboBox* ComboBox1 = nullptr;  // favourites group
  QLabel* Label2 = nullptr;
  QLineEdit* Edit1 = nullptr;  // name of the favourite
  QGroupBox* GroupBox1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;   // help lines
  QPushButton* Button1 = nullptr;    // "Ок", 1
  QPushButton* Button2 = nullptr;    // "Отмена", 2: default and cancel button
  QCheckBox* EnableParam = nullptr;  // a name is required

  // When the window opens; and whether it may close with this result.
  void FormShow() override;
  bool FormCloseQuery(int modalResult) override;
};

extern TForm2* Form2;
