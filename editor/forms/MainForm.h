#pragma once

#include <QTabWidget>
#include <QWidget>

// The main window. Closing it ends the program.
class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);

  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet1 = nullptr;  // favourites
  QWidget* TabSheet4 = nullptr;  // profiles
  QWidget* TabSheet2 = nullptr;  // search
  QWidget* TabSheet6 = nullptr;  // backup
  QWidget* TabSheet5 = nullptr;  // settings
  QWidget* TabSheet3 = nullptr;  // about
};

extern TForm1* Form1;
