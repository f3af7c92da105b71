#pragma once

#include <QLabel>
#include <QPushButton>

#include "core/UserInterface.h"
#include "forms/look/VclLook.h"

// The question box: the editor's own yes/no box. Its answers are 6 ("&Да"),
// 7 ("&Нет"), 10 ("Да для Всех") and 9 ("Нет для Всех"); Esc and any other
// way of closing it answer 7.
class TForm5 : public TVclDialog {
  Q_OBJECT
 public:
  explicit TForm5(QWidget* parent = nullptr);

  // Lays out one of the two button sets. Everything that differs between
  // them is set here every time, so one question's layout never shows in
  // the next; the focus goes back to "&Нет".
  void SetButtons(TAskButtons buttons);
  // The question; each line break (LF, CR, or a pair of them) starts a new line.
  void SetText(const QString& text);

  void done(int result) override;

  QLabel* Image1 = nullptr;
  QLabel* StaticText1 = nullptr;
  QPushButton* BitBtn1 = nullptr;  // "&Да", 6
  QPushButton* BitBtn3 = nullptr;  // "Да для Всех", 10
  QPushButton* BitBtn2 = nullptr;  // "&Нет", 7: default and cancel button
  QPushButton* BitBtn4 = nullptr;  // "Нет для Всех", 9

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

extern TForm5* Form5;
